#version 450

layout(location = 0) in vec3 color;
layout(location = 1) in vec2 q;
layout(location = 0) out vec4 salida;

void main() {
    float d = max(1.0 - length(q), 0.0);
    salida = vec4(color * d * d, 0.0);
}
