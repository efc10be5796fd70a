#version 450
#extension GL_GOOGLE_include_directive : require
#include "escena.glsl"

layout(location = 0) out vec3 mundo;
layout(location = 1) out vec3 normal;

void main() {
    vec3 p = punto_terreno(uint(gl_VertexIndex));
    float h = p.y;
    normal = normalize(vec3(h - altura(p.xz + vec2(0.6, 0.0)), 0.6, h - altura(p.xz + vec2(0.0, 0.6))));
    mundo = p;
    gl_Position = E.vp * vec4(p, 1.0);
}
