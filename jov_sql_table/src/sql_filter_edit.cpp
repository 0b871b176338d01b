/*
 * Pairs an operator box with a value editor and turns the two into one SQL condition. A change of
 * the value reaches value_changed, which either switches the operator on or emits filterChanged; a
 * change of the operator is passed on as filterChanged directly. filter() reads both widgets
 * afresh on each call, so no condition is stored that could become stale.
 */
#include "sql_filter_edit.h"

#include "sql_literal.h"
#include "sql_uni_edit.h"

#include <QComboBox>
#include <QHBoxLayout>

SQLFilterEdit::SQLFilterEdit(
    const ColumnProperties& properties, const QString& connectionName, QWidget* parent)
    : QWidget(parent)
    , properties(properties)
    , connectionName(connectionName)
    , edit(new SQLUniEdit(properties, connectionName))
    , operatorBox(new QComboBox)
{
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    operatorBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The entries follow the order of the Operator enum, whose values serve as indexes of this box
    // and of the comparisons array in filter().
    operatorBox->addItems(
        { QStringLiteral(" "), tr("="), tr("≈"), tr("≠"), tr(">"), tr("≥"), tr("<"), tr("≤") });
    operatorBox->setCurrentIndex(Off);

    connect(edit, &SQLUniEdit::valueChanged, this, &SQLFilterEdit::value_changed);
    connect(operatorBox, &QComboBox::currentIndexChanged, this, &SQLFilterEdit::filterChanged);

    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(operatorBox);
    layout->addWidget(edit);
    setLayout(layout);
}

SQLFilterEdit::~SQLFilterEdit()
{
    // A deleted child leaves its parent, so QWidget's destructor does not delete it a second time.
    delete edit;
    delete operatorBox;
}

void SQLFilterEdit::setProp(const ColumnProperties& properties)
{
    this->properties = properties;
    edit->setProp(properties);
}

void SQLFilterEdit::value_changed()
{
    // Typing a value switches the filter on. The switch itself reports the change: while the
    // operator was off the condition did not change, and a refresh for it would be wasted.
    if (operatorBox->currentIndex() == Off)
        operatorBox->setCurrentIndex(properties.isText ? Like : Equal);
    else
        emit filterChanged();
}

void SQLFilterEdit::clear()
{
    edit->setValue(QVariant());
    // Off is set last: if setValue reports a change, value_changed switches the operator on.
    operatorBox->setCurrentIndex(Off);
}

QString SQLFilterEdit::filter() const
{
    // The entry for Like is "=" because a column that is not text skips the LIKE branch and
    // compares for equality.
    static const char* const comparisons[] = { "", "=", "=", "!=", ">", ">=", "<", "<=" };
    const int op = operatorBox->currentIndex();
    if (op <= Off || op > LessEqual)
        return QString();
    const QString value = edit->value(false);
    if (value.isEmpty())
        return QString();
    if (properties.isText && op == Like) {
        return properties.fullName(connectionName) + QLatin1String(" LIKE ")
            + SQLLiteral::containsPattern(edit->rawValue(false), connectionName);
    }
    return properties.fullName(connectionName) + QLatin1String(comparisons[op]) + value;
}
