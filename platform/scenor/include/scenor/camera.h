#pragma once

#include <scenor/scenor_export.h>

#include <QMatrix4x4>
#include <QVector3D>

#include <memory>

class CameraPrivate;

/// A camera looking from its position at its aim point, z up. Yaw turns about z (0 looks along
/// +x), pitch lifts the view (positive looks up); both in degrees. distance is from position to
/// aim point.
class SCENOR_EXPORT Camera {
public:
    /// A camera at (10, 0, 0) looking at the origin, in orbit mode.
    Camera();
    /// A camera in the same place and state as other.
    Camera(const Camera& other);
    /// Puts this camera in the same place and state as other.
    Camera& operator=(const Camera& other);
    ~Camera();

    /// Where the camera is.
    QVector3D position() const;
    /// Moves the camera; call anglesFromPoints() to look at the aim point again.
    void setPosition(const QVector3D& position);
    /// The point the camera looks at.
    QVector3D aim() const;
    /// Sets the point to look at; call anglesFromPoints() to turn towards it.
    void setAim(const QVector3D& aim);

    /// The view direction's turn about z, in degrees (0 looks along +x).
    double yaw() const;
    /// The view direction's lift, in degrees (positive looks up).
    double pitch() const;
    /// The distance from the position to the aim point.
    double distance() const;

    /// Derives yaw, pitch and distance from the position and the aim point.
    void anglesFromPoints();
    /// Turns the camera: in orbit mode about the aim point, otherwise about its own position.
    void rotate(double yawDegrees, double pitchDegrees);
    /// True when turning moves the camera about its aim point.
    bool isOrbit() const;
    /// Chooses turning about the aim point (true) or about the camera's own position.
    void setOrbit(bool orbit);

    /// Moves along the view direction by step (negative moves back). With moveAim the aim point
    /// follows; without it the camera only comes nearer to the aim point, never past it.
    void moveForward(const double& step, bool moveAim);
    /// Moves sideways, to the left for a positive step.
    void moveLeft(const double& step, bool moveAim);
    /// Starts a smooth move along the view line to the given distance from the aim point.
    void flyToDistance(const double& distance);
    /// True while a flight started by flyToDistance() goes on.
    bool isFlying() const;
    /// Seconds a flight takes.
    static constexpr double flightTime = 0.5;
    /// Advances a flight; returns true while the camera moved.
    bool animate(double seconds);

    /// The unit view direction.
    QVector3D forward() const;
    /// The unit direction to the camera's left, level with the ground.
    QVector3D left() const;
    /// The unit direction up on the screen.
    QVector3D up() const;
    /// The matrix from scene space to the camera's space.
    QMatrix4x4 viewMatrix() const;

    /// Nearest distance kept to the aim point, so that the view direction stays defined.
    static constexpr double minDistance = 1e-3;

private:
    void placeFromAngles();

    std::unique_ptr<CameraPrivate> d;
};
