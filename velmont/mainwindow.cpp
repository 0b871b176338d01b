/*
 * Runs the main window around a Scenor view: it builds the start-up scene, opens models from the
 * menu, the recent list or a drop, and passes the panel's settings on to the view. Every way of
 * opening a model ends in openModel, which loads, scales, swaps and frames it. The window keeps
 * plain pointers to the loaded model, the selected object and the selection marker, while the view
 * deletes the objects it removes. So releaseFromSubtree must run before any removal that could
 * take one of them along.
 */
#include "mainwindow.h"

#include "velmont_logging.h"

#include <scenor/glcube_texture.h>
#include <scenor/glparticles_system.h>
#include <scenor/glprimitive_cube.h>
#include <scenor/glvbo.h>
#include <scenor/light.h>
#include <scenor/load_from_3ds_file.h>
#include <scenor/load_model_file.h>
#include <scenor/renderer_deferred_shading.h>
#include <scenor/renderer_simple.h>

#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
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
constexpr int recentFilesKept = 8;
// An opened model is scaled to this size (its largest side), whatever units its file uses: the
// view's clipping planes and the renderers' shadow and light ranges suit such a scene.
constexpr float openedModelSize = 10;
// The share of the view's width or height the model's box fills once framed.
constexpr double framedShare = 0.7;
// Seen from the front, to the right and above, as the start-up scene.
const QVector3D framingDirection = QVector3D(1, -2, 1.5).normalized();
const QString recentFilesKey = QStringLiteral("recentFiles");

// Each call makes a new object on the same ini file; a temporary one writes its changes when it is
// destroyed at the end of the statement.
QSettings settings()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QSettings(QDir(folder).filePath(QStringLiteral("velmont.ini")), QSettings::IniFormat);
}

// The file dialog wants the patterns of one filter parted by spaces inside the parentheses.
QString modelFileFilter()
{
    return QStringLiteral("Models (%1);;All files (*)")
        .arg(modelFilePatterns().join(QLatin1Char(' ')));
}

// The first local file a drag carries, if any.
QString draggedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return QString();
}

// A size typed as a real number: the fraction is dropped, and values beyond int stay in range
// instead of overflowing the conversion.
int truncatedSize(double value)
{
    // Comparisons with NaN are false, so qBound could not bring it into range, and converting it
    // to int is undefined. Otherwise 512.9 gives 512 and 1e12 gives INT_MAX.
    if (std::isnan(value))
        return 0;
    return int(std::trunc(qBound(double(INT_MIN), value, double(INT_MAX))));
}

// Walks up the parents. An object counts as part of its own subtree, and a null object is in none,
// so callers need not check the selection first.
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
    // Creates the widgets that everything below uses and connects the on_..._... slots by their
    // names, so renaming such a slot cuts its connection without a compile error.
    setupUi(this);
    colorHalo->setColor(view->haloColor());
    treeProperties->setObject(view);
    setUpView();
    // The order matters: aimCamera looks for the sphere in the loaded model, and removing surplus
    // lights checks whether the selection marker hangs below them, so the marker is made first.
    loadScene();
    aimCamera();
    createParticles();
    createSelectionBox();
    keepTwoLights();
    titleTimerId = startTimer(titleInterval);
    createFileMenu();
    setAcceptDrops(true);
    connect(view, &Scenor::hoverChanged, this, &MainWindow::hoverChanged);
    // selectionChanged uses the particles and the marker, so both exist before it is connected.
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
    // The view gets its new renderer before the old one is deleted, so it never holds a pointer to
    // a deleted one.
    Renderer* previous = view->renderer();
    view->setRenderer(new RendererDeferredShading(view));
    delete previous;
    view->setSelectionHalo(true);
    view->setCameraOrbit(true);
    view->setBackgroundColor(Qt::lightGray);
    // The timer belongs to the view, which therefore gets its events. An interval of 0 fires
    // whenever the event loop has nothing else to do, so frames are drawn without a pause.
    view->setRenderTimerId(view->startTimer(0));
}

