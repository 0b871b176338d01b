/*
 * Draws a whole frame for a view, in a forward or a deferred mode that share most passes.
 * prepare() makes or renews the GL objects, programs and targets the current switches need; then
 * the draw list is collected and the passes run in a fixed order: shadow maps, reflection cubes,
 * the lit scene, exposure, bloom, tone mapping, selection halo, FXAA. Later passes read what
 * earlier ones left in the targets and in m_lights, m_list and m_frameCubes, so the order matters.
 * Settings come from the view's private state, and the exposure is written back to it. The view's
 * context must be current throughout.
 */
#include "frame_renderer.h"

#include "globject_base_p.h"
#include "scenor_p.h"
#include "shader_builder.h"
#include "texture_cache.h"

#include <scenor/glcube_texture.h>
#include <scenor/globject_base.h>
#include <scenor/glvbo.h>
#include <scenor/light.h>
#include <scenor/scenor.h>

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QtMath>

namespace {

// The units are spread out so that a lit pass can have its material, shadow and G-buffer textures
// bound together. Shadow maps take units 2 and 3; a third one would run into the G-buffer at unit
// 4.
enum TextureUnit {
    DiffuseUnit = 0,
    EnvironmentUnit = 1,
    ShadowUnit = 2, // and the next maxShadows - 1
    GBufferUnit = 4, // and the next four
};

// A power of two, so that halving it ends exactly at the one-pixel mipmap level updateExposure()
// reads.
constexpr int luminanceSize = 64;
// The eye adapts only to scenes whose average luminance (log average over the pixels they
// cover) lies outside this range: a scene lit as a plain frame shows it well keeps its look.
constexpr double darkestComfortable = 0.08;
constexpr double brightestComfortable = 0.4;
constexpr double minExposure = 0.05;
constexpr double maxExposure = 20.0;
constexpr float headLightIntensity = 1.0f;
// Far enough that the head light does not fade over any model's size.
constexpr float headLightRange = 1e6f;

// Turns a display colour into linear light with a gamma of 2.2, so that lights can be added and
// scaled: a channel of 0.5 becomes about 0.22. Alpha is dropped.
QVector3D linear(const QColor& c)
{
    return QVector3D(float(std::pow(c.redF(), 2.2)), float(std::pow(c.greenF(), 2.2)),
        float(std::pow(c.blueF(), 2.2)));
}

// The index follows OpenGL's face order (+X, -X, +Y, -Y, +Z, -Z), since callers add it to
// GL_TEXTURE_CUBE_MAP_POSITIVE_X. The up vectors are those of OpenGL's cube map layout; with
// others the reflections would come out turned or mirrored.
QMatrix4x4 cubeFaceView(int face, const QVector3D& eye)
{
    static const QVector3D dirs[6]
        = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
    static const QVector3D ups[6]
        = { { 0, -1, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 }, { 0, -1, 0 }, { 0, -1, 0 } };
    QMatrix4x4 view;
    view.lookAt(eye, eye + dirs[face], ups[face]);
    return view;
}

} // namespace

// Makes no GL call, as the view may have no context yet; prepare() creates the GL objects on the
// first frame.
FrameRenderer::FrameRenderer(Scenor* view, Mode mode)
    : m_view(view)
    , m_state(ScenorPrivate::get(view))
    , m_mode(mode)
{
}

FrameRenderer::~FrameRenderer()
{
    // Names made in another context mean nothing in the view's present one, where the same numbers
    // may belong to other objects, so nothing is deleted then.
    if (!m_gpuReady || !m_context || m_context != m_view->context())
        return;
    // The view's context must be current to free this renderer's objects.
    m_view->makeCurrent();
    freeTargets();
    freePrograms();
    freeBlankTextures();
    m_state->gl->glDeleteVertexArrays(1, &m_emptyVao);
}

void FrameRenderer::createBlankTextures()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    // 2 x 2 with a mipmap level below, white and opaque: the same kind of texture as the
    // images models name (sRGB, mipmapped, power-of-two sides), and the same sampling.
    constexpr int side = 2;
    // Four white texels serve both levels: level 0 reads all 2 x 2 of them, level 1 (2 >> 1 = 1)
    // just the first.
    const QVector<quint32> white(side * side, 0xFFFFFFFFu);
    gl->glGenTextures(1, &m_blankTexture);
    gl->glBindTexture(GL_TEXTURE_2D, m_blankTexture);
    // Both levels uploaded: generating mipmaps would compile a blit shader first.
    for (int level = 0; level < 2; ++level)
        gl->glTexImage2D(GL_TEXTURE_2D, level, GL_SRGB8_ALPHA8, side >> level, side >> level, 0,
            GL_RGBA, GL_UNSIGNED_BYTE, white.constData());
    TextureCache::setImageSampling(gl, GL_TEXTURE_2D, GL_REPEAT);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glGenTextures(1, &m_blankCube);
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, m_blankCube);
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 2; ++level)
            gl->glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_SRGB8_ALPHA8,
                side >> level, side >> level, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.constData());
    TextureCache::setImageSampling(gl, GL_TEXTURE_CUBE_MAP, GL_CLAMP_TO_EDGE);
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

void FrameRenderer::freeBlankTextures()
{
    for (unsigned* texture : { &m_blankTexture, &m_blankCube }) {
        if (*texture)
            m_state->gl->glDeleteTextures(1, texture);
        *texture = 0;
    }
}

QSize FrameRenderer::outputSize() const { return m_view->framebufferSize(); }

QSize FrameRenderer::renderSize() const
{
    // Deferred mode gets its antialiasing by drawing at twice the width and height, four pixels
    // for one: an 800 x 600 view is shaded at 1600 x 1200. The tone mapping pass then draws the
    // result at outputSize(). Forward mode keeps the plain size and uses a multisampled target
    // instead.
    return m_mode == Deferred && m_state->msaa ? outputSize() * 2 : outputSize();
}

// QOpenGLWidget draws into a framebuffer object of its own, so 0 would be the wrong target. It is
// asked for again at each use because Qt may replace it, for instance on a resize.
unsigned FrameRenderer::outputFbo() const { return m_view->defaultFramebufferObject(); }

