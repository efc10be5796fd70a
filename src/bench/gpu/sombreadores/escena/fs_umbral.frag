#version 450
#extension GL_GOOGLE_include_directive : require
#include "reducir.glsl"

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 salida;

// Only what is brighter than 0.8 glows: quadratically up to 1.8, then nearly all of it.
void main() {
    vec3 c = min(reducir(uv), vec3(40.0));
    float l = max(c.r, max(c.g, c.b));
    float k = clamp(l - 0.8, 0.0, 1.0);
    float peso = max(0.5 * k * k, l - 1.3) / max(l, 0.0001);
    salida = vec4(c * max(peso, 0.0), 1.0);
}
