#version 450
#extension GL_GOOGLE_include_directive : require
#include "comun.glsl"

void main() {
    uint g = gl_GlobalInvocationID.x;
    vec4 s = cadenas_fma(g);
    if (g < p.n) b[g] = floatBitsToUint(s);
}
