#version 450
#extension GL_GOOGLE_include_directive : require
#include "ruido.glsl"

layout(set = 0, binding = 0) uniform texture2D origen;
layout(set = 0, binding = 1) uniform sampler lineal;
layout(std140, set = 0, binding = 2) uniform Ventana {
    vec2 escala;  // the part of the window the image covers
    float avance;
    float _relleno;
} V;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 salida;

void main() {
    if (uv.y > 0.994) {
        // The progress bar: eight coloured segments, dark past the progress.
        salida = uv.x < V.avance ? vec4(paleta(uint(floor(8.0 * uv.x))), 1.0) : vec4(0.01, 0.01, 0.015, 1.0);
        return;
    }
    vec2 u = (uv - 0.5) / V.escala + 0.5;
    if (any(lessThan(u, vec2(0.0))) || any(greaterThan(u, vec2(1.0)))) {
        salida = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    salida = vec4(texture(sampler2D(origen, lineal), u).rgb, 1.0);
}
