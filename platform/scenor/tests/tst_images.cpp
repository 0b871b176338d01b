/*
 * Renders the fixture scene through a table of named setups and judges the frames by pixel
 * statistics, against stored pictures and against each other. A setup is a function that changes
 * the fixture's view, light or sphere; render() builds a new fixture for it, applies it and grabs
 * the frame, so settings do not carry over between frames. compare() reduces two frames to two
 * numbers, and each test sets its own limits on them. A feature's name is at once its key in the
 * table, its test row and the file name of its picture, so these must be renamed together.
 */
#include "gl_test_support.h"
#include "scene_fixture.h"

#include <scenor/glprimitive_cube.h>
#include <scenor/light.h>
#include <scenor/renderer_deferred_shading.h>

#include <QDir>
#include <QImage>

#include <functional>

// Each rendering feature drawn on the test scene and compared with its reference picture in
// references/. SCENOR_WRITE_REFERENCES=<folder> writes the pictures there instead
// (update_references.sh). Besides matching its reference, each feature must change the picture
// the way its name says, against the plain forward frame.
class TestImages : public QObject {
    Q_OBJECT

    using Setup = std::function<void(SceneFixture&)>;

    // Two measures, because each misses what the other sees: a slight shift of the whole frame
    // moves the mean but not the share, while a few strongly changed pixels move the share and
    // hardly the mean.
    struct Difference {
        double meanAbs = 0; // mean of |a - b| over all channels, 0..255
        double changedShare = 0; // share of pixels with a channel apart by more than 24
    };

    // Order does not matter, as differences are absolute. Two null images have equal sizes and end
    // in 0 / 0, which is NaN and fails each limit written with < or >.
    static Difference compare(const QImage& a, const QImage& b)
    {
        Difference d;
        // One fixed format of 32 bits per pixel lets the scan lines be read as QRgb below,
        // whatever format the framebuffer or the PNG came in. Alpha takes no part.
        const QImage x = a.convertToFormat(QImage::Format_RGB32);
        const QImage y = b.convertToFormat(QImage::Format_RGB32);
        // Frames of different size have no matching pixels, so they count as entirely different. A
        // null image against a real one ends here too.
        if (x.size() != y.size())
            return Difference { 255, 1 };
        qint64 sum = 0, changed = 0;
        for (int row = 0; row < x.height(); ++row) {
            const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
            const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
            for (int col = 0; col < x.width(); ++col) {
                const int dr = qAbs(qRed(p[col]) - qRed(q[col]));
                const int dg = qAbs(qGreen(p[col]) - qGreen(q[col]));
                const int db = qAbs(qBlue(p[col]) - qBlue(q[col]));
                sum += dr + dg + db;
                // A pixel counts once, by its worst channel. Channel differences of 10, 30 and 5
                // add 45 to the sum and 1 to the count; a worst difference of exactly 24 adds
                // nothing to the count.
                changed += qMax(dr, qMax(dg, db)) > 24;
            }
        }
        // The first factor is a double, so the product cannot overflow an int and the divisions
        // keep their fractions. In a 100 by 100 frame, one pixel turned from black to white gives
        // a mean of 765 / 30000 = 0.0255 and a share of 0.0001.
        const double pixels = double(x.width()) * x.height();
        d.meanAbs = sum / (3 * pixels);
        d.changedShare = changed / pixels;
        return d;
    }

    // Software rendering repeats itself closely; the weakest feature (MSAA) changes the mean
    // by 0.2 and the softest pair (soft against hard shadows) 0.3% of the pixels.
    static bool withinTolerance(const Difference& d)
    {
        // Both limits must hold. In a frame of 100,000 pixels, 49 changed pixels still pass and 50
        // fail, provided that the mean stays low as well.
        return d.meanAbs < 0.08 && d.changedShare < 0.0005;
    }

    // A missing or unreadable file gives a null image, not an error, so a caller that needs the
    // picture has to test isNull().
    static QImage reference(const QString& feature)
    {
        return QImage(QStringLiteral(SCENOR_TEST_SOURCE_DIR "/references/%1.png").arg(feature));
    }

    // Returns the last of the given number of frames. The result is null when the fixture has no
    // sphere or cannot be shown, and also for a frame count of 0.
    static QImage render(const Setup& setup, int frames = 1)
    {
        SceneFixture f;
        if (!f.sphere)
            return QImage();
        // The setup runs before the view is shown, so the first frame grabbed already has the
        // feature. A setup therefore cannot count on a visible window.
        setup(f);
        if (!f.show())
            return QImage();
        QImage frame;
        for (int i = 0; i < frames; ++i)
            frame = f.view.grabFramebuffer();
        return frame;
    }

