#version 440
// An SDR picture to display RGB: plane samples → R'G'B' through one matrix (YCbCr matrix,
// range and texture scaling folded together), shown as they are. PQ and HLG pictures use
// video-tonemap.frag. Straight-line code: a software rasteriser evaluates every branch.
//
// planes: 1 packed RGB (plane0), 2 luma + interleaved chroma (plane0, plane1.rg),
// 3 luma + Cb + Cr (plane0, plane1.r, plane2.r).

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

void main() {
    vec4 s0 = texture(plane0, texCoord);
    vec4 s1 = texture(plane1, texCoord);
    float s2 = planes == 3 ? texture(plane2, texCoord).r : s1.g;
    vec3 packed = swapRedBlue != 0 ? s0.bgr : s0.rgb;
    vec3 yuv = (samplesToRgb * vec4(s0.r, s1.r, s2, 1.0)).rgb;
    vec3 rgb = planes == 1 ? packed : yuv;
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0) * qt_Opacity;
}
