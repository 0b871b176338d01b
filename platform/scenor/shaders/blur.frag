#version 330 core
in vec2 uv;
uniform sampler2D source;
uniform vec2 direction; // one texel along the blur axis
out vec4 fragColor;

const float weights[5] = float[](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);

void main()
{
    vec3 sum = texture(source, uv).rgb * weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(source, uv + direction * float(i) * 1.5).rgb * weights[i];
        sum += texture(source, uv - direction * float(i) * 1.5).rgb * weights[i];
    }
    fragColor = vec4(sum, 1.0);
}
