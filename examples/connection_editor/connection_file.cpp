/*
 * Stores a connection in a file and loads it back through QDataStream. Both directions set the
 * same stream version and use the same field order, so a change to one side needs the same change
 * to the other. Loading checks size, magic, version and payload in turn, and fills the caller's
 * outputs only after the last check, so a refused file leaves them untouched.
 */
#include "connection_file.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {
constexpr quint32 magic = 0x5A49434E; // "ZICN"
constexpr quint16 formatVersion = 1;

QString tr(const char* text) { return QCoreApplication::translate("ConnectionFile", text); }
}

bool ConnectionFile::write(
    const QString& path, const QByteArray& model, const QString& configuration, QString* error)
{
    // Written aside and renamed at the end, so that a failed save leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << magic << formatVersion << model << configuration;
    if (stream.status() != QDataStream::Ok || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool ConnectionFile::read(
    const QString& path, QByteArray* model, QString* configuration, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // The limit is inclusive: exactly 67108864 bytes still passes.
    if (file.size() > largestFile) {
        *error = tr("The file is too large for a connection file.");
        return false;
    }
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 readMagic = 0;
    quint16 version = 0;
    stream >> readMagic >> version;
    // A file shorter than the six bytes of magic and version puts the stream in an error state and
    // ends here too.
    if (stream.status() != QDataStream::Ok || readMagic != magic) {
        *error = tr("This is not a connection file.");
        return false;
    }
    if (version != formatVersion) {
        *error = tr("The connection file was written by a newer program.");
        return false;
    }
    QByteArray readModel;
    QString readConfiguration;
    stream >> readModel >> readConfiguration;
    // The text must end the file: one extra byte is refused, as is a length that runs past the
    // end.
    if (stream.status() != QDataStream::Ok || !stream.atEnd()) {
        *error = tr("The connection file is damaged.");
        return false;
    }
    *model = readModel;
    *configuration = readConfiguration;
    return true;
}
