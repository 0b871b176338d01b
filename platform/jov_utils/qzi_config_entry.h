#pragma once

#include "jov_utils_global.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

/// One entry of a configuration tree read by QZiConfig: a name, an optional value, a comment and
/// the line it was (last) defined on. Entries hold their child entries by value; copies are cheap
/// because Qt's containers share their data until one side changes.
class JOV_UTILS_EXPORT QZiConfigEntry {
public:
    QZiConfigEntry() = default;
    /// Makes an entry without a value called name, whose dotted name from the root is path.
    QZiConfigEntry(const QString& name, const QString& path);

    /// The last part of the dotted name ("port" for "database.port").
    QString name() const { return m_name; }
    /// The full dotted name from the root ("database.port"); empty for the root.
    QString path() const;
    /// The value text; empty when the entry has no value.
    QString value() const { return m_value; }
    /// The comment of the entry's line, without the '#'.
    QString comment() const { return m_comment; }
    /// Line number in the file, counted from 1; 0 for entries that come from no line.
    int line() const { return m_line; }
    /// True when a "name = value" line set this entry (the value may be empty text).
    bool hasValue() const { return m_hasValue; }
    /// An entry with a value, or one without child entries.
    bool isLeaf() const { return m_hasValue || m_children.isEmpty(); }

    /// The child entries in the order they were first defined.
    const QList<QZiConfigEntry>& children() const { return m_children; }
    /// The child entry called name, or null.
    const QZiConfigEntry* child(const QString& name) const;

    /// Gives the entry a value, its comment and its line; hasValue() is true from then on.
    void setValue(const QString& value, const QString& comment, int line);
    /// Changes the value text only; hasValue() stays as it is.
    void setValueText(const QString& value) { m_value = value; }
    /// Replaces the comment.
    void setComment(const QString& comment) { m_comment = comment; }
    /// Replaces the line number.
    void setLine(int line) { m_line = line; }
    /// The child called name, made (with the given line) when there is none yet.
    QZiConfigEntry& ensureChild(const QString& name, int line);

private:
    static constexpr qsizetype maxChildrenWithoutIndex = 16;

    qsizetype indexOfChild(const QString& name) const;

    /// An entry shares the links of its parent's path instead of a copy of the whole text, so
    /// that deep names take memory in proportion to their depth, not its square.
    struct PathLink {
        QString part;
        std::shared_ptr<const PathLink> parent;
    };

    QString m_name;
    std::shared_ptr<const PathLink> m_path;
    QString m_value;
    QString m_comment;
    int m_line = 0;
    bool m_hasValue = false;
    QList<QZiConfigEntry> m_children;
    /// Child positions by name, kept once there are more than maxChildrenWithoutIndex children.
    QHash<QString, qsizetype> m_childIndex;
};
