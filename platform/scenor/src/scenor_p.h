#pragma once

#include "pick_buffer.h"
#include "texture_cache.h"

#include <scenor/camera.h>
#include <scenor/scenor.h>

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QString>
#include <qopengl.h>

#include <memory>

// The state of a view. The renderers read and write it directly: the frame loop runs through
// these fields many times a frame.
class ScenorPrivate {
public:
    static ScenorPrivate* get(Scenor* view) { return view->d.get(); }
    static const ScenorPrivate* get(const Scenor* view) { return view->d.get(); }

    explicit ScenorPrivate(Scenor* view)
        : q(view)
    {
    }

    // Advances the scene's clock and every animation by one frame's time.
    void advanceClock();
    void updateFps();
    // Adds the lights of obj's tree to the lights list.
    void collectLights(GLObjectBase* obj);
    // Clears the hover and the selection when they lie within obj's tree.
    void forgetObject(GLObjectBase* obj);
    // Drops the GL objects of the current context.
    void freeGL();

    Scenor* q;

    GLObjectBase* root = nullptr;
    QList<Light*> lights;
    Camera camera;
    Renderer* renderer = nullptr;
    GLObjectBase* selected = nullptr;
    GLObjectBase* hovered = nullptr;
    QOpenGLFunctions_3_3_Core* gl = nullptr;
    std::unique_ptr<PickBuffer> pick;
    std::unique_ptr<TextureCache> textures;

    double fov = 60;
    double accommodationTime = 32;
    double accommodationMaxSpeed = 0.1;
    int dynamicCubemapSize = 512;
    bool dynamicReflections = false;
    int shadowmapSize = 512;
    bool shadows = false;
    bool softShadows = false;
    bool hdr = false;
    bool accommodation = true;
    bool bloom = false;
    bool fxaa = false;
    bool msaa = false;
    bool selectionHalo = false;
    QColor haloColor { 255, 160, 0 };
    double haloFillAlpha = 0.3;
    int polygonMode = GL_FILL;
    QColor ambientColor { 10, 10, 10 };
    QColor backgroundColor { Qt::black };
    int renderTimerId = -1;
    double fps = 0;
    double exposure = 1;
    bool reinitRequested = false;
    QString shaderDirectory;

    QElapsedTimer clock;
    qint64 lastFrameNs = -1;
    double frameSeconds = 0;
    double fixedFrameTime = -1;
    qint64 fpsWindowStartNs = 0;
    int fpsFrames = 0;
    QPoint pressPos;
    QPoint lastMousePos;
    bool dragged = false;
    bool hoverPending = false;
    QPoint hoverPos;
};
