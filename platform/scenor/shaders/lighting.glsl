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
const float softRadius = 0.009;
// The least depth offset, for the map's own rounding.
const float depthOffset = 0.0002;
const float maxDepthSlope = 4.0;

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

vec3 shadowCoord(int index, vec3 position)
{
    vec4 clip = shadowMatrix[index] * vec4(position, 1.0);
    return clip.xyz / max(clip.w, 1e-6) * 0.5 + 0.5;
}

// How the depth of the surface's plane changes across the shadow map, per unit of map
// coordinate. A light's projection maps planes to planes, so two points beside the shaded one
// give it exactly: each sample is then compared with the surface's own depth at the sample,
// not with the depth at the centre, and a wide filter does not shadow the surface itself.
vec2 receiverDepthSlope(int index, vec3 position, vec3 normal, vec3 coord, float dist)
{
    vec3 side = abs(normal.z) < 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 t1 = normalize(cross(normal, side));
    vec3 t2 = cross(normal, t1);
    float step = 0.01 * dist;
    vec3 a = shadowCoord(index, position + t1 * step) - coord;
    vec3 b = shadowCoord(index, position + t2 * step) - coord;
    float det = a.x * b.y - a.y * b.x;
    if (abs(det) < 1e-14)
        return vec2(0.0);
    vec2 slope = vec2(a.z * b.y - a.y * b.z, a.x * b.z - a.z * b.x) / det;
    // Surfaces seen by the light edge-on get almost no light anyway; a bounded slope keeps
    // them from pushing their samples through what lies behind.
    float len = length(slope);
    return len > maxDepthSlope ? slope * (maxDepthSlope / len) : slope;
}

float shadowFactor(int index, vec3 position, vec3 normal, float dist)
{
    vec4 clip = shadowMatrix[index] * vec4(position, 1.0);
    if (clip.w <= 0.0)
        return 1.0;
    vec3 coord = clip.xyz / clip.w * 0.5 + 0.5;
    if (any(lessThan(coord, vec3(0.0))) || any(greaterThan(coord, vec3(1.0))))
        return 1.0;
    vec2 slope = receiverDepthSlope(index, position, normal, coord, dist);
    // The map holds the depth at texel centres, and the filter reads up to a texel away: the
    // offset covers the depth the surface's slope adds over that distance.
    float offset = depthOffset + 1.5 * shadowTexel * (abs(slope.x) + abs(slope.y));
#ifdef SOFT_SHADOWS
    float lit = 0.0;
    for (int i = 0; i < 16; ++i) {
        vec2 delta = poisson[i] * softRadius;
        float depth = coord.z + dot(slope, delta) - offset;
        lit += sampleShadow(index, vec3(coord.xy + delta, depth));
    }
    return lit / 16.0;
#else
    return sampleShadow(index, vec3(coord.xy, coord.z - offset));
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
            lit = shadowFactor(lightShadow[i], position, normal, dist);
#endif
        vec3 halfway = normalize(toLight + view);
        float highlight = pow(max(dot(normal, halfway), 0.0), shininess)
            * (shininess + 8.0) / 25.0;
        result += lightRadiance[i] * attenuation * lit * (albedo * diffuse + specular * highlight * diffuse);
    }
    return result;
}
