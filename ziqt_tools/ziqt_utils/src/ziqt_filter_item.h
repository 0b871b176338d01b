#pragma once

#include "ziqt_connection_block.h"

// A packet filter of a connection diagram: it reads the data of the blocks joined to its
// "in" pin, splits it into packets by its split mode, and passes them on at its "out" pin.
class ZIQT_UTILS_TEST_EXPORT FilterItem : public ConnectionBlock {
    Q_OBJECT
public:
    FilterItem();

    // Caption the name, subtitle the split mode's name from the enum registry.
    void rename();

    QString name() const { return stringProperty("name"); }
    QString header() const { return stringProperty("header"); }
    QString footer() const { return stringProperty("footer"); }
    double timeout() const { return doubleProperty("timeout"); }
    int packetSize() const { return intProperty("size"); }
    double disconnectTimeout() const
    {
        return truncatedToUInt32(doubleProperty("disconnectTimeout"));
    }
};
