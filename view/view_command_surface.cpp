// The view's side of the command bracket.
#include "view/edit_view_controller.h"

#include "nodes/edit_node.h"

void CEditViewController::CommandSurface::PushUndo(std::unique_ptr<CUndoGroup> group)
{
    m_view.m_document.PushUndo(std::move(group));
}

void CEditViewController::CommandSurface::MarkPaperModified() { m_view.m_document.SetModifiedFlag(true); }

void CEditViewController::CommandSurface::MarkPartModified()
{
    // Marks nothing when there is no caret node.
    if (m_view.CaretNode() != nullptr)
        m_view.CaretNode()->MarkPartModified(TRUE);
}

void CEditViewController::CommandSurface::LayOut(bool withScrollBars)
{
    // Saved before Relayout so that InvalidateChanged compares with the caret as it stood before
    // this layout; calling InvalidateChanged without a LayOut first uses whatever caret an earlier
    // LayOut kept.
    m_caretBefore = m_view.GetSystemCaret();
    m_view.Relayout();
    if (withScrollBars)
        m_view.UpdateScrollBars();
}

void CEditViewController::CommandSurface::PlaceCaret(BOOL takeFormat) { m_view.UpdateCaret(takeFormat); }

void CEditViewController::CommandSurface::Invalidate() { m_view.InvalidateAll(); }

void CEditViewController::CommandSurface::InvalidateChanged() { m_view.InvalidateChanged(m_caretBefore); }