    // Mean of qGray() over the pixels, 0..255. qGray() weighs the channels as (11 r + 16 g + 5 b)
    // / 32, so pure green counts as 127 and pure blue as 39.
    static double brightness(const QImage& image)
    {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qGray(image.pixel(x, y));
        return sum / (image.width() * image.height());
    }

    // The test's bool adds 0 or 1 per pixel, so the result lies in 0..1. With no hit it is exactly
    // 0, which is why callers may compare it with 0.0.
    static double shareOf(const QImage& image, const std::function<bool(QRgb)>& test)
    {
        qint64 n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test(image.pixel(x, y));
        return double(n) / (image.width() * image.height());
    }

    // An exact match: a background pixel that is blended or lit even slightly no longer counts.
    // Building a QColor from a QRgb ignores the alpha, so only the three colour channels decide.
    static bool isBackground(QRgb c) { return QColor(c) == QColor(Qt::lightGray); }

    // The table is built anew on each call, and QMap keeps it sorted by name. A misspelt name
    // yields an empty function, which throws when render() calls it. The setups that serve as each
    // other's baseline must differ only in the feature under test.
    static QMap<QString, Setup> features()
    {
        QMap<QString, Setup> all;
        all["simple"] = [](SceneFixture&) {};
        all["deferred"] = [](SceneFixture& f) {
            // The old renderer is gone before the new one is set, so nothing may draw between
            // these two calls.
            delete f.view.renderer();
            f.view.setRenderer(new RendererDeferredShading(&f.view));
        };
        all["shadows"] = [](SceneFixture& f) { f.view.setShadows(true); };
        all["soft_shadows"] = [](SceneFixture& f) {
            f.view.setShadows(true);
            f.view.setSoftShadows(true);
        };
        all["deferred_shadows"] = [](SceneFixture& f) {
            delete f.view.renderer();
            f.view.setRenderer(new RendererDeferredShading(&f.view));
            f.view.setShadows(true);
        };
        // Lit beyond white, so that tone mapping and bloom have something to work on.
        all["hdr"] = [](SceneFixture& f) {
            f.view.lights().first()->setIntensity(4);
            f.view.setHdr(true);
            f.view.setAccommodation(false);
        };
        // The same light as "hdr" and "bloom" but without HDR, which makes it the baseline for
        // hdrAndBloomBrighten().
        all["overexposed"] = [](SceneFixture& f) { f.view.lights().first()->setIntensity(4); };
        all["bloom"] = [](SceneFixture& f) {
            f.view.lights().first()->setIntensity(4);
            f.view.setHdr(true);
            f.view.setAccommodation(false);
            // The only setting that differs from "hdr", so comparing these two frames isolates the
            // bloom.
            f.view.setBloom(true);
        };
        all["fxaa"] = [](SceneFixture& f) { f.view.setFxaa(true); };
        all["msaa"] = [](SceneFixture& f) { f.view.setMsaa(true); };
        all["deferred_msaa"] = [](SceneFixture& f) {
            delete f.view.renderer();
            f.view.setRenderer(new RendererDeferredShading(&f.view));
            f.view.setMsaa(true);
        };
        all["halo"] = [](SceneFixture& f) {
            f.view.setSelectionHalo(true);
            // haloOutlinesTheSelection() finds the halo by this pure green and checks that the
            // plain frame has none of it.
            f.view.setHaloColor(QColor(0, 255, 0));
            f.view.setHaloFillAlpha(0.3);
            f.view.setSelectedObject(f.sphere);
        };
        all["wireframe"] = [](SceneFixture& f) { f.view.setPolygonMode(GL_LINE); };
        all["points"] = [](SceneFixture& f) { f.view.setPolygonMode(GL_POINT); };
        all["ambient"] = [](SceneFixture& f) { f.view.setAmbientColor(QColor(120, 120, 160)); };
        all["reflections"] = [](SceneFixture& f) {
            f.sphere->material().reflectivity = 0.8;
            // Changing a material does not move the object to another render pass. checkPass() has
            // to follow the new reflectivity.
            f.sphere->checkPass();
            f.view.setDynamicReflections(true);
            f.view.setDynamicCubemapSize(64);
        };
        return all;
    }

private slots:
    void initTestCase() { keepGLDriverLoaded(); }

