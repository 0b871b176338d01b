/*
 * Moves a viewpoint through a scene whose Z axis points up. Position and aim are the points kept,
 * while yaw, pitch and distance describe the line between them, so a change to one side has to be
 * carried over to the other. A flight set up by flyToDistance() advances only through animate(),
 * and moveForward() and moveLeft() cancel it.
 */
#include <scenor/camera.h>

#include <QtMath>

namespace {
// Short of 90 degrees, so the view never lines up with the Z axis that viewMatrix() passes as up.
constexpr double maxPitch = 89.0;
}

Camera::Camera() { anglesFromPoints(); }

// Points closer than minDistance give no usable direction, so the old angles stay.
void Camera::anglesFromPoints()
{
    const QVector3D d = m_aim - m_position;
    m_distance = qMax(double(d.length()), minDistance);
    if (d.length() < minDistance)
        return;
    m_yaw = qRadiansToDegrees(std::atan2(d.y(), d.x()));
    m_pitch = qRadiansToDegrees(std::asin(qBound(-1.0, double(d.z() / d.length()), 1.0)));
    m_pitch = qBound(-maxPitch, m_pitch, maxPitch);
}

QVector3D Camera::forward() const
{
    const double yaw = qDegreesToRadians(m_yaw), pitch = qDegreesToRadians(m_pitch);
    return QVector3D(float(std::cos(pitch) * std::cos(yaw)), float(std::cos(pitch) * std::sin(yaw)),
        float(std::sin(pitch)));
}

QVector3D Camera::left() const
{
    const double yaw = qDegreesToRadians(m_yaw);
    return QVector3D(float(-std::sin(yaw)), float(std::cos(yaw)), 0);
}

QVector3D Camera::up() const { return QVector3D::crossProduct(left(), forward()).normalized(); }

// Orbiting swings the eye around a fixed aim; otherwise the eye stays and the aim swings.
void Camera::placeFromAngles()
{
    if (m_orbit)
        m_position = m_aim - forward() * float(m_distance);
    else
        m_aim = m_position + forward() * float(m_distance);
}

void Camera::rotate(double yawDegrees, double pitchDegrees)
{
    m_yaw = std::fmod(m_yaw + yawDegrees, 360.0);
    m_pitch = qBound(-maxPitch, m_pitch + pitchDegrees, maxPitch);
    placeFromAngles();
}

// Without moveAim this is a zoom that stops minDistance short of the aim.
void Camera::moveForward(const double& step, bool moveAim)
{
    m_flying = false;
    const QVector3D delta = forward() * float(step);
    if (moveAim) {
        m_position += delta;
        m_aim += delta;
        return;
    }
    m_distance = qMax(minDistance, m_distance - step);
    m_position = m_aim - forward() * float(m_distance);
}

void Camera::moveLeft(const double& step, bool moveAim)
{
    m_flying = false;
    const QVector3D delta = left() * float(step);
    m_position += delta;
    if (moveAim)
        m_aim += delta;
    else
        anglesFromPoints();
}

void Camera::flyToDistance(const double& distance)
{
    anglesFromPoints();
    m_flightStart = m_distance;
    m_flightTarget = qMax(minDistance, distance);
    m_flightElapsed = 0;
    m_flying = true;
}

bool Camera::animate(double seconds)
{
    if (!m_flying)
        return false;
    m_flightElapsed += qMax(0.0, seconds);
    const double t = qMin(1.0, m_flightElapsed / flightTime);
    // Smoothstep: the flight eases in and out.
    const double eased = t * t * (3 - 2 * t);
    // With a quarter of the time gone, eased is 0.156, so a flight from 100 to 20 stands at 87.5.
    m_distance = m_flightStart + (m_flightTarget - m_flightStart) * eased;
    m_position = m_aim - forward() * float(m_distance);
    if (t >= 1.0)
        m_flying = false;
    return true;
}

QMatrix4x4 Camera::viewMatrix() const
{
    QMatrix4x4 view;
    view.lookAt(m_position, m_position + forward(), QVector3D(0, 0, 1));
    return view;
}
