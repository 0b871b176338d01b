/*
 * Shows an object's properties in a two-column tree and writes edited values back. There is a
 * branch for each class in the inheritance chain that declares properties and one for dynamic
 * properties. Each row carries its property's name and type id, through which later reads and
 * writes find their way. An edit runs from itemChanged to writeRow(), which sets the property and
 * then shows what the object reads back. Signal blockers and the filling flag keep rows filled by
 * code from being taken for edits.
 */
#include "scenor/property_editor.h"

#include <QColor>
#include <QHeaderView>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPointer>
#include <QRectF>
#include <QSignalBlocker>
#include <QVector3D>

#include <initializer_list>

namespace {

// Marks a row of a property (branches carry none) and the type its value is written back as.
constexpr int propertyNameRole = Qt::UserRole;
constexpr int propertyTypeRole = Qt::UserRole + 1;

bool isPlainEditableType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QColor:
        return true;
    default:
        return false;
    }
}

bool isEditable(const QMetaProperty& property)
{
    if (!property.isWritable())
        return false;
    // Enums and flags qualify whatever their type id, since their rows hold key names and
    // setProperty() accepts those as text.
    return property.isEnumType() || isPlainEditableType(property.metaType().id());
}

// Every value but a boolean is edited as text: a colour as its #aarrggbb name, a real number in
// the shortest form that reads back to the same double (a spin box would round it to its
// decimals).
QVariant editableForm(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value;
    case QMetaType::QColor:
        return value.value<QColor>().name(QColor::HexArgb);
    case QMetaType::Float:
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

QString number(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

// The values 1 and 2.5 give "1, 2.5".
QString joined(std::initializer_list<double> values)
{
    QStringList parts;
    for (double v : values)
        parts << number(v);
    return parts.join(QStringLiteral(", "));
}

// Geometry is shown by its numbers; other values Qt cannot write as text by their type's name.
QString displayForm(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QColor:
        return value.value<QColor>().name(QColor::HexArgb);
    case QMetaType::QPoint:
    case QMetaType::QPointF: {
        // toPointF() also converts a QPoint, so one branch serves the integer and the real type;
        // sizes and rectangles below work alike.
        const QPointF p = value.toPointF();
        return joined({ p.x(), p.y() });
    }
    case QMetaType::QSize:
    case QMetaType::QSizeF: {
        const QSizeF size = value.toSizeF();
        return QStringLiteral("%1 x %2").arg(number(size.width()), number(size.height()));
    }
    case QMetaType::QRect:
    case QMetaType::QRectF: {
        const QRectF r = value.toRectF();
        return QStringLiteral("%1, %2 x %3")
            .arg(joined({ r.x(), r.y() }), number(r.width()), number(r.height()));
    }
    case QMetaType::QVector3D: {
        const QVector3D v = value.value<QVector3D>();
        return joined({ v.x(), v.y(), v.z() });
    }
    default:
        break;
    }
    // A type without a conversion to text, such as QTransform, is shown as "(QTransform)".
    if (value.canConvert<QString>())
        return value.toString();
    return QStringLiteral("(%1)").arg(QString::fromLatin1(value.typeName()));
}

}

class PropertyEditorPrivate {
public:
    // Turns null by itself when the object dies, before destroyed() is emitted. The rebuild() run
    // by that signal therefore finds no object and just empties the tree.
    QPointer<QObject> object;
    bool filling = false;
};

PropertyEditor::PropertyEditor(QWidget* parent)
    : QTreeWidget(parent)
    , d(new PropertyEditorPrivate)
{
    setColumnCount(2);
    setHeaderLabels({ tr("property"), tr("value") });
    header()->setSectionResizeMode(NameColumn, QHeaderView::ResizeToContents);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked);
    connect(this, &QTreeWidget::itemChanged, this, &PropertyEditor::writeRow);
}

PropertyEditor::~PropertyEditor() = default;

QObject* PropertyEditor::object() const { return d->object; }

void PropertyEditor::setObject(QObject* object)
{
    // Without this the end of a former object would rebuild the tree of the present one, and
    // setting the same object twice would connect it twice.
    if (d->object)
        disconnect(d->object, &QObject::destroyed, this, &PropertyEditor::rebuild);
    d->object = object;
    // Rows must not outlive the object they write to.
    if (d->object)
        connect(d->object, &QObject::destroyed, this, &PropertyEditor::rebuild);
    rebuild();
}

void PropertyEditor::rebuild()
{
    const QSignalBlocker blocker(this);
    d->filling = true;
    clear();
    if (d->object) {
        // Starts at the object's own class and climbs to QObject, so the most specific properties
        // stand on top.
        for (const QMetaObject* meta = d->object->metaObject(); meta; meta = meta->superClass())
            addClassBranch(meta);
        addDynamicBranch();
    }
    d->filling = false;
}

void PropertyEditor::showEvent(QShowEvent* event)
{
    QTreeWidget::showEvent(event);
    // The tree does not follow changes made elsewhere, so values that changed while it was hidden
    // are read again here.
    refreshValues();
}

