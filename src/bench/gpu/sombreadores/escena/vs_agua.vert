#version 450
#extension GL_GOOGLE_include_directive : require
#include "escena.glsl"

layout(location = 0) out vec3 mundo;

void main() {
    const vec2 esquinas[6] = vec2[6](vec2(-1, -1), vec2(-1, 1), vec2(1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));
    vec2 xz = esquinas[gl_VertexIndex] * 220.0;
    mundo = vec3(xz.x, 0.0, xz.y);
    gl_Position = E.vp * vec4(mundo, 1.0);
}
