/*
 * Keeps a core-library connection in step with a drawn diagram. The blocks' properties hold the
 * settings: the apply methods copy the dialog's fields into them, and loadFields() copies them
 * back when a block is selected. recreateConnection() then discards the old connection and derives
 * a new one, first the devices and filters, then the channels and senders that refer to them, and
 * shows its configuration text. While setModel() fills the diagram, the loading flag holds
 * rebuilds back. The button slots put their edits on the undo stack of the block view, which the
 * dialog shares.
 */
#include "ziqt_utils/ziqt_connection_edit.h"

#include "ui_ziqt_connection_edit.h"
#include "ziqt_block_edit_command.h"
#include "ziqt_device_item.h"
#include "ziqt_diagram_text.h"
#include "ziqt_filter_item.h"
#include "ziqt_sender_item.h"
#include "ziqt_utils/q2zistring.h"
#include "ziqt_utils/ziqt_highlighter.h"

#include <jov_blockview/block_bus_item.h>
#include <jov_blockview/block_pin_item.h>
#include <zim/zicodeinfo.h>
#include <zim/ziconnection.h>
#include <zim/zidiagnostics.h>
#include <zim/zipacketextractor.h>

#include <QAction>
#include <QDataStream>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {
// These numbers are written into stored diagrams, both by model() and as the "__type" property, so
// they must not be renumbered. NoKind is also what kindOf() gives when the property holds no
// number.
enum Kind { NoKind = 0, Device = 1, Filter = 2, Sender = 3 };

// The highest split mode, Timeout in the registered enum. It bounds isSplitMode() and sizes the
// table in on_comboSplit_currentIndexChanged(), so a new mode needs a new row there too.
constexpr int lastSplitMode = 5;

int kindOf(const BlockItem* block)
{
    return block->propertyByName(QStringLiteral("__type")).value.toInt();
}

// Used by both model() and readBlocks(), which have to agree on it: only these kinds are followed
// by block bytes in the stream.
bool isStoredKind(int kind) { return kind == Device || kind == Filter || kind == Sender; }

// Of the two blocks a bus joins, the one whose pin at the bus reads 'text' (the start's block
// is looked at first) and the other one; false when neither pin reads so or the bus does not
// join two pins of different blocks. The ends' pins are the bus's own, so nothing else of the
// diagram is touched: a rebuild walks every bus, and in a large diagram each item it visits
// costs a trip to memory.
bool splitAtPin(
    const BlockBusItem* bus, const QString& text, BlockItem** matching, BlockItem** other)
{
    const BlockPinItem* ends[2] = { bus->startPin(), bus->endPin() };
    if (!ends[0] || !ends[1])
        return false;
    // A bus from a block back to itself is refused below, so a filter is never entered as its own
    // source.
    BlockItem* blocks[2] = { ends[0]->block(), ends[1]->block() };
    if (!blocks[0] || !blocks[1] || blocks[0] == blocks[1])
        return false;
    // For a bus between a device's "read" pin and a filter's "in" pin, asking for "in" gives the
    // filter as matching and the device as other, whichever end was drawn first.
    for (int i = 0; i < 2; ++i)
        if (ends[i]->text() == text) {
            *matching = blocks[i];
            *other = blocks[1 - i];
            return true;
        }
    return false;
}

QList<BlockBusItem*> busesAtPin(const BlockItem* block, const QString& text)
{
    const BlockPinItem* pin = block->pinByText(text);
    // A block without such a pin gives an empty list, so callers simply loop over nothing.
    return pin ? pin->buses() : QList<BlockBusItem*>();
}

// The name under which a channel or filter refers to the block as a source: a device's path
// or a filter's name. Senders (and anything else) are no source.
QString sourceName(const BlockItem* block)
{
    switch (kindOf(block)) {
    case Device:
        return block->propertyByName(QStringLiteral("device")).value.toString();
    case Filter:
        return block->propertyByName(QStringLiteral("name")).value.toString();
    default:
        return QString();
    }
}

// Has to follow every change of a block's properties, so that the texts in the diagram match them.
// A block of another class is left as it is.
void renameBlock(BlockItem* block)
{
    if (auto* device = qobject_cast<DeviceItem*>(block))
        device->rename();
    else if (auto* filter = qobject_cast<FilterItem*>(block))
        filter->rename();
    else if (auto* sender = qobject_cast<SenderItem*>(block))
        sender->rename();
}

