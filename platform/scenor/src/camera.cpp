/*
 * Keeps a viewpoint in two forms, the points position and aim and the angles yaw and pitch with a
 * distance, and moves it by changing one form and deriving the other. anglesFromPoints() goes from
 * points to angles, placeFromAngles() the other way. The setters for position and aim change just
 * their point, while forward() and viewMatrix() use the stored angles, so a caller that sets
 * points needs anglesFromPoints() afterwards to turn the view.
 */
#include <scenor/camera.h>

#include <QtMath>

namespace {
// Short of 90 degrees, so that forward() does not line up with the z axis viewMatrix() passes to
// lookAt() as the up direction.
constexpr double maxPitch = 89.0;
}

class CameraPrivate {
public:
    QVector3D position { 10, 0, 0 };
    QVector3D aim;
    double yaw = 180;
    double pitch = 0;
    double distance = 10;
    bool orbit = true;
    bool flying = false;
    double flightStart = 0;
    double flightTarget = 0;
    double flightElapsed = 0;
};

Camera::Camera()
    : d(new CameraPrivate)
{
    anglesFromPoints();
}

Camera::Camera(const Camera& other)
    : d(new CameraPrivate(*other.d))
{
}

Camera& Camera::operator=(const Camera& other)
{
    *d = *other.d;
    return *this;
}

Camera::~Camera() = default;

QVector3D Camera::position() const { return d->position; }

void Camera::setPosition(const QVector3D& position) { d->position = position; }

QVector3D Camera::aim() const { return d->aim; }

void Camera::setAim(const QVector3D& aim) { d->aim = aim; }

double Camera::yaw() const { return d->yaw; }

double Camera::pitch() const { return d->pitch; }

double Camera::distance() const { return d->distance; }

bool Camera::isOrbit() const { return d->orbit; }

void Camera::setOrbit(bool orbit) { d->orbit = orbit; }

bool Camera::isFlying() const { return d->flying; }

void Camera::anglesFromPoints()
{
    const QVector3D toAim = d->aim - d->position;
    d->distance = qMax(double(toAim.length()), minDistance);
    // With both points nearly in one place there is no direction to measure, so the old yaw and
    // pitch stay.
    if (toAim.length() < minDistance)
        return;
    d->yaw = qRadiansToDegrees(std::atan2(toAim.y(), toAim.x()));
    // Rounding can push the ratio just past 1, for which asin() gives NaN.
    d->pitch = qRadiansToDegrees(std::asin(qBound(-1.0, double(toAim.z() / toAim.length()), 1.0)));
    d->pitch = qBound(-maxPitch, d->pitch, maxPitch);
}

QVector3D Camera::forward() const
{
    const double yaw = qDegreesToRadians(d->yaw), pitch = qDegreesToRadians(d->pitch);
    return QVector3D(float(std::cos(pitch) * std::cos(yaw)), float(std::cos(pitch) * std::sin(yaw)),
        float(std::sin(pitch)));
}

QVector3D Camera::left() const
{
    const double yaw = qDegreesToRadians(d->yaw);
    return QVector3D(float(-std::sin(yaw)), float(std::cos(yaw)), 0);
}

QVector3D Camera::up() const { return QVector3D::crossProduct(left(), forward()).normalized(); }

void Camera::placeFromAngles()
{
    if (d->orbit)
        d->position = d->aim - forward() * float(d->distance);
    else
        d->aim = d->position + forward() * float(d->distance);
}

void Camera::rotate(double yawDegrees, double pitchDegrees)
{
    // Wraps full turns: 350 plus 20 becomes 10.
    d->yaw = std::fmod(d->yaw + yawDegrees, 360.0);
    d->pitch = qBound(-maxPitch, d->pitch + pitchDegrees, maxPitch);
    placeFromAngles();
}

void Camera::moveForward(const double& step, bool moveAim)
{
    d->flying = false;
    const QVector3D delta = forward() * float(step);
    if (moveAim) {
        d->position += delta;
        d->aim += delta;
        return;
    }
    // The aim stays put: a step of 3 from distance 10 leaves 7, a negative step backs away, and a
    // step past the aim stops at minDistance.
    d->distance = qMax(minDistance, d->distance - step);
    d->position = d->aim - forward() * float(d->distance);
}

void Camera::moveLeft(const double& step, bool moveAim)
{
    d->flying = false;
    const QVector3D delta = left() * float(step);
    d->position += delta;
    if (moveAim)
        d->aim += delta;
    else
        anglesFromPoints();
}

void Camera::flyToDistance(const double& distance)
{
    anglesFromPoints();
    d->flightStart = d->distance;
    d->flightTarget = qMax(minDistance, distance);
    d->flightElapsed = 0;
    d->flying = true;
}

bool Camera::animate(double seconds)
{
    if (!d->flying)
        return false;
    d->flightElapsed += qMax(0.0, seconds);
    const double t = qMin(1.0, d->flightElapsed / flightTime);
    // Smoothstep: the flight eases in and out.
    const double eased = t * t * (3 - 2 * t);
    // A quarter of the way through flightTime, t is 0.25 and eased 0.156, so a flight from 10 to 4
    // has reached about 9.06.
    d->distance = d->flightStart + (d->flightTarget - d->flightStart) * eased;
    d->position = d->aim - forward() * float(d->distance);
    if (t >= 1.0)
        d->flying = false;
    return true;
}

QMatrix4x4 Camera::viewMatrix() const
{
    QMatrix4x4 view;
    view.lookAt(d->position, d->position + forward(), QVector3D(0, 0, 1));
    return view;
}
