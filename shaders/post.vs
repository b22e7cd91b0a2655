// post.vs - the post-process screen quad: one corner per vertex in normalised device
// coordinates at attribute location 0; the picture coordinates follow from it.
#version 410 core

layout(location = 0) in vec2 corner;

out vec2 uv;           // 0..1 across the 16:9 picture

void main()
{
    uv = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
}
