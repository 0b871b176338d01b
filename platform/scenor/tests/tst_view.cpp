#include "gl_test_support.h"
#include "scene_fixture.h"

#include <scenor/light.h>
#include <scenor/renderer_deferred_shading.h>
#include <scenor/renderer_simple.h>

#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

QList<QPair<QString, QString>>& capturedMessages()
{
    static QList<QPair<QString, QString>> messages;
    return messages;
}

void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    capturedMessages().append({ QString::fromLatin1(context.category), text });
}

}

// The view's behaviour in a real GL context: picking, the scene and lights lists, renderer
// replacement, re-initialisation, surviving a move to another window and its debug output.
class TestView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        keepGLDriverLoaded();
        // A QSignalSpy can record only argument types known to the meta-type system, so the type
        // is registered here, before any test runs.
        qRegisterMetaType<QKeyEvent*>();
    }

    void clickPicksTheObjectUnderTheCursor()
    {
        SceneFixture f;
        QVERIFY(f.sphere);
        QVERIFY(f.show());
        QSignalSpy selections(&f.view, &Scenor::selectionChanged);
        const QPoint atSphere = f.pixelOfObject(f.sphere);
        // Asking for the object directly first separates a picking failure from a failure in mouse
        // handling.
        QCOMPARE(f.view.objectAt(atSphere), f.sphere);
        QTest::mouseClick(&f.view, Qt::LeftButton, {}, atSphere);
        QCOMPARE(selections.size(), 1);
        // The signal carries the new selection first and the previous one second: this click gives
        // (sphere, null), the click on the background gives (null, sphere).
        QCOMPARE(selections[0][0].value<GLObjectBase*>(), f.sphere);
        QCOMPARE(selections[0][1].value<GLObjectBase*>(), nullptr);
        QCOMPARE(f.view.selectedObject(), f.sphere);

        // The top left corner shows only the background.
        QTest::mouseClick(&f.view, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(selections.size(), 2);
        QCOMPARE(selections[1][0].value<GLObjectBase*>(), nullptr);
        QCOMPARE(selections[1][1].value<GLObjectBase*>(), f.sphere);
    }

    void pickingSkipsHiddenAndUnselectableObjects()
    {
        SceneFixture f;
        QVERIFY(f.show());
        GLObjectBase* ground = f.model->findChild(QStringLiteral("ground"));
        // The position is taken while the sphere is still visible and then reused, so both later
        // picks test the same pixel.
        const QPoint atSphere = f.pixelOfObject(f.sphere);
        f.sphere->setVisible(false);
        // With the sphere hidden, the ground behind it is hit.
        QCOMPARE(f.view.objectAt(atSphere), ground);
        ground->setSelectable(false);
        QCOMPARE(f.view.objectAt(atSphere), nullptr);
    }

    void hoverReportsTheObjectUnderTheCursor()
    {
        SceneFixture f;
        QVERIFY(f.show());
        QSignalSpy hovers(&f.view, &Scenor::hoverChanged);
        QTest::mouseMove(&f.view, f.pixelOfObject(f.sphere));
        // The hover signal may arrive only after events are processed, so this runs the event loop
        // until the count matches or the wait times out.
        QTRY_COMPARE(hovers.size(), 1);
        QCOMPARE(hovers[0][0].value<GLObjectBase*>(), f.sphere);
        QCOMPARE(f.view.hoveredObject(), f.sphere);
    }

    void addedModelBringsItsLights()
    {
        // This view is never shown, so the lights list has to fill from addObject() alone, without
        // a frame being drawn.
        Scenor view;
        GLObjectBase* model = loadFrom3DSFile(QStringLiteral(SCENOR_TEST_SCENE), 1.0);
        QVERIFY(model);
        view.addObject(model);
        QCOMPARE(view.lights().size(), 3);
        QCOMPARE(view.lights().first()->name(), QStringLiteral("omni01"));
        QCOMPARE(view.rootObject()->children(), QList<GLObjectBase*>({ model }));
        // Removing a light from the scene and the list, as a host does.
        QPointer<Light> last = view.lights().last();
        view.removeObject(last);
        view.lights().removeLast();
        QCOMPARE(view.lights().size(), 2);
        QVERIFY(!model->children(true).contains(last.data()));
        // Deferred deletions normally wait for the event loop, which does not run inside this
        // test. Delivering them here makes the QPointer turn null if the removed light was
        // scheduled for deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(last.isNull());
        // The light left the list by hand before it was deleted, so its deletion must not take a
        // second entry: the count stays at 2.
        QCOMPARE(view.lights().size(), 2);
    }

    void deletedLightLeavesTheList()
    {
        SceneFixture f;
        QCOMPARE(f.view.lights().size(), 2);
        // Fetched before the deletion, because the indexes shift once the first light is gone.
        Light* second = f.view.lights()[1];
        delete f.view.lights().first();
        QCOMPARE(f.view.lights(), QList<Light*>({ second }));
    }

    void removingTheSelectionClearsIt()
    {
        SceneFixture f;
        f.view.setSelectedObject(f.sphere);
        QSignalSpy selections(&f.view, &Scenor::selectionChanged);
        // The model is removed, not the selected sphere itself, so the selection must also clear
        // when the object goes along with the model.
        f.view.removeObject(f.model);
        QCOMPARE(selections.size(), 1);
        QCOMPARE(f.view.selectedObject(), nullptr);
        QVERIFY(f.view.rootObject()->children().isEmpty());
    }

    void replacedRendererStaysAliveForItsReplacer()
    {
        SceneFixture f;
        QVERIFY(f.show());
        Renderer* old = f.view.renderer();
        auto* deferred = new RendererDeferredShading(&f.view);
        f.view.setRenderer(deferred);
        QCOMPARE(f.view.renderer(), deferred);
        // Still usable: the view did not delete it.
        QCOMPARE(old->name(), QStringLiteral("simple"));
        // The caller disposes of the old renderer after the swap. The frame grabbed next shows
        // that the new one draws without it.
        delete old;
        const QImage frame = f.view.grabFramebuffer();
        QVERIFY(frame.pixelColor(f.pixelOfObject(f.sphere)) != QColor(Qt::lightGray));
    }

    void reinitRequestIsClearedByTheNextFrame()
    {
        SceneFixture f;
        QVERIFY(f.show());
        f.view.setShadowmapSize(256);
        f.view.setReinitRequested(true);
        f.view.grabFramebuffer();
        QVERIFY(!f.view.reinitRequested());
    }

    void keysReachTheHost()
    {
        SceneFixture f;
        QVERIFY(f.show());
        QSignalSpy keys(&f.view, &Scenor::keyEvent);
        QSignalSpy presses(&f.view, &Scenor::glKeyPressEvent);
        // QTest presses Shift before W and releases both afterwards. The expected count of 2
        // therefore covers the presses only, with W at index 1.
        QTest::keyClick(&f.view, Qt::Key_W, Qt::ShiftModifier);
        // The Shift key itself comes first.
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys[1][0].value<Qt::Key>(), Qt::Key_W);
        QCOMPARE(
            keys[1][1].value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(presses.size(), 2);
    }

    void renderTimerKeepsFramesComing()
    {
        SceneFixture f;
        // The spy must exist before show(), since initialisation happens during it and the signal
        // would otherwise be missed.
        QSignalSpy done(&f.view, &Scenor::glInitializeDone);
        QVERIFY(f.show());
        QCOMPARE(done.size(), 1);
        // A timer with interval 0 fires whenever the event loop has nothing else to do, so frames
        // follow one another without further input.
        f.view.setRenderTimerId(f.view.startTimer(0));
        QTRY_VERIFY_WITH_TIMEOUT(f.view.fps() > 0, 5000);
    }

    void eyeAdaptsToABrightScene()
    {
        SceneFixture f;
        f.view.lights().first()->setIntensity(20);
        f.view.setHdr(true);
        f.view.setAccommodation(true);
        f.view.setAccommodationTime(4);
        f.view.setAccommodationMaxSpeed(0.1);
        QVERIFY(f.show());
        QList<double> exposures;
        double previous = f.view.exposure();
        for (int i = 0; i < 12; ++i) {
            f.view.grabFramebuffer();
            exposures << f.view.exposure();
        }
        // Down towards the bright scene, by at most a tenth of the exposure per frame.
        for (double e : exposures) {
            QVERIFY2(e < previous, qPrintable(QString::number(e)));
            // From an exposure of 1.0 the next frame must lie below 1.0 and not under 0.9, the one
            // after not under 0.81. The 1e-9 absorbs rounding. As each step must be strictly
            // downwards, adaptation has to be still under way at the twelfth frame; more frames or
            // a dimmer light could break that.
            QVERIFY(previous - e <= 0.1 * previous + 1e-9);
            previous = e;
        }
        // Without accommodation the exposure is fixed.
        f.view.setAccommodation(false);
        f.view.grabFramebuffer();
        QCOMPARE(f.view.exposure(), 1.0);
    }

    void reloadedShadersComeFromTheShaderDirectory()
    {
        SceneFixture f;
        QVERIFY(f.show());
        const QPoint at = f.pixelOfObject(f.sphere);
        QVERIFY(f.view.grabFramebuffer().pixelColor(at) != QColor(Qt::magenta));
        QTemporaryDir dir;
        QFile shader(dir.filePath(QStringLiteral("forward.frag")));
        QVERIFY(shader.open(QIODevice::WriteOnly));
        shader.write("#version 330 core\nout vec4 fragColor;\n"
                     "void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n");
        // Closing flushes the buffered text to disk, so the reload reads the complete file.
        shader.close();
        f.view.setShaderDirectory(dir.path());
        // Only a reload picks the file up.
        QVERIFY(f.view.grabFramebuffer().pixelColor(at) != QColor(Qt::magenta));
        f.view.renderer()->reloadShaders();
        QCOMPARE(f.view.grabFramebuffer().pixelColor(at), QColor(Qt::magenta));
        // A broken shader leaves the background showing, not a crash.
        QVERIFY(shader.open(QIODevice::WriteOnly | QIODevice::Truncate));
        shader.write("#version 330 core\nthis is not GLSL\n");
        shader.close();
        f.view.renderer()->reloadShaders();
        // Set after reloadShaders() but before the grab, because the failure is logged while the
        // next frame is drawn. The test also fails if the message never comes.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("shader .* failed"));
        QCOMPARE(f.view.grabFramebuffer().pixelColor(at), QColor(Qt::lightGray));
        f.view.setShaderDirectory(QString());
        f.view.renderer()->reloadShaders();
        const QColor back = f.view.grabFramebuffer().pixelColor(at);
        QVERIFY(back != QColor(Qt::magenta) && back != QColor(Qt::lightGray));
        // Include lines cannot leave the shader folders.
        QVERIFY(f.view.shaderSource(QStringLiteral("../forward.frag")).isEmpty());
        // The same name without "../" does resolve, so the empty result above is due to the path
        // and not to an unknown file.
        QVERIFY(!f.view.shaderSource(QStringLiteral("forward.frag")).isEmpty());
    }

    void libraryOutputCanBeFilteredByItsCategory()
    {
        SceneFixture f;
        QVERIFY(f.show());
        QTemporaryDir dir;
        QFile shader(dir.filePath(QStringLiteral("forward.frag")));
        QVERIFY(shader.open(QIODevice::WriteOnly));
        shader.write("#version 330 core\nthis is not GLSL\n");
        shader.close();
        f.view.setShaderDirectory(dir.path());

        const auto failuresIn = [&f](const QString& rules) {
            QLoggingCategory::setFilterRules(rules);
            capturedMessages().clear();
            const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
            f.view.renderer()->reloadShaders();
            f.view.grabFramebuffer();
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
            QStringList failures;
            for (const auto& [category, text] : std::as_const(capturedMessages()))
                if (text.contains(QLatin1String("failed")))
                    failures << category;
            return failures;
        };
        const QStringList shown = failuresIn(QString());
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first(), QStringLiteral("scenor"));
        QVERIFY(failuresIn(QStringLiteral("scenor.debug=false")).isEmpty());
    }

    void survivesAMoveToAnotherWindow()
    {
        // A host showing the view full screen takes it out of its window and back.
        QMainWindow window;
        auto* f = new SceneFixture;
        // The window becomes the view's parent, and a parent widget deletes its children. The view
        // belongs to the fixture, so it must be detached before the window is destroyed.
        window.setCentralWidget(&f->view);
        window.resize(300, 220);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage before = f->view.grabFramebuffer();
        // Created after the first initialisation, so it counts only the one caused by the move.
        QSignalSpy done(&f->view, &Scenor::glInitializeDone);
        f->view.setParent(nullptr);
        f->view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->view));
        f->view.resize(before.size());
        const QImage detached = f->view.grabFramebuffer();
        QCOMPARE(done.size(), 1);
        QVERIFY(detached.pixelColor(f->pixelOfObject(f->sphere)) != QColor(Qt::lightGray));
        // Picking is checked as well as drawing, since both must work after the re-initialisation.
        QCOMPARE(f->view.objectAt(f->pixelOfObject(f->sphere)), f->sphere);
        delete f;
    }
};

// Supplies a main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestView)
#include "tst_view.moc"
