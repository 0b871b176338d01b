#pragma once

#include "ziqt_connection_block.h"

// A device of a connection diagram: an I/O device given by its path and mode. Data read from
// it leaves by the "read" pin; data written to it arrives at the "write" pin.
class ZIQT_UTILS_TEST_EXPORT DeviceItem : public ConnectionBlock {
    Q_OBJECT
public:
    DeviceItem();

    // Caption "name (ro|wo|rw)", subtitle the path; the mode also shows or hides the pins.
    void rename();

    QString name() const { return stringProperty("name"); }
    QString path() const { return stringProperty("device"); }
    int mode() const { return intProperty("mode"); }
    double disconnectTimeout() const
    {
        return truncatedToUInt32(doubleProperty("disconnectTimeout"));
    }

private:
    void showPin(const QString& text, bool shown);
};
