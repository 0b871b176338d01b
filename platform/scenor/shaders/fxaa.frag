#version 330 core
// FXAA after Timothy Lottes' console version: blends along edges found from luma contrast.
in vec2 uv;
uniform sampler2D source;
uniform vec2 texel;
out vec4 fragColor;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main()
{
    vec3 rgbM = texture(source, uv).rgb;
    float lumaNW = luma(texture(source, uv + vec2(-1.0, -1.0) * texel).rgb);
    float lumaNE = luma(texture(source, uv + vec2(1.0, -1.0) * texel).rgb);
    float lumaSW = luma(texture(source, uv + vec2(-1.0, 1.0) * texel).rgb);
    float lumaSE = luma(texture(source, uv + vec2(1.0, 1.0) * texel).rgb);
    float lumaM = luma(rgbM);
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
    if (lumaMax - lumaMin < max(0.0312, lumaMax * 0.125)) {
        fragColor = vec4(rgbM, 1.0);
        return;
    }
    vec2 dir = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
    float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * 0.25 * 0.125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * texel;
    vec3 rgbA = 0.5 * (texture(source, uv + dir * (1.0 / 3.0 - 0.5)).rgb
                    + texture(source, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 rgbB = rgbA * 0.5 + 0.25 * (texture(source, uv - dir * 0.5).rgb
                                  + texture(source, uv + dir * 0.5).rgb);
    float lumaB = luma(rgbB);
    fragColor = vec4((lumaB < lumaMin || lumaB > lumaMax) ? rgbA : rgbB, 1.0);
}