// Clearing the failure flags along with the programs is what gives a shader that did not build
// another try after a reload.
void FrameRenderer::freePrograms()
{
    for (int i = 0; i < ProgramCount; ++i) {
        for (int v = 0; v < VariantCount; ++v) {
            for (int n = 0; n < lightCounts; ++n) {
                delete m_programs[i][v][n];
                m_programs[i][v][n] = nullptr;
                m_programFailed[i][v][n] = false;
            }
        }
    }
}

// Returns the program for the current shadow switches and light count, building it on first use
// and keeping it for later frames. The result is null if the build failed. Asking twice with the
// same state gives the same pointer, which drawLit() relies on when it compares programs.
QOpenGLShaderProgram* FrameRenderer::program(ProgramKind kind)
{
    const bool lit = kind == ForwardProgram || kind == LightProgram;
    // Programs that do no lighting share one slot whatever the shadow switches say, so toggling
    // shadows does not build them again.
    const Variant variant = lit ? litVariant() : NoShadows;
    // A light pass of the deferred renderer adds one light at a time.
    const int lights = kind == ForwardProgram ? qBound(0, m_lights.count, lightCounts - 1)
        : kind == LightProgram                ? 1
                                              : 0;
    QOpenGLShaderProgram*& slot = m_programs[kind][variant][lights];
    // A failed build is remembered too; otherwise a broken shader would be compiled again at each
    // call.
    if (slot || m_programFailed[kind][variant][lights])
        return slot;
    // Indexed by ProgramKind, so the rows must stay in the order of that enum.
    static const char* const files[ProgramCount][2] = {
        { "scene.vert", "forward.frag" },
        { "scene.vert", "gbuffer.frag" },
        { "fullscreen.vert", "deferred_ambient.frag" },
        { "fullscreen.vert", "deferred_light.frag" },
        { "depth.vert", "depth.frag" },
        { "depth.vert", "mask.frag" },
        { "fullscreen.vert", "tonemap.frag" },
        { "fullscreen.vert", "bright.frag" },
        { "fullscreen.vert", "blur.frag" },
        { "fullscreen.vert", "luminance.frag" },
        { "fullscreen.vert", "halo.frag" },
        { "fullscreen.vert", "fxaa.frag" },
    };
    // Three lights with soft shadows give the forward program SHADOWS, SOFT_SHADOWS and
    // LIGHT_COUNT 3. The defines must depend on nothing but the slot's indices, or a cached
    // program would be returned for settings it was not built with.
    QStringList defines;
    if (variant != NoShadows)
        defines << QStringLiteral("SHADOWS");
    if (variant == SoftShadows)
        defines << QStringLiteral("SOFT_SHADOWS");
    defines << QStringLiteral("LIGHT_COUNT %1").arg(lights);
    slot = ShaderBuilder::build(
        m_view, QLatin1String(files[kind][0]), QLatin1String(files[kind][1]), defines);
    m_programFailed[kind][variant][lights] = !slot;
    return slot;
}

FrameRenderer::Variant FrameRenderer::litVariant() const
{
    if (!m_state->shadows)
        return NoShadows;
    return m_state->softShadows ? SoftShadows : HardShadows;
}

// True when the lit scene can go straight into the view's framebuffer. HDR, FXAA and multisampling
// need an intermediate image, and deferred mode has one in any case. render() then leaves out tone
// mapping, and the forward shader is told through directOutput.
bool FrameRenderer::drawsDirectly() const
{
    return m_mode == Forward && !m_state->hdr && !m_state->fxaa && !m_state->msaa;
}

// Builds what this frame's switches call for before anything is drawn, so that the passes can use
// program() without checking for null. A pass that gains a program needs it listed here under the
// same condition.
bool FrameRenderer::buildFramePrograms()
{
    // Needed in deferred mode as well: overlays, transparent objects and the reflection cubes are
    // drawn with it.
    QList<ProgramKind> needed { ForwardProgram };
    if (!drawsDirectly())
        needed << TonemapProgram;
    if (m_mode == Deferred)
        needed << GBufferProgram << AmbientProgram << LightProgram;
    if (m_state->shadows)
        needed << DepthProgram;
    if (m_state->selectionHalo && m_state->selected)
        needed << MaskProgram << HaloProgram;
    if (m_state->hdr && m_state->bloom)
        needed << BrightProgram << BlurProgram;
    if (m_state->hdr && m_state->accommodation)
        needed << LuminanceProgram;
    if (m_state->fxaa)
        needed << FxaaProgram;
    bool ok = true;
    // program() stands before ok in the expression so that it still runs after a failure, and all
    // broken shaders are attempted in one go.
    for (ProgramKind kind : std::as_const(needed))
        ok = program(kind) && ok;
    return ok;
}

void FrameRenderer::freeCube(CubeTarget& cube)
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    if (cube.fbo)
        gl->glDeleteFramebuffers(1, &cube.fbo);
    if (cube.depth)
        gl->glDeleteRenderbuffers(1, &cube.depth);
    if (cube.texture)
        gl->glDeleteTextures(1, &cube.texture);
    cube = CubeTarget();
}

void FrameRenderer::freeTargets()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    m_scene.release();
    m_sceneMultisampled.release();
    m_gbuffer.release();
    m_ldr.release();
    m_bloom[0].release();
    m_bloom[1].release();
    m_lum.release();
    m_maskTarget.release();
    for (ShadowTarget& s : m_shadows) {
        if (s.fbo)
            gl->glDeleteFramebuffers(1, &s.fbo);
        if (s.texture)
            gl->glDeleteTextures(1, &s.texture);
        s = ShadowTarget();
    }
    for (CubeTarget& cube : m_cubes)
        freeCube(cube);
    m_cubes.clear();
    // A default QSize is -1 x -1, which matches no framebuffer, so prepare() will build the
    // targets again.
    m_builtSize = QSize();
}

