#version 450
#extension GL_GOOGLE_include_directive : require
#include "comun.glsl"

shared uint fallos;

void main() {
    if (gl_LocalInvocationIndex == 0u) fallos = 0u;
    barrier();
    uint propios = 0u;
    for (uint i = gl_GlobalInvocationID.x; i < p.n; i += p.hilos)
        if (any(notEqual(a[i], esperado(i, p.vueltas)))) ++propios;
    atomicAdd(fallos, propios);
    barrier();
    // Successive checks add into the same entry.
    if (gl_LocalInvocationIndex == 0u) {
        uint w = gl_WorkGroupID.x;
        b[w] = uvec4(b[w].x + fallos, 0u, 0u, 0u);
    }
}
