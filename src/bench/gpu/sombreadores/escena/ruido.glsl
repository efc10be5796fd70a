// The integer hash and the noise, bit for bit what the processor computes (32-bit wrapping
// arithmetic), so the drawn ground is where the processor puts the camera, lights and gems.
uint hashu(uint x) {
    uint v = x * 747796405u + 2891336453u;
    uint w = ((v >> ((v >> 28u) + 4u)) ^ v) * 277803737u;
    return (w >> 22u) ^ w;
}

float hashf(uint x) { return float(hashu(x) >> 8u) / 16777216.0; }

float hash2(ivec2 i) { return float(hashu((uint(i.x) * 1597334677u) ^ hashu(uint(i.y))) >> 8u) / 16777216.0; }

float ruido(vec2 p) {
    vec2 fl = floor(p);
    ivec2 i = ivec2(fl);
    vec2 f = p - fl;
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash2(i), b = hash2(i + ivec2(1, 0)), c = hash2(i + ivec2(0, 1)), d = hash2(i + ivec2(1, 1));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float fbm(vec2 p) {
    float suma = 0.0, amplitud = 0.5;
    for (int o = 0; o < 4; ++o) {
        suma += amplitud * ruido(p);
        amplitud *= 0.5;
        p = p * 2.07 + vec2(5.3, 1.7);
    }
    return suma;
}

float altura(vec2 xz) {
    float suma = 0.0, amplitud = 1.0;
    vec2 p = xz * 0.011;
    for (int o = 0; o < 5; ++o) {
        suma += amplitud * ruido(p);
        amplitud *= 0.5;
        p = p * 2.03 + vec2(17.0, 9.0);
    }
    float r = length(xz) / 190.0;
    return (suma - 0.75) * 30.0 + 55.0 * r * r - 4.0;
}

vec3 paleta(uint i) {
    const vec3 colores[8] = vec3[8](vec3(1.0, 0.28, 0.0), vec3(1.0, 0.64, 0.05), vec3(0.01, 0.81, 0.66),
                                    vec3(1.0, 0.12, 0.48), vec3(0.05, 0.33, 1.0), vec3(0.43, 0.15, 1.0),
                                    vec3(0.03, 0.79, 0.35), vec3(1.0, 0.04, 0.04));
    return colores[i % 8u];
}