// Frees all targets and makes those the current mode and switches need. The values it was built
// with are noted at the end, and prepare() compares them with the current ones to decide when to
// call it again.
void FrameRenderer::buildTargets()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    freeTargets();
    const QSize size = renderSize();
    const QSize out = outputSize();
    if (m_mode == Deferred) {
        // Five images, read back by renderDeferredScene() as albedo, normal, position, specular
        // and constant. Positions get 32-bit floats, as 16 bits would be too coarse for
        // coordinates far from the origin.
        m_gbuffer.create(
            gl, size, { GL_RGBA16F, GL_RGBA16F, GL_RGBA32F, GL_RGBA16F, GL_RGBA16F }, true);
        m_scene.create(gl, size, { GL_RGBA16F }, false);
        // With the G-buffer's depth attached, the light passes can skip empty pixels, and overlays
        // and transparent objects are hidden by opaque ones in front of them.
        m_scene.shareDepth(m_gbuffer);
    } else {
        m_scene.create(gl, size, { GL_RGBA16F }, true);
        if (m_state->msaa)
            m_sceneMultisampled.create(gl, size, { GL_RGBA16F }, true, msaaSamples);
    }
    const int needs = targetNeeds();
    if (needs & LdrTarget)
        m_ldr.create(gl, out, { GL_RGBA8 }, false);
    if (needs & MaskTarget)
        m_maskTarget.create(gl, out, { GL_RGBA8 }, false);
    if (needs & BloomTargets) {
        // Half size in both directions: a quarter of the pixels to blur, and the same number of
        // taps reaches twice as far on screen.
        m_bloom[0].create(gl, out / 2, { GL_RGBA16F }, false);
        m_bloom[1].create(gl, out / 2, { GL_RGBA16F }, false);
    }
    // Two channels: the sum of logarithms and the coverage that updateExposure() divides it by.
    if (needs & LuminanceTarget)
        m_lum.create(gl, QSize(luminanceSize, luminanceSize), { GL_RG16F }, false, 0, true);

    const int shadowSize = qBound(16, m_state->shadowmapSize, 8192);
    for (ShadowTarget& s : m_shadows) {
        if (!(needs & ShadowTargets))
            break;
        s.size = shadowSize;
        gl->glGenTextures(1, &s.texture);
        gl->glBindTexture(GL_TEXTURE_2D, s.texture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0,
            GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling compares a reference depth with the stored one instead of returning the depth.
        // With GL_LEQUAL the result is 1 where nothing nearer to the light was drawn, and linear
        // filtering blends the results of neighbouring texels.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        gl->glGenFramebuffers(1, &s.fbo);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
        gl->glFramebufferTexture2D(
            GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, s.texture, 0);
        // There is no colour attachment, and a framebuffer whose draw or read buffer names a
        // missing one counts as incomplete in OpenGL 3.3.
        gl->glDrawBuffer(GL_NONE);
        gl->glReadBuffer(GL_NONE);
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_builtShadowSize = shadowSize;
    // The output size is noted, not the render size; the multisampling switch, which can change
    // the latter, is noted beside it.
    m_builtSize = out;
    m_builtMsaa = m_state->msaa;
    m_builtNeeds = needs;
}

// A bit for each optional target group that the switches ask for. Since prepare() compares the
// result with m_builtNeeds, switching a feature on makes its targets and switching it off gives
// their memory back.
int FrameRenderer::targetNeeds() const
{
    int needs = 0;
    if (m_state->fxaa)
        needs |= LdrTarget;
    // Depends on the switch alone and not on a selection, so that clicking an object does not
    // rebuild all targets.
    if (m_state->selectionHalo)
        needs |= MaskTarget;
    if (m_state->hdr && m_state->bloom)
        needs |= BloomTargets;
    if (m_state->hdr && m_state->accommodation)
        needs |= LuminanceTarget;
    if (m_state->shadows)
        needs |= ShadowTargets;
    return needs;
}

void FrameRenderer::forgetContext()
{
    // The view moved to a new context (a new window): the old one took its objects along.
    for (RenderTarget* t : { &m_scene, &m_sceneMultisampled, &m_gbuffer, &m_ldr, &m_bloom[0],
             &m_bloom[1], &m_lum, &m_maskTarget })
        t->forget();
    // Overwritten without deleting: these names came from the old context and could hit unrelated
    // objects in the new one.
    for (ShadowTarget& s : m_shadows)
        s = ShadowTarget();
    m_cubes.clear();
    m_builtSize = QSize();
    m_emptyVao = 0;
    m_blankTexture = m_blankCube = 0;
    freePrograms();
    m_reloadShaders = true;
    // Makes prepare() create the vertex array and blank textures again and note the new context.
    m_gpuReady = false;
}

// Brings GL objects, programs, lights and targets up to date, in that order, and returns false
// when the frame cannot be drawn. If a program is missing it leaves before the targets, so a
// pending reinitRequested stays set for a later frame.
bool FrameRenderer::prepare()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    if (!gl)
        return false;
    if (m_gpuReady && m_context != QOpenGLContext::currentContext())
        forgetContext();
    if (!m_gpuReady) {
        gl->glGenVertexArrays(1, &m_emptyVao);
        createBlankTextures();
        m_context = QOpenGLContext::currentContext();
        m_gpuReady = true;
    }
    // Programs are dropped here and not when the reload is asked for, because here the context is
    // known to be current.
    if (m_reloadShaders) {
        freePrograms();
        m_reloadShaders = false;
    }
    // Must come before the programs are built: the number of lights is compiled into the forward
    // shader and selects its slot.
    gatherLights();
    if (!buildFramePrograms())
        return false;
    // The shadow map size is limited exactly as in buildTargets(). Comparing the raw setting would
    // never match for a value such as 10000, built as 8192, and the targets would be rebuilt on
    // each frame.
    if (m_state->reinitRequested || m_builtSize != outputSize() || m_builtMsaa != m_state->msaa
        || m_builtShadowSize != qBound(16, m_state->shadowmapSize, 8192)
        || m_builtNeeds != targetNeeds()) {
        buildTargets();
        m_state->reinitRequested = false;
    }
    return m_scene.isValid();
}

