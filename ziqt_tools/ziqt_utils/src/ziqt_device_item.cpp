/*
 * Shows a device's stored properties as caption, subtitle and pins. rename() has to run again
 * after a property changes, since nothing here watches them.
 */
#include "ziqt_device_item.h"

#include <jov_blockview/block_pin_item.h>

DeviceItem::DeviceItem()
    : ConnectionBlock(1, QSizeF(200, 80), QColor(192, 192, 255))
{
    addPin(Qt::AlignLeft, 0, QStringLiteral("write"), true);
    addPin(Qt::AlignRight, 0, QStringLiteral("read"), true);
}

void DeviceItem::rename()
{
    static const char* const modeTexts[] = { "ro", "wo", "rw" };
    const int deviceMode = mode();
    QString modeText;
    // Any other mode leaves the pins as they are.
    if (deviceMode >= 1 && deviceMode <= 3) {
        // Bit 1 means reading and bit 2 writing: mode 2 gives "wo", hides the read pin and shows
        // the write pin.
        modeText = QLatin1String(modeTexts[deviceMode - 1]);
        showPin(QStringLiteral("read"), deviceMode & 1);
        showPin(QStringLiteral("write"), deviceMode & 2);
    }
    setTexts(name() + QStringLiteral(" (") + modeText + QStringLiteral(")"), path());
}

void DeviceItem::showPin(const QString& text, bool shown)
{
    if (BlockPinItem* pin = pinByText(text))
        pin->setVisible(shown);
}
