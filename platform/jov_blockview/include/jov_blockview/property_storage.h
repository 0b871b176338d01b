#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class PropertyStoragePrivate;
class QDataStream;

/// Named properties of a diagram item, kept in the order they were first added, so that a
/// saved item lists them as its author created them.
class JOV_BLOCKVIEW_EXPORT PropertyStorage {
public:
    /// A named value with a comment and flags that the host gives meaning to.
    struct Property {
        /// Makes a property; the defaults give one without a name or a value.
        Property(const QString& name = QString(), const QString& comment = QString(),
            const QVariant& value = QVariant(), int flags = 0)
            : name(name)
            , comment(comment)
            , value(value)
            , flags(flags)
        {
        }
        /// The property's name, unique within its storage.
        QString name;
        /// A comment for people who read the saved item.
        QString comment;
        /// The value.
        QVariant value;
        /// Bits whose meaning the host defines.
        int flags;
    };

    PropertyStorage();
    /// Copies the properties of other.
    PropertyStorage(const PropertyStorage& other);
    /// Replaces the properties by those of other.
    PropertyStorage& operator=(const PropertyStorage& other);
    virtual ~PropertyStorage();

    /// Adds the property, or replaces the one with the same name in its place.
    void addProperty(const Property& property);
    /// A copy of the named property; a missing name gives a property with an invalid value.
    Property propertyByName(const QString& name) const;
    /// Whether a property with the name exists.
    bool hasProperty(const QString& name) const;
    /// Removes the named property; false when there was none.
    bool removeProperty(const QString& name);
    /// Removes every property.
    void clearProperties();
    /// The properties in the order they were first added.
    QList<Property> properties() const;

protected:
    /// Writes the properties for readProperties to read.
    void writeProperties(QDataStream& stream) const;
    /// Reads what writeProperties wrote into 'properties'; false, leaving it unspecified,
    /// when the stream ends early or holds something else.
    /// Values of types that do not store as plain data (variant lists, maps, custom types)
    /// are written as invalid values.
    static bool readProperties(QDataStream& stream, QList<Property>* properties);
    /// Replaces the properties by these, in their order.
    void setProperties(const QList<Property>& properties);

private:
    int indexOf(const QString& name) const;

    std::unique_ptr<PropertyStoragePrivate> d;
};
