#version 450
#extension GL_GOOGLE_include_directive : require
#define CON_SOMBRA
#include "escena.glsl"

layout(location = 0) in vec3 p;
layout(location = 1) in vec3 normal;
layout(location = 2) flat in uint indice;
layout(location = 3) flat in float brillo;
layout(location = 0) out vec4 salida;

void main() {
    vec3 n = normalize(normal);
    vec3 col = paleta(indice);
    vec3 v = normalize(E.cam.xyz - p);
    float borde = pow(1.0 - max(dot(n, v), 0.0), 3.0);
    float t = E.cam.w;
    // Glowing gems pulse.
    vec3 color = iluminar(p, n, 0.55 * col, 1.4, 90.0) + 0.8 * col * borde +
                 col * brillo * (2.5 + 1.5 * sin(3.0 * t + 0.2 * p.x));
    salida = vec4(niebla(color, p), 1.0);
}
