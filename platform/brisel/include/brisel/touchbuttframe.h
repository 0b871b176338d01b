#pragma once

#include <brisel/brisel_export.h>

#include <QFrame>
#include <QStringList>

#include <memory>

class TouchButtFramePrivate;
class TouchButton;

/// A row or column of large buttons of which one at a time is chosen, like radio buttons for a
/// finger. A tap (or click) on a button chooses it.
///
/// Signals:
/// - currentChanged(index) whenever the chosen button changes: by a tap or click, by
///   setCurrentIndex, and on every setButtons;
/// - clicked(index) for every tap or click on a button, also on the one already chosen.
class BRISEL_EXPORT TouchButtFrame : public QFrame {
    Q_OBJECT
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(QStringList buttons READ buttons WRITE setButtons)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)

public:
    /// Makes a frame without buttons that lays them out in the orientation.
    explicit TouchButtFrame(
        QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);
    ~TouchButtFrame() override;

    /// Whether the buttons run in a row or a column.
    Qt::Orientation orientation() const;
    /// Lays the buttons out in a row or a column.
    void setOrientation(Qt::Orientation orientation);
    /// The buttons' texts, in order.
    QStringList buttons() const;
    /// The button at index, or null.
    TouchButton* button(int index) const;
    /// The number of buttons.
    int count() const;
    /// The chosen button's index, -1 when none is chosen.
    int currentIndex() const;
    /// The chosen button's text; empty when none is chosen.
    QString currentText() const;

public slots:
    /// Replaces the buttons by one per text, in order. The chosen index stays when the new list
    /// still has it, so that new texts for the same buttons (a translation) keep the choice;
    /// otherwise the first button is chosen (none for an empty list).
    void setButtons(const QStringList& texts);
    /// An index outside the buttons chooses none. Set while there are no buttons, the index is
    /// kept for the next setButtons: forms made by uic set it before the (translated) texts.
    void setCurrentIndex(int index);

signals:
    /// The chosen button changed, or setButtons chose one again.
    void currentChanged(int index);
    /// A button was tapped or clicked, also the one already chosen.
    void clicked(int index);

private slots:
    void button_toggled(int id, bool checked);

private:
    void removeButtons();
    void addButton(const QString& text);

    std::unique_ptr<TouchButtFramePrivate> d;
};