// Values the core library's enums cannot hold come only from forged diagrams; converting
// them would be undefined, so such blocks are treated as refused.
bool isDeviceMode(int mode)
{
    return mode >= ZiIODevice::ReadOnly && mode <= ZiIODevice::ReadWrite;
}
bool isSplitMode(int mode) { return mode >= 0 && mode <= lastSplitMode; }

// Lists a registered enum as "name (value)" with the value as item data: ReadOnly appears as
// "ReadOnly (1)" and carries 1. An enum that is not registered adds nothing.
void fillCombo(QComboBox* combo, const char* enumName)
{
    const ZiCodeInfo::EnumInfo* info = ZiCodeInfo::findEnum(enumName);
    if (!info)
        return;
    for (const ZiCodeInfo::EnumeratorInfo& enumerator : info->enumerators)
        combo->addItem(QString::fromLocal8Bit(enumerator.name.data()) + QStringLiteral(" (")
                + QString::number(enumerator.value) + QStringLiteral(")"),
            enumerator.value);
}

void selectComboData(QComboBox* combo, int value)
{
    // A value the combo does not list gives -1 here and leaves the current choice as it was.
    const int index = combo->findData(value);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// A combo without a current item gives 0, which is None for a split mode and no valid device mode.
int comboData(const QComboBox* combo) { return combo->currentData().toInt(); }

void setBlockProperty(BlockItem* block, const QString& name, const QVariant& value)
{
    block->addProperty(PropertyStorage::Property(name, QString(), value, 0));
    renameBlock(block);
}
}

class ConnectionEditPrivate {
public:
    // The first selected item when it is a block of that kind, or null.
    BlockItem* selectedBlockOfKind(int kind) const;
    void addUndoActions(ConnectionEdit* edit);
    // Runs 'change' and puts what it did to the block's settings onto the undo stack.
    void changeUndoably(ConnectionEdit* edit, BlockItem* block, const std::function<void()>& change,
        const QString& text);
    // The reverse of the apply methods: from the block's properties into the fields of its tab.
    void loadFields(BlockItem* block);
    // Both readers take from the same stream, so readBuses() has to run before readBlocks(), in
    // the order model() wrote.
    void readBuses(QDataStream& stream);
    void readBlocks(QDataStream& stream);
    void replaceConnection(const QString& name);
    void showConfiguration(const QString& text);
    void addFilters(const QList<BlockItem*>& devices);
    // Adds the filters reached from one device's "read" pin through these buses.
    void walkFilters(QList<BlockBusItem*> work);
    // The filter the bus feeds once it is configured in the connection, or null.
    FilterItem* addFilterAt(BlockBusItem* bus);
    void addChannelsAndSenders(const QList<BlockItem*>& devices);
    void addWriterAt(BlockBusItem* bus);
    ZiDiagnostics* diagnosticsOf(ZiIODevice* device) const;

    Ui_ConnectionEdit ui;
    // Null until the first rebuild, and so long the Add buttons do nothing. Pointers into it end
    // with the next rebuild.
    std::unique_ptr<ZiConnection> connection;
    // True while setModel() fills the diagram. Rebuild requests made meanwhile are dropped, not
    // kept for later.
    bool loading = false;
    // What the code view shows, as last put there.
    QString shownText;
    // The document's revision right after the text was last put there. No document has revision
    // -1, so the first showing sets the whole text.
    int shownRevision = -1;
};

