#include "jov_widgets/c_line_edit.h"

#include <QAction>

// Nothing yet; it keeps room for state without a change of the class's size.
class CLineEditPrivate { };

CLineEdit::CLineEdit(QWidget* parent)
    : QLineEdit(parent)
    , d(std::make_unique<CLineEditPrivate>())
{
    setUpClearButton();
}

CLineEdit::CLineEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent)
    , d(std::make_unique<CLineEditPrivate>())
{
    setUpClearButton();
}

CLineEdit::~CLineEdit() = default;

void CLineEdit::setUpClearButton()
{
    setClearButtonEnabled(true);
    // Qt keeps the button as an action of the line edit; its trigger is the user's click.
    if (auto* action = findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
        connect(action, &QAction::triggered, this, &CLineEdit::cleared);
}
