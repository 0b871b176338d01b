#include "sql_record_widget.h"

#include "sql_float_spin_box.h"
#include "sql_literal.h"
#include "sql_logging.h"
#include "sql_relation_loader.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <jov_widgets/color_button.h>
#include <jov_widgets/string_list_edit.h>

#include <cmath>

namespace {

const char* const stringProperty = "_string";
// The record's value behind a typed editor, and what the editor showed for it. No editor holds
// every value its column can: a spin box rounds to its decimals and holds no more than a double,
// a check box, colour button or list editor has no NULL. So while an editor still shows what it
// showed for the record, the record's own value is written back instead of the editor's.
const char* const recordValueProperty = "_recordValue";
// Set on editors of BOOLEAN columns: a check box of a number column writes a number.
const char* const booleanProperty = "_boolean";
const char* const shownValueProperty = "_shownValue";
// The key of a relation box's record when no item holds it.
const char* const recordKeyProperty = "_recordKey";

constexpr double spinLimit = 1e99;
constexpr int spinDecimals = 3;
// Every whole number up to 2^53 is a double of its own, so it prints exactly as an integer.
constexpr double exactIntegerLimit = 9007199254740992.0;

int typeOfCode(const QString& code)
{
    if (code == QLatin1String("l"))
        return QMetaType::QStringList;
    if (code == QLatin1String("b"))
        return QMetaType::Bool;
    if (code == QLatin1String("n"))
        return QMetaType::Int;
    if (code == QLatin1String("f"))
        return QMetaType::Double;
    if (code == QLatin1String("c"))
        return QMetaType::QColor;
    if (code == QLatin1String("r"))
        return QMetaType::QRect;
    if (code == QLatin1String("a"))
        return QMetaType::QRectF;
    if (code == QLatin1String("p"))
        return QMetaType::QPoint;
    if (code == QLatin1String("v"))
        return QMetaType::QPointF;
    return QMetaType::QString;
}

// Qt 6's MySQL driver reports TINYINT and SMALLINT columns as char and short types, which were
// plain integers before; QChar (a character, not a number) stays without an editor.
bool isSignedIntegerType(int type)
{
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Char
        || type == QMetaType::SChar || type == QMetaType::Short || type == QMetaType::Long;
}

bool isUnsignedIntegerType(int type)
{
    return type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::UChar
        || type == QMetaType::UShort || type == QMetaType::ULong;
}

bool isNumberType(int type)
{
    return isSignedIntegerType(type) || isUnsignedIntegerType(type) || type == QMetaType::Double
        || type == QMetaType::Float;
}

bool isTextField(const QSqlField& field)
{
    const int type = field.metaType().id();
    return type == QMetaType::QString || type == QMetaType::QStringList;
}

// Qt 6 gives a NULL number the text "0".
QString textOf(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

QStringList listItems(const QVariant& value)
{
    const QString text = textOf(value);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(';'));
}

void showListItems(StringListEdit* edit, const QVariant& value)
{
    QComboBox* box = edit->comboBox();
    box->clear();
    box->addItems(listItems(value));
    box->setCurrentIndex(0);
}

QStringList itemsOf(const StringListEdit* edit)
{
    const QComboBox* box = edit->comboBox();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// The shortest text that reads back as the same double; whole numbers without an exponent.
QString numberText(double value)
{
    if (value == std::trunc(value) && std::fabs(value) < exactIntegerLimit)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The value as the database gave it, without losing a digit: numbers in decimals, anything else
// as its text.
QString exactText(const QVariant& value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return numberText(value.toDouble());
    // A char converts to text as a character, so integers are printed as numbers.
    if (isSignedIntegerType(type))
        return QString::number(value.toLongLong());
    if (isUnsignedIntegerType(type))
        return QString::number(value.toULongLong());
    return value.toString();
}

// The relation query's keys and the record's values come from different columns, whose types
// may differ (INT and BIGINT, a number and its text), so keys are the same when their exact
// texts are. A NULL is no key, also where the driver converts a NULL integer to 0.
bool isSameKey(const QVariant& key, const QVariant& value)
{
    return !key.isNull() && !value.isNull() && exactText(key) == exactText(value);
}

QColor colorOf(const QVariant& value) { return QColor::fromRgba(value.toUInt()); }

// What a typed editor shows, in a form that compares exactly.
QVariant shownState(const QWidget* editor)
{
    if (const auto* check = qobject_cast<const QCheckBox*>(editor))
        return check->isChecked();
    // A DECIMAL typed beyond a double's digits changes the text alone.
    if (const auto* exactSpin = qobject_cast<const SQLFloatSpinBox*>(editor))
        return exactSpin->decimalText();
    if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(editor))
        return spin->value();
    if (const auto* button = qobject_cast<const ColorButton*>(editor))
        return button->color().rgba();
    if (const auto* list = qobject_cast<const StringListEdit*>(editor))
        return itemsOf(list);
    return QVariant();
}

void forgetRecordValue(QWidget* editor)
{
    editor->setProperty(recordValueProperty, QVariant());
    editor->setProperty(shownValueProperty, QVariant());
}

void rememberRecordValue(QWidget* editor, const QVariant& value)
{
    // setProperty keeps the old value when the new one compares equal to it, and NULL compares
    // equal to 0 and to an empty text.
    forgetRecordValue(editor);
    editor->setProperty(recordValueProperty, value);
    editor->setProperty(shownValueProperty, value.isValid() ? shownState(editor) : QVariant());
}

// Shows the value in a check box, spin box, colour button or list editor.
void showTypedValue(QWidget* editor, const QVariant& value)
{
    if (auto* check = qobject_cast<QCheckBox*>(editor))
        check->setChecked(value.toBool());
    else if (auto* exactSpin = qobject_cast<SQLFloatSpinBox*>(editor))
        exactSpin->setDecimalText(exactText(value));
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor))
        spin->setValue(value.toDouble());
    else if (auto* button = qobject_cast<ColorButton*>(editor))
        button->setColor(colorOf(value));
    else if (auto* list = qobject_cast<StringListEdit*>(editor))
        showListItems(list, value);
    else
        return;
    rememberRecordValue(editor, value);
}

