#pragma once

#include "ziqt_connection_block.h"

// A sender of a connection diagram: it sends fixed data at a frequency to the device its
// "out" pin is joined to.
class ZIQT_UTILS_TEST_EXPORT SenderItem : public ConnectionBlock {
    Q_OBJECT
public:
    SenderItem();

    // Caption the name, subtitle the whole frequency in Hz.
    void rename();

    QString name() const { return stringProperty("name"); }
    // The fixed data; QGraphicsItem's keyed data stays reachable beside it.
    QString data() const { return stringProperty("data"); }
    using QGraphicsItem::data;
    double frequency() const { return truncatedToUInt32(doubleProperty("frequency")); }
};
