/*
 * Keeps a container box's line records and the layout contexts it was placed with. Layout can then
 * skip a box whose context is unchanged (IsPlacedWith), only shift it when origin, page or column
 * alone differ (IsMovedFrom), or park a placement as pending (PlaceLater) until the owner takes or
 * drops it. GetLatestPlacement prefers the pending context over the one last carried out.
 */
#include "nodes/edit_box.h"

#include <cstring>

void EDIT_LINE::Reset()
{
    // The zeroing covers the inherited layout record too, and CEditProperties::Reset then sets
    // that record's defaults; the two child indices are set to -1 last, since zero would name the
    // first child.
    std::memset(static_cast<void*>(this), 0, sizeof(EDIT_LINE));
    CEditProperties::Reset();
    m_first = -1;
    m_last = -1;
}

IMPLEMENT_SERIAL(CEditBox, CObject, 1)

EDIT_LINE CEditBox::GetLine(int index) const
{
    // An index outside the array gives a freshly constructed record: reset head, m_first and
    // m_last -1, everything else 0.
    return HasLine(index) ? m_lines[static_cast<size_t>(index)] : EDIT_LINE();
}

void CEditBox::SetLine(int index, const EDIT_LINE& line)
{
    if (HasLine(index))
        m_lines[static_cast<size_t>(index)] = line;
}

void CEditBox::SetLineAtGrow(int index, const EDIT_LINE& line)
{
    if (index < 0)
        return;
    // Appending, the common case, copies the record in without making a fresh one first.
    if (index == GetLineCount()) {
        m_lines.push_back(line);
        return;
    }
    // Records between the old end and index are value-initialised by resize, which runs
    // EDIT_LINE() and so Reset.
    if (index > GetLineCount())
        m_lines.resize(static_cast<size_t>(index) + 1);
    m_lines[static_cast<size_t>(index)] = line;
}

namespace {

// The fields of a placement context that the layout of a box reads.
bool SamePlacement(const LAYOUT_CONTEXT& a, const LAYOUT_CONTEXT& b)
{
    return a.availableWidth == b.availableWidth && a.fullWidth == b.fullWidth &&
           a.remainingHeight == b.remainingHeight && a.page == b.page && a.columnWidth == b.columnWidth &&
           a.pageHeight == b.pageHeight && a.column == b.column && a.originX == b.originX &&
           a.originY == b.originY && a.rowAscent == b.rowAscent && a.rowAxis == b.rowAxis &&
           a.lineSpacing == b.lineSpacing && a.letterSpacing == b.letterSpacing && a.boxIndex == b.boxIndex &&
           a.centreOnAxis == b.centreOnAxis;
}

}  // namespace

bool CEditBox::IsMovedFrom(const LAYOUT_CONTEXT& context, int vertical, int* dx, int* dy) const
{
    // The fields that may differ are copied from the remembered placement, so the comparison sees
    // only the rest; if then only originX differs, say 130 against 100, the result is true with
    // *dx = 30 and *dy = 0.
    LAYOUT_CONTEXT moved = context;
    moved.originX = m_placedWith.originX;
    moved.originY = m_placedWith.originY;
    moved.page = m_placedWith.page;
    moved.column = m_placedWith.column;
    moved.remainingHeight = m_placedWith.remainingHeight;
    if (!IsPlacedWith(moved, vertical))
        return false;
    *dx = context.originX - m_placedWith.originX;
    *dy = context.originY - m_placedWith.originY;
    return true;
}

bool CEditBox::IsPlacedWith(const LAYOUT_CONTEXT& context, int vertical) const
{
    return m_placed && m_placedVertical == vertical && SamePlacement(m_placedWith, context);
}

void CEditBox::RememberPlacement(const LAYOUT_CONTEXT& context, int vertical)
{
    m_placed = true;
    m_placedVertical = vertical;
    m_placedWith = context;
}

void CEditBox::PlaceLater(const LAYOUT_CONTEXT& context, int vertical)
{
    m_pending = true;
    m_pendingVertical = vertical;
    m_pendingWith = context;
}

bool CEditBox::IsPendingWith(const LAYOUT_CONTEXT& context, int vertical) const
{
    return m_pending && m_pendingVertical == vertical && SamePlacement(m_pendingWith, context);
}

bool CEditBox::GetLatestPlacement(LAYOUT_CONTEXT* context, int* vertical) const
{
    // Pending wins over placed, since it is where the box will stand once settled.
    if (!m_pending && !m_placed)
        return false;
    *context = m_pending ? m_pendingWith : m_placedWith;
    *vertical = m_pending ? m_pendingVertical : m_placedVertical;
    return true;
}

LAYOUT_CONTEXT CEditBox::TakePendingPlacement(int* vertical)
{
    // The stored context and direction are returned even when nothing was pending, so
    // HasPendingPlacement tells whether they mean anything.
    m_pending = false;
    *vertical = m_pendingVertical;
    return m_pendingWith;
}
