// The scene block and the lighting the terrain, gems and water share.
#include "ruido.glsl"

const uint NUM_LUCES = 48u;
const uint N_TERRENO = 512u;
const float TAM = 440.0;

struct Luz {
    vec4 pos;    // w: intensity
    vec4 color;
};

layout(std140, set = 0, binding = 0) uniform Escena {
    mat4 vp;
    mat4 luz_vp;
    vec4 cam;  // w: scene time, seconds
    vec4 sol;
    vec4 der;
    vec4 arriba;
    vec4 adelante;  // w: tangent of half the vertical field of view
    Luz luces[NUM_LUCES];
} E;

vec3 cielo(vec3 d) {
    float y = max(d.y, 0.0);
    vec3 c = mix(vec3(0.62, 0.30, 0.34), vec3(0.03, 0.04, 0.14), pow(y, 0.45));
    float s = max(dot(d, E.sol.xyz), 0.0);
    return c + vec3(1.0, 0.55, 0.25) * (0.45 * pow(s, 6.0) + 12.0 * pow(s, 900.0));
}

vec3 niebla(vec3 color, vec3 p) {
    vec3 d = E.cam.xyz - p;
    float f = 1.0 - exp(-0.0026 * length(d));
    return mix(color, 0.8 * cielo(-normalize(d)), f);
}

#ifdef CON_SOMBRA
layout(set = 0, binding = 1) uniform texture2D sombra;
layout(set = 0, binding = 2) uniform samplerShadow cmp;

float sombra_en(vec3 p) {
    vec4 c = E.luz_vp * vec4(p, 1.0);
    vec2 uv = vec2(0.5 * c.x + 0.5, -0.5 * c.y + 0.5);
    float ref = c.z - 0.0012;
    float suma = 0.0;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
            suma += texture(sampler2DShadow(sombra, cmp), vec3(uv + vec2(i, j) / 2048.0, ref));
    return suma / 25.0;
}

vec3 iluminar(vec3 p, vec3 n, vec3 base, float brillo, float dureza) {
    vec3 v = normalize(E.cam.xyz - p);
    vec3 l = E.sol.xyz;
    vec3 h = normalize(l + v);
    vec3 S = 1.6 * vec3(1.0, 0.78, 0.6);
    float s = sombra_en(p);
    vec3 color = base * (max(dot(n, l), 0.0) * S * s + vec3(0.07, 0.08, 0.16) * (0.55 + 0.45 * n.y)) +
                 S * pow(max(dot(n, h), 0.0), dureza) * brillo * s;
    for (uint i = 0u; i < NUM_LUCES; ++i) {
        vec3 d = E.luces[i].pos.xyz - p;
        float r2 = dot(d, d);
        vec3 ld = d / sqrt(r2);
        float atenuacion = E.luces[i].pos.w / (1.0 + r2);
        color += E.luces[i].color.rgb * atenuacion *
                 (base * max(dot(n, ld), 0.0) + pow(max(dot(n, normalize(ld + v)), 0.0), dureza) * brillo);
    }
    return color;
}
#endif

// A terrain vertex from its index alone: no vertex or height buffer.
vec3 punto_terreno(uint vi) {
    const uvec2 esquinas[6] = uvec2[6](uvec2(0, 0), uvec2(0, 1), uvec2(1, 0), uvec2(1, 0), uvec2(0, 1), uvec2(1, 1));
    uint q = vi / 6u;
    uvec2 g = uvec2(q % N_TERRENO, q / N_TERRENO) + esquinas[vi % 6u];
    vec2 xz = (vec2(g) / float(N_TERRENO) - 0.5) * TAM;
    return vec3(xz.x, altura(xz), xz.y);
}

// A gem's vertex: stretched upright, spun about the vertical axis, moved to its foot.
vec3 punto_gema(vec3 local, vec4 inst, vec4 extra, out float angulo) {
    angulo = extra.y + E.cam.w * extra.x;
    vec3 s = local * vec3(inst.w, 1.7 * inst.w, inst.w);
    return vec3(s.x * cos(angulo) - s.z * sin(angulo), s.y, s.x * sin(angulo) + s.z * cos(angulo)) + inst.xyz;
}
