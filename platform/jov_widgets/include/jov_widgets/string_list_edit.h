#pragma once

#include "jov_widgets/jov_widgets_export.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;
class StringListEditPrivate;

/// A list of texts edited in place: the items live in an editable combo box; the add button
/// (or Return) appends the text typed there, the remove button drops the current item.
class JOV_WIDGETS_EXPORT StringListEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems NOTIFY itemsChanged)
public:
    /// Makes an empty list.
    explicit StringListEdit(QWidget* parent = nullptr);
    ~StringListEdit() override;

    /// The inner combo box; callers may fill and read it directly.
    QComboBox* comboBox() const;
    /// The texts of the list, in order.
    QStringList items() const;
    /// Replaces the list by items and shows the first.
    void setItems(const QStringList& items);

public slots:
    /// Appends the typed text, unless it is empty or just the text of the item shown.
    void addCurrentText();
    /// Removes the item shown, if any.
    void removeCurrentItem();

signals:
    /// The user added or removed an item, or setItems replaced them.
    void itemsChanged();

private:
    void updateButtons();

    std::unique_ptr<StringListEditPrivate> d;
};
