#version 450
#extension GL_GOOGLE_include_directive : require
#include "reducir.glsl"

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 salida;

// A 9-point tent, added onto the larger level by the blend.
void main() {
    vec2 t = 1.0 / vec2(textureSize(sampler2D(origen, lineal), 0));
    vec3 c = 4.0 * muestra(uv);
    c += 2.0 * (muestra(uv + vec2(t.x, 0.0)) + muestra(uv - vec2(t.x, 0.0)) + muestra(uv + vec2(0.0, t.y)) +
                muestra(uv - vec2(0.0, t.y)));
    c += muestra(uv + t) + muestra(uv - t) + muestra(uv + vec2(t.x, -t.y)) + muestra(uv + vec2(-t.x, t.y));
    salida = vec4(c / 16.0, 1.0);
}
