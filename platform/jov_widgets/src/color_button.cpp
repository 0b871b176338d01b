/*
 * Keeps one colour and draws it as a swatch icon on a tool button. A click opens a colour dialog,
 * whose accepted colour goes through setColor like one set in code, so one place applies the alpha
 * rule, redraws and signals. Redrawing also follows a resize, as the swatch size comes from the
 * button's height.
 */
#include "jov_widgets/color_button.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

class ColorButtonPrivate {
public:
    QColor color = Qt::black;
    bool alphaChannel = true;
    bool nameVisible = false;
    // Turns null by itself once the dialog is deleted, so pickColor can test it for a dialog that
    // is still open.
    QPointer<QColorDialog> dialog;
};

ColorButton::ColorButton(QWidget* parent)
    : QToolButton(parent)
    , d(std::make_unique<ColorButtonPrivate>())
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, &ColorButton::pickColor);
    refresh();
}

ColorButton::~ColorButton() = default;

QColor ColorButton::color() const { return d->color; }

bool ColorButton::alphaChannel() const { return d->alphaChannel; }

bool ColorButton::nameVisible() const { return d->nameVisible; }

QColorDialog* ColorButton::dialog() const { return d->dialog; }

void ColorButton::setColor(const QColor& color)
{
    // Rebuilding from rgb() drops the alpha: #80ff0000 becomes opaque #ff0000. An invalid colour
    // passes unchanged, since rebuilding it would make it valid.
    const QColor wanted = d->alphaChannel || !color.isValid() ? color : QColor(color.rgb());
    if (wanted == d->color)
        return;
    d->color = wanted;
    refresh();
    emit colorChanged(d->color);
}

void ColorButton::setAlphaChannel(bool on)
{
    d->alphaChannel = on;
    if (!on && d->color.isValid() && d->color.alpha() != 255)
        setColor(QColor(d->color.rgb()));
}

void ColorButton::setNameVisible(bool on)
{
    d->nameVisible = on;
    refresh();
}

void ColorButton::pickColor()
{
    if (d->dialog) {
        d->dialog->raise();
        return;
    }
    d->dialog = new QColorDialog(d->color, this);
    // Closing deletes the dialog, so each pick starts with a new one that takes the current colour
    // and alpha setting.
    d->dialog->setAttribute(Qt::WA_DeleteOnClose);
    d->dialog->setOption(QColorDialog::ShowAlphaChannel, d->alphaChannel);
    connect(d->dialog, &QColorDialog::colorSelected, this, &ColorButton::setColor);
    d->dialog->open();
}

void ColorButton::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    refresh();
}

void ColorButton::refresh()
{
    // A height of 30 gives a side of 20; heights from 64 up give 54, and those below 22 give 12.
    const int side = qMax(12, qMin(height(), 64) - 10);
    QPixmap swatch(side, side);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    // A chequer behind the colour shows how transparent it is.
    const int half = side / 2;
    painter.fillRect(0, 0, side, side, Qt::white);
    painter.fillRect(0, 0, half, half, Qt::lightGray);
    painter.fillRect(half, half, side - half, side - half, Qt::lightGray);
    painter.fillRect(0, 0, side, side, d->color);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(0, 0, side - 1, side - 1);
    painter.end();
    setIconSize(swatch.size());
    setIcon(QIcon(swatch));
    const QString name = d->color.name(d->color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    setText(name);
    setToolButtonStyle(d->nameVisible ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    setToolTip(name);
}
