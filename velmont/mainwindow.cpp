#include "mainwindow.h"

#include "velmont_logging.h"

#include <scenor/glcube_texture.h>
#include <scenor/glparticles_system.h>
#include <scenor/glprimitive_cube.h>
#include <scenor/glvbo.h>
#include <scenor/light.h>
#include <scenor/load_from_3ds_file.h>
#include <scenor/renderer_deferred_shading.h>
#include <scenor/renderer_simple.h>

#include <QDebug>
#include <QKeyEvent>
#include <QTimerEvent>

#include <climits>
#include <cmath>

namespace {

const QString modelPath = QStringLiteral("data/test.3DS");
const QString cubeMapPath = QStringLiteral("data/e");
const QString sphereName = QStringLiteral("sphere001");
constexpr double modelScale = 0.15;
constexpr int titleInterval = 16;
constexpr int lightsKept = 2;
constexpr double keyStep = 0.2;
constexpr double shiftKeyStep = 0.5;

// A size typed as a real number: the fraction is dropped, and values beyond int stay in range
// instead of overflowing the conversion.
int truncatedSize(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::trunc(qBound(double(INT_MIN), value, double(INT_MAX))));
}

bool isInSubtree(const GLObjectBase* object, const GLObjectBase* subtree)
{
    for (; object; object = object->parentObject()) {
        if (object == subtree)
            return true;
    }
    return false;
}

}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setupUi(this);
    colorHalo->setColor(view->haloColor());
    treeProperties->setObject(view);
    setUpView();
    loadScene();
    aimCamera();
    createParticles();
    createSelectionBox();
    keepTwoLights();
    titleTimerId = startTimer(titleInterval);
    connect(view, &Scenor::hoverChanged, this, &MainWindow::hoverChanged);
    connect(view, &Scenor::selectionChanged, this, &MainWindow::selectionChanged);
    connect(view, &Scenor::glInitializeDone, this, &MainWindow::glInit);
    connect(matEditor, &MaterialEditor::changed, this, &MainWindow::materialChanged);
}

MainWindow::~MainWindow()
{
    delete particles;
    // A view detached to fill the screen is no child of the window any more.
    if (!view->parentWidget())
        delete view;
}

void MainWindow::setUpView()
{
    // Only shown when the view is detached to fill the screen.
    view->setWindowFlag(Qt::FramelessWindowHint);
    Renderer* previous = view->renderer();
    view->setRenderer(new RendererDeferredShading(view));
    delete previous;
    view->setSelectionHalo(true);
    view->setCameraOrbit(true);
    view->setBackgroundColor(Qt::lightGray);
    view->setRenderTimerId(view->startTimer(0));
}

void MainWindow::loadScene()
{
    loadedModel = loadFrom3DSFile(modelPath, modelScale);
    sceneMaterial.reflectivity = 1.0;
    sceneMaterial.cubeTexture().loadPathesFromDirectory(cubeMapPath);
    if (GLObjectBase* sphere = findSphere()) {
        sphere->setMaterial(sceneMaterial);
        sphere->setCastShadows(false);
        sphere->checkPass();
    }
    if (loadedModel)
        view->addObject(loadedModel);
}

void MainWindow::aimCamera()
{
    Camera& camera = view->camera();
    if (const GLObjectBase* sphere = findSphere()) {
        camera.setAim(sphere->position());
        camera.anglesFromPoints();
    }
    camera.setPosition(QVector3D(10, -20, 20));
    camera.anglesFromPoints();
    camera.flyToDistance(10);
}

void MainWindow::createParticles()
{
    particles = new GLParticlesSystem(QVector3D(0, 0, 5));
    particles->setEmissionRate(200);
    particles->setLifeTime(4);
    particles->setInitialSpeed(0.3);
    particles->setParticleSize(2);
    particles->addForce(QVector3D(0, 0, -0.049f));
}

