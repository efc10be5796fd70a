#version 450
#extension GL_GOOGLE_include_directive : require
#include "escena.glsl"

layout(location = 0) in vec3 posicion;
layout(location = 1) in vec3 normal_local;
layout(location = 2) in vec4 inst;
layout(location = 3) in vec4 extra;
layout(location = 0) out vec3 mundo;
layout(location = 1) out vec3 normal;
layout(location = 2) flat out uint indice;
layout(location = 3) flat out float brillo;

void main() {
    float a;
    vec3 p = punto_gema(posicion, inst, extra, a);
    vec3 n = normalize(vec3(normal_local.x, normal_local.y / 1.7, normal_local.z));
    normal = vec3(n.x * cos(a) - n.z * sin(a), n.y, n.x * sin(a) + n.z * cos(a));
    mundo = p;
    indice = uint(extra.z);
    brillo = extra.w;
    gl_Position = E.vp * vec4(p, 1.0);
}
