#version 330 core
in vec2 uv;
uniform sampler2D mask;
uniform vec2 texel;
uniform vec4 haloColor;
uniform float fillAlpha;
out vec4 fragColor;

const int RADIUS = 3;

void main()
{
    float inside = texture(mask, uv).r;
    if (inside > 0.5) {
        fragColor = vec4(haloColor.rgb, fillAlpha);
        return;
    }
    float near = 0.0;
    for (int y = -RADIUS; y <= RADIUS; ++y)
        for (int x = -RADIUS; x <= RADIUS; ++x)
            near = max(near, texture(mask, uv + vec2(x, y) * texel).r);
    if (near < 0.5)
        discard;
    fragColor = vec4(haloColor.rgb, 1.0);
}
