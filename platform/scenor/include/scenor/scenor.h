#pragma once

#include <scenor/camera.h>
#include <scenor/scenor_export.h>

#include <QColor>
#include <QList>
#include <QOpenGLWidget>
#include <QPoint>
#include <QString>

#include <memory>

class GLObjectBase;
class Light;
class Renderer;
class ScenorPrivate;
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
    GLObjectBase* rootObject() const;
    // Adds obj (and takes ownership of it) under the root; the lights in its tree join lights().
    void addObject(GLObjectBase* obj);
    // Takes obj out of the scene and deletes it once control returns to the event loop. The
    // lights list is left alone: a caller removing a light also removes it from lights().
    void removeObject(GLObjectBase* obj);

    // The lights that shine, in order; entries must be lights in the scene.
    QList<Light*>& lights();
    // Most lights a frame uses, the first ones of lights().
    static constexpr int maxLights = 8;

    Camera& camera();
    const Camera& camera() const;

    // The renderer drawing the frames. setRenderer does not delete the previous one: whoever
    // replaces it does. The view deletes the renderer it holds when it is destroyed.
    Renderer* renderer() const;
    void setRenderer(Renderer* renderer);

    GLObjectBase* selectedObject() const;
    void setSelectedObject(GLObjectBase* obj);
    GLObjectBase* hoveredObject() const;
    // The selectable visible object drawn at the given widget pixel, or null.
    GLObjectBase* objectAt(const QPoint& pos);

    double fov() const;
    void setFov(double degrees);
    double accommodationTime() const;
    void setAccommodationTime(double time);
    double accommodationMaxSpeed() const;
    void setAccommodationMaxSpeed(double speed);
    int dynamicCubemapSize() const;
    void setDynamicCubemapSize(int size);
    bool dynamicReflections() const;
    void setDynamicReflections(bool on);
    int shadowmapSize() const;
    void setShadowmapSize(int size);
    bool shadows() const;
    void setShadows(bool on);
    bool softShadows() const;
    void setSoftShadows(bool on);
    bool hdr() const;
    void setHdr(bool on);
    bool accommodation() const;
    void setAccommodation(bool on);
    bool bloom() const;
    void setBloom(bool on);
    bool fxaa() const;
    void setFxaa(bool on);
    bool msaa() const;
    void setMsaa(bool on);
    bool selectionHalo() const;
    void setSelectionHalo(bool on);
    QColor haloColor() const;
    void setHaloColor(const QColor& color);
    double haloFillAlpha() const;
    void setHaloFillAlpha(double alpha);
    // GL_POINT, GL_LINE or GL_FILL for the whole scene; other values are ignored.
    int polygonMode() const;
    void setPolygonMode(int mode);
    bool cameraOrbit() const;
    void setCameraOrbit(bool orbit);
    QColor ambientColor() const;
    void setAmbientColor(const QColor& color);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);

    // Id of the timer (started by the host with startTimer) whose ticks repaint the view.
    int renderTimerId() const;
    void setRenderTimerId(int id);
    // Frames per second over the last second of rendering.
    double fps() const;
    // The exposure the HDR eye adaptation has reached.
    double exposure() const;
    void setExposure(double exposure);

    // Set to ask the view to rebuild its render targets (sizes of shadow and cube maps, HDR and
    // bloom buffers) before the next frame; the view clears it once done.
    bool reinitRequested() const;
    void setReinitRequested(bool requested);

    // A folder searched for shader files before the built-in ones, so that shaders can be
    // edited and reloaded while the program runs. Empty for the built-in ones only.
    QString shaderDirectory() const;
    void setShaderDirectory(const QString& dir);
    // The source of a shader file, from shaderDirectory() or the built-in resources.
    QString shaderSource(const QString& fileName) const;
    // Recompiles the view's own shaders (picking) on the next frame.
    void reloadThisShaders();

    QMatrix4x4 projectionMatrix() const;
    QMatrix4x4 viewMatrix() const;
    // Near and far planes, from the scene's bounds.
    float nearPlane() const;
    float farPlane() const;
    // Seconds the current frame advanced the scene by.
    double frameSeconds() const;
    // Freezes the scene's clock: each frame then advances animations by exactly seconds
    // (0 stops them). A negative value returns to real time. Used for repeatable frames.
    void setFixedFrameTime(double seconds);

    QOpenGLFunctions_3_3_Core* gl() const;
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

    friend class ScenorPrivate;
    std::unique_ptr<ScenorPrivate> d;
};
