#include "ziqt_utils/ziqt_highlighter.h"

#include <QVector>

namespace {
ConfigHighlighter::HighlightingRule makeRule(
    const QString& pattern, const QColor& color, bool bold = false, bool italic = false)
{
    ConfigHighlighter::HighlightingRule rule;
    rule.pattern = QRegularExpression(pattern);
    rule.format.setForeground(color);
    if (bold)
        rule.format.setFontWeight(QFont::Bold);
    if (italic)
        rule.format.setFontItalic(true);
    // Compiled once here rather than at the first line.
    rule.pattern.optimize();
    return rule;
}
}

class ConfigHighlighterPrivate {
public:
    // Later rules win over earlier ones on the characters they both match.
    const QVector<ConfigHighlighter::HighlightingRule> highlightingRules {
        makeRule(QStringLiteral("[^=]"), QColor(0, 64, 154)),
        makeRule(QStringLiteral("=[^\n]*"), QColor(192, 0, 0)),
        makeRule(QStringLiteral("="), QColor(96, 126, 0), true),
        makeRule(QStringLiteral("\\[.*\\]"), QColor(0, 32, 64), true),
        makeRule(QStringLiteral("#[^\n]*"), QColor(128, 128, 128), false, true),
    };
    // Applied last to every line; made once, since its pattern and format never change.
    const ConfigHighlighter::HighlightingRule whiteSpaceRule
        = makeRule(QStringLiteral("[ |\t]"), QColor(210, 210, 210));
};

ConfigHighlighter::ConfigHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
    , d(std::make_unique<ConfigHighlighterPrivate>())
{
}

ConfigHighlighter::~ConfigHighlighter() = default;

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
    for (const HighlightingRule& rule : d->highlightingRules)
        applyRule(rule, text);
    setCurrentBlockState(0);
    applyRule(d->whiteSpaceRule, text);
}