void MainWindow::loadScene()
{
    // The result may be null when the file cannot be loaded; the window then starts without a
    // model, and findSphere, resetView and replaceModel all allow for that.
    loadedModel = loadFrom3DSFile(modelPath, modelScale);
    sceneMaterial.reflectivity = 1.0;
    sceneMaterial.cubeTexture().loadPathesFromDirectory(cubeMapPath);
    if (GLObjectBase* sphere = findSphere()) {
        // Material and shadow flag are set first, and checkPass follows so that it sees both.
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
    // Without the sphere the camera keeps the aim it has and only its position is set.
    if (const GLObjectBase* sphere = findSphere()) {
        camera.setAim(sphere->position());
        camera.anglesFromPoints();
    }
    camera.setPosition(QVector3D(10, -20, 20));
    // The angles follow from position and aim, so they are worked out again after the position has
    // changed.
    camera.anglesFromPoints();
    camera.flyToDistance(10);
}

void MainWindow::createParticles()
{
    // The window owns the particle system and deletes it in its destructor.
    particles = new GLParticlesSystem(QVector3D(0, 0, 5));
    particles->setEmissionRate(200);
    particles->setLifeTime(4);
    particles->setInitialSpeed(0.3);
    particles->setParticleSize(2);
    particles->addForce(QVector3D(0, 0, -0.049f));
}

void MainWindow::createSelectionBox()
{
    // With sides of 1 the cube takes on the size of a box when it is scaled by that box's extents,
    // as placeSelectionBox does.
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
    // The light leaves the list before the view deletes it, so the list never holds a dangling
    // pointer. The list must not be empty here: callers check that.
    Light* light = view->lights().takeLast();
    releaseFromSubtree(light);
    view->removeObject(light);
}

// The view deletes what it removes: the selection marker must not go with it, nor may the
// window keep pointing at a deleted selection.
void MainWindow::releaseFromSubtree(GLObjectBase* subtree)
{
    // Clearing the selection also empties the object editor, which would otherwise keep the object
    // about to be deleted.
    if (isInSubtree(selectedObject, subtree))
        selectionChanged(nullptr, selectedObject);
    if (isInSubtree(selectionBox, subtree)) {
        // The marker stays a child of the last selected object even while hidden, so it has to be
        // moved to the root to outlive that object.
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

void MainWindow::createFileMenu()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open = file->addAction(tr("&Open model..."), this, &MainWindow::chooseModel);
    open->setShortcut(QKeySequence::Open);
    recentMenu = file->addMenu(tr("Open &recent"));
    file->addSeparator();
    QAction* reset = file->addAction(tr("Re&set view"), this, &MainWindow::resetView);
    reset->setShortcut(Qt::Key_Home);
    // The view keeps the keyboard focus: the key works there too.
    reset->setShortcutContext(Qt::WindowShortcut);
    QAction* save = file->addAction(tr("Save view as &PNG..."), this, &MainWindow::chooseViewFile);
    save->setShortcut(QKeySequence::Save);
    // Shortcuts work while the menu bar is hidden too (the view filling the screen).
    addActions({ open, reset, save });
    fillRecentMenu();
}

void MainWindow::chooseModel()
{
    // The dialog starts in the folder of the model opened last, or in the home folder when there
    // is none.
    const QStringList recent = recentFiles();
    const QString start = recent.isEmpty() ? QDir::homePath() : QFileInfo(recent.first()).path();
    const QString path
        = QFileDialog::getOpenFileName(this, tr("Open model"), start, modelFileFilter());
    if (!path.isEmpty())
        openModel(path);
}

void MainWindow::chooseViewFile()
{
    QString path = QFileDialog::getSaveFileName(
        this, tr("Save view"), QDir::homePath(), tr("PNG pictures (*.png)"));
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets one: "view" becomes "view.png".
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    saveView(path);
}

bool MainWindow::saveView(const QString& path)
{
    // A null picture and a failed write are treated alike: the status bar tells of it and the
    // result is false.
    const QImage picture = view->grabFramebuffer();
    if (!picture.isNull() && picture.save(path, "PNG")) {
        statusBar()->showMessage(tr("Saved the view as %1").arg(QDir::toNativeSeparators(path)));
        return true;
    }
    statusBar()->showMessage(tr("Cannot save the view as %1").arg(QDir::toNativeSeparators(path)));
    return false;
}

QStringList MainWindow::recentFiles() const
{
    return settings().value(recentFilesKey).toStringList();
}

void MainWindow::rememberRecentFile(const QString& path)
{
    QStringList recent = recentFiles();
    // The absolute path makes one file one entry, however it was reached.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removing before prepending moves a known file to the top: opening c with a, b, c listed
    // gives c, a, b. A ninth file pushes out the oldest.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > recentFilesKept)
        recent.removeLast();
    settings().setValue(recentFilesKey, recent);
    fillRecentMenu();
}

void MainWindow::fillRecentMenu()
{
    recentMenu->clear();
    const QStringList recent = recentFiles();
    for (const QString& path : recent) {
        QAction* action = recentMenu->addAction(QFileInfo(path).fileName());
        action->setToolTip(QDir::toNativeSeparators(path));
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path]() { openModel(path); });
    }
    recentMenu->setEnabled(!recent.isEmpty());
}

