#pragma once

#include "ziqt_utils/ziqt_utils_export.h"

#include <QByteArray>
#include <QDialog>

#include <memory>

class ConnectionEditPrivate;
class DeviceItem;
class FilterItem;
class QUndoStack;
class SenderItem;
class ZiConnection;

/// The dialog in which a user draws one connection of the core library as a diagram of
/// devices, filters and senders. Every change rebuilds the connection from the whole diagram
/// and shows its configuration text. Hosts give it a name or a stored diagram, run it, and
/// take back model() to store and configuration() to use. Every edit of the diagram, and the
/// Add, Modify, Remove and Clear buttons, can be undone (Ctrl+Z) and redone (Ctrl+Shift+Z).
class ZIQT_UTILS_EXPORT ConnectionEdit : public QDialog {
    Q_OBJECT
public:
    /// Makes an empty diagram with no connection yet; setName() or setModel() makes one.
    explicit ConnectionEdit(QWidget* parent = nullptr);
    /// Destroys the dialog and the connection of its last rebuild.
    ~ConnectionEdit() override;

    /// The name of the connection of the last rebuild; empty before the first one.
    QString name() const;
    /// Names the connection and rebuilds it.
    void setName(const QString& name);
    /// The diagram as bytes to store: the name, the buses and the blocks (each kind before
    /// its bytes).
    QByteArray model() const;
    /// Replaces the diagram with a stored one and rebuilds the connection. Bytes that end early
    /// or were not written by model() load as far as they can be read; blocks and buses that
    /// fail to load are left out. Returns false when the bytes could not be read to their end.
    bool setModel(const QByteArray& model);
    /// The diagram as plain text in the form of the configuration text, for files that people
    /// read and compare: a [diagram] section with the name, then a [block] section per block
    /// (kind, position, settings) and a [bus] section per bus (its points), in the diagram's
    /// order. setLayoutText() reads it back to the same diagram.
    QString layoutText() const;
    /// Replaces the diagram with the one that layoutText() wrote and rebuilds the connection.
    /// Text that is no such diagram changes nothing: false, and the first problem ("line N:
    /// reason") in 'error' when given.
    bool setLayoutText(const QString& text, QString* error = nullptr);
    /// The configuration text of the connection of the last rebuild; empty before the first.
    QString configuration() const;
    /// The connection of the last rebuild, owned by the dialog; the next rebuild replaces
    /// (and deletes) it.
    ZiConnection* connection() const;
    /// The edits of the diagram; setModel() starts a fresh history. Hosts watch its clean
    /// state for unsaved changes (and mark it clean when they save).
    QUndoStack* undoStack() const;

    /// Adds a device block that takes its path and mode from the full path ("path|ro", as
    /// the core library writes it); a device of that name already in the diagram is returned
    /// as it is. Does not rebuild.
    DeviceItem* addDevice(const QString& name, const QString& fullPath);
    /// Gives the device the settings of the dialog's device fields and rebuilds; null is ignored.
    void applyDevice(DeviceItem* device);
    /// Gives the filter the settings of the dialog's filter fields and rebuilds; null is ignored.
    void applyFilter(FilterItem* filter);
    /// Gives the sender the settings of the dialog's sender fields and rebuilds; null is ignored.
    void applySender(SenderItem* sender);

    /// Closes the dialog as accepted, unless two devices share a name: then it says so and
    /// stays open.
    void accept() override;

protected:
    /// Takes no keys: Escape would throw the drawing away and Return would accept it half done.
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    /// Takes every block and bus out of the diagram as one edit that can be undone, and
    /// rebuilds; the Clear button does this.
    void clear();
    /// Asks for a rebuild once control returns to the event loop (none while a stored diagram
    /// loads); the diagram calls it on every edit.
    void recreateRequest();
    /// Rebuilds the connection from the whole diagram now and shows its configuration text.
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
