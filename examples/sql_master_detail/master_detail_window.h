#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QWidget>

class SQLRecordWidget;
class SQLTableWidget;
class Ui_MasterDetailWindow;

// The table of items beside a form for one of them: a click on a row shows that item in the
// form, Save writes the form back into it and New adds the form's values as a new item.
class MasterDetailWindow : public QWidget {
    Q_OBJECT
public:
    explicit MasterDetailWindow(const QString& connectionName, QWidget* parent = nullptr);
    ~MasterDetailWindow() override;

    SQLTableWidget* table() const;
    SQLRecordWidget* form() const;
    // The key of the item in the form; invalid while the form holds a new item.
    QVariant currentKey() const { return key; }
    QString statusText() const;

public slots:
    // Shows the item of a row of the table, read afresh from the database by its key.
    void showRecord(const QSqlRecord& clicked);

private slots:
    void on_buttonSave_clicked();
    void on_buttonNew_clicked();
    void on_buttonClear_clicked();

private:
    static QString translationFile();
    void configureTable();
    void configureForm();
    void showItem(const QVariant& itemKey);
    void makeRowCurrent(const QVariant& itemKey);
    QString insertStatement() const;
    bool run(const QString& tag, const QString& statement, const QVariant& bound,
        QVariant* insertId = nullptr);
    void setStatus(const QString& text);
    QString identifier(const QString& name) const;

    Ui_MasterDetailWindow* ui;
    QString connectionName;
    QVariant key;
    // The form's last failure since the item was shown.
    QString formFailure;
};