bool MainWindow::openModel(const QString& path)
{
    QString error;
    // The file is loaded before the scene is touched, so a failure leaves the current model,
    // selection and recent list as they were.
    GLObjectBase* model = loadModelFile(path, 1.0, &error);
    const QString shown = QDir::toNativeSeparators(path);
    if (!model) {
        qCDebug(lcVelmont) << "cannot open" << path << error;
        statusBar()->showMessage(tr("Cannot open %1: %2").arg(shown, error));
        return false;
    }
    // The size is fitted before the swap, and resetView comes after it because it frames whatever
    // loadedModel then points to.
    fitModelSize(model);
    replaceModel(model);
    resetView();
    rememberRecentFile(path);
    setWindowFilePath(path);
    statusBar()->showMessage(tr("Opened %1").arg(shown));
    return true;
}

void MainWindow::fitModelSize(GLObjectBase* model)
{
    const BoundingBox box = model->boundingBox();
    const float largest = qMax(box.extents.x(), qMax(box.extents.y(), box.extents.z()));
    // An empty box, or a largest side that is zero, NaN or infinite, gives no usable factor, so
    // the model keeps its own scale.
    if (box.isEmpty() || !(largest > 0) || !qIsFinite(largest))
        return;
    // The factor multiplies the scale the model already has: a largest side of 50 gives 10 / 50 =
    // 0.2. The transform has to be rebuilt for the new scale to count.
    model->setScale(model->scale() * (openedModelSize / largest));
    model->buildTransform();
}

void MainWindow::replaceModel(GLObjectBase* model)
{
    if (loadedModel) {
        // Must come before removeObject, while the selection and the marker can still be followed
        // up through their parents.
        releaseFromSubtree(loadedModel);
        // The lights of the old model go with it.
        QList<Light*>& lights = view->lights();
        // Going backwards keeps the indexes still to be visited valid after a removal. The lights
        // leave the list before the view deletes the model they hang below.
        for (int i = lights.size() - 1; i >= 0; --i)
            if (isInSubtree(lights[i], loadedModel))
                lights.removeAt(i);
        view->removeObject(loadedModel);
    }
    loadedModel = model;
    view->addObject(model);
}

void MainWindow::resetView()
{
    if (!loadedModel)
        return;
    // The model's box is in its own space, while the camera needs aim and position in the world.
    const BoundingBox box = loadedModel->boundingBox().transformed(loadedModel->worldTransform());
    if (box.isEmpty())
        return;
    const QVector3D center = box.center();
    const double distance = framingDistance(center, framingDirection, box);
    Camera& camera = view->camera();
    camera.setAim(center);
    // framingDirection has length 1, so the distance is the true length from the centre to the
    // camera.
    camera.setPosition(center + framingDirection * float(distance));
    camera.anglesFromPoints();
    view->update();
}

// The distance along direction from which the box fills framedShare of the view's width or
// height, whichever it fills more. A box's picture shrinks about as the distance grows, so a
// few corrections settle it.
double MainWindow::framingDistance(
    const QVector3D& center, const QVector3D& direction, const BoundingBox& box) const
{
    const QMatrix4x4 projection = view->projectionMatrix();
    // Starts well outside the box, at twice its diagonal and at least 1, so that the first
    // projection has all corners in front of the camera.
    double distance = qMax(1.0, double(box.extents.length()) * 2);
    for (int step = 0; step < 6; ++step) {
        QMatrix4x4 look;
        look.lookAt(center + direction * float(distance), center, QVector3D(0, 0, 1));
        const QMatrix4x4 toScreen = projection * look;
        double share = 0;
        double reach = 0;
        // The three bits of the number choose the corner: 5 is binary 101 and takes the x and z
        // extents but not y.
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D offset((corner & 1) ? box.extents.x() : 0,
                (corner & 2) ? box.extents.y() : 0, (corner & 4) ? box.extents.z() : 0);
            const QVector3D point = box.origin + offset;
            // The furthest any corner comes towards the camera, measured from the centre.
            reach = qMax(reach, double(QVector3D::dotProduct(point - center, direction)));
            const QVector3D ndc = toScreen.map(point);
            // The visible range in x and y runs from -1 to 1, so the largest absolute value is the
            // share of the half-view that the box fills.
            share = qMax(share, double(qMax(qAbs(ndc.x()), qAbs(ndc.y()))));
        }
        // A box without size on the screen, or a projection that gives no finite number, cannot be
        // corrected; the last distance stands.
        if (!(share > 0) || !qIsFinite(share))
            break;
        // The box's half-sides reach share of the half-view; the camera stays outside it.
        distance = qMax(distance * share / framedShare, reach + double(view->nearPlane()) * 2);
    }
    return distance;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Without an accepted enter event Qt sends no drop, so drags without a local file are refused
    // here already.
    if (!draggedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString path = draggedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    openModel(path);
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    // Timers other than the title's go on to the base class.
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
    // The size is passed on first and the reinit asked for afterwards; the shadow map size, HDR
    // and bloom slots keep the same order.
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
    // removeLastLight takes from the list without checking, so an empty one must stop here.
    if (view->lights().isEmpty())
        return;
    removeLastLight();
    setWindowTitle(QString::number(view->lights().size()));
}

