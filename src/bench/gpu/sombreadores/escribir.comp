#version 450
#extension GL_GOOGLE_include_directive : require
#include "comun.glsl"

void main() {
    uint g = gl_GlobalInvocationID.x;
    for (uint i = g; i < p.n; i += p.hilos) b[i] = uvec4(g, p.vueltas, 7u, 9u);
}
