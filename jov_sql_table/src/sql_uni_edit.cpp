/*
 * Shows one child widget that edits a single column value, picked by the column's relation or
 * type, and turns its content into SQL text. setProp() throws away the old editor and builds the
 * new one, whose change signal runs through the value_ slots into valueChanged. rawValue() reads
 * the editor as plain text and value() formats that text as a literal. A relation box reloads its
 * rows from the database when the mouse is pressed on it.
 */
#include "sql_uni_edit.h"

#include "sql_database.h"
#include "sql_float_spin_box.h"
#include "sql_literal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

// A DECIMAL read exactly comes as text; a double as its shortest text.
QString numberText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return SQLFloatSpinBox::shortestText(value.toDouble());
}

} // namespace

SQLUniEdit::SQLUniEdit(
    const ColumnProperties& properties, const QString& connectionName, QWidget* parent)
    : QWidget(parent)
    , properties(properties)
    , connectionName(connectionName)
{
    setProp(properties);
}

void SQLUniEdit::setProp(const ColumnProperties& properties)
{
    // The old editor goes first, because currentEditor() returns the first slot that is set and
    // could otherwise find the wrong widget.
    deleteEditor();
    this->properties = properties;
    if (properties.hasRelation())
        createRelationBox();
    else
        createTypedEditor();
    fitEditor();
    // A child made after its parent is already on screen stays hidden until it is shown.
    if (QWidget* editor = currentEditor())
        editor->show();
}

QList<QWidget*> SQLUniEdit::editorSlots() const
{
    // A new kind of editor needs its slot here, or setProp() will neither size, show nor delete
    // it; deleteEditor(), rawValue() and setValue() must know it too.
    return { line, spin, floatSpin, dateEdit, timeEdit, dateTimeEdit, relationBox };
}

QWidget* SQLUniEdit::currentEditor() const
{
    for (QWidget* editor : editorSlots()) {
        if (editor)
            return editor;
    }
    return nullptr;
}

void SQLUniEdit::deleteEditor()
{
    // One delete is enough, as no more than one slot is set at a time. The pointers are then
    // cleared so that currentEditor() does not return the deleted widget.
    delete currentEditor();
    line = nullptr;
    spin = nullptr;
    floatSpin = nullptr;
    dateEdit = nullptr;
    timeEdit = nullptr;
    dateTimeEdit = nullptr;
    relationBox = nullptr;
}

void SQLUniEdit::createRelationBox()
{
    relationBox = new QComboBox(this);
    relationBox->installEventFilter(this);
    fillRelationBox();
    // No row is chosen until the user chooses one: a box that showed the first row would let the
    // new-record line insert a key nobody picked, or none while it shows one.
    relationBox->setCurrentIndex(-1);
    // Connected after the filling, since adding the first item already moves the index to 0. The
    // signal carries the row's index; the key comes from value(true).
    connect(relationBox, &QComboBox::currentIndexChanged, this, &SQLUniEdit::value_int);
}

void SQLUniEdit::fillRelationBox()
{
    for (const auto& entry : properties.relationValues)
        relationBox->addItem(entry.second, entry.first);
}

void SQLUniEdit::createTypedEditor()
{
    switch (properties.type) {
    case ColumnProperties::Int:
        spin = new QSpinBox(this);
        // The default range of a spin box is 0 to 99, and setValue() would clamp a larger number
        // to it.
        spin->setRange(-2147483647, 2147483647);
        connect(spin, &QSpinBox::valueChanged, this, &SQLUniEdit::value_int);
        break;
    case ColumnProperties::Float:
        // Every digit is kept: a value must reach the database as it was given.
        floatSpin = new SQLFloatSpinBox(this);
        floatSpin->setRange(-1e300, 1e300);
        // The text, not the double: the last digits of a DECIMAL change the text alone.
        connect(floatSpin, &QDoubleSpinBox::textChanged, this,
            [this]() { value_float(floatSpin->value()); });
        break;
    case ColumnProperties::Date:
        dateEdit = new QDateEdit(this);
        dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        dateEdit->setCalendarPopup(true);
        dateEdit->setDate(QDate::currentDate());
        connect(dateEdit, &QDateEdit::dateChanged, this, &SQLUniEdit::value_date);
        break;
    case ColumnProperties::Time:
        timeEdit = new QTimeEdit(this);
        timeEdit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        timeEdit->setTime(QTime::currentTime());
        connect(timeEdit, &QTimeEdit::timeChanged, this, &SQLUniEdit::value_time);
        break;
    case ColumnProperties::DateTime:
        dateTimeEdit = new QDateTimeEdit(this);
        dateTimeEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        dateTimeEdit->setCalendarPopup(true);
        dateTimeEdit->setDateTime(QDateTime::currentDateTime());
        connect(dateTimeEdit, &QDateTimeEdit::dateTimeChanged, this, &SQLUniEdit::value_datetime);
        break;
    default:
        line = new QLineEdit(this);
        connect(line, &QLineEdit::textChanged, this, &SQLUniEdit::value_text);
        break;
    }
}