void PropertyEditor::refreshValues()
{
    if (!d->object)
        return;
    // Rows are updated in place, which keeps selection and open branches. A dynamic property added
    // since the last rebuild() gets no row here.
    for (int branch = 0; branch < topLevelItemCount(); ++branch) {
        QTreeWidgetItem* item = topLevelItem(branch);
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* row = item->child(i);
            showValue(row, readProperty(row->data(NameColumn, propertyNameRole).toString()));
        }
    }
}

void PropertyEditor::addClassBranch(const QMetaObject* metaObject)
{
    // The offset is the index of the first property the class declares itself. With an offset of 5
    // and a count of 5 it declares none and gets no branch.
    if (metaObject->propertyOffset() == metaObject->propertyCount())
        return;
    auto* branch = new QTreeWidgetItem(this, { QString::fromLatin1(metaObject->className()) });
    for (int i = metaObject->propertyOffset(); i < metaObject->propertyCount(); ++i) {
        const QMetaProperty property = metaObject->property(i);
        const QString name = QString::fromLatin1(property.name());
        addRow(branch, name, readProperty(name), isEditable(property));
    }
    // Only the branch of the object's own class starts open.
    branch->setExpanded(metaObject == d->object->metaObject());
}

void PropertyEditor::addDynamicBranch()
{
    const QList<QByteArray> names = d->object->dynamicPropertyNames();
    if (names.isEmpty())
        return;
    auto* branch = new QTreeWidgetItem(this, { tr("dynamic") });
    for (const QByteArray& name : names) {
        // A dynamic property has no QMetaProperty to ask, so the type of its present value decides
        // whether it can be edited.
        const QVariant value = d->object->property(name.constData());
        addRow(
            branch, QString::fromLatin1(name), value, isPlainEditableType(value.metaType().id()));
    }
    branch->setExpanded(true);
}

QTreeWidgetItem* PropertyEditor::addRow(
    QTreeWidgetItem* branch, const QString& name, const QVariant& value, bool editable)
{
    auto* row = new QTreeWidgetItem(branch, { name });
    row->setData(NameColumn, propertyNameRole, name);
    // For an enum this is the type id of QString, because readProperty() returns key names.
    // writeRow() later converts the edited value to this type.
    row->setData(NameColumn, propertyTypeRole, value.metaType().id());
    if (editable)
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    else
        row->setForeground(ValueColumn, palette().brush(QPalette::Disabled, QPalette::Text));
    showValue(row, value);
    return row;
}

void PropertyEditor::showValue(QTreeWidgetItem* row, const QVariant& value)
{
    // Setting the cell would otherwise emit itemChanged and lead through writeRow() back to this
    // method.
    const QSignalBlocker blocker(this);
    const int typeId = row->data(NameColumn, propertyTypeRole).toInt();
    // A boolean stays a boolean in the edit role, so the view offers a choice of true and false;
    // the other editable types get a text line.
    if (isPlainEditableType(typeId))
        row->setData(ValueColumn, Qt::EditRole, editableForm(value));
    else
        row->setText(ValueColumn, displayForm(value));
    if (typeId == QMetaType::QColor)
        row->setData(ValueColumn, Qt::DecorationRole, value.value<QColor>());
}

void PropertyEditor::writeRow(QTreeWidgetItem* row, int column)
{
    const QString name = row->data(NameColumn, propertyNameRole).toString();
    // Branches carry no property name, so changes to them end here.
    if (d->filling || column != ValueColumn || name.isEmpty())
        return;
    if (!d->object)
        return;
    // For an int property the text "12" becomes the number 12. The text "abc" does not convert, so
    // the property is left alone and the last line brings the old value back.
    QVariant typed = row->data(ValueColumn, Qt::EditRole);
    const int typeId = row->data(NameColumn, propertyTypeRole).toInt();
    // Enums are shown and written as their key names, so their rows hold text too.
    const bool converted = typed.convert(QMetaType(typeId));
    const QByteArray key = name.toLatin1();
    // setProperty() reports false for a dynamic property even when it stored the value.
    const bool isDynamic = d->object->metaObject()->indexOfProperty(key.constData()) < 0;
    if (converted && (d->object->setProperty(key.constData(), typed) || isDynamic))
        emit propertyChanged(name);
    // Runs after success and failure alike: a setter may adjust or refuse the value, and the row
    // has to show what the object holds now.
    showValue(row, readProperty(name));
}

// Needs an object; the callers check for one first. Enum values come back as text, others as they
// are.
QVariant PropertyEditor::readProperty(const QString& name) const
{
    const QVariant value = d->object->property(name.toLatin1().constData());
    const QMetaObject* meta = d->object->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return value;
    const QMetaProperty property = meta->property(index);
    if (!property.isEnumType())
        return value;
    const QMetaEnum enumerator = property.enumerator();
    const int number = value.toInt();
    // Set flags are joined by a bar, as in "AlignLeft|AlignTop". A plain enum number without a key
    // gives an empty text.
    if (enumerator.isFlag())
        return QString::fromLatin1(enumerator.valueToKeys(number));
    return QString::fromLatin1(enumerator.valueToKey(number));
}
