// Material inputs shared by the forward and G-buffer shaders.
uniform vec3 matDiffuse;
uniform vec3 matSpecular;
uniform vec3 matEmission;
uniform float matShininess;
uniform float matOpacity;
uniform float matReflectivity;
uniform bool hasDiffuseMap;
uniform sampler2D diffuseMap;
uniform bool hasEnvironment;
uniform samplerCube environmentMap;
uniform vec3 cameraPosition;
uniform bool unlit;

vec3 surfaceAlbedo(vec2 uv)
{
    vec3 albedo = matDiffuse;
    if (hasDiffuseMap)
        albedo *= texture(diffuseMap, uv).rgb;
    return albedo;
}

vec3 environment(vec3 position, vec3 normal)
{
    vec3 view = normalize(position - cameraPosition);
    return texture(environmentMap, reflect(view, normal)).rgb;
}
