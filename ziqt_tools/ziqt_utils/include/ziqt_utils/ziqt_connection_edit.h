#pragma once

#include "ziqt_utils/ziqt_utils_export.h"

#include <QByteArray>
#include <QDialog>

#include <memory>

class ConnectionEditPrivate;
class DeviceItem;
class FilterItem;
class SenderItem;
class ZiConnection;

// The dialog in which a user draws one connection of the core library as a diagram of
// devices, filters and senders. Every change rebuilds the connection from the whole diagram
// and shows its configuration text. Hosts give it a name or a stored diagram, run it, and
// take back model() to store and configuration() to use.
class ZIQT_UTILS_EXPORT ConnectionEdit : public QDialog {
    Q_OBJECT
public:
    explicit ConnectionEdit(QWidget* parent = nullptr);
    ~ConnectionEdit() override;

    QString name() const;
    void setName(const QString& name);
    // The diagram as bytes: the name, the buses and the blocks (each kind before its bytes).
    QByteArray model() const;
    // Replaces the diagram with a stored one. Bytes that end early or were not written by
    // model() load as far as they can be read; blocks and buses that fail to load are left
    // out. Returns false when the bytes could not be read to their end.
    bool setModel(const QByteArray& model);
    QString configuration() const;
    // The connection of the last rebuild; it is replaced by the next one.
    ZiConnection* connection() const;

    // A device of that name already in the diagram is returned as it is. No rebuild.
    DeviceItem* addDevice(const QString& name, const QString& fullPath);
    void applyDevice(DeviceItem* device);
    void applyFilter(FilterItem* filter);
    void applySender(SenderItem* sender);

    void accept() override;

protected:
    // Escape would throw the drawing away and Return would accept it half done.
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void recreateRequest();
    void recreateConnection();

private slots:
    void on_buttonRemove_clicked();
    void on_buttonClear_clicked();
    void on_buttonFilterAdd_clicked();
    void on_buttonFilterModify_clicked();
    void on_buttonDeviceAdd_clicked();
    void on_buttonDeviceModify_clicked();
    void on_buttonSenderAdd_clicked();
    void on_buttonSenderModify_clicked();
    void on_comboSplit_currentIndexChanged(int index);
    void selectionChanged();

private:
    std::unique_ptr<ConnectionEditPrivate> d;
};
