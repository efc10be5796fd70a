#version 450
#extension GL_GOOGLE_include_directive : require
#define CON_SOMBRA
#include "escena.glsl"

layout(location = 0) in vec3 p;
layout(location = 1) in vec3 normal;
layout(location = 0) out vec4 salida;

void main() {
    vec3 n = normalize(normal);
    // Diamond tiles with pale grout between them.
    vec2 q = vec2(p.x + p.z, p.x - p.z) / 9.0;
    ivec2 baldosa = ivec2(floor(q));
    vec2 fq = fract(q);
    float borde = min(min(fq.x, 1.0 - fq.x), min(fq.y, 1.0 - fq.y));
    vec3 color_baldosa = paleta(hashu((uint(baldosa.x) * 7919u) ^ (uint(baldosa.y) * 104729u)));
    float detalle = fbm(0.35 * p.xz);
    vec3 hierba = mix(vec3(0.05, 0.09, 0.04), 0.35 * color_baldosa, 0.55) * (0.7 + 0.6 * detalle);
    float linea = smoothstep(0.0, 0.04, borde);
    vec3 suelo = mix(0.5 * vec3(0.9, 0.85, 0.75), hierba, linea);
    vec3 roca = vec3(0.22, 0.2, 0.21) * (0.6 + 0.8 * fbm(0.9 * p.xz + p.y));
    vec3 arena = vec3(0.5, 0.42, 0.3) * (0.8 + 0.4 * detalle);
    vec3 base = mix(roca, suelo, smoothstep(0.7, 0.85, n.y));
    base = mix(arena, base, smoothstep(0.6, 2.0, p.y));
    vec3 color = iluminar(p, n, base, 0.15 + 0.3 * (1.0 - linea), 24.0);
    salida = vec4(niebla(color, p), 1.0);
}
