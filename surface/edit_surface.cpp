/*
 * Implements the surface's buffer, painting, coordinate and caret work for an editor that hands it
 * nodes. Coordinates go through the display map, and on a vertical surface they are also shifted
 * by the client width so the paper starts at the client's right edge. The caret is kept as left,
 * top, width and height in document units: TakeCaretFrom fills it from a node, and
 * PlaceSystemCaret or PlaceCaretInWindow turn it into a bar in client pixels. Mouse selection
 * starts in BeginRubberBand, which resets the drag state that DragSelect reads on each report.
 */
#include "surface/edit_surface.h"

#include "base/default_fonts.h"
#include "nodes/edit_node.h"
#include "platform/gdi_qt.h"
#include "surface/caret_display.h"

#include <algorithm>
#include <cstdlib>

CEditSurface::CEditSurface() = default;

CEditSurface::~CEditSurface() = default;

CQtDC* CEditSurface::OffscreenDC(SIZE screen, SIZE client)
{
    // The screen plus the margin, but never less than the client: a 1920x1080 screen with an
    // 800x600 client wants 2176x1336.
    const SIZE wanted{std::max<int>(screen.cx + kBufferMargin, client.cx),
                      std::max<int>(screen.cy + kBufferMargin, client.cy)};
    if (!m_offscreen || wanted.cx > m_sizeOffscreen.cx || wanted.cy > m_sizeOffscreen.cy) {
        // Each axis keeps the larger of wanted and current, so the buffer never shrinks: 2176x1336
        // held and 2300x1000 wanted gives 2300x1336.
        const SIZE size{std::max(wanted.cx, m_sizeOffscreen.cx), std::max(wanted.cy, m_sizeOffscreen.cy)};
        m_offscreen = CQtDC::WithImage(size.cx, size.cy);
        // A failed image leaves the size zero, so the next call tries again.
        m_sizeOffscreen = m_offscreen ? size : SIZE{};
    }
    return m_offscreen.get();
}

int CEditSurface::BeginClip(CDC* dc, const RECT& clip, COLORREF background)
{
    // The returned state lets EndClip undo the mapping and clip changes made here.
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
    dc->SetViewportOrg(0, 0);
    // Dropping the old clip region first makes the clip exactly the box, not its overlap with an
    // earlier clip.
    dc->SelectClipRgn(static_cast<HRGN>(nullptr));
    dc->IntersectClipRect(&clip);
    dc->FillSolidRect(&clip, background);
    return saved;
}

void CEditSurface::EndClip(CDC* dc, int saved) { dc->RestoreDC(saved); }

void CEditSurface::TakeCaretFrom(const CEditNode& node)
{
    const RECT& r = node.LayoutRect();
    // Right and bottom hold width and height here: a layout rect 100,200,160,260 becomes
    // {100,200,60,60}.
    m_rcCaret = RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
    m_ptCaretOrigin = POINT{r.left, r.top};
    m_caret.m_caretKind = static_cast<DWORD>(node.GetKind());
}

void CEditSurface::TakeTypingFormatAt(CEditNode* node, int vertical)
{
    const TYPING_SOURCE source = FindTypingSource(node);
    // A typing source node wins over the default font; with neither, the caret's format stays as
    // it was.
    if (source.node != nullptr)
        TakeTypingFormat(&m_caret, *source.node);
    else if (source.defaultFont)
        CDefaultFontTable::Instance().GetDefaultFont(&m_caret.m_logFont, vertical);
}

void CEditSurface::DocToClient(POINT* point, int clientWidth) const
{
    m_displayMap.DocToDevice(point);
    // The map's result is shifted after mapping; ClientToDoc shifts back first and then maps, the
    // exact reverse.
    if (m_displayMap.IsVertical())
        point->x += clientWidth;
}

void CEditSurface::ClientToDoc(POINT* point, int clientWidth) const
{
    if (m_displayMap.IsVertical())
        point->x -= clientWidth;
    m_displayMap.DeviceToDoc(point);
}

void CEditSurface::DocToClientRect(RECT* rect, int clientWidth) const
{
    m_displayMap.DocToDeviceRect(rect);
    if (m_displayMap.IsVertical()) {
        rect->left += clientWidth;
        rect->right += clientWidth;
    }
}

void CEditSurface::ClientToDocRect(RECT* rect, int clientWidth) const
{
    if (m_displayMap.IsVertical()) {
        rect->left -= clientWidth;
        rect->right -= clientWidth;
    }
    m_displayMap.DeviceToDocRect(rect);
}

void CEditSurface::PlaceSystemCaret(int clientWidth)
{
    // During an up or down move the remembered x stays, so the move keeps its column.
    if (!m_caret.m_verticalMove)
        m_caret.m_rememberedX = m_rcCaret.left;
    POINT position{m_rcCaret.left, m_rcCaret.top};
    DocToClient(&position, clientWidth);
    // Width and height are mapped as a size; abs keeps them positive when a vertical map makes
    // them negative.
    SIZE size{m_rcCaret.right, m_rcCaret.bottom};
    m_displayMap.DocToDeviceSize(&size);
    if (m_displayMap.IsVertical()) {
        size.cx = std::abs(size.cx);
        // In vertical writing the bar spans the caret's width to the left of the mapped point and
        // is kCaretThickness high.
        position.x -= size.cx;
        m_systemCaret = RECT{position.x, position.y, position.x + size.cx, position.y + kCaretThickness};
    } else {
        m_systemCaret = RECT{position.x, position.y, position.x + kCaretThickness, position.y + std::abs(size.cy)};
    }
    m_systemCaretShown = true;
}

