#pragma once

#include <QString>
#include <QStringDecoder>

class QIODevice;

// Hands a script to the runner in pieces of whole lines: a text given whole, or a file read a
// piece at a time, so that a dump of any size is never held in memory at once. A leading byte
// order mark is dropped; the text is otherwise left as it is (a "\r\n" inside a literal is
// data).
class SQLScriptSource {
public:
    // Bytes read from a file at least per piece: a piece small enough to stay in the processor's
    // caches while it is decoded, scanned and run loads a dump faster than a large one.
    static constexpr qsizetype pieceSize = 256 << 10;

    explicit SQLScriptSource(const QString& text);
    // The device stays the caller's and must outlive the source.
    explicit SQLScriptSource(QIODevice* device);

    // Appends the next whole lines (all that is left at the end) to buffer; wanted is a hint of
    // how much text the caller needs beside what it holds. False when nothing was left.
    bool readMore(QString& buffer, qsizetype wanted = 0);
    // True when every line has been handed out.
    bool atEnd() const { return m_atEnd; }

private:
    QIODevice* m_device = nullptr;
    QStringDecoder m_decoder;
    QString m_pending;
    bool m_atEnd = false;
};
