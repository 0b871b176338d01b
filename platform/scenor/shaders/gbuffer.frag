#version 330 core
in vec3 worldPosition;
in vec3 worldNormal;
in vec2 texCoord;

// What a light pass needs, with the reflection already folded in: the share a mirror reflects
// is taken off the lit colours and added to the constant term.
layout(location = 0) out vec4 outAlbedo; // rgb albedo, a 1 when lit
layout(location = 1) out vec4 outNormal; // rgb normal
layout(location = 2) out vec4 outPosition; // rgb position, a shininess
layout(location = 3) out vec4 outSpecular; // rgb specular
layout(location = 4) out vec4 outConstant; // rgb emission and reflection

#include "material.glsl"

void main()
{
    vec3 normal = normalize(worldNormal);
    if (!gl_FrontFacing)
        normal = -normal;
    vec3 albedo = surfaceAlbedo(texCoord);
    outNormal = vec4(normal, 0.0);
    outPosition = vec4(worldPosition, matShininess);
    if (unlit) {
        outAlbedo = vec4(0.0);
        outSpecular = vec4(0.0);
        outConstant = vec4(albedo + matEmission, 1.0);
        return;
    }
    float r = hasEnvironment ? matReflectivity : 0.0;
    vec3 reflected = hasEnvironment ? environment(worldPosition, normal) : vec3(0.0);
    outAlbedo = vec4(albedo * (1.0 - r), 1.0);
    outSpecular = vec4(matSpecular * (1.0 - r), 1.0);
    outConstant = vec4(matEmission * (1.0 - r) + reflected * r, 1.0);
}
