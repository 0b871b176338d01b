#include <scenor/globject_base.h>
#include <scenor/glvbo.h>
#include <scenor/light.h>
#include <scenor/load_from_3ds_file.h>
#include <scenor/load_model_file.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Loading the scene that scripts/scene3ds.py writes ("demo"), and refusing broken files.
class TestLoader : public QObject {
    Q_OBJECT

private:
    // Removed with its files when the test object goes. Tests reuse file names in it, so a file is
    // good only until the next write under its name.
    QTemporaryDir m_dir;
    // Filled before the first test runs and not changed afterwards. A test that patches it works
    // on its own copy, which detaches on the first write.
    QByteArray m_scene;

    static QString modelPath(const QString& suffix)
    {
        return QStringLiteral(SCENOR_TEST_MODELS "/model.") + suffix;
    }

    static BoundingBox worldBox(const GLObjectBase* model)
    {
        return model->boundingBox().transformed(model->worldTransform());
    }

    static int triangles(const GLObjectBase* model)
    {
        QList<GLObjectBase*> all = const_cast<GLObjectBase*>(model)->children(true);
        all << const_cast<GLObjectBase*>(model);
        int count = 0;
        for (const GLObjectBase* obj : std::as_const(all))
            if (const GLVBO* vbo = const_cast<GLObjectBase*>(obj)->vbo())
                count += int(vbo->indices.size()) / 3;
        return count;
    }

