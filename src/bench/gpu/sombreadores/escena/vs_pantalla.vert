#version 450

layout(location = 0) out vec2 uv;

// One triangle over the whole target; uv runs from the top-left corner down, as the image's rows.
void main() {
    uv = vec2(float(2 * (gl_VertexIndex & 1)), float(gl_VertexIndex & 2));
    gl_Position = vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 0.0, 1.0);
}