void SQLUniEdit::fitEditor()
{
    if (QWidget* editor = currentEditor())
        editor->setGeometry(0, 0, width(), height());
}

QString SQLUniEdit::rawValue(bool store) const
{
    if (relationBox) {
        return store ? relationBox->currentData().toString() : relationBox->currentText();
    }
    if (spin)
        return QString::number(spin->value());
    if (floatSpin)
        return floatSpin->decimalText();
    // Year first, unlike the display: 31.12.2024 on screen becomes 2024-12-31 here.
    if (dateEdit)
        return dateEdit->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (timeEdit)
        return timeEdit->time().toString(QStringLiteral("hh:mm:ss"));
    if (dateTimeEdit)
        return dateTimeEdit->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (line)
        return line->text();
    return QString();
}

QString SQLUniEdit::value(bool store) const
{
    // The key is formatted by the type of this column, the shown text by the type of the related
    // display column: a numeric key may stand for a text name.
    const int quoting
        = (!store && properties.hasRelation()) ? properties.relationDisplayType : properties.type;
    const QString literal = SQLLiteral::format(rawValue(store), quoting, connectionName);
    // An empty text literal counts as no value, so a caller cannot tell a cleared text from a
    // missing one.
    if (literal.isEmpty() || literal == QLatin1String("''"))
        return QString();
    return literal;
}

void SQLUniEdit::setValue(QVariant value)
{
    if (spin)
        spin->setValue(value.toInt());
    else if (floatSpin)
        floatSpin->setDecimalText(numberText(value));
    else if (dateEdit)
        dateEdit->setDate(value.toDate());
    else if (timeEdit)
        timeEdit->setTime(value.toTime());
    else if (dateTimeEdit)
        dateTimeEdit->setDateTime(value.toDateTime());
    else if (line)
        line->setText(value.toString());
}

void SQLUniEdit::updateRelation()
{
    properties.relationValues = SQLDatabase::getColumnValues(properties.relationTable,
        properties.relationKey, properties.relationDisplay, connectionName);
    if (!relationBox)
        return;
    // The chosen row stays chosen by its key: rows added or removed before it move it.
    const bool chosen = relationBox->currentIndex() >= 0;
    const QVariant key = relationBox->currentData();
    // Emptying and refilling the box moves its index, which would go out as valueChanged though
    // the user chose nothing.
    const bool wasBlocked = relationBox->blockSignals(true);
    relationBox->clear();
    fillRelationBox();
    // If key 7 moved from row 2 to row 3, findData() returns 3; if its row is gone, it returns -1
    // and nothing is chosen.
    relationBox->setCurrentIndex(chosen ? relationBox->findData(key) : -1);
    relationBox->blockSignals(wasBlocked);
}

bool SQLUniEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the box handles the press, so the list that opens already has the
    // fresh rows. The base class returns false, and the press goes on to the box.
    if (watched == relationBox && event->type() == QEvent::MouseButtonPress)
        updateRelation();
    return QWidget::eventFilter(watched, event);
}

QSize SQLUniEdit::sizeHint() const
{
    if (QWidget* editor = currentEditor())
        return editor->sizeHint();
    return QWidget::sizeHint();
}

void SQLUniEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitEditor();
}

void SQLUniEdit::value_text(QString value) { emit valueChanged(QVariant(value)); }

void SQLUniEdit::value_int(int value) { emit valueChanged(QVariant(value)); }

void SQLUniEdit::value_float(double value) { emit valueChanged(QVariant(value)); }

void SQLUniEdit::value_date(QDate value) { emit valueChanged(QVariant(value)); }

void SQLUniEdit::value_time(QTime value) { emit valueChanged(QVariant(value)); }

void SQLUniEdit::value_datetime(QDateTime value) { emit valueChanged(QVariant(value)); }
