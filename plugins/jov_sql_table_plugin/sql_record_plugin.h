/*
 * Declares the adapter between Designer and SQLRecordWidget; QObject has to be the first base for
 * moc, and Q_INTERFACES makes the second one reachable through qobject_cast.
 */
#pragma once

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// Offers SQLRecordWidget of libjov_sql_table in Designer's widget box.
class SQLRecordPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit SQLRecordPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;
    QString domXml() const override;

private:
    // Kept per plug-in object, so a collection created anew starts again with false.
    bool initialized = false;
};
