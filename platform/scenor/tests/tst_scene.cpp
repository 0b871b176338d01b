/*
 * Builds small scene objects in memory and reads their state back; nothing is drawn. Several tests
 * rest on the same two-step rule: setting a position or a material only stores it, and
 * buildTransform() or checkPass() makes it count. Parents sit on the stack or are deleted by hand
 * while their children are on the heap, because a parent deletes its children. The particle tests
 * move time on through animate(), so they do not depend on the clock for their results, and
 * vectors are compared through near(), which allows for rounding.
 */
#include <scenor/glcube_texture.h>
#include <scenor/globject_base.h>
#include <scenor/glparticles_system.h>
#include <scenor/glprimitive_cube.h>
#include <scenor/glvbo.h>
#include <scenor/material.h>

#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <QOpenGLFunctions>

// The scene's objects without a GL context: the tree and its ownership, transforms and boxes,
// render passes, the cube's geometry, the particle simulation and cube-map folders.
class TestScene : public QObject {
    Q_OBJECT

    static bool near(const QVector3D& a, const QVector3D& b) { return (a - b).length() < 1e-4f; }

private slots:
    void treeOwnsAndMovesChildren()
    {
        auto* root = new GLObjectBase;
        auto* a = new GLObjectBase(root);
        auto* b = new GLObjectBase(root);
        auto* c = new GLObjectBase(a);
        QCOMPARE(root->children(), QList<GLObjectBase*>({ a, b }));
        // Depth first: each child is followed by its own descendants before the next sibling,
        // hence c between a and b.
        QCOMPARE(root->children(true), QList<GLObjectBase*>({ a, c, b }));
        // Moving a child takes it from its old parent.
        b->addChild(c);
        QVERIFY(a->children().isEmpty());
        QCOMPARE(c->parentObject(), b);
        // An ancestor cannot become a descendant: that would make a cycle.
        c->addChild(root);
        // At this point c is under b and b under root, so the call is refused without an error and
        // the tree stays as it was.
        QCOMPARE(root->parentObject(), nullptr);
        QVERIFY(c->children().isEmpty());
        // A removed child is the caller's; the others go with their parent.
        b->removeChild(c);
        // A QPointer turns null when its object is deleted, which makes the deletion of the
        // children visible without touching freed memory.
        QPointer<GLObjectBase> watchA = a, watchB = b;
        delete root;
        QVERIFY(watchA.isNull() && watchB.isNull());
        QCOMPARE(c->parentObject(), nullptr);
        // No parent is left to delete it.
        delete c;
    }

    // A deleted child must take itself off its parent's list. Otherwise the parent, which goes at
    // the end of this function, would delete it a second time.
    void childDeletedFirstLeavesItsParent()
    {
        GLObjectBase root;
        auto* child = new GLObjectBase(&root);
        delete child;
        QVERIFY(root.children().isEmpty());
    }

    void transformsCompose()
    {
        GLObjectBase parent;
        parent.setPosition(QVector3D(1, 0, 0));
        parent.setRotation(QVector3D(0, 0, 90));
        parent.setScale(QVector3D(2, 2, 2));
        // Makes the three values above count. The child's world transform below is built on this
        // one.
        parent.buildTransform();
        auto* child = new GLObjectBase(&parent);
        child->setPosition(QVector3D(1, 0, 0));
        child->buildTransform();
        // Scaled, then turned a quarter about z, then moved: (1,0,0) -> (2,0,0) -> (0,2,0) ->
        // (1,2,0).
        QVERIFY(near(child->worldTransform().map(QVector3D()), QVector3D(1, 2, 0)));
        // Position changes count only once the transform is rebuilt.
        child->setPosition(QVector3D(0, 0, 1));
        QVERIFY(near(child->worldTransform().map(QVector3D()), QVector3D(1, 2, 0)));
        child->buildTransform();
        // (0,0,1) is scaled to (0,0,2), the turn about z leaves it there, and the move makes it
        // (1,0,2).
        QVERIFY(near(child->worldTransform().map(QVector3D()), QVector3D(1, 0, 2)));
    }

