#version 450
layout(local_size_x = 32) in;

layout(std430, set = 0, binding = 0) readonly buffer Cadena { uint cadena[]; };
layout(std430, set = 0, binding = 1) buffer Estado { uint estado[]; };
layout(std140, set = 0, binding = 2) uniform P {
    uint n;
    uint vueltas;
    uint hilos;
    uint nada;
} p;

// Every invocation follows the same chain; its start comes from memory so the compiler cannot
// treat the chain as uniform.
void main() {
    uint i = gl_LocalInvocationIndex;
    uint k = estado[i];
    for (uint v = 0u; v < p.vueltas; ++v) k = cadena[k];
    estado[i] = k;
}