ConnectionEdit::ConnectionEdit(QWidget* parent)
    : QDialog(parent)
    , d(std::make_unique<ConnectionEditPrivate>())
{
    // Also connects the slots named on_<widget>_<signal> to the widgets of those names, so
    // renaming a slot or a widget breaks the connection without a compile error.
    d->ui.setupUi(this);
    QTextDocument* shown = d->ui.codeEdit->textEdit()->document();
    new ConfigHighlighter(shown);
    // Each rebuild replaces the text; nobody edits it, so there is nothing to undo.
    shown->setUndoRedoEnabled(false);
    // The view reports edits through this signal; recreateRequest() only queues the rebuild, so
    // the view can finish its own work first.
    connect(d->ui.blockView, &BlockView::actionEvent, this, &ConnectionEdit::recreateRequest);
    connect(d->ui.blockView->scene(), &QGraphicsScene::selectionChanged, this,
        &ConnectionEdit::selectionChanged);
    fillCombo(d->ui.comboMode, "ZiIODevice::DeviceMode");
    // The first entry added to an empty combo becomes the current one and runs
    // on_comboSplit_currentIndexChanged(), so the parameter fields match the split mode from the
    // start.
    fillCombo(d->ui.comboSplit, "ZiPacketExtractor::SplitMode");
    d->addUndoActions(this);
}

void ConnectionEditPrivate::addUndoActions(ConnectionEdit* edit)
{
    QUndoStack* stack = ui.blockView->undoStack();
    QAction* undo = stack->createUndoAction(edit);
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = stack->createRedoAction(edit);
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    for (QAction* action : { undo, redo }) {
        // Also while a button or field of the dialog has the focus; a host window that holds
        // the dialog shows these same actions in its menu.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut works only if a widget holds its action, hence the dialog takes both.
        edit->addAction(action);
    }
}

void ConnectionEditPrivate::changeUndoably(ConnectionEdit* edit, BlockItem* block,
    const std::function<void()>& change, const QString& text)
{
    // Taken before the change, because the command saves the later state itself when it is
    // constructed.
    const QByteArray before = block->save();
    change();
    // Equal bytes mean that nothing was changed, and an undo step without effect would only
    // confuse the user.
    if (block->save() == before)
        return;
    ui.blockView->undoStack()->push(new BlockEditCommand(block, before, text, [edit](BlockItem* b) {
        renameBlock(b);
        // Requested rather than done at once, so the rebuild runs after the undo stack has
        // finished its step.
        edit->recreateRequest();
    }));
}

