#pragma once

#include <QString>

#include <ctime>
#include <string>

// The file through which another process answers a dump request, handled so that no answer is
// ever taken for a newer one: only a regular file of the user's own is removed or read, never
// through a symbolic link, and a file is taken as the answer only if it was written after the
// request.
class ZiDumpAnswerFile {
public:
    enum class Leftover { None, Removed, InTheWay };
    enum class Read { Taken, NotYet, TooLarge };

    explicit ZiDumpAnswerFile(const QString& path);

    const QString& path() const { return m_path; }
    // Removes an answer left at the path; something that is not a regular file of the user's
    // own (a link, a folder, another user's file) is left alone and reported as in the way.
    Leftover removeLeftover() const;
    // Notes the moment of the request: files written before it are not answers to it.
    void markRequest();
    // Reads and removes the answer once a regular file of the user's own, written after the
    // request, stands at the path. Larger than maxSize, it is removed unread.
    Read take(std::string& text, qint64 maxSize) const;

private:
    QString m_path;
    QByteArray m_localPath;
    timespec m_requested { 0, 0 };
};
