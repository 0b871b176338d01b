#pragma once

#include <scenor/scenor_export.h>

#include <QMatrix4x4>
#include <QVector3D>

/// An oriented box: its corner of smallest coordinates, its sizes along its own axes and the
/// rotation (Euler angles in degrees, applied x, y, z) that turns those axes into the parent's.
class SCENOR_EXPORT BoundingBox {
public:
    /// The corner of smallest coordinates, in the box's own axes.
    QVector3D origin;
    /// The sizes along the box's own axes.
    QVector3D extents;
    /// Euler angles in degrees (x, then y, then z) from the box's axes to the parent's.
    QVector3D angles;

    /// True while no point has been included.
    bool isEmpty() const;
    /// The middle of the box, in the box's own axes.
    QVector3D center() const;
    /// Grows this box so that it holds the given point; the box's angles are left alone.
    void include(const QVector3D& point);
    /// The axis-aligned box around this box's eight corners once moved by the given matrix.
    BoundingBox transformed(const QMatrix4x4& matrix) const;
    /// Grows this box so that it holds the other box too.
    void unite(const BoundingBox& other);

private:
    bool m_hasPoints = false;
};
