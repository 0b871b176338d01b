#pragma once

#include <QByteArray>
#include <QString>

// A stored connection: the configuration text that programs run, followed by the editor's
// diagram in the same plain form (ConnectionEdit::layoutText()), so that the file can be read,
// compared and edited as text, and the diagram edited again:
//
//     # ZIM connection
//     [connection]
//     ...
//
//     # The connection editor's diagram of the connection above.
//     [diagram]
//     ...
//
// Files of the first, binary layout still open: QDataStream, Qt 6.0 format, big-endian: the
// magic "ZICN", a version (quint16, 1), the diagram blob (QByteArray, ConnectionEdit::model())
// and the configuration text (QString).
class ConnectionFile {
public:
    // Files larger than this are no connection file of ours; they are not read at all.
    static constexpr qint64 largestFile = 64 * 1024 * 1024;

    struct Contents {
        QString configuration;
        // The diagram as text (after blank lines in place of the configuration's, so that
        // line numbers are the file's), or, for a binary file, empty with the blob in 'model'.
        QString layout;
        QByteArray model;
        bool binary = false;
    };

    // The text of a file holding both parts.
    static QString text(const QString& configuration, const QString& layout);
    static bool write(
        const QString& path, const QString& configuration, const QString& layout, QString* error);
    static bool read(const QString& path, Contents* contents, QString* error);

private:
    static bool readBinary(const QByteArray& bytes, Contents* contents, QString* error);
    static bool readText(const QByteArray& bytes, Contents* contents, QString* error);
};
