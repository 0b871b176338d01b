/*
 * Places a strip of line numbers to the left of a plain-text editor inside one frame. The strip is
 * a bare widget: an event filter catches its paint events and draws the numbers from the editor's
 * current layout. The editor's signals drive it, a new block count setting its width and an update
 * request repainting it. Text and read-only state live in the editor alone, and the accessors
 * forward to it.
 */
#include "jov_widgets/q_code_edit.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace {
constexpr int numberPadding = 6;
}

class QCodeEditPrivate {
public:
    QPlainTextEdit* edit = nullptr;
    QWidget* numbers = nullptr;
};

QCodeEdit::QCodeEdit(QWidget* parent)
    : QFrame(parent)
    , d(std::make_unique<QCodeEditPrivate>())
{
    d->edit = new QPlainTextEdit(this);
    d->numbers = new QWidget(this);
    setFrameShape(QFrame::StyledPanel);
    d->edit->setFrameShape(QFrame::NoFrame);
    d->edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    d->edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    d->edit->setReadOnly(true);
    // The strip measures and draws with the editor's font, so a number is as tall as its line.
    d->numbers->setFont(d->edit->font());
    d->numbers->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->numbers);
    layout->addWidget(d->edit);
    connect(d->edit, &QPlainTextEdit::blockCountChanged, this, &QCodeEdit::updateLineNumberWidth);
    // The editor sends this on scrolling as well as on changes to the text; its arguments are
    // dropped and the whole strip is repainted.
    connect(d->edit, &QPlainTextEdit::updateRequest, d->numbers, qOverload<>(&QWidget::update));
    // The first width is set by hand, as no block count change has been signalled yet.
    updateLineNumberWidth();
}

QCodeEdit::~QCodeEdit()
{
    // The base destructor hides the editor, which still signals; nothing of ours is left then.
    d->edit->disconnect(this);
    d->numbers->removeEventFilter(this);
}

QPlainTextEdit* QCodeEdit::textEdit() const { return d->edit; }

QTextDocument* QCodeEdit::document() const { return d->edit->document(); }

QString QCodeEdit::toPlainText() const { return d->edit->toPlainText(); }

void QCodeEdit::setPlainText(const QString& text) { d->edit->setPlainText(text); }

bool QCodeEdit::isReadOnly() const { return d->edit->isReadOnly(); }

void QCodeEdit::setReadOnly(bool readOnly) { d->edit->setReadOnly(readOnly); }

int QCodeEdit::lineNumberWidth() const
{
    // The strip widens with the digit count: 99 lines need two digits, 100 need three. With digits
    // 8 pixels wide, 100 lines give 2 * 6 + 3 * 8 = 36.
    const int digits = QString::number(qMax(1, d->edit->blockCount())).size();
    return 2 * numberPadding
        + d->numbers->fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void QCodeEdit::updateLineNumberWidth() { d->numbers->setFixedWidth(lineNumberWidth()); }

bool QCodeEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->numbers && event->type() == QEvent::Paint) {
        paintLineNumbers();
        // Returning true ends the event here, so the strip's own paint handler does not run.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void QCodeEdit::paintLineNumbers()
{
    QPainter painter(d->numbers);
    painter.fillRect(d->numbers->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Number and editor viewport share their top edge, so editor positions serve as is.
    const int offset
        = d->edit->viewport()->mapTo(this, QPoint()).y() - d->numbers->mapTo(this, QPoint()).y();
    const int lineHeight = d->numbers->fontMetrics().height();
    // Starts at the block at the top of the viewport, so lines scrolled past above cost nothing.
    QTextBlock block = d->edit->cursorForPosition(QPoint(0, 0)).block();
    while (block.isValid()) {
        const int top = d->edit->cursorRect(QTextCursor(block)).top() + offset;
        if (top > d->numbers->height())
            break;
        // Hidden blocks are skipped but still counted, so later lines keep their true numbers;
        // block numbers start at 0, hence the + 1.
        if (block.isVisible())
            painter.drawText(QRect(0, top, d->numbers->width() - numberPadding, lineHeight),
                Qt::AlignRight | Qt::AlignVCenter, QString::number(block.blockNumber() + 1));
        block = block.next();
    }
}
