#version 330 core
in vec2 uv;
uniform sampler2D hdrColor;
out vec4 fragColor;

void main()
{
    float luminance = dot(texture(hdrColor, uv).rgb, vec3(0.2126, 0.7152, 0.0722));
    // The log average (mipmaps average the logs) keeps a few bright pixels from ruling.
    fragColor = vec4(log(luminance + 1e-4), 0.0, 0.0, 1.0);
}
