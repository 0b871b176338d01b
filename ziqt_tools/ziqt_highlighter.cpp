#include "ziqt_highlighter.h"

ConfigHighlighter::ConfigHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
{
    // Later rules win over earlier ones on the characters they both match.
    addRule(QStringLiteral("[^=]"), QColor(0, 64, 154));
    addRule(QStringLiteral("=[^\n]*"), QColor(192, 0, 0));
    addRule(QStringLiteral("="), QColor(96, 126, 0), true);
    addRule(QStringLiteral("\\[.*\\]"), QColor(0, 32, 64), true);
    addRule(QStringLiteral("#[^\n]*"), QColor(128, 128, 128), false, true);
    whiteSpaceFormat.setForeground(QColor(210, 210, 210));
}

void ConfigHighlighter::addRule(const QString& pattern, const QColor& color, bool bold, bool italic)
{
    HighlightingRule rule;
    rule.pattern = QRegularExpression(pattern);
    rule.format.setForeground(color);
    if (bold)
        rule.format.setFontWeight(QFont::Bold);
    if (italic)
        rule.format.setFontItalic(true);
    highlightingRules.append(rule);
}

void ConfigHighlighter::applyRule(const HighlightingRule& rule, const QString& text)
{
    QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
    }
}

void ConfigHighlighter::highlightBlock(const QString& text)
{
    for (const HighlightingRule& rule : qAsConst(highlightingRules))
        applyRule(rule, text);
    setCurrentBlockState(0);
    const HighlightingRule whiteSpace { QRegularExpression(QStringLiteral("[ |\t]")),
        whiteSpaceFormat };
    applyRule(whiteSpace, text);
}
