#pragma once

#include "ziqt_utils/ziqt_utils_export.h"

#include <jov_blockview/block_item.h>

class AlignedTextItem;

// What the device, filter and sender blocks of a connection diagram share: the "__type"
// property that tells their kind, and the caption and subtitle that show their settings.
class ZIQT_UTILS_TEST_EXPORT ConnectionBlock : public BlockItem {
    Q_OBJECT
public:
    AlignedTextItem* caption() const { return m_caption; }
    AlignedTextItem* subtitle() const { return m_subtitle; }
    int kind() const { return propertyByName(QStringLiteral("__type")).value.toInt(); }

protected:
    ConnectionBlock(int kind, const QSizeF& size, const QColor& color);

    void setTexts(const QString& caption, const QString& subtitle);
    // The stored number truncated toward zero to an unsigned 32-bit whole number. Values that
    // have none (negative, not a number) give 0, larger ones the largest such number.
    static double truncatedToUInt32(double value);
    QString stringProperty(const char* name) const;
    double doubleProperty(const char* name) const;
    int intProperty(const char* name) const;
    // Only bytes saved by a block of the same kind: the class and "__type" must agree.
    bool acceptsProperties(const QList<Property>& properties) const override;

private:
    const int m_kind;
    AlignedTextItem* m_caption;
    AlignedTextItem* m_subtitle;
};
