/*
 * Checks the camera's geometry without a window. The cases set a position and an aim point, call
 * anglesFromPoints to derive the view from them, then move, turn or fly the camera and compare the
 * result with coordinates worked out by hand.
 */
#include <scenor/camera.h>

#include <QtTest>

// The camera moves a host's keys make (W/S forward, A/D sideways, 0.2 or 0.5 with Shift), its
// flight to a distance, and copies that go their own way.
class TestCamera : public QObject {
    Q_OBJECT

    static Camera lookingAlongY()
    {
        // The distance to the aim point is 10 and the view direction (0, 1, 0), so expected
        // positions can be read off the axes.
        Camera camera;
        camera.setPosition(QVector3D(1, -10, 2));
        camera.setAim(QVector3D(1, 0, 2));
        camera.anglesFromPoints();
        return camera;
    }

    static bool near(const QVector3D& a, const QVector3D& b) { return (a - b).length() < 1e-5f; }

private slots:
    void anglesFromPoints()
    {
        Camera camera;
        camera.setPosition(QVector3D(10, -20, 20));
        camera.setAim(QVector3D(0, 0, 0));
        camera.anglesFromPoints();
        // The square root of 100 + 400 + 400 is 30.
        QVERIFY(qAbs(camera.distance() - 30.0) < 1e-5);
        QVERIFY(near(camera.forward(), QVector3D(-10, 20, -20) / 30.f));
        // The view matrix puts the aim point straight ahead on the axis of the view.
        const QVector3D aimInView = camera.viewMatrix().map(camera.aim());
        QVERIFY(qAbs(aimInView.x()) < 1e-4f && qAbs(aimInView.y()) < 1e-4f);
        // A GL view looks along its negative z axis, so a point 30 ahead lies at z = -30.
        QVERIFY(qAbs(aimInView.z() + 30) < 1e-4f);
    }

    void copiesKeepTheirOwnState()
    {
        Camera original = lookingAlongY();
        original.flyToDistance(4);
        Camera copied(original);
        Camera assigned;
        assigned = original;
        // The original is changed only after both copies were made; if they shared state with it,
        // the checks below would see the change.
        original.moveForward(1, true);
        original.rotate(30, 10);
        original.setOrbit(false);
        for (Camera* camera : { &copied, &assigned }) {
            QVERIFY(near(camera->position(), QVector3D(1, -10, 2)));
            QVERIFY(near(camera->aim(), QVector3D(1, 0, 2)));
            QVERIFY(camera->isOrbit());
            // The flight in progress is copied with the place.
            QVERIFY(camera->isFlying());
            // One step of the whole flight time ends the flight that began on the original, at its
            // target distance of 4.
            camera->animate(Camera::flightTime);
            QVERIFY(qAbs(camera->distance() - 4.0) < 1e-5);
        }
        QVERIFY(!near(original.position(), copied.position()));
    }

    void moves_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<double>("step");
        QTest::addColumn<QVector3D>("expected");
        QTest::newRow("W") << true << 0.2 << QVector3D(1, -9.8f, 2);
        QTest::newRow("Shift+W") << true << 0.5 << QVector3D(1, -9.5f, 2);
        QTest::newRow("S") << true << -0.2 << QVector3D(1, -10.2f, 2);
        // Looking along y with z up, left is the negative x direction, so a positive step lowers x
        // and a negative one raises it.
        QTest::newRow("A") << false << 0.2 << QVector3D(0.8f, -10, 2);
        QTest::newRow("D") << false << -0.2 << QVector3D(1.2f, -10, 2);
        QTest::newRow("Shift+D") << false << -0.5 << QVector3D(1.5f, -10, 2);
    }

    void moves()
    {
        QFETCH(bool, forward);
        QFETCH(double, step);
        QFETCH(QVector3D, expected);
        Camera camera = lookingAlongY();
        // Taken before the move, because the aim point is expected to shift by the same amount.
        const QVector3D shift = expected - camera.position();
        if (forward)
            camera.moveForward(step, true);
        else
            camera.moveLeft(step, true);
        QVERIFY2(near(camera.position(), expected),
            qPrintable(QStringLiteral("at %1 %2 %3")
                           .arg(camera.position().x())
                           .arg(camera.position().y())
                           .arg(camera.position().z())));
        // The aim point goes along, so the view direction stays.
        QVERIFY(near(camera.aim(), QVector3D(1, 0, 2) + shift));
        QVERIFY(near(camera.forward(), QVector3D(0, 1, 0)));
    }

    void moveWithoutAimNeverPassesIt()
    {
        Camera camera = lookingAlongY();
        // From a distance of 10 a step of 4 leaves the camera at y = -6 and the aim point where it
        // was.
        camera.moveForward(4, false);
        QVERIFY(near(camera.position(), QVector3D(1, -6, 2)));
        QCOMPARE(camera.aim(), QVector3D(1, 0, 2));
        // A step far beyond the remaining 6 must stop short of the aim point: y below 0 shows that
        // the camera is still on its own side.
        camera.moveForward(100, false);
        QVERIFY(camera.distance() >= Camera::minDistance);
        QVERIFY(camera.position().y() < 0);
    }

    void flyToDistance_data()
    {
        QTest::addColumn<double>("distance");
        QTest::newRow("nearer") << 4.0;
        QTest::newRow("farther") << 25.0;
    }

    void flyToDistance()
    {
        QFETCH(double, distance);
        Camera camera = lookingAlongY();
        camera.flyToDistance(distance);
        QVERIFY(camera.isFlying());
        // Half way the camera is between both distances, not there yet.
        camera.animate(Camera::flightTime / 2);
        const double halfway = (camera.aim() - camera.position()).length();
        // The start is at 10, so the bounds are 4 and 10 for the nearer flight, 10 and 25 for the
        // farther one.
        QVERIFY(qMin(10.0, distance) < halfway && halfway < qMax(10.0, distance));
        int frames = 0;
        // The limit of 1000 frames makes a flight that never ends fail the next check instead of
        // hanging the test.
        while (camera.animate(1.0 / 60) && frames < 1000)
            ++frames;
        QVERIFY(!camera.isFlying());
        QVERIFY(qAbs((camera.aim() - camera.position()).length() - distance) < 1e-4);
        QVERIFY(near(camera.forward(), QVector3D(0, 1, 0)));
    }

    void orbitTurnsAboutTheAimPoint()
    {
        Camera camera = lookingAlongY();
        camera.setOrbit(true);
        camera.rotate(90, 0);
        QCOMPARE(camera.aim(), QVector3D(1, 0, 2));
        // A quarter turn about (1, 0) carries the offset (0, -10) to (10, 0), hence x = 11. The
        // camera now looks along negative x.
        QVERIFY(near(camera.position(), QVector3D(11, 0, 2)));
        camera.setOrbit(false);
        camera.rotate(90, 0);
        // Without orbit the camera turns on the spot: the position stays and the direction goes
        // from (-1, 0, 0) to (0, -1, 0).
        QVERIFY(near(camera.position(), QVector3D(11, 0, 2)));
        QVERIFY(near(camera.forward(), QVector3D(0, -1, 0)));
    }
};

// The camera is plain arithmetic, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(TestCamera)
#include "tst_camera.moc"
