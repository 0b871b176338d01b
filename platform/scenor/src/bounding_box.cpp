/*
 * Keeps a box as an origin corner, extents and rotation angles, and grows it point by point.
 * transformed() turns a rotated box into an axis-aligned one by sending its eight corners through
 * include(), and unite() relies on that to merge two boxes.
 */
#include <scenor/bounding_box.h>

#include <array>

// A single included point has zero extents but still counts as content, which is why the flag is
// needed.
bool BoundingBox::isEmpty() const { return !m_hasPoints && extents.isNull(); }

QVector3D BoundingBox::center() const
{
    QMatrix4x4 rotation;
    rotation.rotate(angles.z(), 0, 0, 1);
    rotation.rotate(angles.y(), 0, 1, 0);
    rotation.rotate(angles.x(), 1, 0, 0);
    return origin + rotation.map(extents / 2);
}

void BoundingBox::include(const QVector3D& point)
{
    if (!m_hasPoints && extents.isNull()) {
        origin = point;
        m_hasPoints = true;
        return;
    }
    m_hasPoints = true;
    const QVector3D low(
        qMin(origin.x(), point.x()), qMin(origin.y(), point.y()), qMin(origin.z(), point.z()));
    const QVector3D far = origin + extents;
    const QVector3D high(
        qMax(far.x(), point.x()), qMax(far.y(), point.y()), qMax(far.z(), point.z()));
    origin = low;
    extents = high - low;
}

BoundingBox BoundingBox::transformed(const QMatrix4x4& matrix) const
{
    BoundingBox result;
    if (isEmpty())
        return result;
    // Applies the X angle first, then Y, then Z, the same order center() uses; the two must agree.
    QMatrix4x4 rotation;
    rotation.rotate(angles.z(), 0, 0, 1);
    rotation.rotate(angles.y(), 0, 1, 0);
    rotation.rotate(angles.x(), 1, 0, 0);
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D local((corner & 1) ? extents.x() : 0, (corner & 2) ? extents.y() : 0,
            (corner & 4) ? extents.z() : 0);
        result.include(matrix.map(origin + rotation.map(local)));
    }
    return result;
}

void BoundingBox::unite(const BoundingBox& other)
{
    if (other.isEmpty())
        return;
    const BoundingBox axisAligned = other.transformed(QMatrix4x4());
    include(axisAligned.origin);
    include(axisAligned.origin + axisAligned.extents);
}
