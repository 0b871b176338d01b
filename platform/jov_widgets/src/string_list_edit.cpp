/*
 * Edits a list of strings kept in an editable combo box, with one button to add the typed text and
 * one to remove the current item. The combo box is the only store, so items() reads the list back
 * from it. Each change to the list refreshes the buttons and then emits itemsChanged.
 */
#include "jov_widgets/string_list_edit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

class StringListEditPrivate {
public:
    QComboBox* combo = nullptr;
    QToolButton* add = nullptr;
    QToolButton* remove = nullptr;
};

StringListEdit::StringListEdit(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<StringListEditPrivate>())
{
    d->combo = new QComboBox(this);
    d->add = new QToolButton(this);
    d->remove = new QToolButton(this);
    d->combo->setEditable(true);
    // Items are added by the button only, so that Return does not add them twice.
    d->combo->setInsertPolicy(QComboBox::NoInsert);
    d->combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    d->add->setText(QStringLiteral("+"));
    d->add->setToolTip(tr("Add the typed text to the list"));
    d->remove->setText(QStringLiteral("\u2212"));
    d->remove->setToolTip(tr("Remove the shown item from the list"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(d->combo);
    layout->addWidget(d->add);
    layout->addWidget(d->remove);
    connect(d->add, &QToolButton::clicked, this, &StringListEdit::addCurrentText);
    connect(d->remove, &QToolButton::clicked, this, &StringListEdit::removeCurrentItem);
    connect(d->combo->lineEdit(), &QLineEdit::returnPressed, this, &StringListEdit::addCurrentText);
    connect(d->combo->lineEdit(), &QLineEdit::textChanged, this, &StringListEdit::updateButtons);
    // The index can change while the text stays the same, which textChanged would not report.
    connect(d->combo, &QComboBox::currentIndexChanged, this, &StringListEdit::updateButtons);
    updateButtons();
}

StringListEdit::~StringListEdit() = default;

QComboBox* StringListEdit::comboBox() const { return d->combo; }

// Text typed but not yet added is not part of the result.
QStringList StringListEdit::items() const
{
    QStringList list;
    for (int i = 0; i < d->combo->count(); ++i)
        list.append(d->combo->itemText(i));
    return list;
}

// Emits itemsChanged even when the new list equals the old one, so a slot that calls this again
// would loop.
void StringListEdit::setItems(const QStringList& items)
{
    d->combo->clear();
    d->combo->addItems(items);
    d->combo->setCurrentIndex(items.isEmpty() ? -1 : 0);
    updateButtons();
    emit itemsChanged();
}

void StringListEdit::addCurrentText()
{
    const QString text = d->combo->currentText();
    // The text of the item shown is no new text: the user typed nothing since it was chosen
    // (the combo box also passes Return on, so one key press arrives here twice).
    const int index = d->combo->currentIndex();
    // Compares with the current item only, not with the whole list.
    if (text.isEmpty() || (index >= 0 && d->combo->itemText(index) == text))
        return;
    d->combo->addItem(text);
    // Makes the new item current, so a second call for the same Return finds its text equal and
    // stops. After "c" is added to "a" and "b", index 2 holds "c".
    d->combo->setCurrentIndex(d->combo->count() - 1);
    updateButtons();
    emit itemsChanged();
}

void StringListEdit::removeCurrentItem()
{
    // The index decides what goes, not the text in the field: with "b" current and "x" typed over
    // it, "b" is removed.
    const int index = d->combo->currentIndex();
    if (index < 0)
        return;
    d->combo->removeItem(index);
    updateButtons();
    emit itemsChanged();
}

// Removal depends on the index alone, so it stays possible while the field is empty.
void StringListEdit::updateButtons()
{
    d->add->setEnabled(!d->combo->currentText().isEmpty());
    d->remove->setEnabled(d->combo->currentIndex() >= 0);
}
