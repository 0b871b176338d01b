/*
 * Shows a colour as a swatch icon and changes it through a dialog that doesn't block the caller. A
 * click opens the dialog, whose accepted colour goes to setColor(), which stores it, redraws and
 * then emits the signal. refresh() rebuilds icon, text and tooltip from the current fields and the
 * button's height, so it must run after a change to any of them.
 */
#include "jov_widgets/color_button.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

ColorButton::ColorButton(QWidget* parent)
    : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, &ColorButton::pickColor);
    refresh();
}

void ColorButton::setColor(const QColor& color)
{
    // With alpha off, #80ff0000 becomes #ff0000. An invalid colour passes unchanged, because its
    // rgb() would turn it into opaque black.
    const QColor wanted = m_alphaChannel || !color.isValid() ? color : QColor(color.rgb());
    if (wanted == m_color)
        return;
    m_color = wanted;
    refresh();
    emit colorChanged(m_color);
}

void ColorButton::setAlphaChannel(bool on)
{
    m_alphaChannel = on;
    if (!on && m_color.isValid() && m_color.alpha() != 255)
        setColor(QColor(m_color.rgb()));
}

void ColorButton::setNameVisible(bool on)
{
    m_nameVisible = on;
    refresh();
}

void ColorButton::pickColor()
{
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    m_dialog = new QColorDialog(m_color, this);
    // Closing deletes the dialog, which sets the QPointer to null, so the next click makes a new
    // one.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setOption(QColorDialog::ShowAlphaChannel, m_alphaChannel);
    connect(m_dialog, &QColorDialog::colorSelected, this, &ColorButton::setColor);
    m_dialog->open();
}

void ColorButton::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    refresh();
}

void ColorButton::refresh()
{
    // A height of 30 gives a side of 20; the side stays between 12 and 54.
    const int side = qMax(12, qMin(height(), 64) - 10);
    QPixmap swatch(side, side);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    // A chequer behind the colour shows how transparent it is.
    const int half = side / 2;
    painter.fillRect(0, 0, side, side, Qt::white);
    painter.fillRect(0, 0, half, half, Qt::lightGray);
    painter.fillRect(half, half, side - half, side - half, Qt::lightGray);
    painter.fillRect(0, 0, side, side, m_color);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(0, 0, side - 1, side - 1);
    painter.end();
    setIconSize(swatch.size());
    setIcon(QIcon(swatch));
    const QString name = m_color.name(m_color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    setText(name);
    setToolButtonStyle(m_nameVisible ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    setToolTip(name);
}
