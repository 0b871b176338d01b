#pragma once

#include "draw_list.h"
#include "render_target.h"

#include <QHash>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QPointer>
#include <QVector3D>

class GLObjectBase;
class QOpenGLShaderProgram;
class Scenor;
class ScenorPrivate;

// The passes of a frame shared by both renderers: shadow maps, dynamic cube maps, the lit scene
// (forward, or G-buffer and light passes), transparent and unlit objects, eye adaptation,
// bloom, tone mapping, the selection halo and FXAA.
class FrameRenderer {
public:
    enum Mode { Forward, Deferred };

    FrameRenderer(Scenor* view, Mode mode);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    void render();
    void reloadShaders() { m_reloadShaders = true; }

    // Samples of the forward renderer's multisampled scene; the deferred renderer draws at
    // twice the size in each direction instead and filters down.
    static constexpr int msaaSamples = 4;
    static constexpr int maxShadows = 2;
    // Most objects that get a dynamic cube map of their own in a frame.
    static constexpr int maxDynamicCubes = 4;

private:
    struct LightSet {
        int count = 0;
        QVector<QVector3D> positions;
        QVector<QVector3D> radiance;
        QVector<float> ranges;
        QVector<int> shadowSlot;
        QMatrix4x4 shadowMatrix[maxShadows];
    };
    struct CubeTarget {
        unsigned texture = 0;
        unsigned depth = 0;
        unsigned fbo = 0;
        int size = 0;
    };
    struct ShadowTarget {
        unsigned texture = 0;
        unsigned fbo = 0;
        int size = 0;
    };

    bool prepare();
    void freePrograms();
    void buildTargets();
    void freeTargets();
    void freeCube(CubeTarget& cube);
    void forgetContext();
    void createBlankTextures();
    void freeBlankTextures();

    void gatherLights();
    void addHeadLight();
    void renderShadows();
    void renderDynamicCubes();
    void renderForwardScene();
    void renderDeferredScene();
    void renderLitOpaque();
    void renderSceneExtras();
    void updateExposure();
    void renderBloom();
    void renderToneMapped(unsigned targetFbo);
    void renderHalo(unsigned targetFbo);
    void renderFxaa();

    void drawLit(QOpenGLShaderProgram* program, const QList<DrawList::Item>& items,
        const QMatrix4x4& viewProjection, const QVector3D& eye, const GLObjectBase* skip);
    void setLights(QOpenGLShaderProgram* program, bool withShadows);
    void setMaterial(QOpenGLShaderProgram* program, const GLObjectBase* obj, bool unlit);
    void setPolygonMode(const GLObjectBase* obj);
    void drawFullscreen();
    QSize outputSize() const;
    QSize renderSize() const;
    unsigned outputFbo() const;

    Scenor* m_view;
    // The view's settings and scene, read straight from its private side on every frame.
    ScenorPrivate* m_state;
    Mode m_mode;
    bool m_reloadShaders = true;
    enum ProgramKind {
        ForwardProgram,
        GBufferProgram,
        AmbientProgram,
        LightProgram,
        DepthProgram,
        MaskProgram,
        TonemapProgram,
        BrightProgram,
        BlurProgram,
        LuminanceProgram,
        HaloProgram,
        FxaaProgram,
        ProgramCount
    };
    // The program of a pass, built the first time a frame needs it; null when it fails to build.
    QOpenGLShaderProgram* program(ProgramKind kind);
    bool buildFramePrograms();
    // Plain forward frames are drawn straight into the view's framebuffer, with no HDR buffer
    // and no tone-mapping pass.
    bool drawsDirectly() const;

    // The lit programs' variants: without shadows, with hard or with soft ones.
    enum Variant { NoShadows, HardShadows, SoftShadows, VariantCount };
    Variant litVariant() const;

    // By kind, shadow variant and number of lights shaded.
    static constexpr int lightCounts = 9;
    QOpenGLShaderProgram* m_programs[ProgramCount][VariantCount][lightCounts] = {};
    bool m_programFailed[ProgramCount][VariantCount][lightCounts] = {};
    unsigned m_emptyVao = 0;
    // Bound where a surface has no texture of its own: a software rasteriser compiles a shader
    // anew for each set of bound texture kinds, so every draw binds the same kinds.
    unsigned m_blankTexture = 0;
    unsigned m_blankCube = 0;

    RenderTarget m_scene;
    RenderTarget m_sceneMultisampled;
    RenderTarget m_gbuffer;
    RenderTarget m_ldr;
    RenderTarget m_bloom[2];
    RenderTarget m_lum;
    RenderTarget m_maskTarget;
    ShadowTarget m_shadows[maxShadows];
    QHash<const GLObjectBase*, CubeTarget> m_cubes;
    QSize m_builtSize;
    bool m_builtMsaa = false;
    int m_builtShadowSize = 0;
    // The targets of the features that are on; the others take no memory and no clearing.
    enum TargetNeed {
        LdrTarget = 1,
        MaskTarget = 2,
        BloomTargets = 4,
        LuminanceTarget = 8,
        ShadowTargets = 16
    };
    int targetNeeds() const;
    int m_builtNeeds = -1;

    DrawList m_list;
    LightSet m_lights;
    QHash<const GLObjectBase*, unsigned> m_frameCubes;
    bool m_gpuReady = false;
    // Set while a forward pass draws straight into the view's framebuffer.
    bool m_directPass = false;
    QPointer<QOpenGLContext> m_context;
};
