/*
 * Runs a 3D view as a widget: it holds a tree of objects, a camera and the render settings, and
 * draws them through a renderer that can be exchanged. Mouse moves, keys, the wheel and the render
 * timer only change state and ask for a repaint; paintGL then advances the clock, settles a
 * pending hover and hands over to the renderer. The pick buffer and texture cache belong to one GL
 * context, so initializeGL makes them and they are dropped before that context goes. The hover and
 * the selection are plain pointers into the tree, so removing an object clears them first.
 */
#include "scenor_logging.h"
#include "scenor_p.h"

#include <scenor/globject_base.h>
#include <scenor/light.h>
#include <scenor/renderer.h>
#include <scenor/renderer_simple.h>
#include <scenor/scenor.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QTimerEvent>
#include <QWheelEvent>

namespace {
// A frame never advances the scene by more, so that a stall does not make things jump.
constexpr double maxFrameSeconds = 0.25;
// A press and release closer than this is a click, not a drag.
constexpr int clickSlop = 3;
// A drag of 100 pixels turns the camera by 30 degrees.
constexpr double degreesPerPixel = 0.3;
// Geometry outside these two distances is clipped. Far over near is 100000 here; raising that
// ratio costs depth precision.
constexpr float nearClip = 0.05f;
constexpr float farClip = 5000.f;
}

// The context that made these objects must be current, because the texture cache deletes its
// textures as it is destroyed. Calling this twice, or before initializeGL, does no harm: the
// pointers are then null.
void ScenorPrivate::freeGL()
{
    pick.reset();
    textures.reset();
    gl = nullptr;
}

void ScenorPrivate::collectLights(GLObjectBase* obj)
{
    QList<GLObjectBase*> all = obj->children(true);
    // The object itself goes in too, so that a light added on its own is listed.
    all.prepend(obj);
    for (GLObjectBase* o : std::as_const(all)) {
        auto* light = qobject_cast<Light*>(o);
        // A light already listed is skipped, which also keeps it from being connected a second
        // time when its tree is added again.
        if (!light || lights.contains(light))
            continue;
        lights.append(light);
        // A light deleted behind the list's back leaves no dangling entry.
        QObject::connect(
            light, &QObject::destroyed, q, [this, light]() { lights.removeAll(light); });
    }
}

void ScenorPrivate::forgetObject(GLObjectBase* obj)
{
    // Climbs from o through its parents until it meets obj or runs out of them; a null o counts as
    // outside.
    auto within = [obj](const GLObjectBase* o) {
        for (; o; o = o->parentObject())
            if (o == obj)
                return true;
        return false;
    };
    if (within(hovered)) {
        // The field is cleared before the signal goes out, so a handler that asks for the hovered
        // object gets null and not the one being removed.
        GLObjectBase* previous = hovered;
        hovered = nullptr;
        emit q->hoverChanged(nullptr, previous);
    }
    if (within(selected))
        q->setSelectedObject(nullptr);
}

void ScenorPrivate::advanceClock()
{
    const qint64 now = clock.nsecsElapsed();
    // The first frame has no predecessor and advances by 0, however long ago the clock was
    // started.
    double seconds = lastFrameNs < 0 ? 0.0 : (now - lastFrameNs) / 1e9;
    lastFrameNs = now;
    // A fixed time, 0 included, replaces the measured one; a negative value means none is set.
    if (fixedFrameTime >= 0)
        seconds = fixedFrameTime;
    // After a stall of 2 s the scene moves on by 0.25 s only. The cap holds for a fixed time as
    // well.
    frameSeconds = qBound(0.0, seconds, maxFrameSeconds);
    camera.animate(frameSeconds);
    const QList<GLObjectBase*> all = root->children(true);
    for (GLObjectBase* obj : all)
        obj->animate(frameSeconds);
}

void ScenorPrivate::updateFps()
{
    const qint64 now = clock.nsecsElapsed();
    ++fpsFrames;
    const qint64 window = now - fpsWindowStartNs;
    // The rate is averaged over windows of at least half a second: 30 frames in 500 ms give 30 *
    // 1e9 / 5e8 = 60. Between windows the last value stands.
    if (window >= 500000000) {
        fps = fpsFrames * 1e9 / double(window);
        fpsFrames = 0;
        fpsWindowStartNs = now;
    }
}

