#pragma once

#include "jov_utils_global.h"
#include "qzi_config_entry.h"

#include <QFile>
#include <QStringList>

#include <memory>

class QZiConfigPrivate;

/// QZiConfig reads a configuration file into a tree of entries. The file stays open (it is a
/// QFile) until it is closed or the reader is destroyed; its contents are read once, when it is
/// opened in the constructor.
///
/// File syntax (file type 0, TextFile), UTF-8, one item per line:
///
///     # A line whose first non-blank character is '#' is a comment and is ignored.
///     name = value            # the text after '#' is the entry's comment
///     [database]              # a section: the names below it are put under "database."
///     host = db.example.org   # the entry "database.host"
///     port = 3306
///     options.timeout = 5     # dotted names make sub-entries: "database.options.timeout"
///     password = "p#ss \"x\"" # double quotes keep '#' and blanks; \" and \\ are escapes
///     []                      # an empty section name goes back to the top level
///
/// - Names are case-sensitive; the parts of a dotted name are trimmed and may not be empty.
/// - An unquoted value runs up to a '#' that starts the value or follows a blank ("a#b" is a
///   value, "a #b" is the value "a" with the comment "b"); it is trimmed.
/// - In a quoted value `\"` stands for `"`, `\\` for `\`, `\n` for a line end and `\t` for a
///   tab; any other backslash is kept as it is. After the closing quote only blanks and a comment
///   may follow.
/// - A name defined twice keeps the value, the comment and the line of its later definition.
/// - A line that fits none of the forms above is skipped; parseErrors() names it, up to
///   maxParseErrors such lines, and droppedParseErrorCount() counts the skipped lines beyond them.
///
/// - A name, its section's parts included, may have at most maxNameDepth parts; a deeper one is a
///   skipped line.
///
/// Files larger than maxFileSize bytes, and open modes that could write, are refused: the reader
/// then stays closed.
class JOV_UTILS_EXPORT QZiConfig : public QFile {
    Q_OBJECT

public:
    /// The syntaxes the reader knows.
    enum FileType { TextFile = 0 };
    /// The largest file in bytes that the reader reads.
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;
    /// The most parts a name may have, its section's parts included.
    static constexpr int maxNameDepth = 256;
    /// The most texts that parseErrors() keeps.
    static constexpr int maxParseErrors = 100;

    /// Opens the file at path for reading and reads it; see isOpen() for whether that worked.
    explicit QZiConfig(const QString& path, QIODevice::OpenMode mode = QIODevice::ReadOnly,
        int fileType = TextFile, QObject* parent = nullptr);
    ~QZiConfig() override;

    /// The file type given to the constructor.
    int fileType() const;
    /// The root of the entry tree; it has no name and no value.
    const QZiConfigEntry& root() const;

    /// The entry with the dotted name. When there is none, or it has no value of its own, the
    /// result carries defaultValue as its value (and hasValue() is false).
    QZiConfigEntry getValue(const QString& name, const QString& defaultValue = QString()) const;
    /// The entry with the dotted name, or null.
    const QZiConfigEntry* find(const QString& name) const;
    /// All leaf entries (see QZiConfigEntry::isLeaf) in the order of their lines.
    QList<const QZiConfigEntry*> leaves() const;
    /// One text per skipped line, "line N: reason", for the first maxParseErrors of them.
    QStringList parseErrors() const;
    /// How many skipped lines came after the first maxParseErrors and have no text.
    qsizetype droppedParseErrorCount() const;

    /// Parses configuration text into a tree; used for files and usable for text from elsewhere.
    /// Keeps at most maxParseErrors texts in errors and counts the further ones in droppedErrors.
    static QZiConfigEntry parse(
        const QString& text, QStringList* errors = nullptr, qsizetype* droppedErrors = nullptr);

private:
    bool readContents();

    std::unique_ptr<QZiConfigPrivate> d;
};
