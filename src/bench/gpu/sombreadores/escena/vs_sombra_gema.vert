#version 450
#extension GL_GOOGLE_include_directive : require
#include "escena.glsl"

layout(location = 0) in vec3 posicion;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 inst;
layout(location = 3) in vec4 extra;

void main() {
    float angulo;
    gl_Position = E.luz_vp * vec4(punto_gema(posicion, inst, extra, angulo), 1.0);
}
