#version 440
// A glow around a rounded box: `color` at `strength` well inside the box, fading to nothing
// `glowRadius` px outside it; `spread` (0…1) moves the fade outwards.
// The item is the box grown by glowRadius on every side; `cornerRadius` rounds its outer edge.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 color;        // opaque: the strength comes apart, so colour premultiplication never matters
    float strength;
    vec2 itemSize;     // px
    float glowRadius;  // px
    float cornerRadius;
    float spread;
};

void main() {
    vec2 halfBox = itemSize * 0.5 - vec2(glowRadius);
    float radius = clamp(cornerRadius - glowRadius, 0.0, min(halfBox.x, halfBox.y));
    vec2 q = abs(qt_TexCoord0 * itemSize - itemSize * 0.5) - (halfBox - vec2(radius));
    float distance = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    // As a box blurred over the glow radius: half strength on the box's edge, full a glow
    // radius inside it, nothing a glow radius outside; spread moves the fade outwards.
    float t = distance / max(glowRadius, 0.001);
    float alpha = (1.0 - smoothstep(2.0 * spread - 1.0, 1.0, t)) * strength * qt_Opacity;
    fragColor = vec4(color.rgb * alpha, alpha);
}
