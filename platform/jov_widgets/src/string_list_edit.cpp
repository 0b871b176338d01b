/*
 * Edits a list of strings in one editable combo box with an add and a remove button. The combo box
 * is the only store: its items are the list, its current index marks what removal takes, and its
 * edit field holds the text to add. Each change to the list made here ends by updating the buttons
 * and emitting itemsChanged; calls that change nothing return before that.
 */
#include "jov_widgets/string_list_edit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

StringListEdit::StringListEdit(QWidget* parent)
    : QWidget(parent)
    , m_combo(new QComboBox(this))
    , m_add(new QToolButton(this))
    , m_remove(new QToolButton(this))
{
    // This must come before the connections below, since a combo box has no line edit until it is
    // editable.
    m_combo->setEditable(true);
    // Items are added by the button only, so that Return does not add them twice.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_add->setText(QStringLiteral("+"));
    m_add->setToolTip(tr("Add the typed text to the list"));
    m_remove->setText(QStringLiteral("\u2212"));
    m_remove->setToolTip(tr("Remove the shown item from the list"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_combo);
    layout->addWidget(m_add);
    layout->addWidget(m_remove);
    connect(m_add, &QToolButton::clicked, this, &StringListEdit::addCurrentText);
    connect(m_remove, &QToolButton::clicked, this, &StringListEdit::removeCurrentItem);
    connect(m_combo->lineEdit(), &QLineEdit::returnPressed, this, &StringListEdit::addCurrentText);
    connect(m_combo->lineEdit(), &QLineEdit::textChanged, this, &StringListEdit::updateButtons);
    connect(m_combo, &QComboBox::currentIndexChanged, this, &StringListEdit::updateButtons);
    updateButtons();
}

QStringList StringListEdit::items() const
{
    QStringList list;
    for (int i = 0; i < m_combo->count(); ++i)
        list.append(m_combo->itemText(i));
    return list;
}

void StringListEdit::setItems(const QStringList& items)
{
    m_combo->clear();
    m_combo->addItems(items);
    // An index of -1 means no item, which leaves the remove button disabled for an empty list.
    m_combo->setCurrentIndex(items.isEmpty() ? -1 : 0);
    updateButtons();
    emit itemsChanged();
}

void StringListEdit::addCurrentText()
{
    const QString text = m_combo->currentText();
    // The text of the item shown is no new text: the user typed nothing since it was chosen
    // (the combo box also passes Return on, so one key press arrives here twice).
    const int index = m_combo->currentIndex();
    // Only the current item is compared: with "a" current, the text "c" is appended, and so is a
    // "b" that already stands elsewhere in the list.
    if (text.isEmpty() || (index >= 0 && m_combo->itemText(index) == text))
        return;
    m_combo->addItem(text);
    // Making the new item current is what lets the check above turn away the second arrival of the
    // same Return.
    m_combo->setCurrentIndex(m_combo->count() - 1);
    updateButtons();
    emit itemsChanged();
}

void StringListEdit::removeCurrentItem()
{
    // The index decides, not the edit field, so the current item goes even if other text stands in
    // the field.
    const int index = m_combo->currentIndex();
    if (index < 0)
        return;
    m_combo->removeItem(index);
    updateButtons();
    emit itemsChanged();
}

void StringListEdit::updateButtons()
{
    // Adding is enabled for any text, even that of the current item, for which addCurrentText then
    // does nothing.
    m_add->setEnabled(!m_combo->currentText().isEmpty());
    m_remove->setEnabled(m_combo->currentIndex() >= 0);
}
