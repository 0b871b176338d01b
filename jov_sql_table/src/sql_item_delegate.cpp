/*
 * Chooses, fills and reads the cell editors, and formats cells that have none open. createEditor
 * picks a combo box for a relation, an SQLFloatSpinBox for floating numbers and Qt's default
 * editor otherwise. setEditorData and setModelData then recognise the editor by its class, so a
 * new kind of editor needs a look at both. Floating numbers travel as text between model and spin
 * box, which keeps digits that a double would drop. The committing flag spans the write to the
 * model.
 */
#include "sql_item_delegate.h"

#include "sql_database.h"
#include "sql_float_spin_box.h"
#include "sql_query_model.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QTimeEdit>
#include <charconv>

namespace {

// The shortest text that reads back as the same float; as a double it would show the digits of
// the float's binary value (0.1f as 0.10000000149011612).
QString shortestFloatText(float value)
{
    char text[64];
    // Without a precision argument to_chars writes the shortest text that reads back equal. It
    // adds no terminating zero, so the length is taken from end.ptr.
    const std::to_chars_result end = std::to_chars(text, text + sizeof(text), value);
    return QString::fromLatin1(text, end.ptr - text);
}

bool isFloating(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// A DECIMAL read exactly is text and stays it; a double gives its shortest text.
QString numberText(const QVariant& value)
{
    // Float has to be tested first, because isFloating is true for it as well and would send it
    // through the double form.
    if (value.typeId() == QMetaType::Float)
        return shortestFloatText(value.toFloat());
    if (isFloating(value))
        return SQLFloatSpinBox::shortestText(value.toDouble());
    return value.toString();
}

} // namespace

// The columns, their map and the read-only flag are held by reference, so the delegate sees later
// changes to them; they must outlive it. The connection name is a copy.
SQLItemDelegate::SQLItemDelegate(QList<ColumnProperties>& columns, QVector<int>& columnMap,
    bool& readOnly, const QString& connectionName, QObject* parent)
    : QStyledItemDelegate(parent)
    , columns(columns)
    , columnMap(columnMap)
    , readOnly(readOnly)
    , connectionName(connectionName)
{
}

QWidget* SQLItemDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A null editor means the cell cannot be edited in place.
    if (readOnly)
        return nullptr;
    const int column = SQLQueryModel::columnIndex(columns, columnMap, index.column());
    if (column < 0)
        return nullptr;
    ColumnProperties& record = columns[column];
    // A relation goes before the type, so a floating key column still gets the combo box.
    if (record.hasRelation())
        return createRelationEditor(parent, option, index, record);
    if (record.type == ColumnProperties::Float || isFloating(index.data(Qt::EditRole))) {
        // Qt's own editor for doubles rounds to two decimals. SQLite gives a DECIMAL column
        // no type of its own, yet holds its numbers as doubles.
        auto* spin = new SQLFloatSpinBox(parent);
        spin->setFrame(false);
        // A spin box starts with the range 0 to 99.99, which would clamp ordinary values.
        spin->setRange(-1e300, 1e300);
        return spin;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    applyDisplayFormat(editor);
    return editor;
}

QWidget* SQLItemDelegate::createRelationEditor(QWidget* parent, const QStyleOptionViewItem& option,
    const QModelIndex& index, ColumnProperties& column) const
{
    // The related rows are queried anew for every editor, so the list follows changes in the
    // related table. The result replaces relationValues in the shared column entry.
    column.relationValues = SQLDatabase::getColumnValues(
        column.relationTable, column.relationKey, column.relationDisplay, connectionName);
    auto* box = new QComboBox(parent);
    box->setGeometry(option.rect);
    const QString shown = index.data(Qt::DisplayRole).toString();
    // The second part of an entry is what the user sees; the first is kept as item data, and
    // setModelData writes that one to the model.
    for (const auto& entry : column.relationValues)
        box->addItem(entry.second, entry.first);
    // The current row is found by its shown text, not by its key.
    const int current = box->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (current >= 0)
        box->setCurrentIndex(current);
    return box;
}

void SQLItemDelegate::applyDisplayFormat(QWidget* editor)
{
    // QTimeEdit and QDateEdit both derive from QDateTimeEdit, so the general class has to be
    // tested last or it would catch them too.
    if (auto* time = qobject_cast<QTimeEdit*>(editor)) {
        time->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    } else if (auto* dateTime = qobject_cast<QDateTimeEdit*>(editor)) {
        dateTime->setCalendarPopup(true);
        dateTime->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
}

QString SQLItemDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // Dates and times use fixed patterns here, whatever the locale, matching those
    // applyDisplayFormat gives the editors.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // Qt's six significant digits would show 1234567.0 as 1.23457e+06: the cell shows every
    // digit the value has, as its editor does.
    case QMetaType::Double:
        return SQLFloatSpinBox::shortestText(value.toDouble());
    case QMetaType::Float:
        return shortestFloatText(value.toFloat());
    default:
        return QStyledItemDelegate::displayText(value, locale);
    }
}

void SQLItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* spin = qobject_cast<SQLFloatSpinBox*>(editor))
        spin->setDecimalText(numberText(index.data(Qt::EditRole)));
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void SQLItemDelegate::setModelData(
    QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // The earlier state is restored instead of plain false, so a nested call that ends does not
    // clear the flag while the outer write is still running.
    const bool wasCommitting = committing;
    committing = true;
    if (auto* box = qobject_cast<QComboBox*>(editor))
        model->setData(index, box->currentData(), Qt::EditRole);
    else if (auto* spin = qobject_cast<SQLFloatSpinBox*>(editor))
        model->setData(index, spin->decimalText(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
    committing = wasCommitting;
}
