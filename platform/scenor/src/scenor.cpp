/*
 * Runs a scene tree, a camera and a renderer inside an OpenGL widget. initializeGL() creates the
 * helpers tied to the context and freeGL() drops them when that context goes. Each paintGL()
 * advances animation, settles a pending hover pick, renders and counts frames. Input handlers
 * change the camera, hover request or selection and ask for a repaint instead of drawing. Code
 * that touches GL outside painting has to make the context current first.
 */
#include "pick_buffer.h"
#include "texture_cache.h"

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
constexpr float nearClip = 0.05f;
constexpr float farClip = 5000.f;
}

Scenor::Scenor(QWidget* parent)
    : QOpenGLWidget(parent)
    , m_root(new GLObjectBase)
    , m_polygonMode(GL_FILL)
{
    // The format has to be set before the widget's context is created, so it belongs in the
    // constructor.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    setFormat(format);
    m_root->setName(QStringLiteral("root"));
    // The root is scaffolding, so picking must skip it.
    m_root->setSelectable(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    m_renderer = new RendererSimple(this);
    m_clock.start();
}

Scenor::~Scenor()
{
    // The base class destroys the context after this object is gone.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    // The deletions below may free GL objects, which needs the context current.
    makeCurrent();
    delete m_renderer;
    m_renderer = nullptr;
    m_selected = m_hovered = nullptr;
    // The scene goes before freeGL(), while the function table and texture cache still exist.
    delete m_root;
    freeGL();
    doneCurrent();
}

void Scenor::freeGL()
{
    delete m_pick;
    m_pick = nullptr;
    delete m_textures;
    m_textures = nullptr;
    // Null pointers mark the missing context: objectAt() then finds nothing and paintGL() falls
    // back to a plain clear.
    m_gl = nullptr;
}

void Scenor::addObject(GLObjectBase* obj)
{
    if (!obj || obj == m_root)
        return;
    m_root->addChild(obj);
    // Checks that the object really ended up under the root before its lights are registered.
    if (obj->parentObject() == m_root)
        collectLights(obj);
    update();
}

void Scenor::collectLights(GLObjectBase* obj)
{
    QList<GLObjectBase*> all = obj->children(true);
    // The object itself may be a light, and its list of children does not include it.
    all.prepend(obj);
    for (GLObjectBase* o : std::as_const(all)) {
        auto* light = qobject_cast<Light*>(o);
        // Skipping known lights also avoids connecting destroyed a second time when a subtree is
        // added again.
        if (!light || m_lights.contains(light))
            continue;
        m_lights.append(light);
        // A light deleted behind the list's back leaves no dangling entry.
        connect(light, &QObject::destroyed, this, [this, light]() { m_lights.removeAll(light); });
    }
}

void Scenor::forgetObject(GLObjectBase* obj)
{
    // Walks up the parents, so a hovered or selected descendant of the object counts too; null
    // gives false.
    auto within = [obj](const GLObjectBase* o) {
        for (; o; o = o->parentObject())
            if (o == obj)
                return true;
        return false;
    };
    if (within(m_hovered)) {
        GLObjectBase* previous = m_hovered;
        // Cleared before the signal, so that slots do not find the departing object still hovered.
        m_hovered = nullptr;
        emit hoverChanged(nullptr, previous);
    }
    if (within(m_selected))
        setSelectedObject(nullptr);
}

void Scenor::removeObject(GLObjectBase* obj)
{
    if (!obj || obj == m_root || !obj->parentObject())
        return;
    // Slots hear of the lost hover and selection while the object is still in the tree.
    forgetObject(obj);
    obj->parentObject()->removeChild(obj);
    // Deletion waits for the event loop, so a slot of the object that is still running can finish.
    obj->deleteLater();
    update();
}

void Scenor::setRenderer(Renderer* renderer)
{
    m_renderer = renderer;
    update();
}

void Scenor::setSelectedObject(GLObjectBase* obj)
{
    // Selecting the same object again emits no signal.
    if (obj == m_selected)
        return;
    GLObjectBase* previous = m_selected;
    m_selected = obj;
    emit selectionChanged(obj, previous);
    update();
}

GLObjectBase* Scenor::objectAt(const QPoint& pos)
{
    // There is no pick buffer before initializeGL() or without OpenGL 3.3.
    if (!m_pick)
        return nullptr;
    makeCurrent();
    return m_pick->objectAt(pos);
}

// Keeps the angle strictly between 0 and 180 degrees, where a perspective projection is defined.
void Scenor::setFov(double degrees) { m_fov = qBound(0.1, degrees, 179.9); }

void Scenor::setDynamicCubemapSize(int size) { m_dynamicCubemapSize = qBound(16, size, 2048); }

void Scenor::setShadowmapSize(int size) { m_shadowmapSize = qBound(16, size, 8192); }

void Scenor::setPolygonMode(int mode)
{
    // Other values are ignored and the current mode stays.
    if (mode == GL_POINT || mode == GL_LINE || mode == GL_FILL)
        m_polygonMode = mode;
}

QString Scenor::shaderSource(const QString& fileName) const
{
    // Only plain file names: an include line cannot reach outside the shader folders.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))
        || fileName.startsWith(QLatin1Char('.')))
        return QString();
    // A file in the shader directory overrides the built-in one of the same name; if it cannot be
    // opened, the built-in is used, so the directory may hold just a few files.
    if (!m_shaderDirectory.isEmpty()) {
        QFile file(QDir(m_shaderDirectory).filePath(fileName));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    QFile builtIn(QStringLiteral(":/scenor/shaders/") + fileName);
    return builtIn.open(QIODevice::ReadOnly) ? QString::fromUtf8(builtIn.readAll()) : QString();
}

void Scenor::reloadThisShaders()
{
    if (m_pick)
        m_pick->reloadShaders();
    update();
}

QMatrix4x4 Scenor::projectionMatrix() const
{
    QMatrix4x4 projection;
    const QSize s = framebufferSize();
    // The field of view is the vertical angle; the width follows from the aspect ratio.
    projection.perspective(
        float(m_fov), float(s.width()) / float(qMax(1, s.height())), nearPlane(), farPlane());
    return projection;
}

float Scenor::nearPlane() const { return nearClip; }

float Scenor::farPlane() const { return farClip; }

QSize Scenor::framebufferSize() const
{
    // Converts logical to physical pixels with rounding: 801 x 600 at 1.5 gives 1202 x 900. At
    // least one pixel remains, so the aspect ratio is never divided by zero.
    return (QSizeF(size()) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

void Scenor::initializeGL()
{
    // Runs again for a new context, so helpers of an earlier one must go first.
    freeGL();
    m_gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context());
    if (m_gl && !m_gl->initializeOpenGLFunctions())
        m_gl = nullptr;
    if (m_gl) {
        m_textures = new TextureCache(m_gl);
        m_pick = new PickBuffer(this);
    } else {
        qDebug() << "[Scenor] OpenGL 3.3 core is not available";
    }
    // Moving the view to another window replaces its context; the old objects go with it.
    // initializeGL runs once per context, so each context is connected once.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this]() {
        makeCurrent();
        freeGL();
    });
    emit glInitializeDone();
}