void MainWindow::createSelectionBox()
{
    auto* cube = new GLPrimitiveCube(1, 1, 1, QVector3D(0, 0, 0));
    cube->setRenderMode(GL_LINE);
    cube->setLineWidth(2.0);
    // The marker must neither be picked nor widen the box of the object it marks.
    cube->setSelectable(false);
    selectionBox = cube;
    view->addObject(selectionBox);
    selectionBox->setVisible(false);
}

void MainWindow::keepTwoLights()
{
    while (view->lights().size() > lightsKept)
        removeLastLight();
}

void MainWindow::removeLastLight()
{
    Light* light = view->lights().takeLast();
    releaseFromSubtree(light);
    view->removeObject(light);
}

// The view deletes what it removes: the selection marker must not go with it, nor may the
// window keep pointing at a deleted selection.
void MainWindow::releaseFromSubtree(GLObjectBase* subtree)
{
    if (isInSubtree(selectedObject, subtree))
        selectionChanged(nullptr, selectedObject);
    if (isInSubtree(selectionBox, subtree)) {
        view->rootObject()->addChild(selectionBox);
        selectionBox->setVisible(false);
    }
}

GLObjectBase* MainWindow::findSphere() const
{
    if (!loadedModel)
        return nullptr;
    const QList<GLObjectBase*> children = loadedModel->children(false);
    for (GLObjectBase* child : children) {
        if (child->name() == sphereName)
            return child;
    }
    return nullptr;
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != titleTimerId) {
        QMainWindow::timerEvent(event);
        return;
    }
    setWindowTitle(QString::number(view->fps(), 'f', 2));
}

void MainWindow::changeEvent(QEvent* event) { QMainWindow::changeEvent(event); }

void MainWindow::glInit() { }

void MainWindow::on_actionExit_triggered() { close(); }

void MainWindow::on_spinFOV_valueChanged(double value) { view->setFov(value); }

void MainWindow::on_spinAccom_valueChanged(double value) { view->setAccommodationTime(value); }

void MainWindow::on_spinAccomMS_valueChanged(double value)
{
    view->setAccommodationMaxSpeed(value);
}

void MainWindow::on_spinCubemapSize_valueChanged(double value)
{
    view->setDynamicCubemapSize(truncatedSize(value));
    view->setReinitRequested(true);
}

void MainWindow::on_spinShadowmapSize_valueChanged(double value)
{
    view->setShadowmapSize(truncatedSize(value));
    view->setReinitRequested(true);
}

void MainWindow::on_spinHaloFillAlpha_valueChanged(double value) { view->setHaloFillAlpha(value); }

void MainWindow::on_pushButton_clicked()
{
    if (view->lights().isEmpty())
        return;
    removeLastLight();
    setWindowTitle(QString::number(view->lights().size()));
}

void MainWindow::on_pushButton_2_clicked()
{
    if (Renderer* renderer = view->renderer())
        renderer->reloadShaders();
    view->reloadThisShaders();
}

void MainWindow::on_pushButton_3_clicked()
{
    const QList<GLObjectBase*> objects = view->rootObject()->children(true);
    qCDebug(lcVelmont) << objects.size();
    for (GLObjectBase* object : objects) {
        if (GLVBO* vbo = object->vbo())
            vbo->rebuffer(false);
    }
}

void MainWindow::on_comboBox_currentIndexChanged(int index)
{
    Renderer* next = nullptr;
    if (index == 0)
        next = new RendererSimple(view);
    else if (index == 2)
        next = new RendererDeferredShading(view);
    if (!next)
        return;
    Renderer* previous = view->renderer();
    view->setRenderer(next);
    delete previous;
}

void MainWindow::on_comboViewRenderMode_currentIndexChanged(int index)
{
    static const int modes[] = { GL_POINT, GL_LINE, GL_FILL };
    if (index >= 0 && index < 3)
        view->setPolygonMode(modes[index]);
}

void MainWindow::on_checkSelectionHalo_toggled(bool checked) { view->setSelectionHalo(checked); }