ConnectionEdit::~ConnectionEdit()
{
    // The widgets go only after this destructor, and the diagram's scene reports the removal
    // of its selection then: no slot of this half-destroyed dialog may run.
    disconnect(d->ui.blockView->scene(), nullptr, this, nullptr);
    // findChildren() searches all levels, so widgets nested deep in the form are cut off as well.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

QString ConnectionEdit::name() const
{
    // Reads the connection and not the name field: a name typed there counts only after the next
    // rebuild.
    return d->connection ? QString::fromLocal8Bit(d->connection->name().data()) : QString();
}

void ConnectionEdit::setName(const QString& name)
{
    // The field comes first, because recreateConnection() takes the name from it.
    d->ui.lineName->setText(name);
    recreateConnection();
}

QString ConnectionEdit::configuration() const
{
    return d->connection ? QString::fromLocal8Bit(d->connection->makeConfig().data()) : QString();
}

ZiConnection* ConnectionEdit::connection() const { return d->connection.get(); }

QUndoStack* ConnectionEdit::undoStack() const { return d->ui.blockView->undoStack(); }

DeviceItem* ConnectionEdit::addDevice(const QString& name, const QString& fullPath)
{
    return d->ui.blockView->addDevice(name, fullPath);
}

// Writes the fields into the block's properties, where the rebuild and model() find them. It
// records no undo step; the button slots do that around the call.
void ConnectionEdit::applyDevice(DeviceItem* device)
{
    if (!device)
        return;
    setBlockProperty(device, QStringLiteral("name"), d->ui.lineDevice->text());
    setBlockProperty(device, QStringLiteral("mode"), comboData(d->ui.comboMode));
    setBlockProperty(device, QStringLiteral("device"), d->ui.linePath->text());
    setBlockProperty(device, QStringLiteral("disconnectTimeout"), d->ui.spinDeviceDT->value());
    recreateConnection();
}

void ConnectionEdit::applyFilter(FilterItem* filter)
{
    if (!filter)
        return;
    setBlockProperty(filter, QStringLiteral("name"), d->ui.lineFilter->text());
    setBlockProperty(filter, QStringLiteral("mode"), comboData(d->ui.comboSplit));
    setBlockProperty(filter, QStringLiteral("header"), d->ui.lineHeader->text());
    setBlockProperty(filter, QStringLiteral("footer"), d->ui.lineFooter->text());
    setBlockProperty(filter, QStringLiteral("timeout"), d->ui.spinTimeout->value());
    setBlockProperty(filter, QStringLiteral("size"), d->ui.spinSize->value());
    setBlockProperty(filter, QStringLiteral("disconnectTimeout"), d->ui.spinFilterDT->value());
    recreateConnection();
}

void ConnectionEdit::applySender(SenderItem* sender)
{
    if (!sender)
        return;
    setBlockProperty(sender, QStringLiteral("name"), d->ui.lineSender->text());
    setBlockProperty(sender, QStringLiteral("data"), d->ui.lineData->text());
    setBlockProperty(sender, QStringLiteral("frequency"), d->ui.spinFrequency->value());
    recreateConnection();
}

void ConnectionEdit::accept()
{
    const QList<BlockItem*> devices = d->ui.blockView->allByType(Device);
    // Names have to be unique because the connection's deviceNames map is keyed by them: of two
    // devices with one name, only the later would stay in it.
    QHash<QString, int> uses;
    for (const BlockItem* device : devices)
        ++uses[device->propertyByName(QStringLiteral("name")).value.toString()];
    // Goes through the devices again in diagram order, so the first one with a shared name is
    // reported. With A, B and A the count for A is 2, the message names A and the dialog stays
    // open.
    for (const BlockItem* device : devices) {
        const QString name = device->propertyByName(QStringLiteral("name")).value.toString();
        if (uses.value(name) > 1) {
            QMessageBox::critical(this, windowTitle() + QStringLiteral(" - ") + tr("error") + "!",
                tr("Equal devices names: \"%1\"!").arg(name), QMessageBox::Ok);
            return;
        }
    }
    QDialog::accept();
}

void ConnectionEdit::keyPressEvent(QKeyEvent*) { }

void ConnectionEdit::recreateRequest()
{
    // Called by name through the event loop, so recreateConnection() has to remain a slot or
    // otherwise invokable. Each request queues a rebuild of its own.
    if (!d->loading)
        QMetaObject::invokeMethod(this, "recreateConnection", Qt::QueuedConnection);
}

void ConnectionEditPrivate::replaceConnection(const QString& name)
{
    // The old connection is stopped and gone before its successor of the same name exists.
    connection.reset();
    connection = std::make_unique<ZiConnection>(Q2ZiString(name));
}

void ConnectionEdit::recreateConnection()
{
    if (d->loading)
        return;
    // Joins buses and pins before the walks below, which go from pins to buses and from buses to
    // the blocks at their ends.
    d->ui.blockView->reconnectAll();
    d->replaceConnection(d->ui.lineName->text());
    // Both phases walk the same devices; in a large diagram each walk over the blocks costs.
    const QList<BlockItem*> devices = d->ui.blockView->allByType(Device);
    // Devices and filters go in first, because channels and senders refer to them by path or name.
    d->addFilters(devices);
    d->addChannelsAndSenders(devices);
    d->showConfiguration(configuration());
}

void ConnectionEditPrivate::showConfiguration(const QString& text)
{
    // Only the lines that differ from the shown text are replaced: a rebuild after one edit
    // changes a few lines, and only those are laid out and highlighted again, while the view
    // keeps its place in the text.
    QPlainTextEdit* edit = ui.codeEdit->textEdit();
    QTextDocument* document = edit->document();
    // A document counts one character more than its text, for the closing paragraph separator:
    // "abc" gives 4. If the count differs, positions in shownText do not fit the document and a
    // partial replacement would hit the wrong place.
    if (document->revision() != shownRevision
        || document->characterCount() != shownText.size() + 1) {
        edit->setPlainText(text); // changed by someone else: shown anew
        shownText = text;
        shownRevision = document->revision();
        return;
    }
    const qsizetype shared = qMin(text.size(), shownText.size());
    qsizetype head = 0;
    // Length of the common beginning. From "size = 8" to "size = 16" it is 7, so only the "8" is
    // replaced, by "16".
    while (head < shared && text.at(head) == shownText.at(head))
        ++head;
    qsizetype tail = 0;
    // The common end may not reach into the common beginning, hence the limit of shared - head.
    // From "aa" to "aaa" the head is 2, which leaves a tail of 0, and one "a" is inserted at
    // position 2.
    while (tail < shared - head
        && text.at(text.size() - 1 - tail) == shownText.at(shownText.size() - 1 - tail))
        ++tail;
    if (head + tail == text.size() && head + tail == shownText.size())
        return;
    QTextCursor cursor(document);
    cursor.setPosition(int(head));
    // Selects the old middle part, which insertText() replaces; an empty new part just deletes it.
    cursor.setPosition(int(shownText.size() - tail), QTextCursor::KeepAnchor);
    cursor.insertText(text.mid(head, text.size() - head - tail));
    shownText = text;
    // Read after the edit, so that the next call does not take this change for someone else's.
    shownRevision = document->revision();
}

// Enters each device under its path, notes its name and timeout, and follows the buses at its
// "read" pin into the filters. A device that has no valid mode or that the connection refuses is
// skipped together with that walk.
void ConnectionEditPrivate::addFilters(const QList<BlockItem*>& devices)
{
    for (BlockItem* block : devices) {
        auto* device = qobject_cast<DeviceItem*>(block);
        if (!device || !isDeviceMode(device->mode()))
            continue;
        ZiIODevice* io = connection->addDevice(
            Q2ZiString(device->path()), ZiIODevice::DeviceMode(device->mode()), false);
        if (!io)
            continue;
        connection->deviceNames[Q2ZiString(device->name())] = io;
        if (ZiDiagnostics* diagnostics = diagnosticsOf(io))
            diagnostics->setDisconnectTimeout(float(device->disconnectTimeout()));
        walkFilters(busesAtPin(device, QStringLiteral("read")));
    }
}

void ConnectionEditPrivate::walkFilters(QList<BlockBusItem*> work)
{
    // Each filter's outgoing buses are followed once per device, so that loops end.
    QSet<BlockBusItem*> visited;
    // Goes level by level. With a device feeding A, A feeding B and B feeding A again, the passes
    // handle A, B and A once more; the bus from A to B is then already visited, the next list is
    // empty and the loop ends.
    while (!work.isEmpty()) {
        QList<BlockBusItem*> next;
        for (BlockBusItem* bus : qAsConst(work)) {
            FilterItem* filter = addFilterAt(bus);
            // The walk does not go on behind a filter that could not be added.
            if (!filter)
                continue;
            for (BlockBusItem* out : busesAtPin(filter, QStringLiteral("out")))
                if (!visited.contains(out)) {
                    visited.insert(out);
                    next.append(out);
                }
        }
        work = next;
    }
}

// A filter with several incoming buses comes here once for each of them, each time with that bus's
// source and the same settings.
FilterItem* ConnectionEditPrivate::addFilterAt(BlockBusItem* bus)
{
    BlockItem* target = nullptr;
    BlockItem* source = nullptr;
    if (!splitAtPin(bus, QStringLiteral("in"), &target, &source))
        return nullptr;
    auto* filter = qobject_cast<FilterItem*>(target);
    const QString from = sourceName(source);
    // The source has to be a device with a path or a filter with a name; a bus from a sender ends
    // here.
    if (!filter || from.isEmpty())
        return nullptr;
    const int mode = filter->propertyByName(QStringLiteral("mode")).value.toInt();
    // Checked before the conversion to the enum in the call below.
    if (!isSplitMode(mode))
        return nullptr;
    ZiPacketExtractor* extractor = connection->addFilter(
        Q2ZiString(filter->name()), Q2ZiString(from), ZiPacketExtractor::SplitMode(mode));
    if (!extractor)
        return nullptr;
    extractor->setHeader(ZiByteArray::fromString(Q2ZiString(filter->header())));
    extractor->setFooter(ZiByteArray::fromString(Q2ZiString(filter->footer())));
    extractor->setTimeout(filter->timeout());
    // The block has a single size setting, which serves as packet size and as payload size.
    extractor->setPacketSize(filter->packetSize());
    extractor->setPayloadSize(filter->packetSize());
    if (ZiDiagnostics* diagnostics = diagnosticsOf(extractor))
        diagnostics->setDisconnectTimeout(float(filter->disconnectTimeout()));
    return filter;
}

// Starts at the "write" pins of the devices, so a bus that ends at no device makes neither a
// channel nor a sender.
void ConnectionEditPrivate::addChannelsAndSenders(const QList<BlockItem*>& devices)
{
    for (BlockItem* device : devices)
        for (BlockBusItem* bus : busesAtPin(device, QStringLiteral("write")))
            addWriterAt(bus);
}

// Turns what is drawn into a device's "write" pin into a sender or a channel. A bus from a filter
// named F adds a channel from F to the device's path.
void ConnectionEditPrivate::addWriterAt(BlockBusItem* bus)
{
    BlockItem* target = nullptr;
    BlockItem* writer = nullptr;
    if (!splitAtPin(bus, QStringLiteral("write"), &target, &writer))
        return;
    const ZiString targetPath
        = Q2ZiString(target->propertyByName(QStringLiteral("device")).value.toString());
    // Both the class and the stored kind have to say sender; otherwise the block is tried as a
    // source of a channel.
    if (auto* sender = qobject_cast<SenderItem*>(writer); sender && kindOf(sender) == Sender) {
        const ZiString senderName = Q2ZiString(sender->name());
        connection->addSender(senderName, targetPath, float(sender->frequency()), false);
        // A sender with an empty data field is added without fixed data.
        if (!sender->data().isEmpty())
            connection->setSenderFixedData(
                senderName, ZiByteArray::fromString(Q2ZiString(sender->data())));
        return;
    }
    const QString from = sourceName(writer);
    if (!from.isEmpty())
        connection->addChannel(Q2ZiString(from), targetPath);
}

ZiDiagnostics* ConnectionEditPrivate::diagnosticsOf(ZiIODevice* device) const
{
    // Looked up with find(), since the index operator would insert an entry for a device that has
    // none.
    auto it = connection->diagnostics.find(device);
    return it == connection->diagnostics.end() ? nullptr : it->second;
}

void ConnectionEdit::on_buttonRemove_clicked()
{
    d->ui.blockView->removeItems(d->ui.blockView->scene()->selectedItems(), tr("Remove"));
    recreateConnection();
}

void ConnectionEdit::on_buttonClear_clicked() { clear(); }

void ConnectionEdit::clear()
{
    QList<QGraphicsItem*> all;
    for (BlockItem* block : d->ui.blockView->blocks())
        all.append(block);
    for (BlockBusItem* bus : d->ui.blockView->buses())
        all.append(bus);
    // One call for all items makes a single undo step. setModel(), which starts a fresh history,
    // uses removeAll() instead.
    d->ui.blockView->removeItems(all, tr("Clear"));
    recreateConnection();
}

void ConnectionEdit::on_buttonFilterAdd_clicked()
{
    if (!d->connection)
        return;
    FilterItem* filter = d->ui.blockView->addFilter(d->ui.lineFilter->text());
    applyFilter(filter);
    // Recorded after the settings are in place, so adding and setting up the filter are one edit;
    // applyFilter() records nothing itself.
    d->ui.blockView->recordAdded({ filter }, tr("Add filter"));
}

void ConnectionEdit::on_buttonFilterModify_clicked()
{
    auto* filter = qobject_cast<FilterItem*>(d->selectedBlockOfKind(Filter));
    if (filter)
        d->changeUndoably(
            this, filter, [=] { applyFilter(filter); }, tr("Modify filter"));
}

void ConnectionEdit::on_buttonDeviceAdd_clicked()
{
    if (!d->connection)
        return;
    // A device of a known name is changed, not added.
    if (DeviceItem* known = d->ui.blockView->findDevice(d->ui.lineDevice->text())) {
        d->changeUndoably(
            this, known, [=] { applyDevice(known); }, tr("Modify device"));
        return;
    }
    // The name is not in the diagram here, so this makes a new block instead of returning a known
    // one.
    DeviceItem* device = addDevice(d->ui.lineDevice->text(), d->ui.linePath->text());
    applyDevice(device);
    d->ui.blockView->recordAdded({ device }, tr("Add device"));
}

void ConnectionEdit::on_buttonDeviceModify_clicked()
{
    auto* device = qobject_cast<DeviceItem*>(d->selectedBlockOfKind(Device));
    if (device)
        d->changeUndoably(
            this, device, [=] { applyDevice(device); }, tr("Modify device"));
}

void ConnectionEdit::on_buttonSenderAdd_clicked()
{
    if (!d->connection)
        return;
    SenderItem* sender = d->ui.blockView->addSender(d->ui.lineSender->text());
    applySender(sender);
    d->ui.blockView->recordAdded({ sender }, tr("Add sender"));
}

void ConnectionEdit::on_buttonSenderModify_clicked()
{
    auto* sender = qobject_cast<SenderItem*>(d->selectedBlockOfKind(Sender));
    if (sender)
        d->changeUndoably(
            this, sender, [=] { applySender(sender); }, tr("Modify sender"));
}

BlockItem* ConnectionEditPrivate::selectedBlockOfKind(int kind) const
{
    const QList<QGraphicsItem*> selected = ui.blockView->scene()->selectedItems();
    // Buses can be selected too, so the type is checked before the cast below.
    if (selected.isEmpty() || selected.first()->type() != BlockItem::Type)
        return nullptr;
    auto* block = static_cast<BlockItem*>(selected.first());
    return kindOf(block) == kind ? block : nullptr;
}

void ConnectionEdit::on_comboSplit_currentIndexChanged(int index)
{
    // Which parameters each split mode uses: header, footer, timeout, size.
    static const bool uses[lastSplitMode + 1][4] = {
        { false, false, false, false },
        { true, false, false, true },
        { false, true, false, true },
        { true, true, false, false },
        { false, false, false, true },
        { false, false, true, false },
    };
    // An index of -1 has no data and reads as 0, the mode None, which disables all four fields.
    const int mode = d->ui.comboSplit->itemData(index).toInt();
    // Keeps the index into the table within its rows.
    if (!isSplitMode(mode))
        return;
    // Mode 1, Header, enables header and size; mode 3, HeaderAndFooter, enables header and footer
    // but not size.
    d->ui.widgetHeader->setEnabled(uses[mode][0]);
    d->ui.widgetFooter->setEnabled(uses[mode][1]);
    d->ui.widgetTimeout->setEnabled(uses[mode][2]);
    d->ui.widgetSize->setEnabled(uses[mode][3]);
}

void ConnectionEdit::selectionChanged()
{
    const QList<QGraphicsItem*> selected = d->ui.blockView->scene()->selectedItems();
    d->ui.buttonRemove->setEnabled(!selected.isEmpty());
    // All three Modify buttons go off first; loadFields() turns on the one that fits, and only
    // when exactly one block is selected.
    d->ui.buttonDeviceModify->setEnabled(false);
    d->ui.buttonFilterModify->setEnabled(false);
    d->ui.buttonSenderModify->setEnabled(false);
    if (selected.size() == 1 && selected.first()->type() == BlockItem::Type)
        d->loadFields(static_cast<BlockItem*>(selected.first()));
}

void ConnectionEditPrivate::loadFields(BlockItem* block)
{
    const int mode = block->propertyByName(QStringLiteral("mode")).value.toInt();
    // Class and stored kind have to agree in each branch; a block that fits none leaves the fields
    // alone and the Modify buttons off.
    if (auto* device = qobject_cast<DeviceItem*>(block); device && kindOf(block) == Device) {
        // The tab numbers follow the order of the pages in the form: device, filter, sender.
        ui.tabWidget->setCurrentIndex(0);
        ui.buttonDeviceModify->setEnabled(true);
        selectComboData(ui.comboMode, mode);
        ui.lineDevice->setText(device->name());
        ui.linePath->setText(device->path());
        ui.spinDeviceDT->setValue(device->disconnectTimeout());
    } else if (auto* filter = qobject_cast<FilterItem*>(block); filter && kindOf(block) == Filter) {
        ui.tabWidget->setCurrentIndex(1);
        ui.buttonFilterModify->setEnabled(true);
        // A change of the mode here also enables the parameter fields that it uses.
        selectComboData(ui.comboSplit, mode);
        ui.lineFilter->setText(filter->name());
        ui.lineHeader->setText(filter->header());
        ui.lineFooter->setText(filter->footer());
        ui.spinTimeout->setValue(filter->timeout());
        ui.spinSize->setValue(filter->packetSize());
        ui.spinFilterDT->setValue(filter->disconnectTimeout());
    } else if (auto* sender = qobject_cast<SenderItem*>(block); sender && kindOf(block) == Sender) {
        ui.tabWidget->setCurrentIndex(2);
        ui.buttonSenderModify->setEnabled(true);
        ui.lineSender->setText(sender->name());
        ui.lineData->setText(sender->data());
        ui.spinFrequency->setValue(sender->frequency());
    }
}

// Writes the name, the number of buses and their bytes, then the number of blocks and for each its
// kind and bytes. setModel() reads in exactly this order, so the two have to change together.
QByteArray ConnectionEdit::model() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::ReadWrite);
    stream << name();
    const QList<BlockBusItem*> buses = d->ui.blockView->buses();
    // The cast fixes the count at 32 bits, which is what the readers take from the stream.
    stream << qint32(buses.size());
    for (const BlockBusItem* bus : buses)
        stream << bus->save();
    const QList<BlockItem*> blocks = d->ui.blockView->blocks();
    stream << qint32(blocks.size());
    for (const BlockItem* block : blocks) {
        const int kind = kindOf(block);
        stream << qint32(kind);
        // A block of another kind is counted and its kind written, but no bytes follow;
        // readBlocks() skips it in the same way.
        if (isStoredKind(kind))
            stream << block->save();
    }
    return bytes;
}