void CEditSurface::PlaceComposition(int clientWidth)
{
    POINT point = m_ptCaretOrigin;
    DocToClient(&point, clientWidth);
    m_imePoint = point;
    m_imeFont = CompositionFont(m_caret.m_logFont, m_displayMap);
}

void CEditSurface::ShowCaretAndIme(int clientWidth, bool focused)
{
    if (!focused)
        return;
    if (m_caret.CaretNode() != nullptr)
        PlaceSystemCaret(clientWidth);
    PlaceComposition(clientWidth);
}

void CEditSurface::DrawContainerFrame(CDC* dc) const
{
    const CEditNode* node = m_caret.CaretNode();
    const CEditNode* container = node != nullptr ? node->GetEditParent() : nullptr;
    if (container != nullptr)
        DrawGreyFrame(dc, m_displayMap, container->LayoutRect());
}

void CEditSurface::PlaceCaretInWindow(POINT windowOrigin)
{
    if (m_caret.m_verticalMove == 0)
        m_caret.m_rememberedX = m_rcCaret.left;
    // Width and height are turned back into right and bottom before the rect is mapped.
    RECT r{m_rcCaret.left, m_rcCaret.top, m_rcCaret.left + m_rcCaret.right, m_rcCaret.top + m_rcCaret.bottom};
    m_displayMap.DocToDeviceRect(&r);
    r = RECT{r.left - windowOrigin.x, r.top - windowOrigin.y, r.right - windowOrigin.x, r.bottom - windowOrigin.y};
    if (m_displayMap.IsVertical()) {
        // Standing after the node puts the bar at the far edge.
        const int y = m_caret.CaretAfter() ? r.bottom : r.top;
        m_systemCaret = RECT{r.left, y, r.right, y + kCaretThickness};
    } else {
        const int x = m_caret.CaretAfter() ? r.right : r.left;
        m_systemCaret = RECT{x, r.top, x + kCaretThickness, r.bottom};
    }
    m_systemCaretShown = true;
    m_imeFont = CompositionFont(m_caret.m_logFont, m_displayMap);
    // Escapement is in tenths of a degree: 2700 turns the font for vertical writing.
    const LONG turn = m_displayMap.IsVertical() ? 2700 : 0;
    m_imeFont.lfEscapement = m_imeFont.lfOrientation = turn;
}

bool CEditSurface::SelectCharacterAtCaret()
{
    CEditNode* node = m_caret.CaretNode();
    if (node == nullptr)
        return false;
    // The anchor is the neighbour on the caret's far side: the previous sibling when the caret
    // stands after its node, else the next.
    CEditNode* anchor = CEditNode::FromNode(m_caret.CaretAfter() == 1 ? node->GetPrevSibling() : node->GetNextSibling());
    if (anchor == nullptr)
        return false;
    return m_caret.SelectFrom(anchor, 0, node, m_caret.CaretAfter());
}

bool CEditSurface::SelectionHolds(const CEditNode* hit)
{
    int first = 0;
    int last = 0;
    CEditNode* node = m_caret.CaretNode();
    // Without an anchor, a caret node or a selection range nothing is held.
    if (m_caret.AnchorNode() == nullptr || node == nullptr || !CEditNode::GetSelectionRange(&m_caret, &first, &last))
        return false;
    CEditNode* parent = node->GetEditParent();
    // The range indexes the caret node's parent's children, and a hit inside any of them counts.
    for (int i = first; parent != nullptr && i <= last; ++i) {
        CEditNode* child = parent->GetEditChild(i);
        if (child != nullptr && (child == hit || child->IsAncestorOf(hit)))
            return true;
    }
    return false;
}

void CEditSurface::BeginRubberBand(POINT point, bool shift, bool dotted, CSelectionTracker::DragSelectFunction report)
{
    m_selectionTracker = std::make_unique<CSelectionTracker>(std::move(report));
    m_selectionTracker->m_rect = RECT{point.x, point.y, point.x, point.y};
    if (dotted)
        m_selectionTracker->m_nStyle |= CRectTracker::dottedLine;
    // The drag's state resets before the band starts, so the band's first report takes this drag's
    // origin.
    m_drag.Begin(shift);
    m_selectionTracker->BeginRubberBand(point, shift, true);
}

void CEditSurface::SettleClick(bool nearSide)
{
    m_caret.ClearSelection();
    CEditNode* node = m_caret.CaretNode();
    // Only a caret standing after a non-empty character that is not a line break moves on.
    if (node == nullptr || m_caret.CaretAfter() != 1 || !IsCharacter(node) || IsLineBreak(node) ||
        node->GetText().IsEmpty())
        return;
    if (CEditNode* next = CEditNode::FromNode(node->GetNextSibling()))
        m_caret.PlaceAt(next, nearSide ? 0 : m_caret.CaretAfter());
}

void CEditSurface::BindPlaces(CPlaceRegistry* registry)
{
    m_caret.Bind(registry);
    m_savedCaret.Bind(registry);
    // All three places follow the same registry, so nodes removed from the tree reach each of
    // them.
    m_drag.lastDragNode.Bind(registry);
}

void CEditSurface::ResetInput()
{
    // A fresh DRAG_SELECTION also sets firstSelection again, so the next drag takes a new anchor
    // point.
    m_drag = DRAG_SELECTION();
    m_selectionTracker.reset();
    m_preedit.clear();
}
