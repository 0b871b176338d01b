// Frame times of libscenor's renderers against a minimal forward renderer of the same scene in
// the same context, and the time from start to the first frame of a model against f3d.
// Run under an X server (xvfb-run -a -s "-screen 0 1280x1024x24" bench_scenor [file.3ds]).
#include "bench_view.h"
#include "floor_renderer.h"
#include "mainwindow.h"

#include <scenor/globject_base.h>
#include <scenor/glvbo.h>
#include <scenor/load_from_3ds_file.h>
#include <scenor/renderer_deferred_shading.h>
#include <scenor/renderer_simple.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The measured view, the child of the start-up measure and f3d's --resolution all use this size,
// so every program fills the same number of pixels.
const QSize windowSize(1246, 844);
// These frames are spent again on each call of frameTime, because main hands it a newly made
// renderer each time.
constexpr int warmFrames = 3;
constexpr int measuredFrames = 8;
constexpr int rounds = 6;
constexpr int startRuns = 5;

// Exposure comes through events, so the loop has to pump them itself; it gives up after ten
// seconds. The window handle is tested first because it is null until the widget has a native
// window.
bool showAndWait(QWidget& widget)
{
    widget.show();
    QElapsedTimer timer;
    timer.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed())) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Takes a copy, so sorting leaves the caller's list as it was. An even count gives the upper of