    void matchesReference_data()
    {
        QTest::addColumn<QString>("feature");
        // The rows come from the table itself, so a new entry in features() is tested without
        // further code, and needs a picture of the same name.
        for (const QString& name : features().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void matchesReference()
    {
        QFETCH(QString, feature);
        const QImage frame = render(features().value(feature));
        QVERIFY(!frame.isNull());
        const QString out = qEnvironmentVariable("SCENOR_WRITE_REFERENCES");
        if (!out.isEmpty()) {
            // mkpath() also succeeds when the folder exists already, so each row can call it.
            QVERIFY(QDir().mkpath(out));
            QVERIFY(frame.save(QDir(out).filePath(feature + ".png")));
            return;
        }
        const QImage expected = reference(feature);
        QVERIFY2(!expected.isNull(), "no reference picture; run update_references.sh");
        const Difference d = compare(frame, expected);
        QVERIFY2(withinTolerance(d),
            qPrintable(QStringLiteral("mean difference %1, %2% of pixels changed")
                           .arg(d.meanAbs)
                           .arg(d.changedShare * 100)));
    }

    void toleranceTellsEveryFeatureApart()
    {
        // A frame missing its feature looks like the plain one: the tolerance must fail it.
        const QImage plain = reference(QStringLiteral("simple"));
        QVERIFY(!plain.isNull());
        for (const QString& name : features().keys()) {
            // These two show the plain scene, with no feature to tell apart; renderersAgree()
            // compares them with limits of their own.
            if (name == QLatin1String("simple") || name == QLatin1String("deferred"))
                continue;
            QVERIFY2(!withinTolerance(compare(plain, reference(name))), qPrintable(name));
        }
        // A soft shadow drawn hard, or a bloom that does nothing, would still differ from the
        // plain picture. Only a comparison with the nearest relative shows that the tolerance
        // catches it.
        QVERIFY(!withinTolerance(compare(reference("shadows"), reference("soft_shadows"))));
        QVERIFY(!withinTolerance(compare(reference("hdr"), reference("bloom"))));
    }

    // Two renderers reach the same picture by different arithmetic, so the limits are about twenty
    // times wider than those of withinTolerance().
    void renderersAgree()
    {
        const Difference d = compare(render(features()["simple"]), render(features()["deferred"]));
        QVERIFY2(d.meanAbs < 1.5 && d.changedShare < 0.01, qPrintable(QString::number(d.meanAbs)));
    }

    void shadowsDarkenTheGroundOnly()
    {
        // Each against the plain frame of its own renderer: the forward renderer blends
        // seen-through surfaces in the framebuffer's gamma space, the deferred one in linear light.
        const QList<QPair<const char*, const char*>> pairs = { { "simple", "shadows" },
            { "simple", "soft_shadows" }, { "deferred", "deferred_shadows" } };
        for (const auto& [base, name] : pairs) {
            const QImage plain = render(features()[base]);
            const QImage shadowed = render(features()[name]);
            qint64 darker = 0, brighter = 0;
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x) {
                    // The limits are lopsided on purpose: a shadow must take away more than 20
                    // levels to count, while a gain of 3 already counts as brighter. A pixel going
                    // from 200 to 170 is darker; one going from 200 to 202 is neither.
                    const int delta = qGray(shadowed.pixel(x, y)) - qGray(plain.pixel(x, y));
                    darker += delta < -20;
                    brighter += delta > 2;
                }
            const double pixels = plain.width() * plain.height();
            QVERIFY2(darker / pixels > 0.01, name);
            QVERIFY2(brighter / pixels < 0.001, name);
        }
        // Soft edges: the soft shadow differs from the hard one at the shadows' rims.
        const Difference d
            = compare(render(features()["shadows"]), render(features()["soft_shadows"]));
        QVERIFY(d.changedShare > 0.001);
    }

    void hdrAndBloomBrighten()
    {
        const QImage plain = render(features()["overexposed"]);
        // Tone mapping brings back what plain rendering clips to white.
        const auto white
            = [](QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; };
        // The HDR frame must have less than half of the plain frame's white pixels. If the plain
        // frame had none, 0 > 0 would fail, so this also proves that the light is strong enough to
        // clip.
        QVERIFY(shareOf(plain, white) > 2 * shareOf(render(features()["hdr"]), white));
        const QImage hdr = render(features()["hdr"]);
        const QImage bloom = render(features()["bloom"]);
        QVERIFY(compare(plain, hdr).changedShare > 0.02);
        // Bloom only adds light, around the brightest spots.
        const Difference d = compare(hdr, bloom);
        QVERIFY(d.changedShare > 0.001);
        QVERIFY(brightness(bloom) > brightness(hdr));
    }

    void antialiasingSoftensEdgesOnly_data()
    {
        QTest::addColumn<QString>("feature");
        QTest::newRow("fxaa") << "fxaa";
        QTest::newRow("msaa") << "msaa";
        QTest::newRow("deferred msaa") << "deferred_msaa";
    }

    void antialiasingSoftensEdgesOnly()
    {
        QFETCH(QString, feature);
        const QImage plain = render(features()["simple"]);
        const QImage smooth = render(features()[feature]);
        const Difference d = compare(plain, smooth);
        // The lower limit catches a feature that has no effect, the upper one a filter that
        // touches the whole picture instead of its edges.
        QVERIFY2(d.changedShare > 0.001 && d.changedShare < 0.25,
            qPrintable(QString::number(d.changedShare)));
        // Where the plain frame has no edge (all neighbours alike), nothing changes.
        qint64 flat = 0, flatChanged = 0;
        // The outermost rows and columns are left out, so that each tested pixel has all eight
        // neighbours inside the image.
        for (int y = 1; y + 1 < plain.height(); ++y)
            for (int x = 1; x + 1 < plain.width(); ++x) {
                const QRgb c = plain.pixel(x, y);
                bool uniform = true;
                // The condition on uniform ends both loops at the first neighbour that differs.
                for (int dy = -1; dy <= 1 && uniform; ++dy)
                    for (int dx = -1; dx <= 1 && uniform; ++dx)
                        uniform = plain.pixel(x + dx, y + dy) == c;
                if (!uniform)
                    continue;
                ++flat;
                const QRgb s = smooth.pixel(x, y);
                flatChanged += qMax(qAbs(qRed(s) - qRed(c)), qAbs(qBlue(s) - qBlue(c))) > 8;
            }
        // At least a quarter of the frame must be flat, or the next check would rest on too few
        // pixels.
        QVERIFY(flat > plain.width() * plain.height() / 4);
        // Half a percent may change: with 100,000 flat pixels, up to 499.
        QVERIFY2(flatChanged < flat / 200, qPrintable(QString::number(flatChanged)));
    }

    void haloOutlinesTheSelection()
    {
        const QImage frame = render(features()["halo"]);
        const auto green = [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; };
        QVERIFY(shareOf(frame, green) > 0.002);
        QCOMPARE(shareOf(render(features()["simple"]), green), 0.0);
        // The colour and the selection are set but the halo is not switched on, so selecting an
        // object must not draw one by itself.
        const QImage off = render([](SceneFixture& f) {
            f.view.setHaloColor(QColor(0, 255, 0));
            f.view.setSelectedObject(f.sphere);
        });
        QCOMPARE(shareOf(off, green), 0.0);
    }

    void polygonModesShowTheBackground()
    {
        // Edges cover less of the scene than faces, and vertices less than edges, so the
        // background must grow with each step.
        const double solid = shareOf(render(features()["simple"]), isBackground);
        const double lines = shareOf(render(features()["wireframe"]), isBackground);
        const double points = shareOf(render(features()["points"]), isBackground);
        QVERIFY(solid < lines);
        QVERIFY(lines < points);
    }

    void ambientLightsTheScene()
    {
        const QImage plain = render(features()["simple"]);
        const QImage ambient = render(features()["ambient"]);
        // Every surface gains light; the background stays.
        qint64 surface = 0, gained = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                if (isBackground(plain.pixel(x, y))) {
                    // The plain frame decides what is background, and the match must stay exact:
                    // ambient light may not reach empty pixels.
                    QVERIFY(isBackground(ambient.pixel(x, y)));
                    continue;
                }
                ++surface;
                gained += qGray(ambient.pixel(x, y)) > qGray(plain.pixel(x, y));
            }
        // Not all of them, since a pixel that is already white cannot gain. With no surface in
        // view, 0 > 0 fails.
        QVERIFY(gained > surface * 0.9);
    }

