/*
 * Feeds script text to a caller in pieces that end at a line break, except for the last one. Text
 * given whole waits in m_pending and goes out in one call; a device is read and decoded step by
 * step, with m_pending holding the unfinished line between calls. Once m_atEnd is set, further
 * calls add nothing.
 */
#include "sql_script_source.h"

#include <QIODevice>

SQLScriptSource::SQLScriptSource(const QString& text)
    : m_pending(text)
{
    if (m_pending.startsWith(QChar(0xFEFF)))
        m_pending.remove(0, 1);
}

SQLScriptSource::SQLScriptSource(QIODevice* device)
    : m_device(device)
    , m_decoder(QStringDecoder::Utf8)
{
}

bool SQLScriptSource::readMore(QString& buffer, qsizetype wanted)
{
    if (m_atEnd)
        return false;
    if (!m_device) {
        buffer.append(m_pending);
        m_pending.clear();
        m_atEnd = true;
        return true;
    }
    // A statement longer than a piece is read in growing pieces, so that the runner's rescans
    // of it stay linear in its length.
    const qsizetype size = qMax(pieceSize, wanted);
    while (true) {
        const QByteArray bytes = m_device->read(size);
        const bool deviceAtEnd = bytes.isEmpty();
        if (!deviceAtEnd)
            m_pending.append(m_decoder.decode(bytes));
        if (deviceAtEnd) {
            buffer.append(m_pending);
            m_pending.clear();
            m_atEnd = true;
            return true;
        }
        // With "a\nb" pending, "a\n" goes out and "b" waits for the next read.
        const qsizetype lastLineEnd = m_pending.lastIndexOf(QLatin1Char('\n'));
        if (lastLineEnd < 0)
            continue;
        buffer.append(QStringView(m_pending).left(lastLineEnd + 1));
        m_pending.remove(0, lastLineEnd + 1);
        return true;
    }
}