    // Returns the path, or an empty string if opening or writing fails. WriteOnly truncates, so a
    // shorter file leaves no tail of the one before it. The file closes on return, so the bytes
    // are flushed before the caller loads them.
    QString writeFile(const QString& name, const QByteArray& data)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        QFile file(QStringLiteral(SCENOR_TEST_SCENE));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_scene = file.readAll();
        QVERIFY(m_scene.size() > 1000);
    }

    void loadsNodeTree()
    {
        std::unique_ptr<GLObjectBase> root(loadFrom3DSFile(QStringLiteral(SCENOR_TEST_SCENE), 1.0));
        QVERIFY(root);
        QStringList direct;
        for (GLObjectBase* child : root->children())
            direct << child->name();
        QCOMPARE(
            direct, QStringList({ "ground", "sphere001", "box001", "omni01", "omni02", "omni03" }));
        GLObjectBase* box = root->findChild(QStringLiteral("box001"), false);
        QVERIFY(box);
        QCOMPARE(box->children().size(), 1);
        QCOMPARE(box->children().first()->name(), QStringLiteral("sphere002"));
        // All descendants without the root itself: the six direct children and sphere002 inside
        // the box.
        QCOMPARE(root->children(true).size(), 7);
    }

    void loadsGeometryWhereTheFilePutsIt()
    {
        std::unique_ptr<GLObjectBase> root(loadFrom3DSFile(QStringLiteral(SCENOR_TEST_SCENE), 0.5));
        QVERIFY(root);
        GLObjectBase* sphere = root->findChild(QStringLiteral("sphere001"));
        QVERIFY(sphere);
        // Radius 2 at (0, 0, 2), halved: z-up as written, scale applied to both.
        QCOMPARE(sphere->position(), QVector3D(0, 0, 1));
        const BoundingBox box = sphere->boundingBox();
        // Extents are full widths: radius 2 times the scale 0.5 is 1, so the sphere is 2 wide.
        QVERIFY(qFuzzyCompare(box.extents.x(), 2.f));
        QVERIFY(qFuzzyCompare(box.extents.z(), 2.f));
        // The box is in the sphere's own coordinates and leaves out its position: the lower corner
        // is at z = -1, although the sphere stands on z = 0 in the world.
        QVERIFY(qAbs(box.origin.z() + 1) < 1e-4);
        // One normal and one texture coordinate per vertex, and whole triangles only.
        QCOMPARE(sphere->vbo()->normals.size(), sphere->vbo()->vertices.size());
        QCOMPARE(sphere->vbo()->texCoords.size(), sphere->vbo()->vertices.size());
        QCOMPARE(sphere->vbo()->indices.size() % 3, 0);
        // A child's position is relative to its parent.
        GLObjectBase* inner = root->findChild(QStringLiteral("sphere002"));
        QVERIFY(inner);
        // Mapping the zero vector through the world transform gives the object's place with its
        // parents applied. It is (5, 2, 4) in the file's units, halved by the scale.
        QCOMPARE(inner->worldTransform().map(QVector3D()), QVector3D(2.5f, 1.f, 2.f));
    }

    void loadsMaterials()
    {
        std::unique_ptr<GLObjectBase> root(loadFrom3DSFile(QStringLiteral(SCENOR_TEST_SCENE), 1.0));
        QVERIFY(root);
        const Material ground = root->findChild(QStringLiteral("ground"))->material();
        // The material must hold a usable path, not just the bare name, which is why the slash is
        // part of the match and the file has to exist.
        QVERIFY(ground.diffuseTexture.endsWith(QStringLiteral("/CHECKER.BMP")));
        QVERIFY(QFile::exists(ground.diffuseTexture));
        const Material red = root->findChild(QStringLiteral("box001"))->material();
        QCOMPARE(red.diffuse.red(), 204);
        QCOMPARE(red.diffuse.green(), 26);
        QVERIFY(red.diffuseTexture.isEmpty());
        GLObjectBase* glass = root->findChild(QStringLiteral("sphere002"));
        QVERIFY(qAbs(glass->material().opacity - 0.5) < 0.01);
        // The loader has to settle the pass itself, since giving an object a material leaves it in
        // the opaque one.
        QCOMPARE(glass->pass(), GLObjectBase::Transparent);
        QCOMPARE(root->findChild(QStringLiteral("sphere001"))->pass(), GLObjectBase::Opaque);
    }

    void loadsLights()
    {
        std::unique_ptr<GLObjectBase> root(loadFrom3DSFile(QStringLiteral(SCENOR_TEST_SCENE), 1.0));
        QVERIFY(root);
        QList<Light*> lights;
        for (GLObjectBase* obj : root->children(true))
            if (auto* light = qobject_cast<Light*>(obj))
                lights << light;
        QCOMPARE(lights.size(), 3);
        QCOMPARE(lights[0]->name(), QStringLiteral("omni01"));
        QCOMPARE(lights[0]->worldPosition(), QVector3D(12, 10, 14));
        QCOMPARE(lights[1]->color(), QColor::fromRgbF(0.6f, 0.6f, 0.8f));
    }

    void loadsWhatAnotherWriterWrote()
    {
#ifdef SCENOR_EXPORTED_SCENE
        std::unique_ptr<GLObjectBase> root(
            loadFrom3DSFile(QStringLiteral(SCENOR_EXPORTED_SCENE), 1.0));
        QVERIFY(root);
        for (const char* name : { "ground", "sphere001", "box001", "sphere002" })
            QVERIFY2(root->findChild(QString::fromLatin1(name)), name);
        GLObjectBase* sphere = root->findChild(QStringLiteral("sphere001"));
        QVERIFY(qAbs(sphere->boundingBox().extents.x() - 4.f) < 1e-3f);
        QVERIFY(
            qAbs(sphere->worldTransform().map(sphere->boundingBox().center()).z() - 2.f) < 1e-3f);
#else
        QSKIP("assimp's command-line tool is not installed");
#endif
    }

    void refusesBrokenFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator random(7);
        QByteArray garbage(4096, 0);
        for (char& c : garbage)
            c = char(random.bounded(256));
        QByteArray headerThenGarbage = garbage;
        // 0x4D4D is the id of a 3DS main chunk. With it the file passes a check of its first two
        // bytes, and the garbage behind it gets parsed.
        headerThenGarbage[0] = 0x4D;
        headerThenGarbage[1] = 0x4D;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << garbage;
        QTest::newRow("main chunk header, garbage body") << headerThenGarbage;
        // Six bytes are exactly one chunk header, a 2-byte id and a 4-byte length, whose promised
        // contents are absent.
        QTest::newRow("header only") << m_scene.left(6);
        // "MM" is the same two bytes 0x4D 0x4D, so this text also begins like a model.
        QTest::newRow("text") << QByteArray("MM this is not a model\n");
    }

    void refusesBrokenFiles()
    {
        QFETCH(QByteArray, data);
        const QString path = writeFile(QStringLiteral("broken.3ds"), data);
        QVERIFY(!path.isEmpty());
        std::unique_ptr<GLObjectBase> root(loadFrom3DSFile(path, 1.0));
        // Whatever a broken file yields, it must be null or a tree without the real scene.
        if (root)
            QVERIFY(!root->findChild(QStringLiteral("sphere001")));
    }

    void trackCountBeyondItsChunkIsRefused()
    {
        // The importer would reserve memory for two billion keys before reading one.
        QByteArray data = m_scene;
        // Chunk ids are stored low byte first, so this looks for the id 0xB020. The length is
        // given explicitly to take exactly these two bytes.
        const int track = data.indexOf(QByteArray("\x20\xB0", 2));
        QVERIFY(track > 0);
        const quint32 keys = 0x7FFFFFFF;
        // Four bytes replace four, so the file keeps its size and the chunk lengths stay true.
        // Only the count is wrong.
        data.replace(track + 16, 4, reinterpret_cast<const char*>(&keys), 4);
        QVERIFY(!loadFrom3DSFile(writeFile(QStringLiteral("keys.3ds"), data), 1.0));
        // The same file with its count intact loads.
        QVERIFY(std::unique_ptr<GLObjectBase>(
            loadFrom3DSFile(writeFile(QStringLiteral("keys.3ds"), m_scene), 1.0)));
    }

    void missingFileGivesNull()
    {
        QVERIFY(!loadFrom3DSFile(m_dir.filePath(QStringLiteral("nothing.3DS")), 1.0));
        // A folder exists but cannot be read as a file, and must give null as well.
        QVERIFY(!loadFrom3DSFile(m_dir.path(), 1.0));
    }

    void keepsObjectNamesWithoutKeyframer();
    void loadsEveryFormat_data();
    void loadsEveryFormat();
    void modelFileErrorsAreSaid_data();
    void modelFileErrorsAreSaid();
    void modelFilePatternsNameTheFormats();

    // The step is a 97th of the file and at least 1, so the loop always advances. A scene of 9700
    // bytes would be cut at 7, 107, 207 and so on. The first cut lies just behind the 6-byte main
    // header, and the full length is never reached.
    void truncatedFilesNeverCrash()
    {
        // Cut at every chunk boundary region and in between: the reader must stay inside.
        for (int cut = 7; cut < m_scene.size(); cut += qMax(1, m_scene.size() / 97)) {
            const QString path = writeFile(QStringLiteral("cut.3ds"), m_scene.left(cut));
            std::unique_ptr<GLObjectBase> root(loadFrom3DSFile(path, 1.0));
            // A cut file may still give a partial tree, but not more objects than the seven of the
            // whole scene.
            if (root)
                QVERIFY(root->children(true).size() <= 7);
        }
    }
};

