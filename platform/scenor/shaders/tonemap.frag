#version 330 core
in vec2 uv;
uniform sampler2D hdrColor;
uniform sampler2D bloomColor;
uniform bool bloom;
uniform bool hdr;
uniform float exposure;
uniform vec3 background;
out vec4 fragColor;

// Up to here the tone curve leaves the colour as drawn; above, it bends smoothly towards white.
const float shoulder = 0.6;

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
        // A Reinhard shoulder on the luminance: what a plain frame shows unclipped keeps its
        // look, what it would clip keeps its detail. Working on the luminance keeps the hue of
        // bright colours.
        float luminance = dot(color, vec3(0.2126, 0.7152, 0.0722));
        if (luminance > shoulder) {
            float over = (luminance - shoulder) / (1.0 - shoulder);
            float mapped = shoulder + (1.0 - shoulder) * over / (1.0 + over);
            color *= mapped / luminance;
        }
        color = pow(color, vec3(1.0 / 2.2));
    } else {
        color = pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2));
    }
    fragColor = vec4(mix(background, clamp(color, 0.0, 1.0), coverage), 1.0);
}
