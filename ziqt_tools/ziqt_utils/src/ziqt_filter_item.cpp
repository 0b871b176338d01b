#include "ziqt_filter_item.h"

#include <zim/zicodeinfo.h>

FilterItem::FilterItem()
    : ConnectionBlock(2, QSizeF(140, 80), QColor(192, 255, 192))
{
    setPos(200, 0);
    addPin(Qt::AlignLeft, 0, QStringLiteral("in"), true);
    addPin(Qt::AlignRight, 0, QStringLiteral("out"), true);
}

void FilterItem::rename()
{
    QString splitMode;
    if (const ZiCodeInfo::EnumInfo* info = ZiCodeInfo::findEnum("ZiPacketExtractor::SplitMode"))
        if (const ZiCodeInfo::EnumeratorInfo* enumerator = info->byValue(intProperty("mode")))
            splitMode = QString::fromLocal8Bit(enumerator->name.data());
    setTexts(name(), splitMode);
}
