#version 330 core
in vec2 uv;
uniform sampler2D gAlbedo;
uniform sampler2D gConstant;
uniform vec3 ambientColor;
out vec4 fragColor;

void main()
{
    vec4 albedo = texture(gAlbedo, uv);
    fragColor = vec4(ambientColor * albedo.rgb + texture(gConstant, uv).rgb, 1.0);
}