void MainWindow::on_checkDynamicReflections_toggled(bool checked)
{
    view->setDynamicReflections(checked);
}

void MainWindow::on_checkHDR_toggled(bool checked)
{
    view->setHdr(checked);
    view->setReinitRequested(true);
}

void MainWindow::on_checkAccomodation_toggled(bool checked) { view->setAccommodation(checked); }

void MainWindow::on_checkBloom_toggled(bool checked)
{
    view->setBloom(checked);
    view->setReinitRequested(true);
}

void MainWindow::on_checkFXAA_toggled(bool checked) { view->setFxaa(checked); }

void MainWindow::on_checkMSAA_toggled(bool checked) { view->setMsaa(checked); }

void MainWindow::on_checkShadows_toggled(bool checked) { view->setShadows(checked); }

void MainWindow::on_checkSoftShadows_toggled(bool checked) { view->setSoftShadows(checked); }

void MainWindow::on_checkCameraOrbit_toggled(bool checked) { view->setCameraOrbit(checked); }

void MainWindow::on_colorAmbient_colorChanged(QColor color) { view->setAmbientColor(color); }

void MainWindow::on_colorHalo_colorChanged(QColor color) { view->setHaloColor(color); }

void MainWindow::on_view_glKeyPressEvent(QKeyEvent* event)
{
    if (event && event->key() == Qt::Key_F11)
        toggleFullScreen();
}

void MainWindow::toggleFullScreen()
{
    if (view->isFullScreen()) {
        view->setWindowState(view->windowState() & ~Qt::WindowFullScreen);
        horizontalLayout->addWidget(view, 1);
        view->show();
    } else {
        view->setParent(nullptr);
        view->showFullScreen();
    }
    view->setFocus();
}

void MainWindow::on_view_keyEvent(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    const double step = modifiers.testFlag(Qt::ShiftModifier) ? shiftKeyStep : keyStep;
    Camera& camera = view->camera();
    switch (key) {
    case Qt::Key_W:
        camera.moveForward(step, true);
        break;
    case Qt::Key_S:
        camera.moveForward(-step, true);
        break;
    case Qt::Key_A:
        camera.moveLeft(step, true);
        break;
    case Qt::Key_D:
        camera.moveLeft(-step, true);
        break;
    default:
        break;
    }
}

void MainWindow::hoverChanged(GLObjectBase* current, GLObjectBase* previous)
{
    Q_UNUSED(current);
    Q_UNUSED(previous);
}

void MainWindow::selectionChanged(GLObjectBase* current, GLObjectBase* previous)
{
    Q_UNUSED(previous);
    selectedObject = current;
    labelName->setText(current ? current->name() : QString());
    if (current) {
        placeSelectionBox(current);
        placeEmitter(current);
        if (current != selectionBox)
            current->addChild(selectionBox);
        selectionBox->setVisible(true);
    } else {
        selectionBox->setVisible(false);
    }
    objectEditor->setObject(selectedObject);
    if (selectedObject)
        matEditor->setMaterial(selectedObject->material());
}

// The box is a child of the object it marks, so it is placed in that object's own space.
void MainWindow::placeSelectionBox(GLObjectBase* current)
{
    const BoundingBox box = current->boundingBox();
    selectionBox->setScale(box.extents);
    selectionBox->buildTransform();
    selectionBox->setPosition(box.origin);
    selectionBox->buildTransform();
}

void MainWindow::placeEmitter(GLObjectBase* current)
{
    const BoundingBox box = current->boundingBox();
    const QVector3D o = box.origin;
    const QVector3D e = box.extents;
    particles->setEmitterBox(
        QVector3D(-(o.x() + e.y() / 2), -(o.y() + e.x() / 2), o.z() + e.z() / 2 - e.z()), e,
        box.angles);
}

void MainWindow::materialChanged()
{
    if (!selectedObject)
        return;
    selectedObject->setMaterial(matEditor->material());
    selectedObject->checkPass();
}
