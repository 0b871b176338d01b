#version 330 core
out vec2 uv;

void main()
{
    // One triangle covering the screen, made from the vertex index alone, on the far plane so
    // that a GL_GREATER depth test keeps a pass to the pixels the scene covers.
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 1.0, 1.0);
}
