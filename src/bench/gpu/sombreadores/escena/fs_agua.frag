#version 450
#extension GL_GOOGLE_include_directive : require
#define CON_SOMBRA
#include "escena.glsl"

layout(location = 0) in vec3 p;
layout(location = 0) out vec4 salida;

void main() {
    float t = E.cam.w;
    float ox = ruido(0.18 * p.xz + vec2(0.35 * t, 0.0)) + 0.5 * ruido(0.55 * p.xz - vec2(0.0, 0.6 * t));
    float oz = ruido(0.18 * p.zx - vec2(0.3 * t, 0.0)) + 0.5 * ruido(0.55 * p.zx + vec2(0.5 * t, 0.0));
    vec3 n = normalize(vec3(0.35 * (ox - 0.75), 1.0, 0.35 * (oz - 0.75)));
    vec3 v = normalize(E.cam.xyz - p);
    vec3 r = reflect(-v, n);
    float fresnel = 0.03 + 0.97 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
    vec3 color = mix(vec3(0.004, 0.025, 0.04), cielo(r), fresnel) +
                 vec3(1.0, 0.75, 0.5) * pow(max(dot(r, E.sol.xyz), 0.0), 400.0) * 6.0 * sombra_en(p);
    for (uint i = 0u; i < NUM_LUCES; ++i) {
        vec3 d = E.luces[i].pos.xyz - p;
        color += E.luces[i].color.rgb * pow(max(dot(r, normalize(d)), 0.0), 180.0) * 2.0 * E.luces[i].pos.w /
                 (1.0 + 0.15 * dot(d, d));
    }
    salida = vec4(niebla(color, p), 1.0);
}
