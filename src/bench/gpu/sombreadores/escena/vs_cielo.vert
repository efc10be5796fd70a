#version 450
#extension GL_GOOGLE_include_directive : require
#include "escena.glsl"

layout(location = 0) out vec2 uv;

// One triangle over the whole screen, at the far plane.
void main() {
    uv = vec2(float(2 * (gl_VertexIndex & 1)), float(gl_VertexIndex & 2));
    gl_Position = vec4(2.0 * uv - 1.0, 1.0, 1.0);
}