Scenor::Scenor(QWidget* parent)
    : QOpenGLWidget(parent)
    , d(new ScenorPrivate(this))
{
    d->root = new GLObjectBase;
    // The format has to be set before the widget creates its context, so it is done here and not
    // in initializeGL.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    setFormat(format);
    d->root->setName(QStringLiteral("root"));
    d->root->setSelectable(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    d->renderer = new RendererSimple(this);
    d->clock.start();
}

Scenor::~Scenor()
{
    // The base class destroys the context after this object is gone.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    // The context stays current until freeGL is done, since GL objects can be deleted only in
    // their own context.
    makeCurrent();
    delete d->renderer;
    d->renderer = nullptr;
    // Cleared before the tree is deleted, so that neither is left pointing at a deleted object.
    d->selected = d->hovered = nullptr;
    // A light deleted with the tree removes itself from the lights list through its destroyed
    // signal, so this has to happen while d still exists.
    delete d->root;
    d->freeGL();
    doneCurrent();
}

GLObjectBase* Scenor::rootObject() const { return d->root; }

// The list itself, not a copy: what the caller changes here changes the view's lights.
QList<Light*>& Scenor::lights() { return d->lights; }

Camera& Scenor::camera() { return d->camera; }

const Camera& Scenor::camera() const { return d->camera; }

Renderer* Scenor::renderer() const { return d->renderer; }

GLObjectBase* Scenor::selectedObject() const { return d->selected; }

GLObjectBase* Scenor::hoveredObject() const { return d->hovered; }

double Scenor::fov() const { return d->fov; }

double Scenor::accommodationTime() const { return d->accommodationTime; }

// Negative times become 0. The value is only stored and shows with the next repaint, which this
// does not request.
void Scenor::setAccommodationTime(double time) { d->accommodationTime = qMax(0.0, time); }

double Scenor::accommodationMaxSpeed() const { return d->accommodationMaxSpeed; }

void Scenor::setAccommodationMaxSpeed(double speed) { d->accommodationMaxSpeed = qMax(0.0, speed); }

int Scenor::dynamicCubemapSize() const { return d->dynamicCubemapSize; }

bool Scenor::dynamicReflections() const { return d->dynamicReflections; }

void Scenor::setDynamicReflections(bool on) { d->dynamicReflections = on; }

int Scenor::shadowmapSize() const { return d->shadowmapSize; }

bool Scenor::shadows() const { return d->shadows; }

void Scenor::setShadows(bool on) { d->shadows = on; }

bool Scenor::softShadows() const { return d->softShadows; }

void Scenor::setSoftShadows(bool on) { d->softShadows = on; }

bool Scenor::hdr() const { return d->hdr; }

void Scenor::setHdr(bool on) { d->hdr = on; }

bool Scenor::accommodation() const { return d->accommodation; }

void Scenor::setAccommodation(bool on) { d->accommodation = on; }

bool Scenor::bloom() const { return d->bloom; }

void Scenor::setBloom(bool on) { d->bloom = on; }

bool Scenor::fxaa() const { return d->fxaa; }

void Scenor::setFxaa(bool on) { d->fxaa = on; }

bool Scenor::msaa() const { return d->msaa; }

void Scenor::setMsaa(bool on) { d->msaa = on; }

bool Scenor::selectionHalo() const { return d->selectionHalo; }

void Scenor::setSelectionHalo(bool on) { d->selectionHalo = on; }

QColor Scenor::haloColor() const { return d->haloColor; }

void Scenor::setHaloColor(const QColor& color) { d->haloColor = color; }

double Scenor::haloFillAlpha() const { return d->haloFillAlpha; }

void Scenor::setHaloFillAlpha(double alpha) { d->haloFillAlpha = qBound(0.0, alpha, 1.0); }

int Scenor::polygonMode() const { return d->polygonMode; }

bool Scenor::cameraOrbit() const { return d->camera.isOrbit(); }

void Scenor::setCameraOrbit(bool orbit) { d->camera.setOrbit(orbit); }

QColor Scenor::ambientColor() const { return d->ambientColor; }

void Scenor::setAmbientColor(const QColor& color) { d->ambientColor = color; }

QColor Scenor::backgroundColor() const { return d->backgroundColor; }

void Scenor::setBackgroundColor(const QColor& color) { d->backgroundColor = color; }

int Scenor::renderTimerId() const { return d->renderTimerId; }

void Scenor::setRenderTimerId(int id) { d->renderTimerId = id; }

double Scenor::fps() const { return d->fps; }

double Scenor::exposure() const { return d->exposure; }

void Scenor::setExposure(double exposure) { d->exposure = exposure; }

bool Scenor::reinitRequested() const { return d->reinitRequested; }

void Scenor::setReinitRequested(bool requested) { d->reinitRequested = requested; }

QString Scenor::shaderDirectory() const { return d->shaderDirectory; }

void Scenor::setShaderDirectory(const QString& dir) { d->shaderDirectory = dir; }

QMatrix4x4 Scenor::viewMatrix() const { return d->camera.viewMatrix(); }

double Scenor::frameSeconds() const { return d->frameSeconds; }

// A value of 0 or more replaces the measured frame time, and 0 makes each frame advance the scene
// by nothing. A negative value returns to the clock.
void Scenor::setFixedFrameTime(double seconds) { d->fixedFrameTime = seconds; }

QOpenGLFunctions_3_3_Core* Scenor::gl() const { return d->gl; }

void Scenor::addObject(GLObjectBase* obj)
{
    // The root cannot be hung below itself.
    if (!obj || obj == d->root)
        return;
    d->root->addChild(obj);
    // The lights are collected only if obj now sits directly below the root; when addChild left it
    // elsewhere, they stay out of the list.
    if (obj->parentObject() == d->root)
        d->collectLights(obj);
    update();
}

void Scenor::removeObject(GLObjectBase* obj)
{
    // An object without a parent is in no tree, so there is nothing to take it out of.
    if (!obj || obj == d->root || !obj->parentObject())
        return;
    // Hover and selection are dropped first, while the tree is whole, so the signals still pass
    // valid objects as the previous ones.
    d->forgetObject(obj);
    obj->parentObject()->removeChild(obj);
    // Deletion waits for the event loop, so a caller or signal handler further up the stack can
    // finish with the object.
    obj->deleteLater();
    update();
}

void Scenor::setRenderer(Renderer* renderer)
{
    d->renderer = renderer;
    update();
}

void Scenor::setSelectedObject(GLObjectBase* obj)
{
    if (obj == d->selected)
        return;
    // The new selection is stored before the signal, so handlers that read selectedObject() see
    // it. Selecting the same object again emits nothing.
    GLObjectBase* previous = d->selected;
    d->selected = obj;
    emit selectionChanged(obj, previous);
    update();
}

// Null until initializeGL has made the pick buffer. The context is made current here because mouse
// events call this outside paintGL, where Qt has not done so.
GLObjectBase* Scenor::objectAt(const QPoint& pos)
{
    if (!d->pick)
        return nullptr;
    makeCurrent();
    return d->pick->objectAt(pos);
}

// At 0 or 180 degrees a perspective projection degenerates, so the angle stays strictly between
// them.
void Scenor::setFov(double degrees) { d->fov = qBound(0.1, degrees, 179.9); }

void Scenor::setDynamicCubemapSize(int size) { d->dynamicCubemapSize = qBound(16, size, 2048); }

void Scenor::setShadowmapSize(int size) { d->shadowmapSize = qBound(16, size, 8192); }

void Scenor::setPolygonMode(int mode)
{
    // Other values are ignored and the former mode stays.
    if (mode == GL_POINT || mode == GL_LINE || mode == GL_FILL)
        d->polygonMode = mode;
}

QString Scenor::shaderSource(const QString& fileName) const
{
    // Only plain file names: an include line cannot reach outside the shader folders.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))
        || fileName.startsWith(QLatin1Char('.')))
        return QString();
    // The view's own directory goes first and the built-in resources serve as fallback, file by
    // file, so a directory holding one changed shader is enough. A name found in neither gives an
    // empty string.
    if (!d->shaderDirectory.isEmpty()) {
        QFile file(QDir(d->shaderDirectory).filePath(fileName));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    QFile builtIn(QStringLiteral(":/scenor/shaders/") + fileName);
    return builtIn.open(QIODevice::ReadOnly) ? QString::fromUtf8(builtIn.readAll()) : QString();
}

void Scenor::reloadThisShaders()
{
    if (d->pick)
        d->pick->reloadShaders();
    update();
}

QMatrix4x4 Scenor::projectionMatrix() const
{
    QMatrix4x4 projection;
    const QSize s = framebufferSize();
    // The field of view is the vertical angle; the width follows from the aspect ratio.
    projection.perspective(
        float(d->fov), float(s.width()) / float(qMax(1, s.height())), nearPlane(), farPlane());
    return projection;
}

float Scenor::nearPlane() const { return nearClip; }

float Scenor::farPlane() const { return farClip; }

QSize Scenor::framebufferSize() const
{
    // Converts the widget's size to device pixels: 100 x 50 at a ratio of 1.5 gives 150 x 75. It
    // is at least 1 x 1, so no caller divides by zero.
    return (QSizeF(size()) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

void Scenor::initializeGL()
{
    // Qt calls this again for each new context, so what belonged to an earlier one is dropped
    // before anything is made.
    d->freeGL();
    d->gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context());
    if (d->gl && !d->gl->initializeOpenGLFunctions())
        d->gl = nullptr;
    // Without the 3.3 functions there is no pick buffer and no texture cache; paintGL then only
    // clears the view.
    if (d->gl) {
        d->textures = std::make_unique<TextureCache>(d->gl);
        d->pick = std::make_unique<PickBuffer>(this);
    } else {
        qCDebug(lcScenor) << "[Scenor] OpenGL 3.3 core is not available";
    }
    // Moving the view to another window replaces its context; the old objects go with it.
    // initializeGL runs once per context, so each context is connected once.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this]() {
        makeCurrent();
        d->freeGL();
    });
    // Sent even when OpenGL 3.3 is missing, in which case gl() returns null.
    emit glInitializeDone();
}

