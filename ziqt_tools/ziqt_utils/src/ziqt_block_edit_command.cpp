/*
 * Swaps a block between two saved states. The constructor saves the later state itself, so the
 * change must already be made when the command is created.
 */
#include "ziqt_block_edit_command.h"

#include <jov_blockview/block_item.h>

BlockEditCommand::BlockEditCommand(BlockItem* block, const QByteArray& before, const QString& text,
    std::function<void(BlockItem*)> restored)
    : QUndoCommand(text)
    , m_block(block)
    , m_before(before)
    , m_after(block->save())
    , m_restored(std::move(restored))
{
}

void BlockEditCommand::redo()
{
    // QUndoStack::push() calls redo() at once, when the block already holds the new settings.
    if (m_skipRedo) {
        m_skipRedo = false;
        return;
    }
    load(m_after);
}

void BlockEditCommand::undo() { load(m_before); }

void BlockEditCommand::load(const QByteArray& bytes)
{
    // The block may have been deleted meanwhile, which makes the QPointer null.
    if (!m_block || !m_block->load(bytes))
        return;
    m_restored(m_block);
}
