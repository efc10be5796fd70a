#version 450
#extension GL_GOOGLE_include_directive : require
// The scene's own hash and height functions at sample points, read back by the tests to compare
// with the processor's.
#include "ruido.glsl"

layout(local_size_x = 64) in;
layout(std430, set = 0, binding = 0) buffer Salida { uint salida[]; };

void main() {
    uint g = gl_GlobalInvocationID.x;
    salida[g] = hashu(g * 2654435761u + 7u);
    if (g < 4096u) {
        vec2 p = (vec2(g % 64u, g / 64u) + 0.37) / 64.0 * 440.0 - 220.0;
        salida[65536u + g] = floatBitsToUint(altura(p));
    }
}
