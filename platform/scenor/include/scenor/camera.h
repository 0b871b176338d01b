#pragma once

#include <scenor/scenor_export.h>

#include <QMatrix4x4>
#include <QVector3D>

// A camera looking from its position at its aim point, z up. Yaw turns about z (0 looks along
// +x), pitch lifts the view (positive looks up); both in degrees. distance is from position to
// aim point.
class SCENOR_EXPORT Camera {
public:
    Camera();

    QVector3D position() const { return m_position; }
    void setPosition(const QVector3D& position) { m_position = position; }
    QVector3D aim() const { return m_aim; }
    void setAim(const QVector3D& aim) { m_aim = aim; }

    double yaw() const { return m_yaw; }
    double pitch() const { return m_pitch; }
    double distance() const { return m_distance; }

    // Derives yaw, pitch and distance from the position and the aim point.
    void anglesFromPoints();
    // Turns the camera: in orbit mode about the aim point, otherwise about its own position.
    void rotate(double yawDegrees, double pitchDegrees);
    bool isOrbit() const { return m_orbit; }
    void setOrbit(bool orbit) { m_orbit = orbit; }

    // Moves along the view direction by step (negative moves back). With moveAim the aim point
    // follows; without it the camera only comes nearer to the aim point, never past it.
    void moveForward(const double& step, bool moveAim);
    // Moves sideways, to the left for a positive step.
    void moveLeft(const double& step, bool moveAim);
    // Starts a smooth move along the view line to the given distance from the aim point.
    void flyToDistance(const double& distance);
    bool isFlying() const { return m_flying; }
    // Seconds a flight takes.
    static constexpr double flightTime = 0.5;
    // Advances a flight; returns true while the camera moved.
    bool animate(double seconds);

    QVector3D forward() const;
    QVector3D left() const;
    QVector3D up() const;
    QMatrix4x4 viewMatrix() const;

    // Nearest distance kept to the aim point, so that the view direction stays defined.
    static constexpr double minDistance = 1e-3;

private:
    void placeFromAngles();

    QVector3D m_position { 10, 0, 0 };
    QVector3D m_aim;
    double m_yaw = 180;
    double m_pitch = 0;
    double m_distance = 10;
    bool m_orbit = true;
    bool m_flying = false;
    double m_flightStart = 0;
    double m_flightTarget = 0;
    double m_flightElapsed = 0;
};
