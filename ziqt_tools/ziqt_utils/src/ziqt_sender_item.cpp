#include "ziqt_sender_item.h"

SenderItem::SenderItem()
    : ConnectionBlock(3, QSizeF(140, 80), QColor(255, 192, 192))
{
    setPos(-200, 0);
    addPin(Qt::AlignRight, 0, QStringLiteral("out"), true);
}

void SenderItem::rename()
{
    setTexts(name(), QString::number(frequency(), 'g', 6) + QStringLiteral(" Hz"));
}
