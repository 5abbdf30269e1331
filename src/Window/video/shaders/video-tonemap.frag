#version 440
// A PQ or HLG picture to display RGB: plane samples → R'G'B' through one matrix (YCbCr
// matrix, range and texture scaling folded together), then tone mapping to SDR: BT.2390's
// roll-off in the PQ domain towards SDR white, BT.2020 → BT.709 primaries in linear light,
// and the sRGB curve. SDR pictures use video.frag, which leaves the tone mapping out: a
// software rasteriser runs both sides of a branch, so the curves would cost every picture.
//
// planes: 1 packed RGB (plane0), 2 luma + interleaved chroma (plane0, plane1.rg),
// 3 luma + Cb + Cr (plane0, plane1.r, plane2.r).
// transfer: 1 PQ, 2 HLG.

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    mat4 samplesToRgb;
    mat4 gamut;
    float qt_Opacity;
    int transfer;
    int planes;
    int swapRedBlue;
    float sourcePeakPQ;
    float eetfMaxLum;
    float eetfKneeStart;
};

layout(binding = 1) uniform sampler2D plane0;
layout(binding = 2) uniform sampler2D plane1;
layout(binding = 3) uniform sampler2D plane2;

const float PQ_M1 = 2610.0 / 16384.0;
const float PQ_M2 = 2523.0 / 4096.0 * 128.0;
const float PQ_C1 = 3424.0 / 4096.0;
const float PQ_C2 = 2413.0 / 4096.0 * 32.0;
const float PQ_C3 = 2392.0 / 4096.0 * 32.0;
const float SDR_WHITE_NITS = 203.0;
const float HLG_PEAK_NITS = 1000.0;

// PQ signal → cd/m².
vec3 pqToNits(vec3 e) {
    vec3 p = pow(clamp(e, 0.0, 1.0), vec3(1.0 / PQ_M2));
    return 10000.0 * pow(max(p - PQ_C1, 0.0) / (PQ_C2 - PQ_C3 * p), vec3(1.0 / PQ_M1));
}

// cd/m² → PQ signal.
vec3 nitsToPq(vec3 nits) {
    vec3 y = pow(clamp(nits / 10000.0, 0.0, 1.0), vec3(PQ_M1));
    return pow((PQ_C1 + PQ_C2 * y) / (1.0 + PQ_C3 * y), vec3(PQ_M2));
}

// HLG signal → display light in cd/m² on the 1000 cd/m² reference display (inverse OETF,
// then the OOTF with system gamma 1.2 on BT.2020 luminance).
vec3 hlgToNits(vec3 e) {
    const float a = 0.17883277;
    const float b = 0.28466892;
    const float c = 0.55991073;
    e = clamp(e, 0.0, 1.0);
    vec3 low = e * e / 3.0;
    vec3 high = (exp((e - c) / a) + b) / 12.0;
    vec3 scene = mix(low, high, step(vec3(0.5), e));
    float ys = dot(scene, vec3(0.2627, 0.6780, 0.0593));
    return HLG_PEAK_NITS * pow(max(ys, 1e-6), 0.2) * scene;
}

// BT.2390 EETF on PQ signals normalised to the source peak; black level 0.
vec3 eetf(vec3 e) {
    vec3 e1 = clamp(e / sourcePeakPQ, 0.0, 1.0);
    float ks = eetfKneeStart;
    vec3 t = clamp((e1 - ks) / max(1.0 - ks, 1e-6), 0.0, 1.0);
    vec3 t2 = t * t;
    vec3 t3 = t2 * t;
    vec3 p = (2.0 * t3 - 3.0 * t2 + 1.0) * ks + (t3 - 2.0 * t2 + t) * (1.0 - ks) +
             (-2.0 * t3 + 3.0 * t2) * eetfMaxLum;
    vec3 e2 = mix(e1, p, step(vec3(ks), e1));
    return e2 * sourcePeakPQ;
}

vec3 srgbFromLinear(vec3 l) {
    l = clamp(l, 0.0, 1.0);
    vec3 low = l * 12.92;
    vec3 high = 1.055 * pow(l, vec3(1.0 / 2.4)) - 0.055;
    return mix(low, high, step(vec3(0.0031308), l));
}

vec3 toneMapped(vec3 signal) {
    vec3 pq = transfer == 1 ? signal : nitsToPq(hlgToNits(signal));
    vec3 nits = pqToNits(eetf(pq));
    vec3 linear709 = (gamut * vec4(nits / SDR_WHITE_NITS, 1.0)).rgb;
    return srgbFromLinear(linear709);
}

void main() {
    vec4 s0 = texture(plane0, texCoord);
    vec3 rgb;
    if (planes == 1) {
        rgb = swapRedBlue != 0 ? s0.bgr : s0.rgb;
    } else {
        vec2 chroma = planes == 2 ? texture(plane1, texCoord).rg
                                  : vec2(texture(plane1, texCoord).r, texture(plane2, texCoord).r);
        rgb = (samplesToRgb * vec4(s0.r, chroma, 1.0)).rgb;
    }
    rgb = toneMapped(rgb);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0) * qt_Opacity;
}