    void reflectionsMirrorTheScene()
    {
        const QImage plain = render(features()["simple"]);
        const QImage mirror = render(features()["reflections"]);
        const Difference d = compare(plain, mirror);
        QVERIFY(d.changedShare > 0.005);
    }

    void selectionBoxDrawsItsEdges()
    {
        const QImage frame = render([](SceneFixture& f) {
            // Allocated on the heap because addChild() below hands it to the sphere, which deletes
            // its children.
            auto* box = new GLPrimitiveCube(1, 1, 1, QVector3D());
            box->setRenderMode(GL_LINE);
            box->material().diffuse = QColor(255, 0, 0);
            // Read before the new box becomes a child, because boundingBox() takes in selectable
            // children.
            const BoundingBox bb = f.sphere->boundingBox();
            // The unit cube spans 0..1 on each axis, so scaling by the extents and moving to the
            // origin fits it to the bounds. An origin of -2 with an extent of 4 gives -2..2.
            box->setScale(bb.extents);
            box->setPosition(bb.origin);
            box->buildTransform();
            f.sphere->addChild(box);
        });
        const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40; };
        QVERIFY(shareOf(frame, red) > 0.001);
    }
};

// QTEST_MAIN creates a GUI application object, which a window needs.
QTEST_MAIN(TestImages)
#include "tst_images.moc"
