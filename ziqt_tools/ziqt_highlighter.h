#pragma once

#include "ziqt_utils_export.h"

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

// Colours connection configuration text: [section] lines, key = value lines, # comments,
// and blanks, tabs and vertical bars in light grey. Each line stands alone.
class ZIQT_UTILS_EXPORT ConfigHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    struct HighlightingRule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    explicit ConfigHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    void addRule(
        const QString& pattern, const QColor& color, bool bold = false, bool italic = false);
    void applyRule(const HighlightingRule& rule, const QString& text);

    QVector<HighlightingRule> highlightingRules;
    QTextCharFormat whiteSpaceFormat;
    // Applied last to every line; made once, since its pattern and format never change.
    HighlightingRule whiteSpaceRule;
};