QString ConnectionEdit::layoutText() const { return DiagramText::write(name(), d->ui.blockView); }

bool ConnectionEdit::setLayoutText(const QString& text, QString* error)
{
    QByteArray model;
    QString problem;
    // The text is first turned into bytes in the form of model(), so the diagram stays untouched
    // until all of it has been read.
    if (!DiagramText::read(text, &model, &problem)) {
        if (error)
            *error = problem;
        return false;
    }
    setModel(model);
    return true;
}

bool ConnectionEdit::setModel(const QByteArray& model)
{
    // Set before anything is removed or added, since those edits would otherwise ask for rebuilds
    // of a half-loaded diagram.
    d->loading = true;
    d->ui.blockView->removeAll();
    QDataStream stream(model);
    QString name;
    stream >> name;
    d->replaceConnection(name);
    d->ui.lineName->setText(name);
    d->readBuses(stream);
    d->readBlocks(stream);
    // The buses are loaded before the blocks, so they can be joined to pins only now that both are
    // there.
    d->ui.blockView->reconnectAll();
    // Cleared before the rebuild, because recreateConnection() returns at once while it is set.
    d->loading = false;
    recreateConnection();
    // Tells only whether the stream could be read; a block or bus that refused its bytes does not
    // make this false.
    return stream.status() == QDataStream::Ok;
}

