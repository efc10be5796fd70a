#version 450
// The picture's pixels are premultiplied: the blend adds them over what the game drew.
layout(set = 0, binding = 0) uniform sampler2D imagen;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = texture(imagen, uv); }
