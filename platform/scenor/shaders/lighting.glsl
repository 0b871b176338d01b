// Blinn-Phong point lights with shadow maps, shared by the forward and deferred shaders. The
// program is built in variants: SHADOWS and SOFT_SHADOWS leave out what a frame does not use,
// since a software rasteriser runs both sides of a branch.
// LIGHT_COUNT, the number of lights the program shades, is fixed when it is built: a loop of
// constant length is unrolled, one of a uniform's length costs several times more per pixel.
#ifndef LIGHT_COUNT
#define LIGHT_COUNT 0
#endif
const int MAX_LIGHTS = 8;
const int MAX_SHADOWS = 2;
uniform vec3 lightPosition[MAX_LIGHTS];
uniform vec3 lightRadiance[MAX_LIGHTS];
uniform float lightRange[MAX_LIGHTS];
uniform int lightShadow[MAX_LIGHTS];
uniform mat4 shadowMatrix[MAX_SHADOWS];
uniform sampler2DShadow shadowMap[MAX_SHADOWS];
uniform float shadowTexel;
// Penumbra width of soft shadows, in shadow-map coordinates: the same whatever the map's size.
const float softRadius = 0.006;

const vec2 poisson[16] = vec2[](vec2(-0.94201624, -0.39906216), vec2(0.94558609, -0.76890725),
    vec2(-0.09418410, -0.92938870), vec2(0.34495938, 0.29387760), vec2(-0.91588581, 0.45771432),
    vec2(-0.81544232, -0.87912464), vec2(-0.38277543, 0.27676845), vec2(0.97484398, 0.75648379),
    vec2(0.44323325, -0.97511554), vec2(0.53742981, -0.47373420), vec2(-0.26496911, -0.41893023),
    vec2(0.79197514, 0.19090188), vec2(-0.24188840, 0.99706507), vec2(-0.81409955, 0.91437590),
    vec2(0.19984126, 0.78641367), vec2(0.14383161, -0.14100790));

float sampleShadow(int index, vec3 coord)
{
    // Samplers may only be indexed by constants in GLSL 3.30.
    if (index == 0)
        return texture(shadowMap[0], coord);
    return texture(shadowMap[1], coord);
}

float shadowFactor(int index, vec3 position, vec3 normal, vec3 toLight)
{
    vec4 clip = shadowMatrix[index] * vec4(position, 1.0);
    if (clip.w <= 0.0)
        return 1.0;
    vec3 coord = clip.xyz / clip.w * 0.5 + 0.5;
    if (any(lessThan(coord, vec3(0.0))) || any(greaterThan(coord, vec3(1.0))))
        return 1.0;
    float slope = 1.0 - max(dot(normal, toLight), 0.0);
    coord.z -= 0.0015 + 0.004 * slope;
#ifdef SOFT_SHADOWS
    float lit = 0.0;
    for (int i = 0; i < 16; ++i)
        lit += sampleShadow(index, vec3(coord.xy + poisson[i] * softRadius, coord.z));
    return lit / 16.0;
#else
    return sampleShadow(index, coord);
#endif
}

vec3 shade(vec3 position, vec3 normal, vec3 albedo, vec3 specular, float shininess)
{
    vec3 view = normalize(cameraPosition - position);
    vec3 result = vec3(0.0);
    for (int i = 0; i < LIGHT_COUNT; ++i) {
        vec3 toLight = lightPosition[i] - position;
        float dist = length(toLight);
        toLight /= max(dist, 1e-6);
        float diffuse = max(dot(normal, toLight), 0.0);
        if (diffuse <= 0.0)
            continue;
        float attenuation = 1.0 / (1.0 + (dist / lightRange[i]) * (dist / lightRange[i]));
        float lit = 1.0;
#ifdef SHADOWS
        if (lightShadow[i] >= 0)
            lit = shadowFactor(lightShadow[i], position, normal, toLight);
#endif
        vec3 halfway = normalize(toLight + view);
        float highlight = pow(max(dot(normal, halfway), 0.0), shininess)
            * (shininess + 8.0) / 25.0;
        result += lightRadiance[i] * attenuation * lit * (albedo * diffuse + specular * highlight * diffuse);
    }
    return result;
}
