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

/// The OpenGL view of a scene: it owns the object tree, the lights list, the camera and its
/// renderer, and has a switch or value for each rendering feature.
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
    /// An empty scene drawn by a RendererSimple, asking for an OpenGL 3.3 core context.
    explicit Scenor(QWidget* parent = nullptr);
    /// Deletes the renderer and the scene and frees the GL resources in the view's context.
    ~Scenor() override;

    /// The scene: the root's children are the objects added. The view owns the root.
    GLObjectBase* rootObject() const;
    /// Adds obj (and takes ownership of it) under the root; the lights in its tree join lights().
    void addObject(GLObjectBase* obj);
    /// Takes obj out of the scene and deletes it once control returns to the event loop. The
    /// lights list is left alone: a caller removing a light also removes it from lights().
    void removeObject(GLObjectBase* obj);

    /// The lights that shine, in order; entries must be lights in the scene. While no visible
    /// light is listed, a white head light at the camera lights the scene (without shadows).
    QList<Light*>& lights();
    /// Most lights a frame uses, the first ones of lights().
    static constexpr int maxLights = 8;

    /// The camera the scene is seen through.
    Camera& camera();
    /// The camera the scene is seen through.
    const Camera& camera() const;

    /// The renderer drawing the frames. setRenderer does not delete the previous one: whoever
    /// replaces it does. The view deletes the renderer it holds when it is destroyed.
    Renderer* renderer() const;
    /// Draws the next frames with the given renderer (see renderer() for who deletes what).
    void setRenderer(Renderer* renderer);

    /// The object the user clicked last, or null.
    GLObjectBase* selectedObject() const;
    /// Selects an object (null clears the selection), reporting selectionChanged().
    void setSelectedObject(GLObjectBase* obj);
    /// The object under the mouse pointer, or null.
    GLObjectBase* hoveredObject() const;
    /// The selectable visible object drawn at the given widget pixel, or null.
    GLObjectBase* objectAt(const QPoint& pos);

    /// The vertical field of view in degrees.
    double fov() const;
    /// Sets the vertical field of view, kept within 0.1 to 179.9 degrees.
    void setFov(double degrees);
    /// How slowly the eye adapts to the scene's brightness (higher is slower).
    double accommodationTime() const;
    /// Sets how slowly the eye adapts; negative counts as 0.
    void setAccommodationTime(double time);
    /// The largest share of the exposure the eye adapts by in a frame.
    double accommodationMaxSpeed() const;
    /// Sets the largest share of the exposure adapted in a frame; negative counts as 0.
    void setAccommodationMaxSpeed(double speed);
    /// The side of the dynamic reflection cube maps, in pixels.
    int dynamicCubemapSize() const;
    /// Sets the side of the dynamic reflection cube maps, kept within 16 to 2048.
    void setDynamicCubemapSize(int size);
    /// True when reflective objects mirror the scene around them, drawn every frame.
    bool dynamicReflections() const;
    /// Switches the dynamic reflections.
    void setDynamicReflections(bool on);
    /// The side of the shadow maps, in pixels.
    int shadowmapSize() const;
    /// Sets the side of the shadow maps, kept within 16 to 8192.
    void setShadowmapSize(int size);
    /// True when lights throw shadows.
    bool shadows() const;
    /// Switches the shadows.
    void setShadows(bool on);
    /// True when the shadows have soft edges.
    bool softShadows() const;
    /// Switches soft shadow edges.
    void setSoftShadows(bool on);
    /// True when the scene is drawn in high dynamic range and tone mapped.
    bool hdr() const;
    /// Switches high dynamic range drawing.
    void setHdr(bool on);
    /// True when the exposure adapts to the scene's brightness (with hdr()).
    bool accommodation() const;
    /// Switches the eye adaptation.
    void setAccommodation(bool on);
    /// True when bright parts glow (with hdr()).
    bool bloom() const;
    /// Switches the glow of bright parts.
    void setBloom(bool on);
    /// True when edges are smoothed by FXAA.
    bool fxaa() const;
    /// Switches FXAA.
    void setFxaa(bool on);
    /// True when edges are smoothed by multisampling.
    bool msaa() const;
    /// Switches multisampling.
    void setMsaa(bool on);
    /// True when the selected object is outlined.
    bool selectionHalo() const;
    /// Switches the outline of the selected object.
    void setSelectionHalo(bool on);
    /// The colour of the selection outline.
    QColor haloColor() const;
    /// Sets the colour of the selection outline.
    void setHaloColor(const QColor& color);
    /// How strongly the outline colour covers the selected object itself, 0 to 1.
    double haloFillAlpha() const;
    /// Sets the cover of the selected object, kept within 0 to 1.
    void setHaloFillAlpha(double alpha);
    /// GL_POINT, GL_LINE or GL_FILL for the whole scene; other values are ignored.
    int polygonMode() const;
    /// Sets GL_POINT, GL_LINE or GL_FILL for the whole scene; other values are ignored.
    void setPolygonMode(int mode);
    /// True when dragging turns the camera about its aim point.
    bool cameraOrbit() const;
    /// Chooses turning about the aim point (true) or about the camera's own position.
    void setCameraOrbit(bool orbit);
    /// The colour of the light that reaches every surface.
    QColor ambientColor() const;
    /// Sets the colour of the light that reaches every surface.
    void setAmbientColor(const QColor& color);
    /// The colour behind the scene.
    QColor backgroundColor() const;
    /// Sets the colour behind the scene.
    void setBackgroundColor(const QColor& color);

    /// Id of the timer (started by the host with startTimer) whose ticks repaint the view.
    int renderTimerId() const;
    /// Names the host's timer whose ticks repaint the view; -1 for none.
    void setRenderTimerId(int id);
    /// Frames per second over the last second of rendering.
    double fps() const;
    /// The exposure the HDR eye adaptation has reached.
    double exposure() const;
    /// Sets the exposure; the eye adaptation goes on from there.
    void setExposure(double exposure);

    /// Set to ask the view to rebuild its render targets (sizes of shadow and cube maps, HDR and
    /// bloom buffers) before the next frame; the view clears it once done.
    bool reinitRequested() const;
    /// Asks for (or withdraws) a rebuild of the render targets before the next frame.
    void setReinitRequested(bool requested);

    /// A folder searched for shader files before the built-in ones, so that shaders can be
    /// edited and reloaded while the program runs. Empty for the built-in ones only.
    QString shaderDirectory() const;
    /// Sets the folder searched for shader files first; empty for the built-in ones only.
    void setShaderDirectory(const QString& dir);
    /// The source of a shader file, from shaderDirectory() or the built-in resources.
    QString shaderSource(const QString& fileName) const;
    /// Recompiles the view's own shaders (picking) on the next frame.
    void reloadThisShaders();

    /// The perspective of fov() at the framebuffer's aspect ratio.
    QMatrix4x4 projectionMatrix() const;
    /// The camera's view matrix.
    QMatrix4x4 viewMatrix() const;
    /// The distance of the near clipping plane.
    float nearPlane() const;
    /// The distance of the far clipping plane.
    float farPlane() const;
    /// Seconds the current frame advanced the scene by.
    double frameSeconds() const;
    /// Freezes the scene's clock: each frame then advances animations by exactly seconds
    /// (0 stops them). A negative value returns to real time. Used for repeatable frames.
    void setFixedFrameTime(double seconds);

    /// The OpenGL 3.3 functions of the view's context, null before it exists or without 3.3.
    QOpenGLFunctions_3_3_Core* gl() const;
    /// The pixel size of the framebuffer.
    QSize framebufferSize() const;

