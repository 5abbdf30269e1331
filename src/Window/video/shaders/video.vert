#version 440
// Places the picture's quad; texture coordinates carry the rotation.

layout(location = 0) in vec4 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;

layout(location = 0) out vec2 texCoord;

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

out gl_PerVertex { vec4 gl_Position; };

void main() {
    texCoord = vertexTexCoord;
    gl_Position = qt_Matrix * vertexPosition;
}