    void boundingBoxHoldsSelectableChildren()
    {
        // The vector is the cube's lower corner, not its centre: it spans -1..1, -2..2 and 0..6.
        GLPrimitiveCube cube(2, 4, 6, QVector3D(-1, -2, 0));
        QVERIFY(near(cube.boundingBox().origin, QVector3D(-1, -2, 0)));
        QVERIFY(near(cube.boundingBox().extents, QVector3D(2, 4, 6)));
        auto* far = new GLPrimitiveCube(1, 1, 1, QVector3D());
        far->setPosition(QVector3D(10, 0, 0));
        far->buildTransform();
        cube.addChild(far);
        // The far cube reaches from x = 10 to 11, so the joint box runs from -1 to 11, which is
        // 12. In y and z it lies within the big cube and changes nothing.
        QVERIFY(near(cube.boundingBox().extents, QVector3D(12, 4, 6)));
        // A helper such as a selection marker does not grow the box it marks.
        far->setSelectable(false);
        QVERIFY(near(cube.boundingBox().extents, QVector3D(2, 4, 6)));
        // Origin plus half the extents: (-1 + 1, -2 + 2, 0 + 3).
        QVERIFY(near(cube.boundingBox().center(), QVector3D(0, 0, 3)));
    }

    void checkPassFollowsTheMaterial_data()
    {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("reflectivity");
        QTest::addColumn<int>("pass");
        QTest::newRow("plain") << 1.0 << 0.0 << int(GLObjectBase::Opaque);
        QTest::newRow("mirror") << 1.0 << 1.0 << int(GLObjectBase::Reflective);
        QTest::newRow("glass") << 0.5 << 0.0 << int(GLObjectBase::Transparent);
        // Transparency wins over reflection: an object that is both goes to the transparent pass.
        QTest::newRow("tinted mirror") << 0.5 << 0.5 << int(GLObjectBase::Transparent);
    }

    void checkPassFollowsTheMaterial()
    {
        QFETCH(double, opacity);
        QFETCH(double, reflectivity);
        QFETCH(int, pass);
        GLObjectBase obj;
        Material m;
        m.opacity = opacity;
        m.reflectivity = reflectivity;
        obj.setMaterial(m);
        // Setting the material alone leaves the pass as it was; the next call works it out.
        QCOMPARE(obj.pass(), GLObjectBase::Opaque);
        obj.checkPass();
        QCOMPARE(int(obj.pass()), pass);
    }

    void cubeGeometryFollowsItsRenderMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("primitive");
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("elements");
        // A filled cube has 4 corners for each of its 6 faces, as corners shared between faces
        // could not carry a separate normal for each, and 6 * 2 triangles * 3 = 36 indices. Lines
        // need only the 8 corners, with 12 edges * 2 ends = 24 elements, and points draw each
        // corner once.
        QTest::newRow("fill") << int(GL_FILL) << int(GLVBO::Triangles) << 24 << 36;
        QTest::newRow("lines") << int(GL_LINE) << int(GLVBO::Lines) << 8 << 24;
        QTest::newRow("points") << int(GL_POINT) << int(GLVBO::Points) << 8 << 8;
    }

    void cubeGeometryFollowsItsRenderMode()
    {
        QFETCH(int, mode);
        QFETCH(int, primitive);
        QFETCH(int, vertices);
        QFETCH(int, elements);
        GLPrimitiveCube cube(1, 1, 1, QVector3D());
        cube.setRenderMode(mode);
        QCOMPARE(cube.renderMode(), mode);
        QCOMPARE(int(cube.vbo()->primitive), primitive);
        QCOMPARE(cube.vbo()->vertices.size(), vertices);
        QCOMPARE(cube.vbo()->elementCount(), elements);
        // Every face points outwards.
        if (mode == GL_FILL) {
            const GLVBO& b = *cube.vbo();
            for (int i = 0; i < b.indices.size(); i += 3) {
                const QVector3D p0 = b.vertices[b.indices[i]], p1 = b.vertices[b.indices[i + 1]],
                                p2 = b.vertices[b.indices[i + 2]];
                // The cross product gives the side from which the corners run counterclockwise. It
                // must point away from the cube's centre (0.5, 0.5, 0.5). For (0,0,1), (1,0,1),
                // (1,1,1) it is (0,0,1), and its dot product with the centroid's offset is 0.5;
                // wound the other way it would be -0.5.
                const QVector3D n = QVector3D::crossProduct(p1 - p0, p2 - p0);
                QVERIFY(
                    QVector3D::dotProduct(n, (p0 + p1 + p2) / 3 - QVector3D(0.5f, 0.5f, 0.5f)) > 0);
            }
        }
    }

    void unknownRenderModeIsIgnored()
    {
        GLPrimitiveCube cube(1, 1, 1, QVector3D());
        cube.setRenderMode(GL_LINE);
        // A value that is no polygon mode must leave the last valid mode in force.
        cube.setRenderMode(12345);
        QCOMPARE(cube.renderMode(), int(GL_LINE));
    }

    void rebufferRecomputesNormals()
    {
        GLVBO b;
        b.vertices = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 5, 5, 5 } };
        // The second triangle names vertex 99 of only four, so it has to be skipped rather than
        // read out of bounds. Vertex 3 appears in no triangle.
        b.indices = { 0, 1, 2, 0, 1, 99 };
        b.rebuffer(true);
        QCOMPARE(b.normals.size(), 4);
        QVERIFY(near(b.normals[0], QVector3D(0, 0, 1)));
        // A vertex in no (valid) face still gets a usable normal.
        QVERIFY(qFuzzyCompare(b.normals[3].length(), 1.f));
    }

    void particlesAreBornInTheEmitterBox()
    {
        GLParticlesSystem particles(QVector3D(0, 0, 5));
        // A corner and a size, not two corners: -1 + 2 = 1, -2 + 4 = 2 and -3 + 6 = 3 are the
        // upper bounds checked below.
        particles.setEmitterBox(QVector3D(-1, -2, -3), QVector3D(2, 4, 6));
        particles.setEmissionRate(100);
        particles.setLifeTime(10);
        // Without speed the particles stay where they were born, so their positions show the
        // birthplace.
        particles.setInitialSpeed(0);
        particles.animate(0.5);
        // 100 per second for half a second, and none has reached the life time of 10. The
        // positions are relative to the system: its own z = 5 does not appear in them.
        QCOMPARE(particles.particleCount(), 50);
        for (const QVector3D& p : particles.particlePositions()) {
            QVERIFY(p.x() >= -1 && p.x() <= 1);
            QVERIFY(p.y() >= -2 && p.y() <= 2);
            QVERIFY(p.z() >= -3 && p.z() <= 3);
        }
        // Drawn from the buffer the simulation fills.
        QCOMPARE(particles.vbo()->vertices.size(), 50);
    }

    void forcesAccelerateParticles()
    {
        GLParticlesSystem particles { QVector3D() };
        // A box without size puts each birth exactly at zero, so the later position is the
        // distance fallen.
        particles.setEmitterBox(QVector3D(), QVector3D());
        particles.setEmissionRate(10);
        particles.setInitialSpeed(0);
        particles.setLifeTime(100);
        particles.forces().append(QVector3D(0, 0, -0.049f));
        // Forces add up, whether appended to the list or added through the method: -0.049 - 0.951
        // = -1.
        particles.addForce(QVector3D(0, 0, -0.951f));
        particles.animate(0.1);
        QCOMPARE(particles.particleCount(), 1);
        // No further births, so the particle followed below is the only one.
        particles.setEmissionRate(0);
        particles.animate(2.0);
        // Under an acceleration of 1 the first particle fell about t^2 / 2 in 2 s.
        const float z = particles.particlePositions().first().z();
        // 2 s give 2^2 / 2 = 2. A birth early in the first 0.1 s adds up to 2.1^2 / 2 = 2.2, and
        // the limits leave some room for the steps of the simulation.
        QVERIFY2(z < -1.8f && z > -2.3f, qPrintable(QString::number(z)));
    }

    void particlesDieAndStayBounded()
    {
        GLParticlesSystem particles { QVector3D() };
        particles.setEmissionRate(1000);
        particles.setLifeTime(0.5);
        particles.setMaxParticles(100);
        particles.animate(0.3);
        // 1000 per second for 0.3 s would be 300; the maximum holds it at 100.
        QCOMPARE(particles.particleCount(), 100);
        particles.setEmissionRate(0);
        // Longer than the life time of 0.5, so even the youngest particle dies, and at a rate of 0
        // none replaces it.
        particles.animate(0.6);
        QCOMPARE(particles.particleCount(), 0);
        // A huge pause is simulated in bounded time.
        particles.setEmissionRate(1e9);
        QElapsedTimer timer;
        timer.start();
        // This asks for 1e9 * 1e12 = 1e21 births, more than a 64-bit integer holds, so neither the
        // births nor the time steps can be worked through one by one.
        particles.animate(1e12);
        QVERIFY(particles.particleCount() <= 100);
        QVERIFY(timer.elapsed() < 5000);
    }

    // The names in each complete row follow GL's face order: +x, -x, +y, -y, +z, -z. The test uses
    // a face's enum value as an index into them, so a new row must keep this order.
    void cubeTextureReadsSixFaces_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("loads");
        QTest::newRow("posx") << QStringList(
            { "posx.png", "negx.png", "posy.png", "negy.png", "posz.png", "negz.png" })
                              << true;
        QTest::newRow("px, upper case")
            << QStringList({ "PX.PNG", "NX.PNG", "PY.PNG", "NY.PNG", "PZ.PNG", "NZ.PNG" }) << true;
        QTest::newRow("right left") << QStringList(
            { "right.jpg", "left.jpg", "top.jpg", "bottom.jpg", "front.jpg", "back.jpg" })
                                    << true;
        QTest::newRow("a face missing")
            << QStringList({ "posx.png", "negx.png", "posy.png", "negy.png", "posz.png" }) << false;
        // Six files are there, but each naming scheme lacks at least one face: a set must be
        // complete within one scheme.
        QTest::newRow("mixed schemes")
            << QStringList({ "posx.png", "nx.png", "posy.png", "negy.png", "posz.png", "negz.png" })
            << false;
    }

    void cubeTextureReadsSixFaces()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, loads);
        // A new folder for each row, so pictures from one naming scheme cannot complete another.
        QTemporaryDir dir;
        for (int i = 0; i < names.size(); ++i) {
            QImage face(8, 8, QImage::Format_RGB32);
            face.fill(QColor::fromHsv(i * 50, 200, 200));
            QVERIFY(face.save(dir.filePath(names[i])));
        }
        GLCubeTexture texture;
        QCOMPARE(texture.loadPathesFromDirectory(dir.path()), loads);
        // A refused folder must also leave the texture invalid.
        QCOMPARE(texture.isValid(), loads);
        if (loads) {
            QCOMPARE(texture.faceSize(), 8);
            // Faces in GL's order, whatever order the folder lists them in.
            QCOMPARE(QFileInfo(texture.pathes().at(GLCubeTexture::NegativeY)).fileName(),
                names[GLCubeTexture::NegativeY]);
        }
    }

    void cubeTextureRefusesUnevenFaces()
    {
        QList<QImage> faces;
        for (int i = 0; i < 6; ++i)
            faces << QImage(16, 16, QImage::Format_RGB32);
        GLCubeTexture texture;
        QVERIFY(texture.setFaces(faces));
        // Not square, which no cube face may be.
        faces[3] = QImage(16, 8, QImage::Format_RGB32);
        QVERIFY(!texture.setFaces(faces));
        // Square, but of another size than the other five.
        faces[3] = QImage(8, 8, QImage::Format_RGB32);
        QVERIFY(!texture.setFaces(faces));
        QVERIFY(!texture.loadPathesFromDirectory(QStringLiteral("/nonexistent/folder")));
    }

    void materialCopiesShareTheirCubeTexture()
    {
        Material a;
        // Asking this way does not create a cube texture; cubeTexture() below provides one to
        // fill.
        QVERIFY(!a.cubeTextureIfAny());
        a.reflectivity = 1.0;
        QList<QImage> faces;
        for (int i = 0; i < 6; ++i)
            faces << QImage(4, 4, QImage::Format_RGB32);
        QVERIFY(a.cubeTexture().setFaces(faces));
        const Material b = a;
        // Both materials refer to one cube texture, so copying a material does not copy its six
        // pictures.
        QCOMPARE(b.cubeTextureIfAny(), a.cubeTextureIfAny());
        QVERIFY(b == a);
        Material c = a;
        c.opacity = 0.5;
        QVERIFY(c != a);
    }
};

// No GUI application is created: QImage and the scene objects used here work without a window
// system.
QTEST_GUILESS_MAIN(TestScene)
#include "tst_scene.moc"
