#version 450
#extension GL_GOOGLE_include_directive : require
#include "comun.glsl"

void main() {
    uint g = gl_GlobalInvocationID.x;
    uvec4 x = uvec4(0u);
    for (uint i = g; i < p.n; i += p.hilos) x ^= a[i];
    // Never true in practice; it keeps the reads from being thrown away.
    if (x.x == 0xFFFFFFFFu && x.y == 0x9E3779B9u) b[0] = x;
}
