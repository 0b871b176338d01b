#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class PropertyStoragePrivate;
class QDataStream;

// Named properties of a diagram item, kept in the order they were first added, so that a
// saved item lists them as its author created them.
class JOV_BLOCKVIEW_EXPORT PropertyStorage {
public:
    struct Property {
        Property(const QString& name = QString(), const QString& comment = QString(),
            const QVariant& value = QVariant(), int flags = 0)
            : name(name)
            , comment(comment)
            , value(value)
            , flags(flags)
        {
        }
        QString name;
        QString comment;
        QVariant value;
        int flags;
    };

    PropertyStorage();
    PropertyStorage(const PropertyStorage& other);
    PropertyStorage& operator=(const PropertyStorage& other);
    virtual ~PropertyStorage();

    // Adds the property, or replaces the one with the same name in its place.
    void addProperty(const Property& property);
    // A copy of the named property; a missing name gives a property with an invalid value.
    Property propertyByName(const QString& name) const;
    bool hasProperty(const QString& name) const;
    bool removeProperty(const QString& name);
    void clearProperties();
    QList<Property> properties() const;

protected:
    void writeProperties(QDataStream& stream) const;
    // Reads what writeProperties wrote into 'properties'; false, leaving it unspecified,
    // when the stream ends early or holds something else.
    // Values of types that do not store as plain data (variant lists, maps, custom types)
    // are written as invalid values.
    static bool readProperties(QDataStream& stream, QList<Property>* properties);
    void setProperties(const QList<Property>& properties);

private:
    int indexOf(const QString& name) const;

    std::unique_ptr<PropertyStoragePrivate> d;
};
