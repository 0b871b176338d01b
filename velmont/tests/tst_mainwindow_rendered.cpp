// The window on a real display (Xvfb with Mesa's software OpenGL): what its first frames show,
// picking with the mouse, keys and full screen.
#include "gl_test_support.h"
#include "mainwindow.h"

#include <scenor/globject_base.h>
#include <scenor/light.h>

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A pixel differs when one of its channels is off by more than this.
constexpr int channelTolerance = 40;

// Returns the largest gap among red, green and blue, ignoring alpha. For (200, 100, 50) and (190,
// 150, 50) the gaps are 10, 50 and 0, so the result is 50, which is above channelTolerance.
int channelDistance(QRgb a, QRgb b)
{
    return qMax(
        qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

// Walks the size of a and reads the same rows and columns from b, so b must be at least as large.
// Points come back row by row, in picture pixels.
QList<QPoint> differingPixels(const QImage& a, const QImage& b)
{
    QList<QPoint> points;
    for (int y = 0; y < a.height(); ++y) {
        // Reading a scan line as QRgb values holds only for 32-bit formats, so both images have to
        // pass through normalized() or be created as RGB32.
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (channelDistance(rowA[x], rowB[x]) > channelTolerance)
                points << QPoint(x, y);
        }
    }
    return points;
}

// Gives images from the framebuffer and from PNG files one 32-bit layout, which differingPixels()
// relies on.
QImage normalized(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// The model covers a good part of the light grey background.
bool showsModel(const QImage& image)
{
    QImage background(image.size(), QImage::Format_RGB32);
    background.fill(QColor(Qt::lightGray));
    // More than a tenth of the picture must differ: over 35840 pixels in a frame of 640 by 560.
    return differingPixels(image, background).size() > image.width() * image.height() / 10;
}

// Pixels set in mask, grown by a disc of the given radius.
QVector<bool> grown(const QVector<bool>& mask, const QSize& size, int radius)
{
    // The result goes into a separate mask. Growing in place would let freshly set pixels grow
    // again later in the same pass and spread far beyond the radius.
    QVector<bool> out(mask.size(), false);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (!mask[y * size.width() + x])
                continue;
            for (int dy = -radius; dy <= radius; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= size.height())
                    continue;
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int xx = x + dx;
                    // The sum of squares makes the shape a disc, not a square: with radius 10 the
                    // offset (6, 8) gives 100 and is set, while (8, 8) gives 128 and is not.
                    if (xx >= 0 && xx < size.width() && dx * dx + dy * dy <= radius * radius)
                        out[yy * size.width() + xx] = true;
                }
            }
        }
    }
    return out;
}

// Pixels of shadowed clearly darker than in plain.
QVector<bool> darkened(const QImage& plain, const QImage& shadowed)
{
    // Masks are stored row by row, with pixel (x, y) at y * width + x. grown() and the loops in
    // the tests use the same order. A pixel counts as darkened when its grey level falls by more
    // than 20: from 120 down to 99, but not to 100.
    QVector<bool> mask(plain.width() * plain.height(), false);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            mask[y * plain.width() + x]
                = qGray(shadowed.pixel(x, y)) < qGray(plain.pixel(x, y)) - 20;
    return mask;
}

// The mean grey level of the pixels the model covers in the plain frame.
double modelBrightness(const QImage& image, const QImage& plain)
{
    const QRgb background = QColor(Qt::lightGray).rgb();
    double sum = 0;
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The choice is made on plain, not on the image being measured, so brightness figures
            // taken from different frames cover the same pixels and can be compared.
            if (channelDistance(plain.pixel(x, y), background) == 0)
                continue;
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    // With no model pixel at all the mean is 0, which avoids a division by zero.
    return count ? sum / count : 0;
}

