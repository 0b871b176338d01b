#version 330 core
in vec3 worldPosition;
in vec3 worldNormal;
in vec2 texCoord;

uniform vec3 ambientColor;
// Drawing straight into the view's framebuffer: the colour is clamped and gamma-encoded here,
// as the tone-mapping pass does otherwise.
uniform bool directOutput;

out vec4 fragColor;

#include "material.glsl"
#include "lighting.glsl"

void main()
{
    vec3 albedo = surfaceAlbedo(texCoord);
    if (unlit) {
        vec3 plain = albedo + matEmission;
        fragColor = vec4(directOutput ? pow(clamp(plain, 0.0, 1.0), vec3(1.0 / 2.2)) : plain,
            matOpacity);
        return;
    }
    vec3 normal = normalize(worldNormal);
    if (!gl_FrontFacing)
        normal = -normal;
    vec3 color = ambientColor * albedo + matEmission
        + shade(worldPosition, normal, albedo, matSpecular, matShininess);
    if (hasEnvironment)
        color = mix(color, environment(worldPosition, normal), matReflectivity);
    if (directOutput)
        color = pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2));
    fragColor = vec4(color, matOpacity);
}