void FrameRenderer::render()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    if (!prepare()) {
        // Without its programs or targets the view still shows its background.
        const QColor bg = m_state->backgroundColor;
        gl->glBindFramebuffer(GL_FRAMEBUFFER, outputFbo());
        gl->glClearColor(bg.redF(), bg.greenF(), bg.blueF(), 1);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    m_list.collect(m_state->root);
    // The order depends on the eye, so it is made anew for each frame.
    m_list.sortTransparent(m_state->camera.position());
    // Both sides of a triangle are drawn, so open surfaces and models with mixed winding show no
    // holes.
    gl->glDisable(GL_CULL_FACE);
    // First, because the cubes and the scene passes use the matrices and depth maps made here.
    if (m_state->shadows)
        renderShadows();
    // Emptied even when reflections are off, so that setMaterial() finds no cube from an earlier
    // frame and falls back to the material's own cube map.
    m_frameCubes.clear();
    if (m_state->dynamicReflections)
        renderDynamicCubes();
    if (m_mode == Deferred)
        renderDeferredScene();
    else
        renderForwardScene();
    // Before bloom and tone mapping, which both read the new exposure.
    updateExposure();
    if (m_state->hdr && m_state->bloom)
        renderBloom();
    // With FXAA on, tone mapping and halo go to m_ldr and FXAA carries the image to the view. FXAA
    // rules out direct drawing, so m_ldr is filled by then.
    const bool post = m_state->fxaa;
    if (!drawsDirectly())
        renderToneMapped(post ? m_ldr.fbo() : outputFbo());
    // After tone mapping, so that the halo colour is not changed by the exposure, and before FXAA,
    // so that the outline is smoothed too.
    renderHalo(post ? m_ldr.fbo() : outputFbo());
    if (post)
        renderFxaa();
    // Puts these bindings back to OpenGL's defaults for whatever uses the context next.
    gl->glBindVertexArray(0);
    gl->glUseProgram(0);
    gl->glActiveTexture(GL_TEXTURE0);
}

// Copies the visible lights into parallel lists, where one index means the same light in all of
// them. The programs and the shadow, forward and light passes all go by this copy, so they agree
// on the lights of the frame.
void FrameRenderer::gatherLights()
{
    LightSet& set = m_lights;
    set = LightSet();
    int shadowSlots = 0;
    for (Light* light : std::as_const(m_state->lights)) {
        // Hidden lights are skipped without being counted, so they take no place from visible ones
        // further down the list.
        if (set.count >= Scenor::maxLights)
            break;
        if (!light || !light->isVisible())
            continue;
        set.positions << light->worldPosition();
        set.radiance << linear(light->color()) * float(light->intensity());
        set.ranges << float(light->range());
        // Shadow maps go to the first visible lights. With shadows on and two maps, three lights
        // get the slots 0, 1 and -1, where -1 means that the light throws no shadow.
        set.shadowSlot << (m_state->shadows && shadowSlots < maxShadows ? shadowSlots++ : -1);
        ++set.count;
    }
    if (set.count == 0)
        addHeadLight();
}

void FrameRenderer::addHeadLight()
{
    // Many model files carry no light: a white one at the eye shows them until the scene has
    // a light of its own. Its shadows would fall behind what it lights, so it throws none.
    LightSet& set = m_lights;
    set.positions << m_state->camera.position();
    set.radiance << QVector3D(headLightIntensity, headLightIntensity, headLightIntensity);
    set.ranges << headLightRange;
    set.shadowSlot << -1;
    ++set.count;
}

// Draws the opaque objects' depth from each light that has a shadow slot. The light's view is
// fitted to a sphere around those objects, so the map's pixels are spent on the scene. Transparent
// objects and overlays throw no shadow.
void FrameRenderer::renderShadows()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    BoundingBox bounds;
    for (const DrawList::Item& item : std::as_const(m_list.opaque))
        bounds.unite(item.object->boundingBox().transformed(item.world));
    if (bounds.isEmpty())
        return;
    const QVector3D center = bounds.center();
    // Half the box's diagonal; the floor keeps near and far planes apart when the scene is flat or
    // a single point.
    const float radius = qMax(0.01f, bounds.extents.length() / 2);
    program(DepthProgram)->bind();
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (int i = 0; i < m_lights.count; ++i) {
        const int slot = m_lights.shadowSlot[i];
        if (slot < 0)
            continue;
        const QVector3D eye = m_lights.positions[i];
        const float dist = (center - eye).length();
        QMatrix4x4 projection;
        // For a light 10 away from a sphere of radius 2, the near plane is at 8, the far plane at
        // 12 and the angle 2 * asin(0.2) + 2, about 25 degrees. A light inside the sphere has no
        // such tangent cone: it gets 150 degrees towards the centre and a near plane close to
        // itself.
        const float nearPlane = qMax(dist - radius, qMax(0.01f, dist * 0.01f));
        const float fov = dist > radius
            ? float(qRadiansToDegrees(2 * std::asin(qMin(0.99f, radius / dist)))) + 2.f
            : 150.f;
        projection.perspective(qMin(fov, 150.f), 1.f, nearPlane, dist + radius);
        QVector3D up(0, 0, 1);
        // For a light straight above or below the centre, z is parallel to the line of sight and
        // cannot serve as the up direction.
        if (QVector3D::crossProduct(up, center - eye).lengthSquared() < 1e-6f)
            up = QVector3D(0, 1, 0);
        QMatrix4x4 view;
        view.lookAt(eye, center, up);
        // Stored by slot and not by light index, like the depth maps; shadowSlot links the two.
        m_lights.shadowMatrix[slot] = projection * view;
        const ShadowTarget& target = m_shadows[slot];
        gl->glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        gl->glViewport(0, 0, target.size, target.size);
        gl->glClear(GL_DEPTH_BUFFER_BIT);
        program(DepthProgram)->setUniformValue("viewProjection", m_lights.shadowMatrix[slot]);
        for (const DrawList::Item& item : std::as_const(m_list.opaque)) {
            if (!GLObjectBasePrivate::get(item.object)->castShadows)
                continue;
            program(DepthProgram)->setUniformValue("model", item.world);
            item.object->draw(gl);
        }
    }
}

