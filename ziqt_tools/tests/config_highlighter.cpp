/*
 * Checks the colours ConfigHighlighter gives to configuration text by turning them into letters. A
 * test puts text in a QTextDocument, runs the highlighter and reads the formats back from the
 * block's layout, so a mistake shows up as a differing letter at its column. The colours and font
 * styles listed in lookOf have to match the highlighter's exactly, or the letter becomes '?'.
 */
#include "ziqt_highlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {

// One letter per character for the look it was given: K key, V value, E equals sign,
// S section, C comment, W white space, '.' none, '?' a look of no rule.
QChar lookOf(const QTextCharFormat& format)
{
    if (!format.hasProperty(QTextFormat::ForegroundBrush))
        return '.';
    const QColor color = format.foreground().color();
    const bool bold = format.fontWeight() == QFont::Bold;
    const bool italic = format.fontItalic();
    struct Look {
        QColor color;
        bool bold;
        bool italic;
        char letter;
    };
    static const Look looks[] = {
        { QColor(0, 64, 154), false, false, 'K' },
        { QColor(192, 0, 0), false, false, 'V' },
        { QColor(96, 126, 0), true, false, 'E' },
        { QColor(0, 32, 64), true, false, 'S' },
        { QColor(128, 128, 128), false, true, 'C' },
        { QColor(210, 210, 210), false, false, 'W' },
    };
    for (const Look& look : looks)
        if (look.color == color && look.bold == bold && look.italic == italic)
            return look.letter;
    return '?';
}

QString looksOfLine(const QTextBlock& block)
{
    // The length of a block counts its separator too, so an empty line has length 1 and gives an
    // empty string.
    QString looks(block.length() - 1, '.');
    // Where ranges overlap the later one wins, and the bound on i keeps a range from writing past
    // the end of the string.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        for (int i = range.start; i < range.start + range.length && i < looks.size(); ++i)
            looks[i] = lookOf(range.format);
    return looks;
}

} // namespace

class TestConfigHighlighter : public QObject {
    Q_OBJECT
private slots:
    void formatsEachCharacter_data();
    void formatsEachCharacter();
    void everyLineEndsInStateZero();
};

void TestConfigHighlighter::formatsEachCharacter_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("looks");
    QTest::newRow("key = value") << "key = value"
                                 << "KKKWEWVVVVV";
    // Only the text before the first equals sign is a key: a is K, while b and c are both V.
    QTest::newRow("two equals signs") << "a = b = c"
                                      << "KWEWVWEWV";
    QTest::newRow("comment after a value") << "key = 5 # note"
                                           << "KKKWEWVWCWCCCC";
    QTest::newRow("section with a comment") << "[section] # comment"
                                            << "SSSSSSSSSWCWCCCCCCC";
    QTest::newRow("empty line") << ""
                                << "";
    // The bar takes the white-space look, and the ro after it is a value again.
    QTest::newRow("bar and tab") << "\tpath = /dev/tty|ro"
                                 << "WKKKKWEWVVVVVVVVWVV";
    QTest::newRow("equals sign in a comment") << "# a = b"
                                              << "CWCWCWC";
    // The section look wins over the value look here.
    QTest::newRow("brackets in a value") << "k=[x]"
                                         << "KESSS";
}

void TestConfigHighlighter::formatsEachCharacter()
{
    QFETCH(QString, line);
    QFETCH(QString, looks);
    QTextDocument document;
    auto* highlighter = new ConfigHighlighter(&document);
    document.setPlainText(line);
    // A QSyntaxHighlighter queues its first pass for the event loop, which does not run here, so
    // the pass is made directly.
    highlighter->rehighlight();
    QCOMPARE(looksOfLine(document.firstBlock()), looks);
}

void TestConfigHighlighter::everyLineEndsInStateZero()
{
    QTextDocument document;
    auto* highlighter = new ConfigHighlighter(&document);
    document.setPlainText("[device]\n\nname = gps\n# done");
    highlighter->rehighlight();
    QCOMPARE(document.blockCount(), 4);
    // A block that was given no state reports -1, so 0 on all four lines, the empty one included,
    // shows that the state was set.
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        QCOMPARE(block.userState(), 0);
    QCOMPARE(document.findBlockByNumber(1).layout()->formats().size(), 0);
    // The document owns its highlighter.
    QCOMPARE(highlighter->parent(), &document);
}

QTEST_MAIN(TestConfigHighlighter)
#include "config_highlighter.moc"
