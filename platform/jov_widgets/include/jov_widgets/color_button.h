#pragma once

#include "jov_widgets/jov_widgets_export.h"

#include <QColor>
#include <QToolButton>

#include <memory>

class ColorButtonPrivate;
class QColorDialog;

/// A button that shows a colour and lets the user pick another in a colour dialog.
class JOV_WIDGETS_EXPORT ColorButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool alphaChannel READ alphaChannel WRITE setAlphaChannel)
    Q_PROPERTY(bool nameVisible READ nameVisible WRITE setNameVisible)
public:
    /// Makes a button that shows black.
    explicit ColorButton(QWidget* parent = nullptr);
    ~ColorButton() override;

    /// The colour shown.
    QColor color() const;
    /// Whether the dialog offers the alpha channel (on by default); when off, a colour picked
    /// is fully opaque.
    bool alphaChannel() const;
    /// Offers the alpha channel in the dialog or not; turned off, the colour becomes opaque.
    void setAlphaChannel(bool on);
    /// Whether the colour's name (\#rrggbb, or \#aarrggbb when not opaque) is written on the
    /// button beside the swatch (off by default).
    bool nameVisible() const;
    /// Writes the colour's name on the button or not.
    void setNameVisible(bool on);
    /// The dialog shown while the user picks, or null.
    QColorDialog* dialog() const;

public slots:
    /// Shows another colour; without the alpha channel, the colour is made opaque.
    void setColor(const QColor& color);
    /// Opens the colour dialog; a colour accepted there becomes the button's colour.
    void pickColor();

signals:
    /// The colour shown changed, set in code or picked by the user.
    void colorChanged(QColor color);

protected:
    /// Sizes the swatch to the button.
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    std::unique_ptr<ColorButtonPrivate> d;
};
