#pragma once

#include "jov_widgets/jov_widgets_export.h"

#include <QFrame>

#include <memory>

class QCodeEditPrivate;

class QPlainTextEdit;
class QTextDocument;

/// A view of program or configuration text: a plain-text editor in a fixed-pitch font with
/// the line numbers beside it. Read-only by default.
class JOV_WIDGETS_EXPORT QCodeEdit : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText)
public:
    /// Makes an empty, read-only view.
    explicit QCodeEdit(QWidget* parent = nullptr);
    ~QCodeEdit() override;

    /// The inner text editor; a host may set it up further.
    QPlainTextEdit* textEdit() const;
    /// The document the view shows.
    QTextDocument* document() const;
    /// The whole text.
    QString toPlainText() const;
    /// Replaces the whole text.
    void setPlainText(const QString& text);
    /// Whether the user may not edit the text (true by default).
    bool isReadOnly() const;
    /// Lets the user edit the text, or not.
    void setReadOnly(bool readOnly);
    /// The width the line numbers take for the current number of lines.
    int lineNumberWidth() const;

protected:
    /// Paints the line numbers.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintLineNumbers();
    void updateLineNumberWidth();

    std::unique_ptr<QCodeEditPrivate> d;
};