// Counts are not trusted: reading stops at the stream's first error, so a forged count costs
// no more than the bytes that are really there.
void ConnectionEditPrivate::readBuses(QDataStream& stream)
{
    // A count that cannot be read is 0 and a negative one fails the first comparison, so neither
    // reads any bus.
    qint32 count = 0;
    stream >> count;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QByteArray bytes;
        stream >> bytes;
        if (stream.status() != QDataStream::Ok)
            return;
        auto* bus = new BlockBusItem(false);
        // A loaded bus is handed to the view; one that refuses its bytes never gets there and is
        // deleted here.
        if (bus->load(bytes))
            ui.blockView->addItem(bus);
        else
            delete bus;
    }
}

void ConnectionEditPrivate::readBlocks(QDataStream& stream)
{
    qint32 count = 0;
    stream >> count;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        qint32 kind = NoKind;
        stream >> kind;
        // An unknown kind has no bytes after it, so the next value in the stream is already the
        // next kind. After a stream error the loop condition ends the loop.
        if (stream.status() != QDataStream::Ok || !isStoredKind(kind))
            continue;
        QByteArray bytes;
        stream >> bytes;
        if (stream.status() != QDataStream::Ok)
            return;
        BlockItem* block = DiagramText::newBlock(kind);
        // Bytes saved by a block of another kind are refused by acceptsProperties(), so a kind
        // that does not match its bytes drops only this block.
        if (block->load(bytes)) {
            // Sets the texts from the loaded properties before the block is shown.
            renameBlock(block);
            ui.blockView->addItem(block);
        } else {
            delete block;
        }
    }
}