void Scenor::resizeGL(int, int) { }

void Scenor::paintGL()
{
    // Time advances before picking and drawing, so both see the objects where this frame puts
    // them.
    d->advanceClock();
    // Mouse moves only note a position, so however many arrive between two frames, one pick is
    // made. The request stays pending while there is no pick buffer.
    if (d->hoverPending && d->pick) {
        d->hoverPending = false;
        GLObjectBase* hovered = d->pick->objectAt(d->hoverPos);
        if (hovered != d->hovered) {
            GLObjectBase* previous = d->hovered;
            d->hovered = hovered;
            emit hoverChanged(hovered, previous);
        }
    }
    if (d->renderer && d->gl) {
        d->renderer->render();
    } else if (QOpenGLContext* ctx = context()) {
        QOpenGLFunctions* f = ctx->functions();
        f->glClearColor(
            d->backgroundColor.redF(), d->backgroundColor.greenF(), d->backgroundColor.blueF(), 1);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    d->updateFps();
}

void Scenor::timerEvent(QTimerEvent* event)
{
    // The id is -1 while no render timer is set; other timers go on to the base class.
    if (event->timerId() == d->renderTimerId && d->renderTimerId >= 0) {
        update();
        return;
    }
    QOpenGLWidget::timerEvent(event);
}

void Scenor::keyPressEvent(QKeyEvent* event)
{
    emit glKeyPressEvent(event);
    emit keyEvent(Qt::Key(event->key()), event->modifiers());
    update();
}

void Scenor::mousePressEvent(QMouseEvent* event)
{
    // Both positions start here, so the first move of a drag is measured from the press and not
    // from an older position.
    d->pressPos = d->lastMousePos = event->position().toPoint();
    d->dragged = false;
    setFocus(Qt::MouseFocusReason);
}

void Scenor::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton)) {
        // The distance is the sum of both axes: (3, 0) is still a click, (2, 2) is a drag. Once
        // set, the flag stays until release, even if the mouse returns to where it started.
        if ((pos - d->pressPos).manhattanLength() > clickSlop)
            d->dragged = true;
        const QPoint delta = pos - d->lastMousePos;
        // Dragging right turns the view right; dragging up looks up.
        d->camera.rotate(-delta.x() * degreesPerPixel, -delta.y() * degreesPerPixel);
    } else {
        d->hoverPending = true;
        d->hoverPos = pos;
    }
    d->lastMousePos = pos;
    update();
}

void Scenor::mouseReleaseEvent(QMouseEvent* event)
{
    // A click that hits nothing passes null and so clears the selection.
    if (event->button() == Qt::LeftButton && !d->dragged)
        setSelectedObject(objectAt(event->position().toPoint()));
    d->dragged = false;
}

void Scenor::wheelEvent(QWheelEvent* event)
{
    // One notch brings the camera a tenth nearer to the aim point.
    const double notches = event->angleDelta().y() / 120.0;
    // Moving by a share of the distance makes the steps shrink near the aim point: from 10, one
    // notch leads to 9, the next to 8.1. The aim point itself stays.
    d->camera.moveForward(d->camera.distance() * 0.1 * notches, false);
    update();
}
