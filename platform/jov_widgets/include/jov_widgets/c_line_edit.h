#pragma once

#include "jov_widgets/jov_widgets_export.h"

#include <QLineEdit>

#include <memory>

class CLineEditPrivate;

/// A line edit with a button that clears it; the button shows while there is text.
class JOV_WIDGETS_EXPORT CLineEdit : public QLineEdit {
    Q_OBJECT
public:
    /// Makes an empty line edit with a clear button.
    explicit CLineEdit(QWidget* parent = nullptr);
    /// Makes a line edit with a clear button that shows text.
    explicit CLineEdit(const QString& text, QWidget* parent = nullptr);
    ~CLineEdit() override;

signals:
    /// The user pressed the clear button.
    void cleared();

private:
    void setUpClearButton();

    std::unique_ptr<CLineEditPrivate> d;
};
