#pragma once

#include <QStringMatcher>
#include <QStyledItemDelegate>

// Paints the cells that hold the searched text with a highlight, the current match stronger.
// Painting looks at the text itself, so a search marks nothing in the items and highlighting a
// million matches costs no more than highlighting one.
class ZiDumpHighlight : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ZiDumpHighlight(QObject* parent = nullptr);

    void setNeedle(const QString& needle);
    void setCurrent(const QModelIndex& index);

    // Public so that what a cell would be painted with can be asked without painting it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QStringMatcher m_matcher;
    QPersistentModelIndex m_current;
};