void TestLoader::keepsObjectNamesWithoutKeyframer()
{
    // Without node section the file's object chunks are the only place the names are kept.
    std::unique_ptr<GLObjectBase> root(loadFrom3DSFile(modelPath(QStringLiteral("3DS")), 1.0));
    QVERIFY(root);
    QStringList names;
    for (const GLObjectBase* child : root->children(false))
        names << child->name();
    names.sort();
    QCOMPARE(names, QStringList({ "box001", "ground", "sphere001", "sphere002" }));
}

void TestLoader::loadsEveryFormat_data()
{
    QTest::addColumn<QString>("suffix");
    for (const char* suffix : { "obj", "gltf", "glb", "stl" })
        QTest::newRow(suffix) << QString::fromLatin1(suffix);
}

void TestLoader::loadsEveryFormat()
{
    // The same model exported by another writer stands where the 3DS one stands, upright,
    // with every triangle.
    QFETCH(QString, suffix);
    if (!QFileInfo::exists(modelPath(suffix)))
        QSKIP("assimp's command-line tool is not installed");
    QString error;
    std::unique_ptr<GLObjectBase> original(loadModelFile(modelPath(QStringLiteral("3DS")), 2.0));
    std::unique_ptr<GLObjectBase> model(loadModelFile(modelPath(suffix), 2.0, &error));
    QVERIFY2(original && model, qPrintable(error));
    const BoundingBox a = worldBox(original.get());
    const BoundingBox b = worldBox(model.get());
    QCOMPARE_LE((a.origin - b.origin).length(), 1e-3f);
    QCOMPARE_LE((a.extents - b.extents).length(), 1e-3f);
    QVERIFY(a.extents.z() > 1 && a.extents.z() < a.extents.x());
    QCOMPARE(triangles(model.get()), triangles(original.get()));
}

void TestLoader::modelFileErrorsAreSaid_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QRandomGenerator random(11);
    QByteArray garbage(4096, 0);
    for (char& c : garbage)
        c = char(random.bounded(256));
    QTest::newRow("garbage glb") << "broken.glb" << garbage;
    QTest::newRow("glb header, garbage")
        << "header.glb" << QByteArray("glTF\x02\0\0\0", 8) + garbage;
    QTest::newRow("text as obj") << "words.obj" << QByteArray("this is not a model\n");
    QTest::newRow("truncated 3DS") << "cut.3ds" << m_scene.left(m_scene.size() / 3);
    QTest::newRow("empty stl") << "empty.stl" << QByteArray();
    QTest::newRow("missing") << "" << QByteArray();
}

void TestLoader::modelFileErrorsAreSaid()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    const QString path
        = name.isEmpty() ? m_dir.filePath(QStringLiteral("nothing.obj")) : writeFile(name, data);
    QVERIFY(!path.isEmpty());
    QString error;
    std::unique_ptr<GLObjectBase> model(loadModelFile(path, 1.0, &error));
    QVERIFY(!model);
    QVERIFY(!error.isEmpty());
    // A folder is no model either.
    QVERIFY(!std::unique_ptr<GLObjectBase>(loadModelFile(m_dir.path(), 1.0)));
}

void TestLoader::modelFilePatternsNameTheFormats()
{
    const QStringList patterns = modelFilePatterns();
    for (const char* pattern : { "*.3ds", "*.obj", "*.gltf", "*.glb", "*.stl", "*.ply" })
        QVERIFY2(patterns.contains(QLatin1String(pattern)), pattern);
}

QTEST_GUILESS_MAIN(TestLoader)
#include "tst_loader.moc"
