// The mouse: a press stretches a rubber band whose every change selects from where the drag
// started to the point under the mouse, both ends levelled to one container; a click places the
// caret, a double click selects one character, a right click opens the clipboard menu.
#include "formula/vumat_view.h"

#include "formula/math_sentence.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "surface/drag_selection.h"
#include "surface/rect_tracker.h"

void CVumatView::OnLButtonDown(POINT point, bool shift) { TrackSelection(point, shift); }

void CVumatView::TrackSelection(POINT point, bool shift)
{
    if (Root() == nullptr)
        return;
    m_surface.BeginRubberBand(point, shift, true, [this](const RECT& rect) { OnDragSelect(rect); });
}

void CVumatView::OnMouseMove(POINT point, bool shift)
{
    if (m_surface.IsBanding())
        m_surface.RubberBand()->TrackMove(point, shift);
}

void CVumatView::OnLButtonUp(POINT point, bool shift)
{
    if (!m_surface.IsBanding())
        return;
    const bool moved = m_surface.RubberBand()->EndTrack(point, shift);
    m_surface.EndRubberBand();
    if (!moved) {
        m_surface.SettleClick(true);
        UpdateCaret(TRUE);
    }
    InvalidateAll();
}

void CVumatView::OnDragSelect(const RECT& rect)
{
    CEditMathSentence* root = Root();
    if (root == nullptr)
        return;
    POINT end{};
    switch (m_surface.DragBand(rect, root, [this](POINT* point) { DeviceToLogicalPoint(point); }, &end)) {
    case DragSelectOutcome::OneNode: UpdateCaret(TRUE); break;
    case DragSelectOutcome::Selected:
        UpdateCaret(TRUE);
        InvalidateAll();
        break;
    case DragSelectOutcome::NoHit:
    case DragSelectOutcome::Cleared:
        m_surface.Caret().ClearSelection();
        InvalidateAll();
        break;
    }
    ScrollToPoint(end);
}

void CVumatView::OnLButtonDblClk()
{
    CEditNode* node = CaretNode();
    // Plain text characters only: formula characters are left alone.
    if (node == nullptr || static_cast<uint32_t>(node->GetKind()) != EditKind::kChar)
        return;
    if (m_surface.SelectCharacterAtCaret())
        RedrawSelection();
}

void CVumatView::OnRButtonDown(POINT point)
{
    CEditMathSentence* root = Root();
    if (root == nullptr || IsTracking())
        return;
    POINT doc = point;
    DeviceToLogicalPoint(&doc);
    int after = 0;
    CEditNode* hit = root->HitTest(doc.x, doc.y, &after);
    if (hit == nullptr)
        return;
    // A click on the selection keeps it for the menu's Cut and Copy.
    if (!m_surface.SelectionHolds(hit)) {
        m_surface.Caret().PlaceAt(hit);
        UpdateCaret(TRUE);
        OnUpdate(VumatHint::kAll);
    }
    m_host.PopupMenu(kContextMenu, m_host.ClientToScreen(point));
}

void CVumatView::OnEditSelectAll()
{
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return;
    CEditNode* root = CEditNode::FromNode(node->FindAncestorOfType(EditKind::Code(EditKind::kMathSentence), 1));
    CEditNode* first = root != nullptr ? root->GetFirstInner() : nullptr;
    CEditNode* last = root != nullptr ? root->GetLastInner() : nullptr;
    if (first == nullptr || last == nullptr)
        return;
    m_surface.Caret().SelectFrom(first, 0, last, m_surface.Caret().CaretAfter());
    InvalidateAll();
}
