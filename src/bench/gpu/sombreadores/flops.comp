#version 450
#extension GL_GOOGLE_include_directive : require
#include "comun.glsl"

void main() {
    vec4 s = cadenas_fma(gl_GlobalInvocationID.x);
    if (s.x + s.y + s.z + s.w == -1.0) b[0] = floatBitsToUint(s);
}
