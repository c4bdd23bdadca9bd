// The formula editor view's side of the command bracket.
#include "formula/vumat_view.h"

#include "formula/vumat_doc.h"
#include "nodes/edit_node.h"

void CVumatView::CommandEditor::PushUndo(std::unique_ptr<CUndoGroup> group)
{
    // Ownership of the undo group passes to the document.
    m_view.m_document.PushUndo(std::move(group));
}

void CVumatView::CommandEditor::MarkPaperModified() { m_view.m_document.SetModifiedFlag(TRUE); }

void CVumatView::CommandEditor::MarkPartModified()
{
    // Without a caret node there is no part to mark.
    if (m_view.CaretNode() != nullptr)
        m_view.CaretNode()->MarkPartModified(TRUE);
}

void CVumatView::CommandEditor::LayOut(bool withScrollBars)
{
    m_view.LayoutChanged();
    // Layout is always recomputed; the scroll bars update only when asked.
    if (withScrollBars)
        m_view.UpdateScrollBars();
}

void CVumatView::CommandEditor::PlaceCaret(BOOL takeFormat) { m_view.UpdateCaret(takeFormat); }

void CVumatView::CommandEditor::Invalidate() { m_view.InvalidateAll(); }

void CVumatView::CommandEditor::TakeTypingFormat()
{
    // The typing format is taken from the caret node at offset 0, and nothing happens without a
    // caret node.
    if (CEditNode* node = m_view.CaretNode())
        m_view.m_surface.TakeTypingFormatAt(node, 0);
}

// The container's picture follows every change at once.
void CVumatView::CommandEditor::PublishChange() { m_view.m_document.UpdateAllItems(0); }
