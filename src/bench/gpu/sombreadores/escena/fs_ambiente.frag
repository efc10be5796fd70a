#version 450
#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 0) uniform texture2D profundidad;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 salida;

// The view distance of a depth value, for the scene's near plane 0.5 and far plane 1200.
float distancia(float z) {
    const float a = 1200.0 / (0.5 - 1200.0);
    const float b = 0.5 * 1200.0 / (0.5 - 1200.0);
    return b / (z + a);
}

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 tam = textureSize(profundidad, 0);
    float z = texelFetch(profundidad, p, 0).r;
    if (z >= 1.0) {
        salida = vec4(1.0);  // sky: nothing to occlude
        return;
    }
    float d0 = distancia(z);
    float radio = 8.0 * clamp(60.0 / d0, 2.0, 40.0);
    float giro = float((uint(p.x) * 1973u + uint(p.y) * 9277u) % 64u) * 0.0982;
    float oclusion = 0.0;
    // Sixteen samples on a golden-angle spiral.
    for (int k = 0; k < 16; ++k) {
        float angulo = 2.39996 * float(k) + giro;
        float r = radio * float(k + 1) / 16.0;
        ivec2 q = clamp(p + ivec2(vec2(cos(angulo), sin(angulo)) * r), ivec2(0), tam - 1);
        float dif = d0 - distancia(texelFetch(profundidad, q, 0).r);
        if (dif > 0.05 && dif < 4.0) oclusion += 1.0 - dif / 4.0;
    }
    salida = vec4(1.0 - 0.85 * oclusion / 16.0);
}
