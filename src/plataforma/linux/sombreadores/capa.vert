#version 450
// One quad over the game's image, made from the vertex index: no vertex buffer to bind.
layout(push_constant) uniform Lugar {
    vec4 rect;   // left, top, right, bottom in clip space
    vec4 tramo;  // the part of the texture the picture takes (it is kept larger, to grow into)
} lugar;
layout(location = 0) out vec2 uv;
void main() {
    vec2 e = vec2(float(gl_VertexIndex & 1), float((gl_VertexIndex >> 1) & 1));
    uv = e * lugar.tramo.xy;
    gl_Position = vec4(mix(lugar.rect.xy, lugar.rect.zw, e), 0.0, 1.0);
}