// Draws the surroundings of reflective objects into cube maps, seen from the centre of each
// object's box. The maps stay in m_cubes between frames, while m_frameCubes lists those drawn in
// this frame for setMaterial() to use.
void FrameRenderer::renderDynamicCubes()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    const int size = qBound(16, m_state->dynamicCubemapSize, 2048);
    // Reflective objects beyond maxDynamicCubes get no cube here, and setMaterial() uses their own
    // cube map if they have one.
    QList<DrawList::Item> reflective;
    for (const DrawList::Item& item : std::as_const(m_list.opaque))
        if (GLObjectBasePrivate::get(item.object)->pass == GLObjectBase::Reflective
            && reflective.size() < maxDynamicCubes)
            reflective << item;
    for (const DrawList::Item& item : std::as_const(reflective)) {
        CubeTarget& cube = m_cubes[item.object];
        // True for a new entry and after the size setting changed; otherwise last frame's texture
        // is drawn over.
        if (cube.size != size) {
            freeCube(cube);
            cube.size = size;
            gl->glGenTextures(1, &cube.texture);
            gl->glBindTexture(GL_TEXTURE_CUBE_MAP, cube.texture);
            for (int face = 0; face < 6; ++face)
                gl->glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA16F, size, size,
                    0, GL_RGBA, GL_FLOAT, nullptr);
            gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
            // One depth buffer serves all six faces, as it is cleared before each of them.
            gl->glGenRenderbuffers(1, &cube.depth);
            gl->glBindRenderbuffer(GL_RENDERBUFFER, cube.depth);
            gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
            gl->glGenFramebuffers(1, &cube.fbo);
            gl->glBindFramebuffer(GL_FRAMEBUFFER, cube.fbo);
            gl->glFramebufferRenderbuffer(
                GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, cube.depth);
        }
        const QVector3D eye = item.world.map(item.object->boundingBox().center());
        QMatrix4x4 projection;
        // Six square views of 90 degrees meet at their edges and so cover all directions without
        // gaps.
        projection.perspective(90.f, 1.f, m_view->nearPlane(), m_view->farPlane());
        gl->glBindFramebuffer(GL_FRAMEBUFFER, cube.fbo);
        gl->glViewport(0, 0, size, size);
        // The cube holds linear light, so the background must be linear as well.
        const QVector3D bg = linear(m_state->backgroundColor);
        for (int face = 0; face < 6; ++face) {
            gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, cube.texture, 0);
            gl->glClearColor(bg.x(), bg.y(), bg.z(), 1);
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gl->glEnable(GL_DEPTH_TEST);
            // The object itself is left out; from its own centre it would hide everything else.
            drawLit(program(ForwardProgram), m_list.opaque, projection * cubeFaceView(face, eye),
                eye, item.object);
        }
        // Listed after its six faces are done, so a cube is not sampled while it is being drawn.
        // Objects handled later show this one with its fresh reflections.
        m_frameCubes.insert(item.object, cube.texture);
    }
    // Objects that left the scene or stopped reflecting give their cube maps back.
    for (auto it = m_cubes.begin(); it != m_cubes.end();) {
        // The keys may point to objects already deleted, so they are compared but not followed.
        if (!m_frameCubes.contains(it.key())) {
            freeCube(it.value());
            it = m_cubes.erase(it);
        } else {
            ++it;
        }
    }
}

// Uploads the frame's lights and binds the shadow maps for the forward or deferred light program,
// which must be bound already.
void FrameRenderer::setLights(QOpenGLShaderProgram* p, bool withShadows)
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    const LightSet& l = m_lights;
    if (l.count > 0) {
        p->setUniformValueArray("lightPosition", l.positions.constData(), l.count);
        p->setUniformValueArray("lightRadiance", l.radiance.constData(), l.count);
        p->setUniformValueArray("lightRange", l.ranges.constData(), l.count, 1);
        QVector<int> slotOfLight = l.shadowSlot;
        // Slot -1 for all lights turns shadows off in the shader without needing another program;
        // the reflection cubes are drawn this way.
        if (!withShadows || !m_state->shadows)
            slotOfLight.fill(-1);
        p->setUniformValueArray("lightShadow", slotOfLight.constData(), l.count);
    }
    p->setUniformValueArray("shadowMatrix", l.shadowMatrix, maxShadows);
    // Lists one unit per shadow map; raising maxShadows needs more entries here, since missing
    // ones would be 0, the diffuse unit.
    const int units[maxShadows] = { ShadowUnit, ShadowUnit + 1 };
    p->setUniformValueArray("shadowMap", units, maxShadows);
    for (int i = 0; i < maxShadows; ++i) {
        gl->glActiveTexture(GL_TEXTURE0 + ShadowUnit + i);
        gl->glBindTexture(GL_TEXTURE_2D, m_shadows[i].texture);
    }
    // The step between neighbouring shadow map texels in texture coordinates, such as 1/1024 for a
    // map of 1024.
    p->setUniformValue("shadowTexel", 1.f / float(qMax(1, m_builtShadowSize)));
}

