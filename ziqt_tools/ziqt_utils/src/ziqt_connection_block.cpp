/*
 * Builds the common look of the diagram's blocks and reads their settings. The constructor stores
 * the kind as a property, so it is saved with the block, and acceptsProperties() checks it when
 * bytes are loaded.
 */
#include "ziqt_connection_block.h"

#include <jov_blockview/aligned_text_item.h>

#include <QtMath>

namespace {
constexpr qreal subtitleDrop = 20.0;
constexpr double largestUInt32 = 4294967295.0;

AlignedTextItem* makeBlockText(QFont::Weight weight, qreal pointSizeChange)
{
    auto* text = new AlignedTextItem;
    QFont font = text->font();
    font.setWeight(weight);
    // A font sized in pixels reports a point size of -1 and is left alone; the floor of 1 keeps
    // the reduced size valid.
    if (pointSizeChange != 0 && font.pointSizeF() > 0)
        font.setPointSizeF(qMax(1.0, font.pointSizeF() + pointSizeChange));
    text->setFont(font);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    return text;
}
}

ConnectionBlock::ConnectionBlock(int kind, const QSizeF& size, const QColor& color)
    : BlockItem(nullptr)
    , m_kind(kind)
    , m_caption(makeBlockText(QFont::Bold, 0))
    , m_subtitle(makeBlockText(QFont::Normal, -2))
{
    addProperty(Property(QStringLiteral("__type"), QString(), kind, 0));
    _resize(size);
    setColor(color);
    // Takes the main rectangle as centred on the origin, so its top edge lies half the height
    // above 0.
    const qreal top = -mainRect().height() / 2;
    m_caption->setPos(0, top);
    m_subtitle->setPos(0, top + subtitleDrop);
    addDecor(m_caption);
    addDecor(m_subtitle);
}

void ConnectionBlock::setTexts(const QString& caption, const QString& subtitle)
{
    m_caption->setText(caption);
    m_subtitle->setText(subtitle);
}

bool ConnectionBlock::acceptsProperties(const QList<Property>& properties) const
{
    // The first property of that name decides; a list without one is refused.
    for (const Property& property : properties)
        if (property.name == QLatin1String("__type"))
            return property.value.toInt() == m_kind;
    return false;
}

double ConnectionBlock::truncatedToUInt32(double value)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0))
        return 0.0;
    // 3.9 gives 3, and 5000000000 gives 4294967295.
    return value >= largestUInt32 ? largestUInt32 : std::trunc(value);
}

QString ConnectionBlock::stringProperty(const char* name) const
{
    return propertyByName(QLatin1String(name)).value.toString();
}

double ConnectionBlock::doubleProperty(const char* name) const
{
    return propertyByName(QLatin1String(name)).value.toDouble();
}

int ConnectionBlock::intProperty(const char* name) const
{
    return propertyByName(QLatin1String(name)).value.toInt();
}
