// The formula editor view's side of the command bracket.
#include "formula/vumat_view.h"

#include "formula/vumat_doc.h"
#include "nodes/edit_node.h"

// The group goes onto the document's undo history, which is the one history that both the view and
// the document use.
void CVumatView::CommandSurface::PushUndo(std::unique_ptr<CUndoGroup> group)
{
    m_view.m_document.PushUndo(std::move(group));
}

void CVumatView::CommandSurface::MarkPaperModified() { m_view.m_document.SetModifiedFlag(TRUE); }

void CVumatView::CommandSurface::MarkPartModified()
{
    // Only the node holding the caret is marked; with no caret node nothing is marked.
    if (m_view.CaretNode() != nullptr)
        m_view.CaretNode()->MarkPartModified(TRUE);
}

void CVumatView::CommandSurface::LayOut(bool withScrollBars)
{
    m_view.LayoutRoot();
    // Scroll bars are refreshed only on request, after the layout that gives their extent.
    if (withScrollBars)
        m_view.UpdateScrollBars();
}

void CVumatView::CommandSurface::PlaceCaret(BOOL takeFormat) { m_view.UpdateCaret(takeFormat); }

void CVumatView::CommandSurface::Invalidate() { m_view.InvalidateAll(); }

// The container's picture follows every change at once.
void CVumatView::CommandSurface::PublishChange() { m_view.m_document.UpdateAllItems(0); }
