#include "jov_widgets/c_line_edit.h"

#include <QAction>

CLineEdit::CLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setUpClearButton();
}

CLineEdit::CLineEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent)
{
    setUpClearButton();
}

void CLineEdit::setUpClearButton()
{
    setClearButtonEnabled(true);
    // Qt keeps the button as an action of the line edit; its trigger is the user's click.
    if (auto* action = findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
        connect(action, &QAction::triggered, this, &CLineEdit::cleared);
}