bool showsRecordValue(const QWidget* editor)
{
    const QVariant shown = editor->property(shownValueProperty);
    return shown.isValid() && shownState(editor) == shown;
}

} // namespace

// The record widget's configuration, its form's widgets and the steps that build and read them.
class SQLRecordWidgetPrivate {
public:
    using RelationSrc = SQLRecordWidget::RelationSrc;
    using RelationValue = SQLRecordWidget::RelationValue;
    using RelationValues = SQLRecordWidget::RelationValues;

    explicit SQLRecordWidgetPrivate(SQLRecordWidget* owner)
        : q(owner)
    {
    }

    void refillRelationBox(QComboBox* box, const RelationValues& rows);
    QWidget* createEditor(const QSqlField& field);
    QWidget* createTypedEditor(const QSqlField& field);
    QComboBox* createRelationBox(const QSqlField& field);
    QPair<QString, QString> labelAndToolTip(const QString& name) const;
    int formRowCount() const;
    void showValue(QWidget* editor, const QVariant& value);
    void showRelationKey(QComboBox* box, const QVariant& value, bool lastMatch);
    bool isIncludedInValues(const QWidget* editor) const;
    QString valueText(const QWidget* editor, bool forUpdate) const;
    QString spinValueText(const QDoubleSpinBox* spin) const;
    QString recordValueText(const QWidget* editor) const;
    QString valueLiteral(const QVariant& value) const;
    QString literal(const QString& text) const;
    QString booleanLiteral(bool on, bool booleanColumn) const;
    QString columnName(const QWidget* editor) const;

    SQLRecordWidget* const q;
    SQLRecordWidget::Translations translations;
    QVector<RelationSrc> relationSources;
    QMap<QString, RelationValues> relationValues;
    QMap<QString, QString> fieldTypes;
    QSet<QString> hiddenFields;
    QList<QWidget*> widgets;
    bool readOnly = false;
    QString connectionName;
};

SQLRecordWidget::SQLRecordWidget(QWidget* parent)
    : QWidget(parent)
    , d(new SQLRecordWidgetPrivate(this))
{
    setLayout(new QFormLayout);
}

SQLRecordWidget::~SQLRecordWidget() = default;

void SQLRecordWidget::setConnectionName(const QString& name) { d->connectionName = name; }

QString SQLRecordWidget::getConnectionName() const { return d->connectionName; }

void SQLRecordWidget::setReadOnly(bool on) { d->readOnly = on; }

bool SQLRecordWidget::isReadOnly() const { return d->readOnly; }

void SQLRecordWidget::addRelation(
    const QString& field, const QString& table, const QString& key, const QString& display)
{
    d->relationSources.append({ field, table, key, display });
}

void SQLRecordWidget::setFieldType(const QString& field, const QString& code)
{
    d->fieldTypes.insert(field, code);
}

