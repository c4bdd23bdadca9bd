// The view's side of the command bracket.
#include "view/edit_view_controller.h"

#include "nodes/edit_node.h"

void CEditViewController::CommandEditor::PushUndo(std::unique_ptr<CUndoGroup> group)
{
    m_view.m_document.PushUndo(std::move(group));
}

void CEditViewController::CommandEditor::MarkPaperModified() { m_view.m_document.SetModifiedFlag(true); }

void CEditViewController::CommandEditor::MarkPartModified()
{
    // Does nothing when there is no caret node, so only the part holding the caret is ever marked.
    if (m_view.CaretNode() != nullptr)
        m_view.CaretNode()->MarkPartModified(TRUE);
}

void CEditViewController::CommandEditor::LayOut(bool withScrollBars)
{
    // The caret is read before Relayout and kept in m_caretBefore, which InvalidateChanged
    // compares against, so within a command LayOut must come before InvalidateChanged or the
    // comparison uses an older caret.
    m_caretBefore = m_view.GetSystemCaret();
    m_view.Relayout();
    if (withScrollBars)
        m_view.UpdateScrollBars();
}

void CEditViewController::CommandEditor::PlaceCaret(BOOL takeFormat) { m_view.UpdateCaret(takeFormat); }

void CEditViewController::CommandEditor::Invalidate() { m_view.InvalidateAll(); }

void CEditViewController::CommandEditor::TakeTypingFormat()
{
    // Without a caret node nothing is taken; the display map's writing direction is passed along
    // with the node.
    if (CEditNode* node = m_view.CaretNode())
        m_view.m_surface.TakeTypingFormatAt(node, m_view.m_surface.DisplayMap().IsVertical());
}

void CEditViewController::CommandEditor::InvalidateChanged() { m_view.InvalidateChanged(m_caretBefore); }
