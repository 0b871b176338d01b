#pragma once

#include <brisel/brisel_export.h>

#include <QPushButton>

#include <memory>

class QTouchEvent;
class TouchButtonPrivate;

/// A push button sized for a finger. A tap - a touch that begins and ends on the button - clicks
/// it, with the signals of QAbstractButton (pressed, released, clicked and, when checkable,
/// toggled); a touch that slides off before it ends does nothing. The mouse works as on any
/// button.
class BRISEL_EXPORT TouchButton : public QPushButton {
    Q_OBJECT

public:
    /// Makes a button without text.
    explicit TouchButton(QWidget* parent = nullptr);
    /// Makes a button with text.
    explicit TouchButton(const QString& text, QWidget* parent = nullptr);
    ~TouchButton() override;

    /// A size that a finger can hit, at least.
    QSize sizeHint() const override;
    /// The smallest size that a finger can still hit.
    QSize minimumSizeHint() const override;

protected:
    /// Turns taps into clicks.
    bool event(QEvent* event) override;

private:
    bool touchEvent(QTouchEvent* event);
    bool touchInside(const QTouchEvent* event) const;

    std::unique_ptr<TouchButtonPrivate> d;
};
