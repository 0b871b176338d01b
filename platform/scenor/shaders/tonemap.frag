#version 330 core
in vec2 uv;
uniform sampler2D hdrColor;
uniform sampler2D bloomColor;
uniform bool bloom;
uniform bool hdr;
uniform float exposure;
uniform vec3 background;
out vec4 fragColor;

const float whitePoint = 8.0;

void main()
{
    // Alpha is the scene's coverage: the background keeps its colour whatever the exposure,
    // and shows through what is seen through.
    vec4 scene = texture(hdrColor, uv);
    float coverage = clamp(scene.a, 0.0, 1.0);
    if (coverage <= 0.0) {
        fragColor = vec4(background, 1.0);
        return;
    }
    vec3 color = scene.rgb;
    if (hdr) {
        color *= exposure;
        if (bloom)
            color += texture(bloomColor, uv).rgb;
        // Reinhard on luminance, extended so that whitePoint maps to white; working on the
        // luminance keeps the hue of bright colours.
        float luminance = dot(color, vec3(0.2126, 0.7152, 0.0722));
        float mapped = luminance * (1.0 + luminance / (whitePoint * whitePoint))
            / (1.0 + luminance);
        color *= mapped / max(luminance, 1e-5);
        color = pow(color, vec3(1.0 / 2.2));
    } else {
        color = pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2));
    }
    fragColor = vec4(mix(background, clamp(color, 0.0, 1.0), coverage), 1.0);
}