// Sets the uniforms and textures of one object's material. Everything is set each time, as the
// program still holds the values of the object drawn before.
void FrameRenderer::setMaterial(QOpenGLShaderProgram* p, const GLObjectBase* obj, bool unlit)
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    const Material& m = GLObjectBasePrivate::get(obj)->material;
    p->setUniformValue("matDiffuse", linear(m.diffuse));
    p->setUniformValue("matSpecular", linear(m.specular) * float(m.specularFactor));
    p->setUniformValue("matEmission", linear(m.emission) * float(m.emissionFactor));
    // Kept within 1 to 1024 whatever the material holds, just as the reflectivity below is kept
    // within 0 to 1.
    p->setUniformValue("matShininess", float(qBound(1.0, m.shininess, 1024.0)));
    p->setUniformValue("matOpacity", float(m.opacity));
    p->setUniformValue("matReflectivity", float(qBound(0.0, m.reflectivity, 1.0)));
    p->setUniformValue("unlit", unlit);
    const unsigned diffuse = m_state->textures->texture(m.diffuseTexture);
    p->setUniformValue("hasDiffuseMap", diffuse != 0);
    gl->glActiveTexture(GL_TEXTURE0 + DiffuseUnit);
    // The blank texture stands in when there is no image, so the sampler has a complete texture
    // bound even if hasDiffuseMap is false.
    gl->glBindTexture(GL_TEXTURE_2D, diffuse ? diffuse : m_blankTexture);
    bool environment = false;
    gl->glActiveTexture(GL_TEXTURE0 + EnvironmentUnit);
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, m_blankCube);
    if (m.isReflective()) {
        // A cube drawn in this frame goes before the material's own cube map; value() gives 0 for
        // an object without one.
        const unsigned dynamic = m_frameCubes.value(obj);
        if (dynamic) {
            gl->glActiveTexture(GL_TEXTURE0 + EnvironmentUnit);
            gl->glBindTexture(GL_TEXTURE_CUBE_MAP, dynamic);
            environment = true;
        } else if (const GLCubeTexture* cube = m.cubeTextureIfAny()) {
            environment = const_cast<GLCubeTexture*>(cube)->bind(gl, EnvironmentUnit);
        }
    }
    p->setUniformValue("hasEnvironment", environment);
}

// An object's own mode wins unless it is GL_FILL, which counts as no wish: with the view on
// GL_LINE a filled object shows as lines, while one set to GL_POINT stays points.
void FrameRenderer::setPolygonMode(const GLObjectBase* obj)
{
    const int own = GLObjectBasePrivate::get(obj)->renderMode;
    const int mode = own != GL_FILL ? own : m_state->polygonMode;
    m_state->gl->glPolygonMode(GL_FRONT_AND_BACK, GLenum(mode));
    if (mode == GL_POINT)
        m_state->gl->glPointSize(2);
}

// Draws the items with the forward or G-buffer program. A non-null skip marks a reflection cube
// face: that object is left out, and shadows and direct output are off.
void FrameRenderer::drawLit(QOpenGLShaderProgram* p, const QList<DrawList::Item>& items,
    const QMatrix4x4& viewProjection, const QVector3D& eye, const GLObjectBase* skip)
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    p->bind();
    p->setUniformValue("viewProjection", viewProjection);
    p->setUniformValue("cameraPosition", eye);
    p->setUniformValue("ambientColor", linear(m_state->ambientColor));
    p->setUniformValue("diffuseMap", int(DiffuseUnit));
    p->setUniformValue("environmentMap", int(EnvironmentUnit));
    // The G-buffer program takes no lights; in deferred mode they are applied later by the light
    // pass.
    if (p == program(ForwardProgram)) {
        setLights(p, skip == nullptr);
        p->setUniformValue("directOutput", m_directPass && skip == nullptr);
    }
    for (const DrawList::Item& item : items) {
        if (item.object == skip)
            continue;
        const bool unlit
            = GLObjectBasePrivate::get(item.object)->vbo->primitive != GLVBO::Triangles;
        setMaterial(p, item.object, unlit);
        p->setUniformValue("model", item.world);
        // The inverse transpose keeps normals at right angles to their surface when an object is
        // scaled unevenly.
        p->setUniformValue("normalMatrix", item.world.normalMatrix());
        setPolygonMode(item.object);
        item.object->draw(gl);
    }
    // Needed because the full-screen passes also draw a triangle; left on GL_LINE, they would fill
    // just its edges.
    gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl->glPointSize(1);
}

void FrameRenderer::renderForwardScene()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    // Asks the target and not the switch, so a multisampled target that could not be made leads to
    // plain drawing into m_scene.
    const bool msaa = m_sceneMultisampled.isValid();
    m_directPass = drawsDirectly();
    if (m_directPass) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, outputFbo());
        gl->glViewport(0, 0, outputSize().width(), outputSize().height());
        // Unlike the clear colour further down, this one is not made linear: it goes straight to
        // the view with no tone mapping to convert it back.
        const QColor bg = m_state->backgroundColor;
        gl->glClearColor(bg.redF(), bg.greenF(), bg.blueF(), 1);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDisable(GL_BLEND);
        renderLitOpaque();
        renderSceneExtras();
        m_directPass = false;
        return;
    }
    (msaa ? m_sceneMultisampled : m_scene).bind();
    const QVector3D bg = linear(m_state->backgroundColor);
    // Alpha 0: nothing covers the background yet.
    gl->glClearColor(bg.x(), bg.y(), bg.z(), 0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    renderLitOpaque();
    renderSceneExtras();
    // The multisampled image cannot be read as an ordinary texture by the later passes, so its
    // samples are first merged into m_scene. Source and target rectangles have to be the same size
    // for that, which holds as both targets were made with one size.
    if (msaa) {
        const QSize s = m_scene.size();
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_sceneMultisampled.fbo());
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scene.fbo());
        gl->glBlitFramebuffer(0, 0, s.width(), s.height(), 0, 0, s.width(), s.height(),
            GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl->glBlitFramebuffer(0, 0, s.width(), s.height(), 0, 0, s.width(), s.height(),
            GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
}

void FrameRenderer::renderLitOpaque()
{
    // No depth pre-pass: on a software rasteriser the second geometry pass costs more than the
    // shading of hidden surfaces it saves.
    drawLit(program(ForwardProgram), m_list.opaque,
        m_view->projectionMatrix() * m_view->viewMatrix(), m_state->camera.position(), nullptr);
}

// Draws overlays and transparent objects over the opaque scene, for both modes. It needs the
// opaque depth in the bound target. Overlays come first so that lines behind a transparent surface
// are seen through it.
void FrameRenderer::renderSceneExtras()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    const QMatrix4x4 vp = m_view->projectionMatrix() * m_view->viewMatrix();
    const QVector3D eye = m_state->camera.position();
    gl->glEnable(GL_DEPTH_TEST);
    drawLit(program(ForwardProgram), m_list.overlay, vp, eye, nullptr);
    if (m_list.transparent.isEmpty())
        return;
    gl->glEnable(GL_BLEND);
    // Colour blends by opacity; alpha adds up the coverage the tone mapping reads.
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are tested against depth but do not write it, so they cannot cut away
    // others that are drawn after them.
    gl->glDepthMask(GL_FALSE);
    drawLit(program(ForwardProgram), m_list.transparent, vp, eye, nullptr);
    // Has to be on again before the next clear, because glClear() leaves depth untouched while the
    // mask is off.
    gl->glDepthMask(GL_TRUE);
    gl->glDisable(GL_BLEND);
}