void Scenor::resizeGL(int, int) { }

void Scenor::advanceClock()
{
    const qint64 now = m_clock.nsecsElapsed();
    // A negative time stamp means that no frame has been drawn yet, so the first step is zero.
    double seconds = m_lastFrameNs < 0 ? 0.0 : (now - m_lastFrameNs) / 1e9;
    m_lastFrameNs = now;
    // A fixed step replaces the measured one but is still limited below: 1 second becomes 0.25.
    if (m_fixedFrameTime >= 0)
        seconds = m_fixedFrameTime;
    m_frameSeconds = qBound(0.0, seconds, maxFrameSeconds);
    m_camera.animate(m_frameSeconds);
    // The list is taken before the loop, so children added during animation wait for the next
    // frame.
    const QList<GLObjectBase*> all = m_root->children(true);
    for (GLObjectBase* obj : all)
        obj->animate(m_frameSeconds);
}

void Scenor::updateFps()
{
    const qint64 now = m_clock.nsecsElapsed();
    ++m_fpsFrames;
    const qint64 window = now - m_fpsWindowStartNs;
    // The rate is averaged over at least half a second; 30 frames in exactly 0.5 s give 60.
    if (window >= 500000000) {
        m_fps = m_fpsFrames * 1e9 / double(window);
        m_fpsFrames = 0;
        m_fpsWindowStartNs = now;
    }
}

void Scenor::paintGL()
{
    advanceClock();
    // Mouse moves merely record a position. Picking here has the context current and costs one
    // pick per frame, however many moves arrived.
    if (m_hoverPending && m_pick) {
        m_hoverPending = false;
        GLObjectBase* hovered = m_pick->objectAt(m_hoverPos);
        if (hovered != m_hovered) {
            GLObjectBase* previous = m_hovered;
            m_hovered = hovered;
            emit hoverChanged(hovered, previous);
        }
    }
    if (m_renderer && m_gl) {
        m_renderer->render();
    } else if (QOpenGLContext* ctx = context()) {
        QOpenGLFunctions* f = ctx->functions();
        f->glClearColor(
            m_backgroundColor.redF(), m_backgroundColor.greenF(), m_backgroundColor.blueF(), 1);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    updateFps();
}

void Scenor::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_renderTimerId && m_renderTimerId >= 0) {
        update();
        return;
    }
    QOpenGLWidget::timerEvent(event);
}

void Scenor::keyPressEvent(QKeyEvent* event)
{
    // Listeners run before the repaint is requested, so their changes appear in it.
    emit glKeyPressEvent(event);
    emit keyEvent(Qt::Key(event->key()), event->modifiers());
    update();
}

void Scenor::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = m_lastMousePos = event->position().toPoint();
    m_dragged = false;
    setFocus(Qt::MouseFocusReason);
}

void Scenor::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton)) {
        // The distance is horizontal plus vertical, so 2 right and 2 down make 4 and start a drag.
        // The flag stays set even if the pointer returns to where it was pressed.
        if ((pos - m_pressPos).manhattanLength() > clickSlop)
            m_dragged = true;
        const QPoint delta = pos - m_lastMousePos;
        // Dragging right turns the view right; dragging up looks up.
        m_camera.rotate(-delta.x() * degreesPerPixel, -delta.y() * degreesPerPixel);
    } else {
        // Mouse tracking delivers moves without a button too; these request a hover pick.
        m_hoverPending = true;
        m_hoverPos = pos;
    }
    m_lastMousePos = pos;
    update();
}

void Scenor::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on empty space passes null and so clears the selection.
    if (event->button() == Qt::LeftButton && !m_dragged)
        setSelectedObject(objectAt(event->position().toPoint()));
    m_dragged = false;
}

void Scenor::wheelEvent(QWheelEvent* event)
{
    // One notch brings the camera a tenth nearer to the aim point.
    const double notches = event->angleDelta().y() / 120.0;
    // The step scales with the distance: at 50 units one notch moves 5, and turning the wheel back
    // gives a negative step.
    m_camera.moveForward(m_camera.distance() * 0.1 * notches, false);
    update();
}
