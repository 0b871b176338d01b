/*
 * Shows plain text in a fixed-width font with a strip of line numbers on its left. The editor
 * widget holds the text; the strip is a bare child widget that the frame paints through an event
 * filter. The editor's signals drive the strip: a changed block count resizes it, and a scroll or
 * redraw of the text repaints it. Painting asks the editor where its lines lie, so no scroll
 * position is stored here.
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

QCodeEdit::QCodeEdit(QWidget* parent)
    : QFrame(parent)
    , m_edit(new QPlainTextEdit(this))
    , m_numbers(new QWidget(this))
{
    setFrameShape(QFrame::StyledPanel);
    m_edit->setFrameShape(QFrame::NoFrame);
    // Without wrapping each block takes one row, so one number per block labels every row.
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_edit->setReadOnly(true);
    m_numbers->setFont(m_edit->font());
    m_numbers->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_numbers);
    layout->addWidget(m_edit);
    connect(m_edit, &QPlainTextEdit::blockCountChanged, this, &QCodeEdit::updateLineNumberWidth);
    // The signal carries a rectangle and a scroll distance; the overload without arguments drops
    // both and repaints the whole strip.
    connect(m_edit, &QPlainTextEdit::updateRequest, m_numbers, qOverload<>(&QWidget::update));
    updateLineNumberWidth();
}

QCodeEdit::~QCodeEdit()
{
    // The base destructor hides the editor, which still signals; nothing of ours is left then.
    m_edit->disconnect(this);
    m_numbers->removeEventFilter(this);
}

QTextDocument* QCodeEdit::document() const { return m_edit->document(); }

QString QCodeEdit::toPlainText() const { return m_edit->toPlainText(); }

void QCodeEdit::setPlainText(const QString& text) { m_edit->setPlainText(text); }

bool QCodeEdit::isReadOnly() const { return m_edit->isReadOnly(); }

void QCodeEdit::setReadOnly(bool readOnly) { m_edit->setReadOnly(readOnly); }

int QCodeEdit::lineNumberWidth() const
{
    // 120 blocks give "120", so three digits; if a digit is 7 pixels wide, the width is 2 * 6 + 7
    // * 3 = 33.
    const int digits = QString::number(qMax(1, m_edit->blockCount())).size();
    return 2 * numberPadding
        + m_numbers->fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void QCodeEdit::updateLineNumberWidth() { m_numbers->setFixedWidth(lineNumberWidth()); }

bool QCodeEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the paint event here, so the plain widget does not handle it as well.
    if (watched == m_numbers && event->type() == QEvent::Paint) {
        paintLineNumbers();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void QCodeEdit::paintLineNumbers()
{
    QPainter painter(m_numbers);
    painter.fillRect(m_numbers->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Number and editor viewport share their top edge, so editor positions serve as is.
    const int offset
        = m_edit->viewport()->mapTo(this, QPoint()).y() - m_numbers->mapTo(this, QPoint()).y();
    const int lineHeight = m_numbers->fontMetrics().height();
    // Starting at the block on the viewport's top edge keeps the work in step with the lines
    // shown, not with the document's length.
    QTextBlock block = m_edit->cursorForPosition(QPoint(0, 0)).block();
    while (block.isValid()) {
        const int top = m_edit->cursorRect(QTextCursor(block)).top() + offset;
        if (top > m_numbers->height())
            break;
        if (block.isVisible())
            painter.drawText(QRect(0, top, m_numbers->width() - numberPadding, lineHeight),
                Qt::AlignRight | Qt::AlignVCenter, QString::number(block.blockNumber() + 1));
        block = block.next();
    }
}
