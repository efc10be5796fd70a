// What the memory and arithmetic programs share: the two storage blocks of 16-byte elements, the
// uniform block and the test pattern.
layout(local_size_x = 256) in;

layout(std430, set = 0, binding = 0) readonly buffer Origen { uvec4 a[]; };
layout(std430, set = 0, binding = 1) buffer Destino { uvec4 b[]; };
layout(std140, set = 0, binding = 2) uniform P {
    uint n;        // elements
    uint vueltas;  // loop count or seed
    uint hilos;    // invocation stride
    uint nada;
} p;

uvec4 esperado(uint i, uint semilla) {
    uint x = (i ^ semilla) * 0x9E3779B1u;
    return uvec4(x, ~x, x ^ 0xAAAAAAAAu, (x >> 7) ^ 0x55555555u);
}

// Eight independent chains of fused multiply-adds, so the units are never waiting on one result.
vec4 cadenas_fma(uint g) {
    vec4 x0 = vec4(float(g & 255u) * 0.001, 0.5, 0.25, 0.125);
    vec4 x1 = x0 + 0.1, x2 = x0 + 0.2, x3 = x0 + 0.3, x4 = x0 + 0.4, x5 = x0 + 0.5, x6 = x0 + 0.6, x7 = x0 + 0.7;
    const vec4 m = vec4(0.9999), s = vec4(0.0001);
    for (uint k = 0u; k < p.vueltas; ++k) {
        x0 = fma(x0, m, s); x1 = fma(x1, m, s); x2 = fma(x2, m, s); x3 = fma(x3, m, s);
        x4 = fma(x4, m, s); x5 = fma(x5, m, s); x6 = fma(x6, m, s); x7 = fma(x7, m, s);
    }
    return x0 + x1 + x2 + x3 + x4 + x5 + x6 + x7;
}