signals:
    /// The object under the mouse pointer changed.
    void hoverChanged(GLObjectBase* current, GLObjectBase* previous);
    /// The selected object changed.
    void selectionChanged(GLObjectBase* current, GLObjectBase* previous);
    /// The view's GL context was set up; GL resources may be made now.
    void glInitializeDone();
    /// A key was pressed in the view.
    void glKeyPressEvent(QKeyEvent* event);
    /// A key was pressed in the view, as its key and modifiers.
    void keyEvent(Qt::Key key, Qt::KeyboardModifiers modifiers);

protected:
    /// Sets up the GL functions, the picking buffer and the texture cache.
    void initializeGL() override;
    /// Nothing: the renderers follow the framebuffer's size themselves.
    void resizeGL(int w, int h) override;
    /// Advances the scene's clock and animations, updates the hover and draws a frame.
    void paintGL() override;
    /// Repaints on ticks of renderTimerId().
    void timerEvent(QTimerEvent* event) override;
    /// Reports the key through glKeyPressEvent() and keyEvent().
    void keyPressEvent(QKeyEvent* event) override;
    /// Starts a click or a drag.
    void mousePressEvent(QMouseEvent* event) override;
    /// Turns the camera while a button is held, otherwise updates the hovered object.
    void mouseMoveEvent(QMouseEvent* event) override;
    /// Selects the object under a left click that did not drag.
    void mouseReleaseEvent(QMouseEvent* event) override;
    /// Brings the camera nearer to its aim point, or farther.
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class ScenorPrivate;
    std::unique_ptr<ScenorPrivate> d;
};