// the two middle values: of 8 frames, the fifth smallest. An empty list gives 0, which main relies
// on when f3d is not installed.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median milliseconds of a frame, after warm-up frames that build buffers and programs.
double frameTime(BenchView& view)
{
    for (int i = 0; i < warmFrames; ++i)
        view.renderFrame();
    std::vector<double> times;
    QElapsedTimer timer;
    // The timer restarts for each frame, so storing the previous time is not counted.
    for (int i = 0; i < measuredFrames; ++i) {
        timer.start();
        view.renderFrame();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// The child of the start-up measure: shows the model and reports its first frame on screen.
int firstFrame(const QString& path)
{
    Scenor view;
    view.resize(windowSize);
    GLObjectBase* model = loadFrom3DSFile(path, 1.0);
    if (!model)
        return 1;
    view.addObject(model);
    // frameSwapped comes after the buffer swap, so the line is printed once the frame has been
    // handed to the screen. The parent process stops its clock on that line.
    QObject::connect(&view, &QOpenGLWidget::frameSwapped, &view, []() {
        std::printf("first frame\n");
        // Output to a pipe is buffered in blocks; without the flush the parent would see the line
        // only when this process ends.
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    view.show();
    return QCoreApplication::exec();
}

// The child of the viewer's start-up measure: velmont's window with its own scene, or with the
// given model opened through the window's open function, until its first frame is on screen.
int velmontFirstFrame(const QString& dataParent, const QString& model)
{
    QDir::setCurrent(dataParent);
    MainWindow window;
    if (!model.isEmpty() && !window.openModel(model))
        return 1;
    auto* view = window.findChild<Scenor*>(QStringLiteral("view"));
    if (!view)
        return 1;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, &window, []() {
        std::printf("first frame\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    window.resize(windowSize);
    window.show();
    return QCoreApplication::exec();
}

// Milliseconds from starting a program to its first line of output (the first frame), or to
// its end when untilExit; negative when it failed.
double timeToFirstFrame(const QString& program, const QStringList& arguments, bool untilExit)
{
    // The clock starts before the process does, so creating it and loading its libraries count
    // too.
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!untilExit) {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(60000))
                return -1;
        // The time is taken before waiting for the end, so the child's shutdown stays out of the
        // figure.
        const double ms = timer.nsecsElapsed() / 1e6;
        process.waitForFinished(60000);
        return ms;
    }
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

// Our start to first frame (this program run with ourArguments) against f3d's on the same file,
// each run in turns on a shared machine.
void compareStart(const QString& title, const QStringList& ourArguments, const QString& file)
{
    const QString f3d = QStandardPaths::findExecutable(QStringLiteral("f3d"));
    QTemporaryDir out;
    std::vector<double> ours, theirs;
    for (int run = 0; run < startRuns; ++run) {
        ours.push_back(
            timeToFirstFrame(QCoreApplication::applicationFilePath(), ourArguments, false));
        if (!f3d.isEmpty())
            theirs.push_back(timeToFirstFrame(f3d,
                { "--dry-run",
                    QStringLiteral("--resolution=%1,%2")
                        .arg(windowSize.width())
                        .arg(windowSize.height()),
                    "--output=" + out.filePath("f3d.png"), file },
                true));
    }
    const double a = median(ours), b = median(theirs);
    std::printf("start to first frame of %s (median of %d runs):\n", qPrintable(title), startRuns);
    std::printf("  %-40s %8.1f ms\n", "scenor (until its first frame is on screen)", a);
    if (f3d.isEmpty() || b <= 0) {
        std::printf("  f3d: not available\n");
    } else {
        std::printf("  %-40s %8.1f ms\n", "f3d --output (until its image is written)", b);
        std::printf("  ratio %.2fx (goal <= 1.0: %s)\n", a / b, a / b <= 1.0 ? "met" : "MISSED");
    }
}

// The camera's distance grows with the model, so a scene of any scale is framed alike. The offset
// vector is about 1.41 long, times 0.6 gives 0.85: with extents of length 100 the camera stands
// about 85 units from the centre. Call it after the model is added, since the box is read here.
void placeCamera(Scenor& view)
{
    const BoundingBox box = view.rootObject()->boundingBox();
    const QVector3D center = box.center();
    view.camera().setAim(center);
    view.camera().setPosition(center + QVector3D(0.6f, -1.0f, 0.8f) * box.extents.length() * 0.6f);
    view.camera().anglesFromPoints();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--first-frame"))
        return firstFrame(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("--velmont-first-frame"))
        return velmontFirstFrame(args[2], args.value(3));
    const QString scene = args.size() > 1 ? args[1] : QStringLiteral(SCENOR_BENCH_SCENE);
    const QString mesh = args.size() > 2 ? args[2] : QStringLiteral(SCENOR_BENCH_MESH);

    BenchView view;
    view.resize(windowSize);
    view.setBackgroundColor(Qt::lightGray);
    view.setFixedFrameTime(0);
    GLObjectBase* model = loadFrom3DSFile(scene, 1.0);
    if (!model) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(scene));
        return 1;
    }
    view.addObject(model);
    int triangles = 0;
    for (GLObjectBase* obj : model->children(true))
        triangles += obj->vbo()->indices.size() / 3;
    placeCamera(view);
    if (!showAndWait(view))
        return 1;

    std::printf("scene %s: %d triangles, %lld lights, window %dx%d; frame time: best of %d "
                "rounds of the median of %d frames\n",
        qPrintable(QFileInfo(scene).fileName()), triangles, qlonglong(view.lights().size()),
        windowSize.width(), windowSize.height(), rounds, measuredFrames);
    struct Case {
        const char* name;
        std::function<Renderer*(Scenor*)> make;
        std::function<void(Scenor&)> features;
        double goal;
    };
    const auto none = [](Scenor& v) {
        v.setShadows(false);
        v.setHdr(false);
        v.setBloom(false);
        v.setFxaa(false);
    };
    const auto all = [](Scenor& v) {
        v.setShadows(true);
        v.setSoftShadows(true);
        v.setHdr(true);
        v.setBloom(true);
        v.setFxaa(true);
    };
    const std::vector<Case> cases = {
        { "floor (minimal forward, 1 light)", [](Scenor* v) { return new FloorRenderer(v); }, none,
            0 },
        { "RendererSimple", [](Scenor* v) { return new RendererSimple(v); }, none, 1.3 },
        { "RendererDeferredShading", [](Scenor* v) { return new RendererDeferredShading(v); }, none,
            0 },
        { "deferred + shadows, HDR, bloom, FXAA",
            [](Scenor* v) { return new RendererDeferredShading(v); }, all, 4.0 },
        { "simple + shadows, HDR, bloom, FXAA", [](Scenor* v) { return new RendererSimple(v); },
            all, 0 },
    };
    // The cases run in turns, a few frames each, so that a busy machine slows all of them
    // alike; each case's figure is the best of its rounds' medians.
    std::vector<double> best(cases.size(), 1e9);
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            Renderer* old = view.renderer();
            view.setRenderer(cases[i].make(&view));
            delete old;
            cases[i].features(view);
            best[i] = std::min(best[i], frameTime(view));
        }
    }
    const double floor = best[0];
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const double ms = best[i];
        std::printf("  %-40s %8.2f ms  %5.2fx floor", c.name, ms, ms / floor);
        if (c.goal > 0)
            std::printf("  (goal <= %.1fx: %s)", c.goal, ms / floor <= c.goal ? "met" : "MISSED");
        std::printf("\n");
    }

    // Start to first frame, each program run in turns, medians of the runs.
    compareStart(QFileInfo(scene).fileName(), { "--first-frame", scene }, scene);
    compareStart(QStringLiteral("velmont's scene"),
        { "--velmont-first-frame", QStringLiteral(VELMONT_DATA_PARENT) },
        QStringLiteral(VELMONT_DATA_PARENT "/data/test.3DS"));
    compareStart(QStringLiteral("%1 opened in velmont").arg(QFileInfo(mesh).fileName()),
        { "--velmont-first-frame", QStringLiteral(VELMONT_DATA_PARENT), mesh }, mesh);
    return 0;
}
