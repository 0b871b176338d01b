#pragma once

#include <QByteArray>
#include <QPointer>
#include <QUndoCommand>

#include <functional>

class BlockItem;

// A change of a block's settings made by the dialog, undone by loading the block's bytes from
// before and redone by loading those from after. 'restored' runs after each load, so that the
// block's texts and the connection follow.
class BlockEditCommand : public QUndoCommand {
public:
    BlockEditCommand(BlockItem* block, const QByteArray& before, const QString& text,
        std::function<void(BlockItem*)> restored);

    void redo() override;
    void undo() override;

private:
    void load(const QByteArray& bytes);

    QPointer<BlockItem> m_block;
    QByteArray m_before;
    QByteArray m_after;
    std::function<void(BlockItem*)> m_restored;
    bool m_skipRedo = true; // the change was made before the push
};
