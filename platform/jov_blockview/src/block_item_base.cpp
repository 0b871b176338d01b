/*
 * Keeps for each scene a list of its BlockItemBase items in insertion order, so that they can be
 * listed by type without asking the scene. itemChange enters an item when it arrives in a scene
 * and strikes it off when it leaves. The order numbers come from one counter shared by all scenes,
 * and reenterScene lets an item return under its former number.
 */
#include "jov_blockview/block_item_base.h"

#include "jov_blockview/block_view.h"

#include <QGraphicsScene>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {
quint64 nextInsertionOrder = 0;

// A scene's items in insertion order. Items that left are blanked and swept out once they
// are half of the list, so that listing and leaving stay cheap in large diagrams.
struct SceneList {
    struct Entry {
        quint64 order;
        BlockItemBase* item; // null once it left
        int type;
    };
    std::vector<Entry> entries;
    std::size_t blanks = 0;

    void insert(const Entry& entry)
    {
        // Entries stay sorted by order. A new item has the highest number and is appended; a
        // returning one refills its blank, or is inserted at its old place if the blank was swept
        // out.
        if (entries.empty() || entries.back().order < entry.order) {
            entries.push_back(entry);
            return;
        }
        const auto at = std::lower_bound(entries.begin(), entries.end(), entry.order,
            [](const Entry& listed, quint64 wanted) { return listed.order < wanted; });
        if (at != entries.end() && at->order == entry.order) {
            if (!at->item)
                --blanks;
            *at = entry;
            return;
        }
        entries.insert(at, entry);
    }

    void remove(quint64 order)
    {
        const auto at = std::lower_bound(entries.begin(), entries.end(), order,
            [](const Entry& entry, quint64 wanted) { return entry.order < wanted; });
        if (at == entries.end() || at->order != order || !at->item)
            return;
        at->item = nullptr;
        // With four entries the second removal only blanks (2 * 2 is not above 4), the third
        // sweeps. Sweeping keeps the order of the rest, which the binary searches rely on.
        if (++blanks * 2 > entries.size()) {
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                              [](const Entry& entry) { return !entry.item; }),
                entries.end());
            blanks = 0;
        }
    }
};

// Items live on the GUI thread only.
QHash<const QGraphicsScene*, SceneList>& sceneLists()
{
    // Never destroyed: items may outlive the end of main as statics of their own.
    static auto* lists = new QHash<const QGraphicsScene*, SceneList>;
    return *lists;
}
}

class BlockItemBasePrivate {
public:
    quint64 insertionOrder = 0;
    QGraphicsScene* listedIn = nullptr;
    // Set while an undone removal puts the item back: it takes its old place in the list.
    bool keepOrder = false;
};

BlockItemBase::BlockItemBase(QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , d(std::make_unique<BlockItemBasePrivate>())
{
}

// By the time the QGraphicsItem destructor runs, itemChange no longer reaches this class, so the
// item has to be struck off here.
BlockItemBase::~BlockItemBase() { leaveScene(); }

quint64 BlockItemBase::insertionOrder() const { return d->insertionOrder; }

void BlockItemBase::leaveScene()
{
    if (!d->listedIn)
        return;
    auto list = sceneLists().find(d->listedIn);
    if (list != sceneLists().end()) {
        list->remove(d->insertionOrder);
        // The last item's removal sweeps the list to 0 entries and 0 blanks; dropping it then
        // leaves no key behind for a scene that may be deleted.
        if (list->blanks == list->entries.size())
            sceneLists().erase(list);
    }
    d->listedIn = nullptr;
}

void BlockItemBase::reenterScene(QGraphicsScene* scene)
{
    // addItem calls itemChange before it returns, so the flag is needed for this one call only.
    d->keepOrder = true;
    scene->addItem(this);
    d->keepOrder = false;
}

QList<BlockItemBase*> BlockItemBase::itemsInScene(const QGraphicsScene* scene, int type)
{
    // Type 0 asks for items of every type.
    QList<BlockItemBase*> items;
    const auto list = sceneLists().constFind(scene);
    if (list == sceneLists().constEnd())
        return items;
    items.reserve(qsizetype(list->entries.size() - list->blanks));
    for (const SceneList::Entry& entry : list->entries)
        if (entry.item && (type == 0 || entry.type == type))
            items.append(entry.item);
    return items;
}

BlockView* BlockItemBase::blockView() const
{
    if (!scene())
        return nullptr;
    for (QGraphicsView* view : scene()->views())
        if (auto* blockView = qobject_cast<BlockView*>(view))
            return blockView;
    return nullptr;
}

QVariant BlockItemBase::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged) {
        leaveScene();
        if (auto* scene = value.value<QGraphicsScene*>()) {
            // Order 0 means the item was never in a scene and has no old place to keep.
            if (!d->keepOrder || d->insertionOrder == 0)
                d->insertionOrder = ++nextInsertionOrder;
            d->listedIn = scene;
            sceneLists()[scene].insert({ d->insertionOrder, this, type() });
        }
    }
    return QGraphicsObject::itemChange(change, value);
}