// Writes the picture as a PNG only when VELMONT_SAVE_FRAMES names a folder. The outcome of the
// write is not checked, so it cannot change a test's result.
void saveForInspection(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMONT_SAVE_FRAMES");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}

// Qt Test calls init() before and cleanup() after each test, and also around each data row, so
// every test starts with a new window and default settings. Comparisons between settings are
// therefore made within one test, from frames taken before and after a change.
class TestMainWindowRendered : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { keepGLDriverLoaded(); }
    void init();
    void cleanup();

    void firstFramesShowModel();
    void clickSelectsSphereAndShowsBox();
    void keysOfTheView();
    void f11TogglesFullScreen();
    void shadowsFallOnTheFloorInView();
    void softShadowsChangeOnlyShadowEdges();
    void hdrSettlesAtThePlainBrightness();
    void bloomBrightensOnlyHighlights();
    void modelsWithoutLightsAreLitAndFramed_data();
    void modelsWithoutLightsAreLitAndFramed();
    void savesViewAsPng();

private:
    QImage frame();
    // Where a point of the scene appears in the view, in widget pixels.
    QPointF project(const QVector3D& point) const;
    // Smallest upright rectangle, in widget pixels, around the object's projected bounding box.
    QRectF projectedRect(const GLObjectBase* object) const;
    GLObjectBase* sphere() const;

    std::unique_ptr<MainWindow> window;
    // Points into window and is valid only as long as that window lives.
    Scenor* view = nullptr;
    // The working directory belongs to the whole process, so cleanup() has to put it back.
    QString previousDir;
};

void TestMainWindowRendered::init()
{
    // The directory changes before the window is constructed, so relative paths used during
    // construction already resolve against VELMONT_DATA_PARENT.
    previousDir = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(VELMONT_DATA_PARENT));
    window = std::make_unique<MainWindow>();
    view = window->view;
    // Each frame advances the scene by a whole second: the camera's flight ends in the first
    // frame, and every run draws the same pictures.
    view->setFixedFrameTime(1.0);
    // The panel beside the view is as wide as its texts in the fonts at hand; a view of fixed
    // size keeps the pictures comparable wherever the test runs.
    view->setFixedSize(640, 560);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Counting starts once the window is exposed. The wait runs the event loop until three frames
    // have been swapped, or fails after 20 seconds.
    QSignalSpy frames(view, &QOpenGLWidget::frameSwapped);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 20000);
    // A camera still in flight would move between two grabs, and the pixel comparisons in the
    // tests would then measure that movement.
    QVERIFY(!view->camera().isFlying());
}

void TestMainWindowRendered::cleanup()
{
    // Does nothing when a test has already destroyed the window itself, as the full screen test
    // does.
    window.reset();
    QDir::setCurrent(previousDir);
}

// grabFramebuffer() renders a new frame before reading it back, so each call also advances the
// scene by the fixed frame time. The HDR test uses this to step the adaptation.
QImage TestMainWindowRendered::frame() { return normalized(view->grabFramebuffer()); }

QPointF TestMainWindowRendered::project(const QVector3D& point) const
{
    // map() divides by w, which gives coordinates from -1 to 1 for points in view. The y axis is
    // flipped because widget rows count downwards: (0.5, 0.5) in a view of 640 by 560 lands at
    // (480, 140). The point must lie in front of the camera.
    const QVector3D ndc = (view->projectionMatrix() * view->viewMatrix()).map(point);
    return QPointF((ndc.x() + 1) / 2 * view->width(), (1 - ndc.y()) / 2 * view->height());
}

