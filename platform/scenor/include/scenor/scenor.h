#pragma once

#include <scenor/camera.h>
#include <scenor/scenor_export.h>

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QOpenGLWidget>
#include <QPoint>
#include <QString>

class GLObjectBase;
class Light;
class Renderer;
class PickBuffer;
class TextureCache;
class QOpenGLFunctions_3_3_Core;

// The OpenGL view of a scene: it owns the object tree, the lights list, the camera and its
// renderer, and has a switch or value for each rendering feature.
class SCENOR_EXPORT Scenor : public QOpenGLWidget {
    Q_OBJECT
    Q_PROPERTY(double fov READ fov WRITE setFov)
    Q_PROPERTY(double accommodationTime READ accommodationTime WRITE setAccommodationTime)
    Q_PROPERTY(
        double accommodationMaxSpeed READ accommodationMaxSpeed WRITE setAccommodationMaxSpeed)
    Q_PROPERTY(int dynamicCubemapSize READ dynamicCubemapSize WRITE setDynamicCubemapSize)
    Q_PROPERTY(bool dynamicReflections READ dynamicReflections WRITE setDynamicReflections)
    Q_PROPERTY(int shadowmapSize READ shadowmapSize WRITE setShadowmapSize)
    Q_PROPERTY(bool shadows READ shadows WRITE setShadows)
    Q_PROPERTY(bool softShadows READ softShadows WRITE setSoftShadows)
    Q_PROPERTY(bool hdr READ hdr WRITE setHdr)
    Q_PROPERTY(bool accommodation READ accommodation WRITE setAccommodation)
    Q_PROPERTY(bool bloom READ bloom WRITE setBloom)
    Q_PROPERTY(bool fxaa READ fxaa WRITE setFxaa)
    Q_PROPERTY(bool msaa READ msaa WRITE setMsaa)
    Q_PROPERTY(bool selectionHalo READ selectionHalo WRITE setSelectionHalo)
    Q_PROPERTY(QColor haloColor READ haloColor WRITE setHaloColor)
    Q_PROPERTY(double haloFillAlpha READ haloFillAlpha WRITE setHaloFillAlpha)
    Q_PROPERTY(int polygonMode READ polygonMode WRITE setPolygonMode)
    Q_PROPERTY(bool cameraOrbit READ cameraOrbit WRITE setCameraOrbit)
    Q_PROPERTY(QColor ambientColor READ ambientColor WRITE setAmbientColor)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int renderTimerId READ renderTimerId WRITE setRenderTimerId)
    Q_PROPERTY(double fps READ fps)
    Q_PROPERTY(double exposure READ exposure)
    Q_PROPERTY(bool reinitRequested READ reinitRequested WRITE setReinitRequested)
    Q_PROPERTY(QString shaderDirectory READ shaderDirectory WRITE setShaderDirectory)

