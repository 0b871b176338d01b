/*
 * Joins a configuration and its diagram into one text file and splits such a file again. Saving
 * goes from write() through text() to a temporary file. Loading checks the size, then picks the
 * binary or the text parser by the first four bytes. Both parsers fill a local Contents and copy
 * it out only on success, so after a false result the caller's contents are unchanged and the
 * reason is in the error string.
 */
#include "connection_file.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {
constexpr quint32 magic = 0x5A49434E; // "ZICN"
constexpr quint16 formatVersion = 1;
const char* const diagramComment = "# The connection editor's diagram of the connection above.";
const char* const diagramSection = "[diagram]";

QString tr(const char* text) { return QCoreApplication::translate("ConnectionFile", text); }

// Where the line "[diagram]" starts, or -1.
qsizetype diagramStart(const QString& text)
{
    // Kept at the start of a line, so "[diagram]" in the middle of a line does not count. Trimming
    // lets a line that ends in "\r\n" match too.
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = text.size();
        if (QStringView(text).mid(from, end - from).trimmed() == QLatin1String(diagramSection))
            return from;
        // After a last line without a newline this is one past the size, which ends the loop.
        from = end + 1;
    }
    return -1;
}
}

QString ConnectionFile::text(const QString& configuration, const QString& layout)
{
    QString text = configuration;
    // Ends an unfinished last line, so that the newline added below gives a blank line. A
    // configuration without a final newline therefore comes back from readText() with one.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text + QLatin1Char('\n') + QLatin1String(diagramComment) + QLatin1Char('\n') + layout;
}

bool ConnectionFile::write(
    const QString& path, const QString& configuration, const QString& layout, QString* error)
{
    // Written aside and renamed at the end, so that a failed save leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = text(configuration, layout).toUtf8();
    // Only commit() replaces the old file. After a short write it is not reached, and the
    // temporary file is discarded.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool ConnectionFile::read(const QString& path, Contents* contents, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // Checked before readAll(), so that the size of a huge file costs no memory.
    if (file.size() > largestFile) {
        *error = tr("The file is too large for a connection file.");
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith(QByteArray("ZICN", 4)))
        return readBinary(bytes, contents, error);
    return readText(bytes, contents, error);
}

bool ConnectionFile::readBinary(const QByteArray& bytes, Contents* contents, QString* error)
{
    QDataStream stream(bytes);
    // Pins the encoding of QByteArray and QString, whatever Qt version the program is built with.
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 readMagic = 0;
    quint16 version = 0;
    stream >> readMagic >> version;
    if (stream.status() != QDataStream::Ok || readMagic != magic) {
        *error = tr("This is not a connection file.");
        return false;
    }
    if (version != formatVersion) {
        *error = tr("The connection file was written by a newer program.");
        return false;
    }
    Contents read;
    read.binary = true;
    stream >> read.model >> read.configuration;
    // A length that runs past the data sets the status; bytes left over after the last string are
    // refused as well.
    if (stream.status() != QDataStream::Ok || !stream.atEnd()) {
        *error = tr("The connection file is damaged.");
        return false;
    }
    *contents = read;
    return true;
}

bool ConnectionFile::readText(const QByteArray& bytes, Contents* contents, QString* error)
{
    const QString text = QString::fromUtf8(bytes);
    const qsizetype start = diagramStart(text);
    if (start < 0) {
        *error = tr("This is not a connection file: it holds no diagram.");
        return false;
    }
    Contents read;
    read.configuration = text.left(start);
    const QString joint = QLatin1Char('\n') + QLatin1String(diagramComment) + QLatin1Char('\n');
    // Takes off exactly what text() put between the parts: "name = x\n" plus the joint gives "name
    // = x\n" back. If the comment line was edited away, all the text before the diagram is the
    // configuration.
    if (read.configuration.endsWith(joint))
        read.configuration.chop(joint.size());
    // Blank lines stand in for the configuration, so that the diagram's problems are told by
    // their line in the file.
    read.layout
        = QString(text.left(start).count(QLatin1Char('\n')), QLatin1Char('\n')) + text.mid(start);
    *contents = read;
    return true;
}