QRectF TestMainWindowRendered::projectedRect(const GLObjectBase* object) const
{
    const BoundingBox box = object->boundingBox();
    const QMatrix4x4 toScene = object->worldTransform();
    // Starting from infinities lets the first corner set all four sides.
    double left = qInf(), top = qInf(), right = -qInf(), bottom = -qInf();
    // The three low bits of corner choose the far side along x, y and z: corner 5, binary 101,
    // adds the x and z extents but not y. A box is convex, so the extremes of its eight projected
    // corners bound all of it.
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D offset((corner & 1) ? box.extents.x() : 0,
            (corner & 2) ? box.extents.y() : 0, (corner & 4) ? box.extents.z() : 0);
        const QPointF p = project(toScene.map(box.origin + offset));
        left = qMin(left, p.x());
        right = qMax(right, p.x());
        top = qMin(top, p.y());
        bottom = qMax(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

GLObjectBase* TestMainWindowRendered::sphere() const
{
    return window->loadedModel->findChild(QStringLiteral("sphere001"), false);
}

void TestMainWindowRendered::firstFramesShowModel()
{
    const QImage image = frame();
    const QString referencePath = QStringLiteral(VELMONT_REFERENCE_DIR "/first_frame.png");
    // With VELMONT_WRITE_REFERENCE set, the current frame replaces the reference and nothing is
    // compared.
    if (qEnvironmentVariableIsSet("VELMONT_WRITE_REFERENCE")) {
        QVERIFY(image.save(referencePath));
        QSKIP("reference written");
    }
    QVERIFY(showsModel(image));

    const QImage reference = normalized(QImage(referencePath));
    // The image is null when the reference file is missing or cannot be read.
    QVERIFY2(!reference.isNull(), qPrintable(referencePath));
    // Sizes must match before differingPixels() reads both images with the dimensions of the
    // first.
    QCOMPARE(image.size(), reference.size());
    const QList<QPoint> different = differingPixels(image, reference);
    // Up to one percent of the pixels may differ, 3584 in a frame of 640 by 560. Beyond that the
    // frame is kept in the temporary folder so it can be compared by eye.
    if (different.size() > image.width() * image.height() / 100) {
        image.save(QDir::temp().filePath("velmont_first_frame.png"));
        QFAIL(qPrintable(QStringLiteral("%1 pixels differ from the reference; this frame is in %2")
                             .arg(different.size())
                             .arg(QDir::temp().filePath("velmont_first_frame.png"))));
    }
}

void TestMainWindowRendered::clickSelectsSphereAndShowsBox()
{
    GLObjectBase* target = sphere();
    QVERIFY(target);
    const QImage before = frame();
    // The centre of the bounding box is in the sphere's own coordinates. worldTransform() takes it
    // to the scene, and project() from there to the pixel to click.
    const QPointF center = project(target->worldTransform().map(target->boundingBox().center()));
    QVERIFY(view->rect().contains(center.toPoint()));

    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, center.toPoint());
    QTRY_COMPARE(window->labelName->text(), QStringLiteral("sphere001"));
    QCOMPARE(window->selectedObject, target);
    QCOMPARE(window->selectionBox->parentObject(), target);
    QVERIFY(window->selectionBox->isVisible());

    // The box (and the halo) change the picture around the sphere and nowhere else; the box's
    // edges reach the sides of the sphere's projected bounds.
    const QImage after = frame();
    const QRectF bounds = projectedRect(window->selectionBox);
    // The margin of 8 pixels leaves room for the width of the lines and for the halo around the
    // sphere.
    const QRectF near = bounds.adjusted(-8, -8, 8, 8);
    const QList<QPoint> changed = differingPixels(before, after);
    // Without a minimum, a selection that changed nothing would pass the share test below, since 0
    // of 0 pixels satisfies it.
    QVERIFY(changed.size() > 100);
    int inside = 0;
    bool leftEdge = false, rightEdge = false;
    for (const QPoint& p : changed) {
        if (near.contains(p))
            ++inside;
        // One changed pixel within 4 columns of a side is enough. A box drawn too small would pass
        // the share test but miss these.
        leftEdge = leftEdge || qAbs(p.x() - bounds.left()) <= 4;
        rightEdge = rightEdge || qAbs(p.x() - bounds.right()) <= 4;
    }
    QVERIFY2(inside >= changed.size() * 95 / 100,
        qPrintable(QStringLiteral("%1 of %2 changed pixels near the box")
                       .arg(inside)
                       .arg(changed.size())));
    QVERIFY(leftEdge);
    QVERIFY(rightEdge);

    // A click on the background selects nothing and hides the box.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTRY_VERIFY(window->labelName->text().isEmpty());
    QVERIFY(!window->selectionBox->isVisible());
}

void TestMainWindowRendered::keysOfTheView()
{
    view->setFocus();
    const QVector3D start = view->camera().position();
    const QVector3D forward = view->camera().forward();
    QTest::keyClick(view, Qt::Key_W);
    // Subtracting the expected step as a vector catches sideways drift as well as a wrong
    // distance. W alone moves 0.2 along the view direction. The step with Shift adds 0.5, so the
    // total from start is 0.7.
    QCOMPARE_LE((view->camera().position() - start - forward * 0.2f).length(), 1e-4f);
    QTest::keyClick(view, Qt::Key_W, Qt::ShiftModifier);
    QCOMPARE_LE((view->camera().position() - start - forward * 0.7f).length(), 1e-4f);
}

void TestMainWindowRendered::f11TogglesFullScreen()
{
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    // The signal is emitted directly, so this exercises whatever is connected to it, not the
    // delivery of keys to the widget.
    emit view->glKeyPressEvent(&f11);
    // In full screen the view is a top-level window of its own, taken out of the main window's
    // layout.
    QVERIFY(!view->parentWidget());
    QTRY_VERIFY(view->isFullScreen());
    QVERIFY(view->windowFlags().testFlag(Qt::FramelessWindowHint));
    QSignalSpy frames(view, &QOpenGLWidget::frameSwapped);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, 20000);

    // Another function key must leave the mode alone.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    emit view->glKeyPressEvent(&other);
    QVERIFY(view->isFullScreen());

    emit view->glKeyPressEvent(&f11);
    QCOMPARE(view->parentWidget(), window->centralwidget);
    // The view has to return to its own place in the layout, not merely to the same parent.
    QCOMPARE(window->horizontalLayout->indexOf(view), 1);
    QVERIFY(!view->isFullScreen());
    QVERIFY(view->isVisible());
    // Drops the frames counted in full screen, so the wait below needs two new ones drawn back
    // inside the window.
    frames.clear();
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, 20000);
    // The scene survived the new contexts.
    QVERIFY(showsModel(frame()));

    // A window closed while its view fills the screen takes the view along.
    emit view->glKeyPressEvent(&f11);
    QVERIFY(view->isFullScreen());
    // A detached view has no parent to delete it, so the window must do so itself. QPointer turns
    // null once the object is destroyed, while the member view is left dangling and must not be
    // used after the reset.
    QPointer<Scenor> detached(view);
    window.reset();
    QVERIFY(detached.isNull());
}

