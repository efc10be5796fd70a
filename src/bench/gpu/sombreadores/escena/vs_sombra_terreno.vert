#version 450
#extension GL_GOOGLE_include_directive : require
#include "escena.glsl"

void main() { gl_Position = E.luz_vp * vec4(punto_terreno(uint(gl_VertexIndex)), 1.0); }
