#pragma once

#include <scenor/scenor_export.h>

#include <QMatrix4x4>
#include <QVector3D>

#include <memory>

class CameraPrivate;

// A camera looking from its position at its aim point, z up. Yaw turns about z (0 looks along
// +x), pitch lifts the view (positive looks up); both in degrees. distance is from position to
// aim point.
class SCENOR_EXPORT Camera {
public:
    Camera();
    Camera(const Camera& other);
    Camera& operator=(const Camera& other);
    ~Camera();

    QVector3D position() const;
    void setPosition(const QVector3D& position);
    QVector3D aim() const;
    void setAim(const QVector3D& aim);

    double yaw() const;
    double pitch() const;
    double distance() const;

    // Derives yaw, pitch and distance from the position and the aim point.
    void anglesFromPoints();
    // Turns the camera: in orbit mode about the aim point, otherwise about its own position.
    void rotate(double yawDegrees, double pitchDegrees);
    bool isOrbit() const;
    void setOrbit(bool orbit);

    // Moves along the view direction by step (negative moves back). With moveAim the aim point
    // follows; without it the camera only comes nearer to the aim point, never past it.
    void moveForward(const double& step, bool moveAim);
    // Moves sideways, to the left for a positive step.
    void moveLeft(const double& step, bool moveAim);
    // Starts a smooth move along the view line to the given distance from the aim point.
    void flyToDistance(const double& distance);
    bool isFlying() const;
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

    std::unique_ptr<CameraPrivate> d;
};
