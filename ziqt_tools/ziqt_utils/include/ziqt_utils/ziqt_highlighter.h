#pragma once

#include "ziqt_utils/ziqt_utils_export.h"

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <memory>

class ConfigHighlighterPrivate;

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
    ~ConfigHighlighter() override;

protected:
    void highlightBlock(const QString& text) override;

private:
    void applyRule(const HighlightingRule& rule, const QString& text);

    std::unique_ptr<ConfigHighlighterPrivate> d;
};
