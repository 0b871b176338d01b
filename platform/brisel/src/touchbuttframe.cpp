/*
 * Keeps a list of checkable buttons, a button group and a box layout in step, so that a button's
 * place in the list is also its id in the group. Taps, clicks and setCurrentIndex check a button,
 * and the group's toggle signal then updates the current index and announces it. Replacing the
 * buttons or clearing the choice bypasses that route and sets the index and emits directly.
 */
#include "touchbuttframe.h"

#include "touchbutton.h"

#include <QBoxLayout>
#include <QButtonGroup>

#include <utility>

namespace {

QBoxLayout::Direction boxDirection(Qt::Orientation orientation)
{
    return orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
}

} // namespace

TouchButtFrame::TouchButtFrame(QWidget* parent, Qt::Orientation orientation)
    : QFrame(parent)
    , boxLayout(new QBoxLayout(boxDirection(orientation), this))
    , group(new QButtonGroup(this))
    , direction(orientation)
{
    boxLayout->setContentsMargins(0, 0, 0, 0);
    group->setExclusive(true);
    connect(group, &QButtonGroup::idToggled, this, &TouchButtFrame::button_toggled);
    connect(group, &QButtonGroup::idClicked, this, &TouchButtFrame::clicked);
}

void TouchButtFrame::setOrientation(Qt::Orientation orientation)
{
    direction = orientation;
    boxLayout->setDirection(boxDirection(orientation));
}

QStringList TouchButtFrame::buttons() const
{
    QStringList texts;
    for (const TouchButton* button : buttonList)
        texts << button->text();
    return texts;
}

// An index outside the list gives null, which currentText relies on when current is -1.
TouchButton* TouchButtFrame::button(int index) const { return buttonList.value(index); }

QString TouchButtFrame::currentText() const
{
    const TouchButton* chosen = button(current);
    return chosen ? chosen->text() : QString();
}

void TouchButtFrame::setButtons(const QStringList& texts)
{
    // An index kept from before there were buttons wins over current. Kept index 2 chooses the
    // third of three new texts, but with only two texts it falls back to 0.
    int chosen = pendingIndex >= 0 ? pendingIndex : current;
    pendingIndex = -1;
    removeButtons();
    for (const QString& text : texts)
        addButton(text);
    if (buttonList.isEmpty())
        chosen = -1;
    else if (chosen < 0 || chosen >= buttonList.size())
        chosen = 0;
    // Checked with the group's signals blocked: currentChanged comes once, also when the index
    // stays the same number for other buttons.
    if (chosen >= 0) {
        const QSignalBlocker blocker(group);
        buttonList.at(chosen)->setChecked(true);
    }
    current = chosen;
    emit currentChanged(current);
}

void TouchButtFrame::setCurrentIndex(int index)
{
    if (buttonList.isEmpty()) {
        pendingIndex = index;
        return;
    }
    if (index < 0 || index >= buttonList.size())
        index = -1;
    if (index == current)
        return;
    if (index >= 0) {
        buttonList.at(index)->setChecked(true);
        return; // button_toggled takes the change over
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for this
    // one call. current is a valid index here, because -1 has already returned above.
    group->setExclusive(false);
    buttonList.at(current)->setChecked(false);
    group->setExclusive(true);
    current = -1;
    emit currentChanged(-1);
}

void TouchButtFrame::button_toggled(int id, bool checked)
{
    // Moving from 0 to 2 also reports button 0 as unchecked; only the checked one counts, so the
    // change is announced once.
    if (!checked || id == current)
        return;
    current = id;
    emit currentChanged(id);
}

// The old buttons are deleted later: setButtons may run from a slot of one of their signals.
void TouchButtFrame::removeButtons()
{
    for (TouchButton* button : std::as_const(buttonList)) {
        // Leaves the group at once, so its id is free for the new buttons while deletion is still
        // pending.
        group->removeButton(button);
        boxLayout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    buttonList.clear();
}

void TouchButtFrame::addButton(const QString& text)
{
    auto* button = new TouchButton(text, this);
    button->setCheckable(true);
    // The size before appending is the new button's index, which keeps ids equal to list
    // positions.
    group->addButton(button, buttonList.size());
    boxLayout->addWidget(button);
    buttonList << button;
}
