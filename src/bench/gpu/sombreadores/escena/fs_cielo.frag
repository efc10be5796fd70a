#version 450
#extension GL_GOOGLE_include_directive : require
#include "escena.glsl"

layout(location = 0) in vec2 uv_pantalla;
layout(location = 0) out vec4 salida;

void main() {
    vec2 ndc = 2.0 * uv_pantalla - 1.0;
    float k = E.adelante.w;
    // The fixed 16:9 extent, not the render aspect.
    vec3 d = normalize(E.adelante.xyz + E.der.xyz * ndc.x * k * 16.0 / 9.0 + E.arriba.xyz * ndc.y * k);
    vec3 color = cielo(d);
    if (d.y > 0.0) {
        vec2 uv = d.xz / (d.y + 0.12);
        float s = 0.05 * E.cam.w;
        float a = fbm(uv * vec2(0.8, 2.6) + vec2(s, -0.7 * s));
        float b = fbm(1.7 * uv - vec2(1.3 * s, 0.0) + 1.5 * a);
        float banda = smoothstep(0.45, 0.8, b) * smoothstep(0.0, 0.25, d.y) * (1.0 - smoothstep(0.55, 0.95, d.y));
        color += 1.4 * banda * mix(vec3(0.0, 0.9, 0.6), vec3(0.8, 0.1, 0.9), a);
        float h = hash2(ivec2(floor(90.0 * uv)));
        if (h > 0.996) color += vec3(1.0, 0.95, 0.9) * (h - 0.996) * 900.0 * smoothstep(0.1, 0.4, d.y);
    }
    salida = vec4(color, 1.0);
}