// Writes the opaque surfaces to the G-buffer, then shades them in screen space: one pass for the
// ambient part and one for each light, added together. Overlays and transparent objects follow
// with the forward program, as the G-buffer holds a single surface per pixel.
void FrameRenderer::renderDeferredScene()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    m_gbuffer.bind();
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    drawLit(program(GBufferProgram), m_list.opaque,
        m_view->projectionMatrix() * m_view->viewMatrix(), m_state->camera.position(), nullptr);

    m_scene.bind();
    const QVector3D bg = linear(m_state->backgroundColor);
    gl->glClearColor(bg.x(), bg.y(), bg.z(), 0);
    // Colour alone is cleared: the depth belongs to the G-buffer too and is needed below.
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_FALSE);
    for (int i = 0; i < 5; ++i) {
        gl->glActiveTexture(GL_TEXTURE0 + GBufferUnit + i);
        gl->glBindTexture(GL_TEXTURE_2D, m_gbuffer.texture(i));
    }
    // Only the pixels the scene covers are shaded: the screen triangle lies on the far plane.
    gl->glEnable(GL_DEPTH_TEST);
    // The triangle's depth of 1 is greater than that of pixels where something was drawn. Empty
    // pixels still hold the cleared 1, fail the test and keep the background.
    gl->glDepthFunc(GL_GREATER);
    program(AmbientProgram)->bind();
    program(AmbientProgram)->setUniformValue("gAlbedo", int(GBufferUnit));
    program(AmbientProgram)->setUniformValue("gConstant", int(GBufferUnit + 4));
    program(AmbientProgram)->setUniformValue("ambientColor", linear(m_state->ambientColor));
    drawFullscreen();
    // Each light adds its share.
    gl->glEnable(GL_BLEND);
    // Blending starts after the ambient pass, which replaces the background; from here results are
    // summed.
    gl->glBlendFunc(GL_ONE, GL_ONE);
    program(LightProgram)->bind();
    program(LightProgram)->setUniformValue("gAlbedo", int(GBufferUnit));
    program(LightProgram)->setUniformValue("gNormal", int(GBufferUnit + 1));
    program(LightProgram)->setUniformValue("gPosition", int(GBufferUnit + 2));
    program(LightProgram)->setUniformValue("gSpecular", int(GBufferUnit + 3));
    program(LightProgram)->setUniformValue("cameraPosition", m_state->camera.position());
    // Wanted here for the shadow matrices, maps and texel size. The program is built for a single
    // light, so the loop below writes element 0 anew for each of them.
    setLights(program(LightProgram), true);
    const LightSet all = m_lights;
    for (int i = 0; i < all.count; ++i) {
        program(LightProgram)->setUniformValue("lightPosition[0]", all.positions[i]);
        program(LightProgram)->setUniformValue("lightRadiance[0]", all.radiance[i]);
        program(LightProgram)->setUniformValue("lightRange[0]", all.ranges[i]);
        program(LightProgram)
            ->setUniformValue("lightShadow[0]", m_state->shadows ? all.shadowSlot[i] : -1);
        drawFullscreen();
    }
    // Restores the usual depth test and writing, which renderSceneExtras() and the next frame's
    // passes count on.
    gl->glDisable(GL_BLEND);
    gl->glDepthFunc(GL_LESS);
    gl->glDepthMask(GL_TRUE);
    renderSceneExtras();
}

// Draws three vertices without any vertex buffer; the vertex shader places the corners. A core
// profile refuses to draw with no vertex array bound, hence the empty one.
void FrameRenderer::drawFullscreen()
{
    m_state->gl->glBindVertexArray(m_emptyVao);
    m_state->gl->glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Moves the exposure towards a value that brings the scene's average brightness into the
// comfortable range. The scene is reduced to 64 x 64 values, averaged by mipmapping and read back
// as one pixel.
void FrameRenderer::updateExposure()
{
    if (!m_state->hdr || !m_state->accommodation) {
        m_state->exposure = 1.0;
        return;
    }
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    m_lum.bind();
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    program(LuminanceProgram)->bind();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, m_scene.texture(0));
    program(LuminanceProgram)->setUniformValue("hdrColor", 0);
    drawFullscreen();
    gl->glBindTexture(GL_TEXTURE_2D, m_lum.texture(0));
    gl->glGenerateMipmap(GL_TEXTURE_2D);
    float logSumAndCoverage[2] = { 0, 0 };
    int top = 0;
    // Counts the halvings from 64 to 1, giving level 6, the single pixel that averages the whole
    // image.
    for (int s = luminanceSize; s > 1; s /= 2)
        ++top;
    // Reading back makes the processor wait until the graphics card has finished the passes so
    // far.
    gl->glGetTexImage(GL_TEXTURE_2D, top, GL_RG, GL_FLOAT, logSumAndCoverage);
    const double coverage = double(logSumAndCoverage[1]);
    // Both channels are averages over the whole image, so their ratio is the average over covered
    // pixels: -0.5 with a coverage of 0.25 gives -2, a luminance of about 0.135. With next to
    // nothing covered the division is avoided.
    const double logAverage = coverage > 1e-3 ? double(logSumAndCoverage[0]) / coverage : 0;
    // An infinite or NaN pixel in the scene would spoil the exposure for all later frames, so the
    // old value is kept.
    if (!qIsFinite(logAverage))
        return;
    const double average = std::exp(logAverage);
    // An average of 0.02 gives 0.08 / 0.02 = 4, one of 0.8 gives 0.4 / 0.8 = 0.5, and one of 0.2
    // lies within the range and gives 1. An almost empty image also aims at 1.
    const double target = coverage > 1e-3
        ? qBound(minExposure,
            qBound(darkestComfortable / average, 1.0, brightestComfortable / average), maxExposure)
        : 1.0;
    const double current = m_state->exposure;
    // accommodationTime frames to close the gap, at most maxSpeed of the exposure per frame.
    double step = (target - current) / qMax(1.0, m_state->accommodationTime);
    // The limit is relative to the exposure. From 1 towards 4 with a time of 30 the step would be
    // 0.1; a top speed of 0.05 cuts it to 0.05. The floor keeps the limit above 0 when the
    // exposure was set to 0.
    const double limit = m_state->accommodationMaxSpeed * qMax(current, minExposure);
    step = qBound(-limit, step, limit);
    m_state->exposure = qBound(minExposure, current + step, maxExposure);
}