void SQLRecordWidget::hideField(const QString& field) { d->hiddenFields.insert(field); }

const SQLRecordWidget::Translations& SQLRecordWidget::getTranslations() const
{
    return d->translations;
}

const QVector<SQLRecordWidget::RelationSrc>& SQLRecordWidget::getRelationSources() const
{
    return d->relationSources;
}

const QMap<QString, SQLRecordWidget::RelationValues>& SQLRecordWidget::getRelationValues() const
{
    return d->relationValues;
}

const QSet<QString>& SQLRecordWidget::getHiddenFields() const { return d->hiddenFields; }

const QList<QWidget*>& SQLRecordWidget::getWidgets() const { return d->widgets; }

int SQLRecordWidget::fieldType(const QSqlField& field) const
{
    const QString code = d->fieldTypes.value(field.name());
    if (code.isEmpty())
        return field.metaType().id();
    return typeOfCode(code);
}

bool SQLRecordWidget::isEmpty() const { return !layout() || layout()->count() <= 1; }

void SQLRecordWidget::createWidgets(const QSqlRecord& record)
{
    qDeleteAll(d->widgets);
    d->widgets.clear();
    delete layout();

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    form->setContentsMargins(0, 0, 0, 0);
    setLayout(form);

    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const QString name = field.name();
        if (d->hiddenFields.contains(name))
            continue;
        QWidget* editor = d->createEditor(field);
        if (!editor) {
            d->hiddenFields.insert(name);
            continue;
        }
        const QPair<QString, QString> label = d->labelAndToolTip(name);
        auto* labelWidget = new QLabel(label.first);
        labelWidget->setToolTip(label.second);
        editor->setObjectName(name);
        d->widgets.append(labelWidget);
        d->widgets.append(editor);
        form->addRow(labelWidget, editor);
    }
    updateWidgets();
    emit widgetsCreated();
}

QWidget* SQLRecordWidgetPrivate::createEditor(const QSqlField& field)
{
    if (relationValues.contains(field.name()))
        return createRelationBox(field);
    QWidget* editor = createTypedEditor(field);
    if (editor && isTextField(field))
        editor->setProperty(stringProperty, true);
    if (editor && field.metaType().id() == QMetaType::Bool)
        editor->setProperty(booleanProperty, true);
    return editor;
}

QWidget* SQLRecordWidgetPrivate::createTypedEditor(const QSqlField& field)
{
    const int type = q->fieldType(field);
    if (type == QMetaType::Bool)
        return new QCheckBox;
    if (type == QMetaType::Double || type == QMetaType::Float) {
        // Three decimals would round what is shown and typed; a DECIMAL read exactly comes as
        // text with more digits than a double holds.
        auto* spin = new SQLFloatSpinBox;
        spin->setRange(-spinLimit, spinLimit);
        return spin;
    }
    if (isNumberType(type)) {
        auto* spin = new QDoubleSpinBox;
        spin->setRange(-spinLimit, spinLimit);
        spin->setDecimals(spinDecimals);
        return spin;
    }
    if (type == QMetaType::QString)
        return new QLineEdit;
    if (type == QMetaType::QStringList)
        return new StringListEdit;
    if (type == QMetaType::QColor) {
        auto* button = new ColorButton;
        // Colours are stored with their alpha, so the dialog must offer it.
        button->setAlphaChannel(true);
        button->setNameVisible(false);
        return button;
    }
    return nullptr;
}

QComboBox* SQLRecordWidgetPrivate::createRelationBox(const QSqlField& field)
{
    auto* box = new QComboBox;
    for (const RelationValue& row : relationValues.value(field.name()))
        box->addItem(row.second, row.first);
    showRelationKey(box, field.value(), true);
    return box;
}

QPair<QString, QString> SQLRecordWidgetPrivate::labelAndToolTip(const QString& name) const
{
    QPair<QString, QString> label = translations.value(name);
    if (label.first.isEmpty())
        label = { name, QString() };
    QString& text = label.first;
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    while (text.endsWith(QLatin1Char('_')))
        text.chop(1);
    text.append(QLatin1Char(':'));
    return label;
}

int SQLRecordWidgetPrivate::formRowCount() const
{
    return q->layout() ? q->layout()->count() / 2 : 0;
}

void SQLRecordWidget::setRecord(const QSqlRecord& record, bool rebuild)
{
    if (!rebuild)
        rebuild = record.count() - d->hiddenFields.size() != d->formRowCount();
    if (rebuild)
        createWidgets(record);
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        for (QWidget* widget : std::as_const(d->widgets)) {
            if (widget->objectName() == field.name()) {
                d->showValue(widget, field.value());
                break;
            }
        }
    }
}

