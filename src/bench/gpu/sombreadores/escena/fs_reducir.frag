#version 450
#extension GL_GOOGLE_include_directive : require
#include "reducir.glsl"

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 salida;

void main() { salida = vec4(reducir(uv), 1.0); }