// Extracts the bright parts of the scene into the first half-size target and blurs them there. The
// exposure must be up to date, since it is passed to the bright pass.
void FrameRenderer::renderBloom()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    m_bloom[0].bind();
    program(BrightProgram)->bind();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, m_scene.texture(0));
    program(BrightProgram)->setUniformValue("hdrColor", 0);
    program(BrightProgram)->setUniformValue("exposure", float(m_state->exposure));
    drawFullscreen();
    program(BlurProgram)->bind();
    program(BlurProgram)->setUniformValue("source", 0);
    const QSize s = m_bloom[0].size();
    // Passes alternate between a horizontal blur from target 0 to 1 and a vertical one back, as a
    // target cannot be read while it is written. The number must stay even: renderToneMapped()
    // takes the result from target 0.
    for (int pass = 0; pass < 4; ++pass) {
        const int from = pass % 2;
        m_bloom[1 - from].bind();
        gl->glBindTexture(GL_TEXTURE_2D, m_bloom[from].texture(0));
        program(BlurProgram)
            ->setUniformValue("direction",
                from == 0 ? QVector2D(1.f / s.width(), 0) : QVector2D(0, 1.f / s.height()));
        drawFullscreen();
    }
}

// Turns the linear scene image into display colours at the output size. It also runs without HDR
// when FXAA, multisampling or deferred mode needs the intermediate image; the hdr uniform tells
// the shader which case it is.
void FrameRenderer::renderToneMapped(unsigned targetFbo)
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    const QSize out = outputSize();
    gl->glViewport(0, 0, out.width(), out.height());
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    program(TonemapProgram)->bind();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, m_scene.texture(0));
    gl->glActiveTexture(GL_TEXTURE2);
    gl->glBindTexture(GL_TEXTURE_2D, m_bloom[0].texture(0));
    program(TonemapProgram)->setUniformValue("hdrColor", 0);
    program(TonemapProgram)->setUniformValue("bloomColor", 2);
    program(TonemapProgram)->setUniformValue("bloom", m_state->hdr && m_state->bloom);
    program(TonemapProgram)->setUniformValue("hdr", m_state->hdr);
    program(TonemapProgram)->setUniformValue("exposure", float(m_state->exposure));
    const QColor bg = m_state->backgroundColor;
    // Passed as chosen and not made linear, unlike the clear colour of the scene target, for the
    // pixels whose alpha says that the scene does not cover them.
    program(TonemapProgram)
        ->setUniformValue("background", QVector3D(bg.redF(), bg.greenF(), bg.blueF()));
    drawFullscreen();
}

// Draws the selected object's shape into a mask, then blends an outline made from that mask over
// the finished image.
void FrameRenderer::renderHalo(unsigned targetFbo)
{
    GLObjectBase* selected = m_state->selected;
    if (!m_state->selectionHalo || !selected || !selected->isVisible())
        return;
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    m_maskTarget.bind();
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    // Without a depth test the mask holds the full shape, so the outline also shows where other
    // objects stand in front.
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    program(MaskProgram)->bind();
    program(MaskProgram)
        ->setUniformValue("viewProjection", m_view->projectionMatrix() * m_view->viewMatrix());
    for (const DrawList::Item& item : m_list.solid()) {
        bool inside = false;
        // Walks up the parents, so selecting a group marks all the meshes below it.
        for (const GLObjectBase* p = item.object; p && !inside; p = p->parentObject())
            inside = p == selected;
        if (!inside || !item.object->isSelectable())
            continue;
        program(MaskProgram)->setUniformValue("model", item.world);
        // The mask follows the polygon mode, so a wireframe object is outlined along its lines.
        setPolygonMode(item.object);
        item.object->draw(gl);
    }
    gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    const QSize out = outputSize();
    gl->glViewport(0, 0, out.width(), out.height());
    gl->glEnable(GL_BLEND);
    // Set again here because the scene passes leave other blend functions behind.
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    program(HaloProgram)->bind();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, m_maskTarget.texture(0));
    program(HaloProgram)->setUniformValue("mask", 0);
    program(HaloProgram)
        ->setUniformValue("texel", QVector2D(1.f / out.width(), 1.f / out.height()));
    const QColor c = m_state->haloColor;
    program(HaloProgram)
        ->setUniformValue("haloColor", QVector4D(c.redF(), c.greenF(), c.blueF(), 1));
    program(HaloProgram)->setUniformValue("fillAlpha", float(m_state->haloFillAlpha));
    drawFullscreen();
    gl->glDisable(GL_BLEND);
}

// The last pass when FXAA is on: reads the finished image from m_ldr and writes it to the view.
// The separate target is needed because the shader looks at neighbouring pixels of the image it
// smooths.
void FrameRenderer::renderFxaa()
{
    QOpenGLFunctions_3_3_Core* gl = m_state->gl;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, outputFbo());
    const QSize out = outputSize();
    gl->glViewport(0, 0, out.width(), out.height());
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    program(FxaaProgram)->bind();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, m_ldr.texture(0));
    program(FxaaProgram)->setUniformValue("source", 0);
    program(FxaaProgram)
        ->setUniformValue("texel", QVector2D(1.f / out.width(), 1.f / out.height()));
    drawFullscreen();
}