void TestMainWindowRendered::shadowsFallOnTheFloorInView()
{
    const QImage plain = frame();
    window->checkShadows->setChecked(true);
    const QImage shadowed = frame();
    saveForInspection(shadowed, QStringLiteral("shadows"));
    const QVector<bool> mask = darkened(plain, shadowed);
    const qint64 pixels = qint64(plain.width()) * plain.height();
    // More than two percent of the picture has to darken, over 7168 pixels at 640 by 560.
    QVERIFY2(mask.count(true) > pixels / 50, qPrintable(QString::number(mask.count(true))));
    // Most of what darkens is the floor: the shadows are thrown onto it where the camera sees.
    GLObjectBase* floor = window->loadedModel->findChild(QStringLiteral("floor"), false);
    QVERIFY(floor);
    int sampled = 0, onFloor = 0;
    // Picks about 60 evenly spread pixels instead of asking for the object under thousands: 9000
    // darkened pixels give a stride of 150 and 60 samples. The lower bound of 1 keeps the modulo
    // below valid for small masks.
    const int stride = qMax(1, int(mask.count(true) / 60));
    for (int i = 0, seen = 0; i < mask.size(); ++i) {
        // seen advances only on darkened pixels, because the first condition cuts the second
        // short. Samples are thus spaced along the shadow, not along the picture.
        if (!mask[i] || seen++ % stride)
            continue;
        ++sampled;
        onFloor += view->objectAt(QPoint(i % plain.width(), i / plain.width())) == floor;
    }
    QVERIFY2(onFloor > sampled * 3 / 4,
        qPrintable(QStringLiteral("%1 of %2").arg(onFloor).arg(sampled)));
}

void TestMainWindowRendered::softShadowsChangeOnlyShadowEdges()
{
    const QImage plain = frame();
    window->checkShadows->setChecked(true);
    const QImage hard = frame();
    window->checkSoftShadows->setChecked(true);
    const QImage soft = frame();
    saveForInspection(hard, QStringLiteral("hard"));
    saveForInspection(soft, QStringLiteral("soft"));
    const QSize size = plain.size();
    // Everything within 10 pixels of a hard shadow counts as near it, which takes in the soft rim
    // on both sides of the edge.
    const QVector<bool> nearShadow = grown(darkened(plain, hard), size, 10);
    qint64 far = 0, farChanged = 0, nearChanged = 0;
    for (int i = 0; i < nearShadow.size(); ++i) {
        const QPoint p(i % size.width(), i / size.width());
        const bool changed = channelDistance(hard.pixel(p), soft.pixel(p)) > 24;
        if (nearShadow[i]) {
            nearChanged += changed;
        } else {
            ++far;
            farChanged += changed;
        }
    }
    // At least a quarter of the picture must lie away from shadows, or the limit on changes there
    // would prove little.
    QVERIFY(far > nearShadow.size() / 4);
    // The soft rims change more pixels than the share allowed away from the shadows.
    QVERIFY2(nearChanged > far / 200, qPrintable(QString::number(nearChanged)));
    // Half a percent may change away from the shadows: with 200000 such pixels at most 1000, while
    // more than 1000 must change near them.
    QVERIFY2(farChanged <= far / 200,
        qPrintable(QStringLiteral("%1 of %2 pixels far from the shadows changed")
                       .arg(farChanged)
                       .arg(far)));
}

