#pragma once

#include "ziqt_utils/ziqt_utils_export.h"

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <memory>

class ConfigHighlighterPrivate;

/// Colours connection configuration text in the document it is given: [section] lines,
/// key = value lines, # comments, and blanks, tabs and vertical bars in light grey. Each line
/// stands alone.
class ZIQT_UTILS_EXPORT ConfigHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    /// One colouring rule: the characters the pattern matches get the format.
    struct HighlightingRule {
        QRegularExpression pattern; ///< What the rule colours.
        QTextCharFormat format; ///< How it colours it.
    };

    /// Colours the document from now on; the document owns the highlighter.
    explicit ConfigHighlighter(QTextDocument* document);
    /// Leaves the document's text without colours.
    ~ConfigHighlighter() override;

protected:
    /// Colours one line of the document.
    void highlightBlock(const QString& text) override;

private:
    void applyRule(const HighlightingRule& rule, const QString& text);

    std::unique_ptr<ConfigHighlighterPrivate> d;
};
