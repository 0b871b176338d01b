#version 330 core
in vec2 uv;
uniform sampler2D hdrColor;
uniform float exposure;
out vec4 fragColor;

void main()
{
    vec4 scene = texture(hdrColor, uv);
    // The background (coverage 0) never blooms.
    vec3 color = scene.rgb * clamp(scene.a, 0.0, 1.0) * exposure;
    float luminance = dot(color, vec3(0.2126, 0.7152, 0.0722));
    // Only what is brighter than white blooms.
    fragColor = vec4(color * max(luminance - 1.0, 0.0) / max(luminance, 1e-4), 1.0);
}