void SQLRecordWidgetPrivate::showValue(QWidget* editor, const QVariant& value)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(textOf(value));
    else if (auto* box = qobject_cast<QComboBox*>(editor))
        showRelationKey(box, value, false);
    else
        showTypedValue(editor, value);
}

// The item holding the record's key becomes current. A key that no item holds (its row is missing
// from the related table) shows no item but is kept, so that it is written back as it was rather
// than as the key of whichever item happened to be current.
void SQLRecordWidgetPrivate::showRelationKey(QComboBox* box, const QVariant& value, bool lastMatch)
{
    box->setProperty(recordKeyProperty, QVariant());
    int index = -1;
    for (int i = 0; i < box->count(); ++i) {
        if (isSameKey(box->itemData(i), value)) {
            index = i;
            if (!lastMatch)
                break;
        }
    }
    if (index < 0 && !value.isNull())
        box->setProperty(recordKeyProperty, value);
    box->setCurrentIndex(index);
}

void SQLRecordWidget::updateRelations()
{
    d->relationValues.clear();
    // The keys stay the values the query gave, so that keys beyond int and text keys are written
    // back as they are.
    for (const RelationSrc& source : std::as_const(d->relationSources)) {
        QString error;
        d->relationValues.insert(source.field,
            SQLRelationLoader::rows(source.relationTable, source.relationKey,
                source.relationDisplay, d->connectionName, &error));
        if (!error.isEmpty()) {
            qCDebug(lcSqlTable) << "[updateRelations]" << source.relationTable << error;
            emit errorOccurred(error);
        }
    }
    auto* form = qobject_cast<QFormLayout*>(layout());
    if (!form)
        return;
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
        auto* box = item ? qobject_cast<QComboBox*>(item->widget()) : nullptr;
        if (!box || d->hiddenFields.contains(box->objectName())
            || !d->relationValues.contains(box->objectName()))
            continue;
        d->refillRelationBox(box, d->relationValues.value(box->objectName()));
    }
}

// The key shown before stays current when the new rows still hold it.
void SQLRecordWidgetPrivate::refillRelationBox(QComboBox* box, const RelationValues& rows)
{
    const bool hadKey = box->currentIndex() >= 0;
    const QVariant key = box->currentData();
    box->clear();
    int current = -1;
    for (const RelationValue& row : rows) {
        box->addItem(row.second, row.first);
        if (hadKey && current < 0 && isSameKey(row.first, key))
            current = box->count() - 1;
    }
    if (hadKey && current < 0) {
        box->setProperty(recordKeyProperty, QVariant());
        box->setProperty(recordKeyProperty, key);
    }
    box->setCurrentIndex(current);
}

void SQLRecordWidget::addTranslation(const QString& path)
{
    SQLDatabase::readTranslations(path, &d->translations);
}

void SQLRecordWidget::clearValues()
{
    for (QWidget* widget : std::as_const(d->widgets)) {
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            line->clear();
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            check->setChecked(false);
        } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) {
            spin->setValue(0);
        } else if (auto* button = qobject_cast<ColorButton*>(widget)) {
            button->setColor(Qt::black);
        } else if (auto* list = qobject_cast<StringListEdit*>(widget)) {
            list->comboBox()->clear();
            list->comboBox()->setCurrentIndex(0);
        }
        forgetRecordValue(widget);
    }
}

void SQLRecordWidget::setFixedValue(const QString& name, const QVariant& value)
{
    for (QWidget* widget : std::as_const(d->widgets)) {
        if (widget->objectName() != name)
            continue;
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            line->setText(textOf(value));
            line->setReadOnly(true);
        } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<ColorButton*>(widget)
            || qobject_cast<StringListEdit*>(widget)) {
            showTypedValue(widget, value);
            widget->setEnabled(false);
        } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) {
            showTypedValue(spin, value);
            spin->setReadOnly(true);
        }
    }
}

void SQLRecordWidget::updateWidgets()
{
    for (QWidget* widget : std::as_const(d->widgets)) {
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            line->setReadOnly(d->readOnly);
        else if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget))
            spin->setReadOnly(d->readOnly);
        else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<ColorButton*>(widget)
            || qobject_cast<StringListEdit*>(widget))
            widget->setEnabled(!d->readOnly);
    }
}