void MainWindow::on_pushButton_2_clicked()
{
    // The view has shaders of its own besides the renderer's, and they are reloaded even when
    // there is no renderer.
    if (Renderer* renderer = view->renderer())
        renderer->reloadShaders();
    view->reloadThisShaders();
}

void MainWindow::on_pushButton_3_clicked()
{
    const QList<GLObjectBase*> objects = view->rootObject()->children(true);
    qCDebug(lcVelmont) << objects.size();
    for (GLObjectBase* object : objects) {
        // Not every object in the tree has a buffer; those without are passed over.
        if (GLVBO* vbo = object->vbo())
            vbo->rebuffer(false);
    }
}

void MainWindow::on_comboBox_currentIndexChanged(int index)
{
    // Index 0 gives the simple renderer and 2 the deferred one. Any other index, also the -1 of a
    // cleared selection, leaves the current renderer in place.
    Renderer* next = nullptr;
    if (index == 0)
        next = new RendererSimple(view);
    else if (index == 2)
        next = new RendererDeferredShading(view);
    if (!next)
        return;
    // As in setUpView, the old renderer is deleted only after the view has let go of it.
    Renderer* previous = view->renderer();
    view->setRenderer(next);
    delete previous;
}

void MainWindow::on_comboViewRenderMode_currentIndexChanged(int index)
{
    static const int modes[] = { GL_POINT, GL_LINE, GL_FILL };
    // The index picks from the table directly, so the order of the entries in the box must match
    // it; -1 and anything past the end change nothing.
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
        // Only the full screen flag is cleared; other window states stay.
        view->setWindowState(view->windowState() & ~Qt::WindowFullScreen);
        // Adding the view to the layout makes it a child of the window again, so the destructor no
        // longer has to delete it.
        horizontalLayout->addWidget(view, 1);
        // A change of parent hides a widget, so it has to be shown again.
        view->show();
    } else {
        // Only a widget without a parent is a window of its own that can fill the screen.
        view->setParent(nullptr);
        view->showFullScreen();
    }
    // The view's key signals bring F11 here, so it needs the focus for the same key to lead back.
    view->setFocus();
}

void MainWindow::on_view_keyEvent(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // A key press moves the camera by 0.2, with Shift by 0.5; S and D are the negative steps of W
    // and A.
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
    // A null current means that nothing is selected. releaseFromSubtree calls this directly for
    // that, so every step here must cope with null.
    selectedObject = current;
    labelName->setText(current ? current->name() : QString());
    if (current) {
        placeSelectionBox(current);
        placeEmitter(current);
        // An object cannot be its own child, so the marker is left where it is should it be the
        // one selected.
        if (current != selectionBox)
            current->addChild(selectionBox);
        selectionBox->setVisible(true);
    } else {
        selectionBox->setVisible(false);
    }
    // The object editor is told of an empty selection too, while the material editor keeps the
    // last material; materialChanged therefore checks for a selection.
    objectEditor->setObject(selectedObject);
    if (selectedObject)
        matEditor->setMaterial(selectedObject->material());
}

// The box is a child of the object it marks, so it is placed in that object's own space.
void MainWindow::placeSelectionBox(GLObjectBase* current)
{
    const BoundingBox box = current->boundingBox();
    // Extents of 4, 2 and 1 turn the unit cube into a frame of 4 by 2 by 1, which is then moved to
    // the box's origin.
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
    // The editor can be used while nothing is selected; the change then has no object to go to.
    if (!selectedObject)
        return;
    selectedObject->setMaterial(matEditor->material());
    selectedObject->checkPass();
}
