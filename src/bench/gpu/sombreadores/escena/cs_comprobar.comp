#version 450
#extension GL_GOOGLE_include_directive : require
#include "ruido.glsl"

// The card repeats the processor's chain of integer hashes; every wrong result is counted, since
// a card that gets integer work wrong is unstable. One invocation per entry, no bounds check.
layout(local_size_x = 64) in;
layout(std430, set = 0, binding = 0) readonly buffer Tabla { uint tabla[]; };
layout(std430, set = 0, binding = 1) buffer Errores { uint errores; };

void main() {
    uint g = gl_GlobalInvocationID.x;
    uint x = g * 2654435761u + 12345u;
    for (uint l = 0u; l < 256u; ++l) x = hashu(x ^ l);
    if (x != tabla[g]) atomicAdd(errores, 1u);
}
