#pragma once

#include <QComboBox>

// The list of processes that may be asked for their dump ("1234 program"), read afresh each
// time it opens, so that it shows the processes running now.
class ZiDumpProcessBox : public QComboBox {
    Q_OBJECT

public:
    explicit ZiDumpProcessBox(QWidget* parent = nullptr);

    // Reads the list of processes again, keeping the prompt first.
    void refresh();
    void showPopup() override;

signals:
    void processChosen(int pid);

protected:
    void changeEvent(QEvent* event) override;

private:
    void emitChosen(int index);
};