public:
    explicit Scenor(QWidget* parent = nullptr);
    ~Scenor() override;

    // The scene: the root's children are the objects added. The view owns the root.
    GLObjectBase* rootObject() const { return m_root; }
    // Adds obj (and takes ownership of it) under the root; the lights in its tree join lights().
    void addObject(GLObjectBase* obj);
    // Takes obj out of the scene and deletes it once control returns to the event loop. The
    // lights list is left alone: a caller removing a light also removes it from lights().
    void removeObject(GLObjectBase* obj);

    // The lights that shine, in order; entries must be lights in the scene.
    QList<Light*>& lights() { return m_lights; }
    // Most lights a frame uses, the first ones of lights().
    static constexpr int maxLights = 8;

    Camera& camera() { return m_camera; }
    const Camera& camera() const { return m_camera; }

    // The renderer drawing the frames. setRenderer does not delete the previous one: whoever
    // replaces it does. The view deletes the renderer it holds when it is destroyed.
    Renderer* renderer() const { return m_renderer; }
    void setRenderer(Renderer* renderer);

    GLObjectBase* selectedObject() const { return m_selected; }
    void setSelectedObject(GLObjectBase* obj);
    GLObjectBase* hoveredObject() const { return m_hovered; }
    // The selectable visible object drawn at the given widget pixel, or null.
    GLObjectBase* objectAt(const QPoint& pos);

    double fov() const { return m_fov; }
    void setFov(double degrees);
    double accommodationTime() const { return m_accommodationTime; }
    void setAccommodationTime(double time) { m_accommodationTime = qMax(0.0, time); }
    double accommodationMaxSpeed() const { return m_accommodationMaxSpeed; }
    void setAccommodationMaxSpeed(double speed) { m_accommodationMaxSpeed = qMax(0.0, speed); }
    int dynamicCubemapSize() const { return m_dynamicCubemapSize; }
    void setDynamicCubemapSize(int size);
    bool dynamicReflections() const { return m_dynamicReflections; }
    void setDynamicReflections(bool on) { m_dynamicReflections = on; }
    int shadowmapSize() const { return m_shadowmapSize; }
    void setShadowmapSize(int size);
    bool shadows() const { return m_shadows; }
    void setShadows(bool on) { m_shadows = on; }
    bool softShadows() const { return m_softShadows; }
    void setSoftShadows(bool on) { m_softShadows = on; }
    bool hdr() const { return m_hdr; }
    void setHdr(bool on) { m_hdr = on; }
    bool accommodation() const { return m_accommodation; }
    void setAccommodation(bool on) { m_accommodation = on; }
    bool bloom() const { return m_bloom; }
    void setBloom(bool on) { m_bloom = on; }
    bool fxaa() const { return m_fxaa; }
    void setFxaa(bool on) { m_fxaa = on; }
    bool msaa() const { return m_msaa; }
    void setMsaa(bool on) { m_msaa = on; }
    bool selectionHalo() const { return m_selectionHalo; }
    void setSelectionHalo(bool on) { m_selectionHalo = on; }
    QColor haloColor() const { return m_haloColor; }
    void setHaloColor(const QColor& color) { m_haloColor = color; }
    double haloFillAlpha() const { return m_haloFillAlpha; }
    void setHaloFillAlpha(double alpha) { m_haloFillAlpha = qBound(0.0, alpha, 1.0); }
    // GL_POINT, GL_LINE or GL_FILL for the whole scene; other values are ignored.
    int polygonMode() const { return m_polygonMode; }
    void setPolygonMode(int mode);
    bool cameraOrbit() const { return m_camera.isOrbit(); }
    void setCameraOrbit(bool orbit) { m_camera.setOrbit(orbit); }
    QColor ambientColor() const { return m_ambientColor; }
    void setAmbientColor(const QColor& color) { m_ambientColor = color; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }

    // Id of the timer (started by the host with startTimer) whose ticks repaint the view.
    int renderTimerId() const { return m_renderTimerId; }
    void setRenderTimerId(int id) { m_renderTimerId = id; }
    // Frames per second over the last second of rendering.
    double fps() const { return m_fps; }
    // The exposure the HDR eye adaptation has reached.
    double exposure() const { return m_exposure; }
    void setExposure(double exposure) { m_exposure = exposure; }

    // Set to ask the view to rebuild its render targets (sizes of shadow and cube maps, HDR and
    // bloom buffers) before the next frame; the view clears it once done.
    bool reinitRequested() const { return m_reinitRequested; }
    void setReinitRequested(bool requested) { m_reinitRequested = requested; }

    // A folder searched for shader files before the built-in ones, so that shaders can be
    // edited and reloaded while the program runs. Empty for the built-in ones only.
    QString shaderDirectory() const { return m_shaderDirectory; }
    void setShaderDirectory(const QString& dir) { m_shaderDirectory = dir; }
    // The source of a shader file, from shaderDirectory() or the built-in resources.
    QString shaderSource(const QString& fileName) const;
    // Recompiles the view's own shaders (picking) on the next frame.
    void reloadThisShaders();

    QMatrix4x4 projectionMatrix() const;
    QMatrix4x4 viewMatrix() const { return m_camera.viewMatrix(); }
    // Near and far planes, from the scene's bounds.
    float nearPlane() const;
    float farPlane() const;
    // Seconds the current frame advanced the scene by.
    double frameSeconds() const { return m_frameSeconds; }
    // Freezes the scene's clock: each frame then advances animations by exactly seconds
    // (0 stops them). A negative value returns to real time. Used for repeatable frames.
    void setFixedFrameTime(double seconds) { m_fixedFrameTime = seconds; }

    QOpenGLFunctions_3_3_Core* gl() const { return m_gl; }
    TextureCache* textureCache() const { return m_textures; }
    // The pixel size of the framebuffer.
    QSize framebufferSize() const;

signals:
    void hoverChanged(GLObjectBase* current, GLObjectBase* previous);
    void selectionChanged(GLObjectBase* current, GLObjectBase* previous);
    void glInitializeDone();
    void glKeyPressEvent(QKeyEvent* event);
    void keyEvent(Qt::Key key, Qt::KeyboardModifiers modifiers);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void advanceClock();
    void updateFps();
    void collectLights(GLObjectBase* obj);
    void forgetObject(GLObjectBase* obj);
    void freeGL();

    GLObjectBase* m_root;
    QList<Light*> m_lights;
    Camera m_camera;
    Renderer* m_renderer = nullptr;
    GLObjectBase* m_selected = nullptr;
    GLObjectBase* m_hovered = nullptr;
    QOpenGLFunctions_3_3_Core* m_gl = nullptr;
    PickBuffer* m_pick = nullptr;
    TextureCache* m_textures = nullptr;

    double m_fov = 60;
    double m_accommodationTime = 32;
    double m_accommodationMaxSpeed = 0.1;
    int m_dynamicCubemapSize = 256;
    bool m_dynamicReflections = false;
    int m_shadowmapSize = 1024;
    bool m_shadows = false;
    bool m_softShadows = false;
    bool m_hdr = false;
    bool m_accommodation = true;
    bool m_bloom = false;
    bool m_fxaa = false;
    bool m_msaa = false;
    bool m_selectionHalo = false;
    QColor m_haloColor { 255, 160, 0 };
    double m_haloFillAlpha = 0.3;
    int m_polygonMode;
    QColor m_ambientColor { 25, 25, 25 };
    QColor m_backgroundColor { Qt::black };
    int m_renderTimerId = -1;
    double m_fps = 0;
    double m_exposure = 1;
    bool m_reinitRequested = false;
    QString m_shaderDirectory;

    QElapsedTimer m_clock;
    qint64 m_lastFrameNs = -1;
    double m_frameSeconds = 0;
    double m_fixedFrameTime = -1;
    qint64 m_fpsWindowStartNs = 0;
    int m_fpsFrames = 0;
    QPoint m_pressPos;
    QPoint m_lastMousePos;
    bool m_dragged = false;
    bool m_hoverPending = false;
    QPoint m_hoverPos;
};
