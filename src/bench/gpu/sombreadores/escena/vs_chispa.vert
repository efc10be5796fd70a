#version 450
#extension GL_GOOGLE_include_directive : require
#include "escena.glsl"

layout(location = 0) out vec3 color;
layout(location = 1) out vec2 q;

void main() {
    uint ii = uint(gl_InstanceIndex);
    uint o = ii % NUM_LUCES;
    float f1 = hashf(3u * ii + 1u), f2 = hashf(3u * ii + 2u), f3 = hashf(3u * ii + 3u);
    float t = E.cam.w;
    vec3 centro = E.luces[o].pos.xyz;
    float tamano = 0.9, fuerza = 5.0;  // the light's own core
    if (ii >= NUM_LUCES) {
        tamano = 0.07 + 0.06 * f2;
        fuerza = 1.2 + 2.5 * f2;
        float angulo = 6.2831853 * f1 + t * (0.5 + 1.6 * f2) * (f3 > 0.5 ? 1.0 : -1.0);
        float radio = 0.7 + 7.0 * f3 * f3;
        float alto = 5.0 * (f2 - 0.5) + 0.6 * sin(1.3 * t + 25.0 * f1);
        centro += vec3(radio * cos(angulo), alto, radio * sin(angulo));
    }
    const vec2 esquinas[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(-1, 1), vec2(1, -1), vec2(1, 1));
    q = esquinas[gl_VertexIndex];
    gl_Position = E.vp * vec4(centro + tamano * (E.der.xyz * q.x + E.arriba.xyz * q.y), 1.0);
    color = E.luces[o].color.rgb * fuerza;
}
