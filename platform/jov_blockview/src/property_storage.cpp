#include "jov_blockview/property_storage.h"

#include <QColor>
#include <QDataStream>
#include <QDateTime>
#include <QPointF>
#include <QSizeF>

namespace {

// Values are read back only for these types. Containers of variants are left out on
// purpose: they nest, and forged bytes could nest them deep enough to exhaust the stack.
bool isStorableType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
    case QMetaType::QColor:
    case QMetaType::QPointF:
    case QMetaType::QSizeF:
    case QMetaType::QRectF:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

// QDataStream reserves room for as many strings as the count claims before reading one, so
// a forged count would ask for tens of gigabytes; here the list grows only as strings arrive.
bool readStringList(QDataStream& stream, QVariant* value)
{
    quint32 count = 0;
    stream >> count;
    QStringList list;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString text;
        stream >> text;
        list.append(text);
    }
    if (stream.status() != QDataStream::Ok)
        return false;
    *value = list;
    return true;
}

// QDataStream's own form of a date-time may name a time zone, and reading it back makes Qt open
// that name below the zone-info folder: forged bytes could name any file (standard input, a
// FIFO) and block the reader. A date-time is therefore stored as its moment alone, UTC
// milliseconds, and read back in UTC; its time zone is not kept.
void writeDateTime(QDataStream& stream, const QDateTime& dateTime)
{
    stream << quint32(QMetaType::QDateTime) << qint8(0) << qint8(dateTime.isValid())
           << qint64(dateTime.isValid() ? dateTime.toMSecsSinceEpoch() : 0);
}

bool readDateTime(QDataStream& stream, QVariant* value)
{
    qint8 valid = 0;
    qint64 msecs = 0;
    stream >> valid >> msecs;
    if (stream.status() != QDataStream::Ok)
        return false;
    *value = valid ? QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC) : QDateTime();
    return true;
}

bool readValue(QDataStream& stream, QVariant* value)
{
    // The layout is the one QDataStream gives a QVariant: type id, null flag, payload.
    quint32 typeId = 0;
    qint8 isNull = 0;
    stream >> typeId >> isNull;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (typeId == QMetaType::UnknownType) {
        *value = QVariant();
        return true;
    }
    if (!isStorableType(int(typeId))) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    if (typeId == QMetaType::QStringList)
        return readStringList(stream, value);
    if (typeId == QMetaType::QDateTime)
        return readDateTime(stream, value);
    const QMetaType type { int(typeId) };
    QVariant result(type);
    if (!type.load(stream, result.data()))
        return false;
    *value = result;
    return stream.status() == QDataStream::Ok;
}

} // namespace

class PropertyStoragePrivate {
public:
    QList<PropertyStorage::Property> properties;
};

PropertyStorage::PropertyStorage()
    : d(std::make_unique<PropertyStoragePrivate>())
{
}

PropertyStorage::PropertyStorage(const PropertyStorage& other)
    : d(std::make_unique<PropertyStoragePrivate>(*other.d))
{
}

PropertyStorage& PropertyStorage::operator=(const PropertyStorage& other)
{
    *d = *other.d;
    return *this;
}

PropertyStorage::~PropertyStorage() = default;

QList<PropertyStorage::Property> PropertyStorage::properties() const { return d->properties; }

void PropertyStorage::setProperties(const QList<Property>& properties)
{
    d->properties = properties;
}

void PropertyStorage::addProperty(const Property& property)
{
    const int index = indexOf(property.name);
    if (index < 0)
        d->properties.append(property);
    else
        d->properties[index] = property;
}

PropertyStorage::Property PropertyStorage::propertyByName(const QString& name) const
{
    const int index = indexOf(name);
    return index < 0 ? Property(name) : d->properties.at(index);
}

bool PropertyStorage::hasProperty(const QString& name) const { return indexOf(name) >= 0; }

bool PropertyStorage::removeProperty(const QString& name)
{
    const int index = indexOf(name);
    if (index < 0)
        return false;
    d->properties.removeAt(index);
    return true;
}

void PropertyStorage::clearProperties() { d->properties.clear(); }

int PropertyStorage::indexOf(const QString& name) const
{
    for (int i = 0; i < d->properties.size(); ++i)
        if (d->properties.at(i).name == name)
            return i;
    return -1;
}

void PropertyStorage::writeProperties(QDataStream& stream) const
{
    stream << quint32(d->properties.size());
    for (const Property& p : d->properties) {
        stream << p.name << p.comment;
        if (p.value.typeId() == QMetaType::QDateTime)
            writeDateTime(stream, p.value.toDateTime());
        else if (isStorableType(p.value.typeId()))
            stream << p.value;
        else
            stream << QVariant(); // never written as bytes we would refuse to read back
        stream << qint32(p.flags);
    }
}

bool PropertyStorage::readProperties(QDataStream& stream, QList<Property>* properties)
{
    quint32 count = 0;
    stream >> count;
    properties->clear();
    // The count comes from outside: nothing is reserved for it, and reading stops at the
    // first fault, so a forged count cannot make us allocate more than the bytes hold.
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        Property p;
        qint32 flags = 0;
        stream >> p.name >> p.comment;
        if (!readValue(stream, &p.value))
            return false;
        stream >> flags;
        p.flags = flags;
        if (stream.status() == QDataStream::Ok)
            properties->append(p);
    }
    return stream.status() == QDataStream::Ok;
}