void TestMainWindowRendered::hdrSettlesAtThePlainBrightness()
{
    const QImage plain = frame();
    // The eye settles where it would after a while, only sooner.
    view->setAccommodationTime(1);
    view->setAccommodationMaxSpeed(1);
    window->checkHDR->setChecked(true);
    QVERIFY(window->checkAccomodation->isChecked());
    // A start value well away from a real exposure makes the loop draw at least one frame.
    double previous = -1;
    QImage settled;
    // Each frame lets the exposure adapt one step further. The loop ends when a step changes it by
    // no more than 0.0001, or after 40 frames; the check after it tells the two endings apart.
    for (int i = 0; i < 40 && qAbs(view->exposure() - previous) > 1e-4; ++i) {
        previous = view->exposure();
        settled = frame();
    }
    QVERIFY(qAbs(view->exposure() - previous) <= 1e-4);
    saveForInspection(settled, QStringLiteral("hdr"));
    const double before = modelBrightness(plain, plain);
    const double after = modelBrightness(settled, plain);
    // Both means cover the same pixels, and the settled one may be off by a tenth: for 120 it must
    // lie between 108 and 132.
    QVERIFY2(qAbs(after - before) <= 0.1 * before,
        qPrintable(QStringLiteral("plain %1, settled %2 at exposure %3")
                       .arg(before)
                       .arg(after)
                       .arg(view->exposure())));

    // A scene lit four times as brightly is drawn much brighter plain; the eye adapts to it.
    QVERIFY(view->lights().size() >= 1);
    for (Light* light : view->lights())
        light->setIntensity(light->intensity() * 4);
    window->checkHDR->setChecked(false);
    // The mask is still the frame from before the lights were raised, so all brightness values
    // stay comparable.
    const double bright = modelBrightness(frame(), plain);
    QVERIFY2(bright > 1.2 * before, qPrintable(QString::number(bright)));
    window->checkHDR->setChecked(true);
    for (int i = 0; i < 40; ++i)
        settled = frame();
    const double adapted = modelBrightness(settled, plain);
    // The drop is measured against the original brightness: with 100 before and 150 when bright,
    // the adapted picture must fall below 140.
    QVERIFY2(adapted < bright - 0.1 * before, qPrintable(QString::number(adapted)));
}

void TestMainWindowRendered::bloomBrightensOnlyHighlights()
{
    window->checkHDR->setChecked(true);
    // Adaptation is off so that the two grabs differ by the bloom alone and not by a shift in
    // exposure between them.
    window->checkAccomodation->setChecked(false);
    const QImage hdr = frame();
    window->checkBloom->setChecked(true);
    const QImage bloom = frame();
    saveForInspection(hdr, QStringLiteral("hdr_fixed"));
    saveForInspection(bloom, QStringLiteral("bloom"));
    const QSize size = hdr.size();
    QVector<bool> highlights(size.width() * size.height(), false);
    for (int i = 0; i < highlights.size(); ++i)
        highlights[i] = qGray(hdr.pixel(i % size.width(), i / size.width())) >= 225;
    // The scene must contain some near-white pixels, or there would be nothing for the glow to
    // spread from.
    QVERIFY(highlights.count(true) > 20);
    // The glow reaches as far as the blur spreads it.
    const QVector<bool> nearHighlight = grown(highlights, size, 32);
    qint64 changedNear = 0, changedFar = 0, darker = 0;
    for (int i = 0; i < highlights.size(); ++i) {
        const QPoint p(i % size.width(), i / size.width());
        const QRgb a = hdr.pixel(p), b = bloom.pixel(p);
        // Differences of up to 8 count as unchanged. This is much finer than channelTolerance,
        // because the outer glow is faint.
        if (channelDistance(a, b) <= 8)
            continue;
        (nearHighlight[i] ? changedNear : changedFar) += 1;
        darker += qGray(b) < qGray(a);
    }
    QVERIFY2(changedNear > 100, qPrintable(QString::number(changedNear)));
    // Changes outside the reach of the highlights may amount to one percent of those inside: 50
    // for 5000.
    QVERIFY2(changedFar <= changedNear / 100,
        qPrintable(QStringLiteral("%1 near, %2 far").arg(changedNear).arg(changedFar)));
    // Bloom adds light, so no changed pixel may end up with a lower grey level.
    QCOMPARE(darker, 0);
}

