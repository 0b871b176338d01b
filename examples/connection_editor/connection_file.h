#pragma once

#include <QByteArray>
#include <QString>

// A stored connection: the editor's diagram and the configuration text made from it, so that
// the diagram can be edited again and the text used by programs that do not draw.
//
// Layout (QDataStream, Qt 6.0 format, big-endian): the magic "ZICN", a version (quint16, 1),
// the diagram (QByteArray) and the configuration text (QString).
class ConnectionFile {
public:
    // Files larger than this are no connection file of ours; they are not read at all.
    static constexpr qint64 largestFile = 64 * 1024 * 1024;

    static bool write(
        const QString& path, const QByteArray& model, const QString& configuration, QString* error);
    static bool read(
        const QString& path, QByteArray* model, QString* configuration, QString* error);
};
