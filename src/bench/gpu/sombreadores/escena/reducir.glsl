layout(set = 0, binding = 0) uniform texture2D origen;
layout(set = 0, binding = 1) uniform sampler lineal;

vec3 muestra(vec2 uv) { return texture(sampler2D(origen, lineal), uv).rgb; }

// The average of four filtered samples half a source texel apart on both axes.
vec3 reducir(vec2 uv) {
    vec2 t = 1.0 / vec2(textureSize(sampler2D(origen, lineal), 0));
    return 0.25 * (muestra(uv + vec2(-t.x, -t.y)) + muestra(uv + vec2(t.x, -t.y)) + muestra(uv + vec2(-t.x, t.y)) +
                   muestra(uv + vec2(t.x, t.y)));
}