bool SQLRecordWidgetPrivate::isIncludedInValues(const QWidget* editor) const
{
    const auto* line = qobject_cast<const QLineEdit*>(editor);
    return !line || !line->text().isEmpty();
}

QString SQLRecordWidgetPrivate::literal(const QString& text) const
{
    return SQLLiteral::quoted(text, connectionName);
}

// PostgreSQL refuses a number for a BOOLEAN and a boolean for a number; the others store 1 and 0
// in both (MySQL's BOOLEAN is a TINYINT).
QString SQLRecordWidgetPrivate::booleanLiteral(bool on, bool booleanColumn) const
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (booleanColumn && db.isValid() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL)
        return on ? QStringLiteral("true") : QStringLiteral("false");
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString SQLRecordWidgetPrivate::columnName(const QWidget* editor) const
{
    return SQLDatabase::identifier(editor->objectName(), connectionName);
}

// The editor's value as SQL text; a null text for labels and widgets that are no editors.
QString SQLRecordWidgetPrivate::valueText(const QWidget* editor, bool forUpdate) const
{
    if (const auto* line = qobject_cast<const QLineEdit*>(editor)) {
        const QString text = line->text();
        if (text.isEmpty())
            return forUpdate ? QStringLiteral("null") : QString();
        if (!line->property(stringProperty).toBool() && SQLLiteral::isNumber(text))
            return text;
        return literal(text);
    }
    if (const auto* box = qobject_cast<const QComboBox*>(editor)) {
        if (box->currentIndex() >= 0)
            return valueLiteral(box->currentData());
        // Without a current item the field keeps the record's key, or holds none: an empty
        // text there would break the SQL.
        return valueLiteral(box->property(recordKeyProperty));
    }
    if (showsRecordValue(editor))
        return recordValueText(editor);
    if (const auto* check = qobject_cast<const QCheckBox*>(editor))
        return booleanLiteral(check->isChecked(), check->property(booleanProperty).toBool());
    if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(editor))
        return spinValueText(spin);
    if (const auto* button = qobject_cast<const ColorButton*>(editor))
        return QString::number(button->color().rgba());
    if (const auto* list = qobject_cast<const StringListEdit*>(editor))
        return literal(itemsOf(list).join(QLatin1Char(';')));
    return QString();
}

QString SQLRecordWidgetPrivate::spinValueText(const QDoubleSpinBox* spin) const
{
    const auto* exactSpin = qobject_cast<const SQLFloatSpinBox*>(spin);
    const QString text = exactSpin ? exactSpin->decimalText() : numberText(spin->value());
    // A text column edited as a number keeps the number's exact text.
    return spin->property(stringProperty).toBool() ? literal(text) : text;
}

// The record's value behind an editor that still shows it, written as the column holds it.
QString SQLRecordWidgetPrivate::recordValueText(const QWidget* editor) const
{
    const QVariant value = editor->property(recordValueProperty);
    const bool isString = editor->property(stringProperty).toBool();
    if (!value.isNull() && isNumberType(value.metaType().id()) && isString)
        return literal(exactText(value));
    if (!value.isNull() && value.metaType().id() == QMetaType::QString && !isString) {
        // A number column whose driver gives its numbers as text.
        const QString number = value.toString().trimmed();
        if (SQLLiteral::isNumber(number))
            return number;
    }
    return valueLiteral(value);
}

// NULL, a number exactly as it is, or the value's text as a literal.
QString SQLRecordWidgetPrivate::valueLiteral(const QVariant& value) const
{
    if (value.isNull())
        return QStringLiteral("null");
    const int type = value.metaType().id();
    if (type == QMetaType::Bool)
        return booleanLiteral(value.toBool(), true);
    if (isNumberType(type))
        return exactText(value);
    return literal(value.toString());
}

QString SQLRecordWidget::getUpdateQuery() const
{
    QStringList assignments;
    for (const QWidget* widget : d->widgets) {
        const QString value = d->valueText(widget, true);
        if (value.isNull())
            continue;
        assignments.append(d->columnName(widget) + QLatin1Char('=') + value);
    }
    return assignments.join(QLatin1Char(','));
}

QString SQLRecordWidget::getValuesQuery() const
{
    QStringList names;
    QStringList values;
    for (const QWidget* widget : d->widgets) {
        if (!d->isIncludedInValues(widget))
            continue;
        const QString value = d->valueText(widget, false);
        if (value.isNull())
            continue;
        names.append(d->columnName(widget));
        values.append(value);
    }
    return QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1String(") VALUES (")
        + values.join(QLatin1Char(',')) + QLatin1Char(')');
}
