#version 330 core
in vec2 uv;
uniform sampler2D gAlbedo;
uniform sampler2D gNormal;
uniform sampler2D gPosition;
uniform sampler2D gSpecular;
uniform vec3 cameraPosition;
out vec4 fragColor;

#include "lighting.glsl"

void main()
{
    vec4 albedo = texture(gAlbedo, uv);
    if (albedo.a < 0.5)
        discard;
    vec4 position = texture(gPosition, uv);
    vec3 normal = normalize(texture(gNormal, uv).rgb);
    fragColor = vec4(shade(position.xyz, normal, albedo.rgb, texture(gSpecular, uv).rgb,
                         position.a),
        1.0);
}
