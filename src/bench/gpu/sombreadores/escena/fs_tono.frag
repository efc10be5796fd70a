#version 450

layout(set = 0, binding = 0) uniform texture2D origen;
layout(set = 0, binding = 1) uniform sampler lineal;
layout(set = 0, binding = 2) uniform texture2D resplandor;
layout(set = 0, binding = 3) uniform texture2D sombreado;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 salida;

// The common fitted approximation of the filmic curve.
vec3 aces(vec3 x) { return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }

void main() {
    float ao = mix(1.0, texture(sampler2D(sombreado, lineal), uv).r, 0.8);
    vec3 c = texture(sampler2D(origen, lineal), uv).rgb * ao + 0.6 * texture(sampler2D(resplandor, lineal), uv).rgb;
    vec2 d = uv - 0.5;
    float vineta = 1.0 - 0.7 * dot(d, d);
    salida = vec4(aces(0.9 * c) * vineta, 1.0);
}
