#pragma once

#include "jov_widgets/jov_widgets_export.h"

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QToolButton>

// A button that shows a colour and lets the user pick another in a colour dialog.
class JOV_WIDGETS_EXPORT ColorButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool alphaChannel READ alphaChannel WRITE setAlphaChannel)
    Q_PROPERTY(bool nameVisible READ nameVisible WRITE setNameVisible)
public:
    explicit ColorButton(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // Whether the dialog offers the alpha channel (on by default); when off, a colour picked
    // is fully opaque.
    bool alphaChannel() const { return m_alphaChannel; }
    void setAlphaChannel(bool on);
    // Whether the colour's name (#rrggbb, or #aarrggbb when not opaque) is written on the
    // button beside the swatch (off by default).
    bool nameVisible() const { return m_nameVisible; }
    void setNameVisible(bool on);
    // The dialog shown while the user picks, or null.
    QColorDialog* dialog() const { return m_dialog; }

public slots:
    void setColor(const QColor& color);
    // Opens the colour dialog; a colour accepted there becomes the button's colour.
    void pickColor();

signals:
    void colorChanged(QColor color);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QColor m_color = Qt::black;
    bool m_alphaChannel = true;
    bool m_nameVisible = false;
    QPointer<QColorDialog> m_dialog;
};
