/*
 * Colours cells at paint time: the view asks initStyleOption for each cell's style, which is
 * adjusted if the text contains the needle.
 */
#include "zidump_highlight.h"

ZiDumpHighlight::ZiDumpHighlight(QObject* parent)
    : QStyledItemDelegate(parent)
{
    m_matcher.setCaseSensitivity(Qt::CaseInsensitive);
}

void ZiDumpHighlight::setNeedle(const QString& needle) { m_matcher.setPattern(needle); }

void ZiDumpHighlight::setCurrent(const QModelIndex& index) { m_current = index; }

void ZiDumpHighlight::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // An empty pattern would be found in any text, so it is ruled out first.
    if (m_matcher.pattern().isEmpty() || m_matcher.indexIn(option->text) < 0)
        return;
    // The column is not compared, so all matching cells of the current row get the stronger
    // colour.
    const bool current = m_current.isValid() && m_current.row() == index.row()
        && m_current.parent() == index.parent();
    option->backgroundBrush = current ? QColor(0xff, 0xa0, 0x40) : QColor(0xff, 0xf0, 0x60);
    option->palette.setColor(QPalette::Text, Qt::black);
}
