#pragma once

#include <brisel/brisel_export.h>

#include <QPushButton>

#include <memory>

class QTouchEvent;
class TouchButtonPrivate;

// A push button sized for a finger. A tap - a touch that begins and ends on the button - clicks
// it, with the signals of QAbstractButton (pressed, released, clicked and, when checkable,
// toggled); a touch that slides off before it ends does nothing. The mouse works as on any
// button.
class BRISEL_EXPORT TouchButton : public QPushButton {
    Q_OBJECT

public:
    explicit TouchButton(QWidget* parent = nullptr);
    explicit TouchButton(const QString& text, QWidget* parent = nullptr);
    ~TouchButton() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    bool touchEvent(QTouchEvent* event);
    bool touchInside(const QTouchEvent* event) const;

    std::unique_ptr<TouchButtonPrivate> d;
};
