#version 330 core
in vec3 worldPosition;
in vec3 worldNormal;
in vec2 texCoord;

uniform vec3 ambientColor;

out vec4 fragColor;

#include "material.glsl"
#include "lighting.glsl"

void main()
{
    vec3 albedo = surfaceAlbedo(texCoord);
    if (unlit) {
        fragColor = vec4(albedo + matEmission, matOpacity);
        return;
    }
    vec3 normal = normalize(worldNormal);
    if (!gl_FrontFacing)
        normal = -normal;
    vec3 color = ambientColor * albedo + matEmission
        + shade(worldPosition, normal, albedo, matSpecular, matShininess);
    if (hasEnvironment)
        color = mix(color, environment(worldPosition, normal), matReflectivity);
    fragColor = vec4(color, matOpacity);
}
