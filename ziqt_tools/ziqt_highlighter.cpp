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
    whiteSpaceRule = { QRegularExpression(QStringLiteral("[ |\t]")), whiteSpaceFormat };
    // Compiled once here rather than at the first line.
    for (HighlightingRule& rule : highlightingRules)
        rule.pattern.optimize();
    whiteSpaceRule.pattern.optimize();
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
    // Matches that follow each other directly are formatted in one go: the one-character
    // rules match most of every line, character by character.
    QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
    qsizetype runStart = -1;
    qsizetype runEnd = -1;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() != runEnd) {
            if (runStart >= 0)
                setFormat(int(runStart), int(runEnd - runStart), rule.format);
            runStart = match.capturedStart();
        }
        runEnd = match.capturedEnd();
    }
    if (runStart >= 0)
        setFormat(int(runStart), int(runEnd - runStart), rule.format);
}

void ConfigHighlighter::highlightBlock(const QString& text)
{
    for (const HighlightingRule& rule : qAsConst(highlightingRules))
        applyRule(rule, text);
    setCurrentBlockState(0);
    applyRule(whiteSpaceRule, text);
}