void TestMainWindowRendered::modelsWithoutLightsAreLitAndFramed_data()
{
    QTest::addColumn<QString>("suffix");
    // Each suffix becomes a row of its own and completes the file name "model.", so its case has
    // to match the file on disk.
    for (const char* suffix : { "3DS", "obj", "gltf", "glb", "stl" })
        QTest::newRow(suffix) << QString::fromLatin1(suffix);
}

void TestMainWindowRendered::modelsWithoutLightsAreLitAndFramed()
{
    QFETCH(QString, suffix);
    const QString path = QStringLiteral(VELMONT_TEST_MODELS "/model.") + suffix;
    // Skips only this row; the other formats still run.
    if (!QFileInfo::exists(path))
        QSKIP("assimp's command-line tool is not installed");
    QVERIFY(window->openModel(path));
    // The lighting checks below presume that the file brought no lights of its own.
    QVERIFY(view->lights().isEmpty());
    const QImage lit = frame();
    saveForInspection(lit, QStringLiteral("opened_") + suffix);
    // The whole model in view, filling a good part of it.
    const QRectF box = projectedRect(window->loadedModel);
    // The larger of the two shares counts: a box of 320 by 336 in a view of 640 by 560 gives 0.5
    // and 0.6, hence 0.6. The lower bound catches a model seen from too far away, the upper one a
    // model too close to the edges.
    const double share = qMax(box.width() / view->width(), box.height() / view->height());
    QVERIFY2(share >= 0.4 && share <= 0.9, qPrintable(QString::number(share)));
    QVERIFY(QRectF(view->rect()).contains(box));

    qint64 covered = 0;
    for (int y = 0; y < lit.height(); ++y)
        for (int x = 0; x < lit.width(); ++x)
            covered += lit.pixel(x, y) != QColor(Qt::lightGray).rgb();
    QVERIFY(covered > lit.width() * lit.height() / 10);
    const double headLit = modelBrightness(lit, lit);
    // A light of the model's own that gives no light takes the head light's place: the model
    // is then seen in the ambient light alone, far below the floor.
    auto* dark = new Light;
    dark->setColor(Qt::black);
    window->loadedModel->addChild(dark);
    view->lights() << dark;
    // Measured over the pixels covered in the lit frame, so the darker picture is judged on the
    // same part of the model.
    const double ambientOnly = modelBrightness(frame(), lit);
    QVERIFY2(headLit > 90 && ambientOnly < 45,
        qPrintable(
            QStringLiteral("%1 with the head light, %2 without").arg(headLit).arg(ambientOnly)));
}

void TestMainWindowRendered::savesViewAsPng()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("view.png"));
    QVERIFY(window->saveView(path));
    const QImage saved(path);
    // The file holds device pixels: a view of 640 by 560 at a ratio of 2 is saved as 1280 by 1120.
    // This check also has to pass before the pixel comparison below.
    QCOMPARE(saved.size(), view->size() * view->devicePixelRatio());
    QVERIFY(
        differingPixels(normalized(saved), frame()).size() < saved.width() * saved.height() / 100);
    // The folder does not exist, so the write must fail, and the user has to be told in the status
    // bar.
    QVERIFY(!window->saveView(dir.filePath(QStringLiteral("no/such/folder/view.png"))));
    QVERIFY(window->statusBar()->currentMessage().contains(QLatin1String("Cannot save")));
}

// Supplies main() with a QApplication and runs the private slots in the order they are declared.
// The moc output is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(TestMainWindowRendered)
#include "tst_mainwindow_rendered.moc"
