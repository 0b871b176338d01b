/*
 * Pairs a value editor with a check box and tracks whether the value was really given. The box's
 * state enables or disables the editor, while given remembers a changed value or a ticking click.
 * A new column set through setProp starts again with given cleared.
 */
#include "sql_new_edit.h"

#include "sql_uni_edit.h"

#include <QCheckBox>
#include <QHBoxLayout>

SQLNewEdit::SQLNewEdit(
    const ColumnProperties& properties, const QString& connectionName, QWidget* parent)
    : QWidget(parent)
    , properties(properties)
    , edit(new SQLUniEdit(properties, connectionName))
    , useCheck(new QCheckBox)
{
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    useCheck->setChecked(true);
    useCheck->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(useCheck, &QCheckBox::toggled, edit, &SQLUniEdit::setEnabled);
    connect(edit, &SQLUniEdit::valueChanged, this, [this]() { given = true; });
    // Unlike toggled, clicked ignores setChecked, so the calls below leave given false; unticking
    // keeps an earlier true.
    connect(useCheck, &QCheckBox::clicked, this, [this](bool on) { given = given || on; });

    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(useCheck);
    layout->addWidget(edit);
    setLayout(layout);

    // The value editor was built for these properties already: setProp would build it again.
    fitCheckToColumn();
    // The database generates a key unless the user switches it on.
    useCheck->setChecked(!properties.primaryKey);
}

SQLNewEdit::~SQLNewEdit()
{
    // The layout made both widgets children of this one; deleting a child detaches it, so QWidget
    // does not delete it twice.
    delete edit;
    delete useCheck;
}

void SQLNewEdit::setProp(const ColumnProperties& properties)
{
    this->properties = properties;
    edit->setProp(properties);
    // Must follow edit->setProp, so that a valueChanged sent during the rebuild does not count.
    given = false;
    fitCheckToColumn();
}

void SQLNewEdit::fitCheckToColumn()
{
    useCheck->setEnabled(properties.optional);
    if (!useCheck->isEnabled())
        useCheck->setChecked(true);
}

bool SQLNewEdit::isUsed() const { return useCheck->isChecked(); }

bool SQLNewEdit::isIncluded() const { return given && isUsed(); }
