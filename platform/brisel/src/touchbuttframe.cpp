/*
 * Keeps an exclusive QButtonGroup, a box layout and a list of buttons in step, so that a button's
 * group id is also its list index. A tap, or setCurrentIndex with a valid index, checks a button;
 * the group's idToggled then reaches button_toggled, which records the index and emits
 * currentChanged. setButtons and the clearing of the choice bypass that path and update the index
 * themselves.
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

class TouchButtFramePrivate {
public:
    QBoxLayout* boxLayout = nullptr;
    QButtonGroup* group = nullptr;
    QList<TouchButton*> buttonList;
    Qt::Orientation direction = Qt::Horizontal;
    int current = -1;
    // Holds an index set while there were no buttons, until setButtons takes it; negative when
    // none waits.
    int pendingIndex = -1;
};

TouchButtFrame::TouchButtFrame(QWidget* parent, Qt::Orientation orientation)
    : QFrame(parent)
    , d(std::make_unique<TouchButtFramePrivate>())
{
    d->boxLayout = new QBoxLayout(boxDirection(orientation), this);
    d->group = new QButtonGroup(this);
    d->direction = orientation;
    d->boxLayout->setContentsMargins(0, 0, 0, 0);
    d->group->setExclusive(true);
    connect(d->group, &QButtonGroup::idToggled, this, &TouchButtFrame::button_toggled);
    connect(d->group, &QButtonGroup::idClicked, this, &TouchButtFrame::clicked);
}

TouchButtFrame::~TouchButtFrame() = default;

Qt::Orientation TouchButtFrame::orientation() const { return d->direction; }

int TouchButtFrame::count() const { return d->buttonList.size(); }

int TouchButtFrame::currentIndex() const { return d->current; }

void TouchButtFrame::setOrientation(Qt::Orientation orientation)
{
    d->direction = orientation;
    d->boxLayout->setDirection(boxDirection(orientation));
}

QStringList TouchButtFrame::buttons() const
{
    QStringList texts;
    for (const TouchButton* button : d->buttonList)
        texts << button->text();
    return texts;
}

// value() gives null for an index outside the list, which currentText relies on when the choice is
// -1.
TouchButton* TouchButtFrame::button(int index) const { return d->buttonList.value(index); }

QString TouchButtFrame::currentText() const
{
    const TouchButton* chosen = button(d->current);
    return chosen ? chosen->text() : QString();
}

void TouchButtFrame::setButtons(const QStringList& texts)
{
    // A waiting index wins over the current one: with 2 waiting, three texts choose the third
    // button, but two texts choose the first.
    int chosen = d->pendingIndex >= 0 ? d->pendingIndex : d->current;
    d->pendingIndex = -1;
    removeButtons();
    for (const QString& text : texts)
        addButton(text);
    if (d->buttonList.isEmpty())
        chosen = -1;
    else if (chosen < 0 || chosen >= d->buttonList.size())
        chosen = 0;
    // Checked with the group's signals blocked: currentChanged comes once, also when the index
    // stays the same number for other buttons.
    if (chosen >= 0) {
        const QSignalBlocker blocker(d->group);
        d->buttonList.at(chosen)->setChecked(true);
    }
    d->current = chosen;
    emit currentChanged(d->current);
}

void TouchButtFrame::setCurrentIndex(int index)
{
    if (d->buttonList.isEmpty()) {
        d->pendingIndex = index;
        return;
    }
    if (index < 0 || index >= d->buttonList.size())
        index = -1;
    if (index == d->current)
        return;
    if (index >= 0) {
        d->buttonList.at(index)->setChecked(true);
        return; // button_toggled takes the change over
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for a
    // moment. button_toggled ignores unchecking, hence the index and the signal are handled here.
    d->group->setExclusive(false);
    d->buttonList.at(d->current)->setChecked(false);
    d->group->setExclusive(true);
    d->current = -1;
    emit currentChanged(-1);
}

void TouchButtFrame::button_toggled(int id, bool checked)
{
    // Moving the choice toggles the old button off and the new one on; only the latter counts, so
    // currentChanged comes once.
    if (!checked || id == d->current)
        return;
    d->current = id;
    emit currentChanged(id);
}

// The old buttons are deleted later: setButtons may run from a slot of one of their signals.
void TouchButtFrame::removeButtons()
{
    for (TouchButton* button : std::as_const(d->buttonList)) {
        d->group->removeButton(button);
        d->boxLayout->removeWidget(button);
        // deleteLater waits for the event loop, so the button would otherwise stay visible until
        // then.
        button->hide();
        button->deleteLater();
    }
    d->buttonList.clear();
}

void TouchButtFrame::addButton(const QString& text)
{
    auto* button = new TouchButton(text, this);
    button->setCheckable(true);
    // The id is the list's size before the append, which is the new button's index.
    d->group->addButton(button, d->buttonList.size());
    d->boxLayout->addWidget(button);
    d->buttonList << button;
}
