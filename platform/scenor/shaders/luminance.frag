#version 330 core
in vec2 uv;
uniform sampler2D hdrColor;
out vec4 fragColor;

void main()
{
    vec4 scene = texture(hdrColor, uv);
    float coverage = clamp(scene.a, 0.0, 1.0);
    float luminance = dot(scene.rgb, vec3(0.2126, 0.7152, 0.0722));
    // The log average (mipmaps average the logs) keeps a few bright pixels from ruling. Only
    // what the scene covers counts: the background is drawn the same at any exposure.
    fragColor = vec4(log(luminance + 1e-4) * coverage, coverage, 0.0, 1.0);
}
