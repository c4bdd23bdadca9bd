/*
 * Implements the paper container: page geometry, the per-page flag table for name fields, and the
 * entry points for measuring, layout, drawing and hit testing, most of which hand off to the
 * paginator it owns. Geometry sums are widened to 64 bits and clamped back to int, so sizes,
 * margins and column counts from a damaged file cannot overflow. Drawing and hit testing settle
 * only the blocks they need: with a page index they ask the paginator for the blocks meeting a
 * rectangle, and without one they settle and visit every block. Name fields live in a separate
 * layer, are settled and drawn before the blocks, and are tied to pages through the flag table. A
 * CEditError thrown by a node ends drawing or hit testing quietly.
 */
#include "nodes/edit_print.h"

#include "nodes/display_map.h"
#include "nodes/edit_error.h"
#include "nodes/first_line_layout.h"
#include "nodes/edit_sentence.h"
#include "nodes/paginator.h"

#include <algorithm>
#include <cstdint>

namespace {

// Returns null for any node that is not a container, which BoxSpanning treats as having no boxes.
CEditContainer* AsContainer(CEditNode* node)
{
    return dynamic_cast<CEditContainer*>(node);
}

// The value within the range of an int.
int ToInt(int64_t value)
{
    // For example, 3,000,000,000 becomes INT32_MAX and -3,000,000,000 becomes INT32_MIN.
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The width of one of `columns` columns (at least one) with `gap` between them. Counted in 64
// bits: a column count or gap read from a damaged file must not overflow.
int ColumnWidthOf(int printableWidth, int columns, int gap)
{
    // A count of zero or less is treated as one column, which also avoids dividing by zero. For
    // example, width 1000 with 3 columns and gap 50 gives (1000 − 100) / 3 = 300.
    if (columns <= 1)
        return printableWidth;
    const int64_t width =
        (static_cast<int64_t>(printableWidth) - (static_cast<int64_t>(columns) - 1) * gap) / columns;
    return ToInt(width);
}

// A visible table wider than the column, searched through every visible node that is not a table.
bool HasWideTable(CEditNode* node, int columnWidth)
{
    // The search does not go inside a table, and each table's width is taken from its layout
    // rectangle, computed in 64 bits.
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr || !child->IsVisible())
            continue;
        if (child->IsKind(EditKind::kTable)) {
            if (static_cast<int64_t>(child->m_rcLayout.right) - child->m_rcLayout.left > columnWidth)
                return true;
        } else if (HasWideTable(child, columnWidth)) {
            return true;
        }
    }
    return false;
}

// The first layout box of a container child whose rectangle spans y strictly.
CEditBox* BoxSpanning(CEditNode* child, int y, bool fromLast)
{
    CEditContainer* container = AsContainer(child);
    if (container == nullptr || !child->IsVisible() || !child->HasKindFlags(EditKind::kContainer))
        return nullptr;
    const int count = container->GetBoxCount();
    for (int k = 0; k < count; ++k) {
        // With fromLast the boxes are tried from the last one back. The bounds are strict, so a y
        // lying exactly on a box's top or bottom matches no box.
        CEditBox* box = container->GetBox(fromLast ? count - 1 - k : k);
        if (box != nullptr && box->m_rcLayout.top < y && y < box->m_rcLayout.bottom)
            return box;
    }
    return nullptr;
}

}  // namespace

IMPLEMENT_SERIAL(CEditPrint, CEditContainer, 1)

CEditPrint::CEditPrint()
    : CEditContainer(EditKind::Code(EditKind::kPrint)), m_paginator(std::make_unique<CPaginator>(*this))
{
    m_caretStop = 0;
    m_nameFieldLayer.m_caretStop = 0;
}

// ---------------------------------------------------------------------------------------------
// Geometry

void CEditPrint::GetPaperSize(int* width, int* height) const
{
    if (width != nullptr)
        *width = m_geometry.width;
    if (height != nullptr)
        *height = m_geometry.height;
}

void CEditPrint::SetPaperSize(int width, int height)
{
    m_geometry.width = width;
    m_geometry.height = height;
}

void CEditPrint::GetPrintableSize(int* width, int* height) const
{
    // Counted in 64 bits: margins and sizes read from a damaged file must not overflow.
    if (width != nullptr)
        *width = ToInt(static_cast<int64_t>(m_geometry.width) - m_marginLeft - m_marginRight);
    if (height != nullptr)
        *height = ToInt(static_cast<int64_t>(m_geometry.height) - m_marginTop - m_marginBottom);
}

void CEditPrint::GetExtent(int* width, int* height) const
{
    // The width is one page plus the gap across and the margin. The height repeats page plus gap
    // for each known page; for example, gap 500, height 29700 and 3 pages give 90600 +
    // kExtentMargin.
    if (width != nullptr)
        *width = ToInt(static_cast<int64_t>(m_pageGapAcross) + m_geometry.width + kExtentMargin);
    if (height != nullptr)
        *height = ToInt((static_cast<int64_t>(m_pageGapDown) + m_geometry.height) * m_paginator->KnownPageCount() +
                        kExtentMargin);
}

int CEditPrint::ColumnWidth(int printableWidth) const
{
    return ColumnWidthOf(printableWidth, m_geometry.columnCount, m_geometry.columnGap);
}

int CEditPrint::ColumnEdgeBeforeNextColumn(int x, bool printed) const
{
    const int columns = m_geometry.columnCount;
    // With one column there is no next column, so INT32_MAX stands for no edge; the same value is
    // used for the last column and for a width or pitch of zero or less.
    if (columns <= 1)
        return INT32_MAX;
    int printableWidth = 0;
    int printableHeight = 0;
    GetPrintableSize(&printableWidth, &printableHeight);
    const int64_t columnWidth = ColumnWidth(printableWidth);
    const int64_t pitch = columnWidth + m_geometry.columnGap;
    if (columnWidth <= 0 || pitch <= 0)
        return INT32_MAX;
    // The pagination's first column: on screen the pages stand a gap in from the document's edge.
    const int64_t firstColumn = static_cast<int64_t>(m_marginLeft) + (printed ? 0 : m_pageGapDown);
    // A point left of the first column counts as column 0. For example, with firstColumn 2000,
    // column width 300 and gap 50 (pitch 350) on 3 columns, x = 2400 gives column 1 and an edge of
    // 2000 + 350 + 300 = 2650.
    const int64_t column = std::max<int64_t>(0, (static_cast<int64_t>(x) - firstColumn) / pitch);
    if (column >= columns - 1)
        return INT32_MAX;
    return ToInt(firstColumn + column * pitch + columnWidth);
}

bool CEditPrint::HasTableWiderThanColumn(int columns)
{
    // The column count tested is the argument, while the gap is the paper's own.
    if (columns <= 1)
        return false;
    int printableWidth = 0;
    GetPrintableSize(&printableWidth, nullptr);
    return HasWideTable(this, ColumnWidthOf(printableWidth, columns, m_geometry.columnGap));
}

void CEditPrint::SetDirtyAll(int flag)
{
    // The paper's own flag is set directly, and then every name field and every block is set
    // recursively.
    m_dirty = flag;
    for (int i = 0; i < m_nameFieldLayer.GetChildCount(); ++i) {
        if (CEditNode* nameField = m_nameFieldLayer.GetEditChild(i))
            nameField->SetDirtyRecursive(flag);
    }
    for (int i = 0; i < GetChildCount(); ++i) {
        if (CEditNode* child = GetEditChild(i))
            child->SetDirtyRecursive(flag);
    }
}

// ---------------------------------------------------------------------------------------------
// The page table

bool CEditPrint::IsPageFlagged(int page) const
{
    // Pages are counted from 1. A page outside 1..kMaxPages reads as unflagged, and SetPageFlagged
    // refuses it.
    if (page < 1 || page > kMaxPages)
        return false;
    return m_pages[static_cast<size_t>(page - 1)].nameField != 0;
}

std::vector<int> CEditPrint::NameFieldPages() const
{
    std::vector<int> pages;
    int page = 0;
    for (int i = 0; i < GetNameFieldLayer()->GetChildCount(); ++i) {
        // The i-th name field is paired with the i-th flagged page, and 0 is used once the flags
        // run out. For example, with pages 2 and 5 flagged and three name fields, the result is
        // {2, 5, 0}.
        for (++page; page <= kMaxPages && !IsPageFlagged(page);)
            ++page;
        pages.push_back(page <= kMaxPages ? page : 0);
    }
    return pages;
}

const CEditPrint* CEditPrint::PaperOfNameField(const CEditNode* nameField)
{
    // The result is null unless the node's direct parent is a name-field layer.
    const auto* layer = nameField != nullptr ? dynamic_cast<const CNameFieldLayer*>(nameField->GetParent()) : nullptr;
    return layer != nullptr ? &layer->Paper() : nullptr;
}

bool CEditPrint::SetPageFlagged(int page, bool flagged)
{
    if (page < 1 || page > kMaxPages)
        return false;
    m_pages[static_cast<size_t>(page - 1)].nameField = flagged ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pagination, carried out by the paginator

IPagination& CEditPrint::Pagination() { return *m_paginator; }

CEditNode* CEditPrint::FindEmptyFloat() { return m_paginator->FindEmptyFloat(); }

void CEditPrint::NoteChangedChild(const CEditNode* block) { m_paginator->NoteChangedBlock(block); }

void CEditPrint::ChildrenChangedFrom(int first)
{
    // The container's own bookkeeping runs before the paginator is told which block index the
    // change starts at.
    CEditContainer::ChildrenChanged();
    m_paginator->ChildrenChangedFrom(first);
}

void CEditPrint::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    m_paginator->Measure(dc, map, OptionsOf(context));
}

void CEditPrint::Layout(LAYOUT_CONTEXT* context, int vertical) { m_paginator->Layout(vertical, OptionsOf(context)); }

int CEditPrint::BlockIndexOf(const CEditNode* node) const
{
    // The walk goes up until it reaches the ancestor directly under this paper. It returns -1 for
    // null, for the paper itself, and for any node outside it.
    const CQNXMLNode* block = node;
    while (block != nullptr && block->GetParent() != this)
        block = block->GetParent();
    return block != nullptr ? block->GetIndexInParent() : -1;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CEditPrint::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    try {
        // Name fields are settled before anything is drawn, because they are drawn first.
        m_paginator->SettleNameFields();
        LAYOUT_CONTEXT copy;
        if (context != nullptr)
            copy = *context;
        // Only what lies within the clip is drawn: one page on screen costs one page.
        RECT clip{};
        // Culling happens only when there is a DC, a map and a simple rectangular clip; otherwise
        // every name field and block is drawn.
        const bool clipped = dc != nullptr && map != nullptr && dc->GetClipBox(&clip) == SIMPLEREGION;
        for (int i = 0; i < m_nameFieldLayer.GetChildCount(); ++i) {
            CEditNode* nameField = m_nameFieldLayer.GetEditChild(i);
            if (nameField != nullptr && (!clipped || IsInClip(nameField, map, clip)))
                DrawNameFieldsFirstBox(nameField, dc, map, copy);
        }
        // Without culling, or without a page index, all blocks are settled and then each one is
        // drawn, filtered by the clip when there is one.
        if (!clipped || !m_paginator->HasPageIndex()) {
            m_paginator->SettleAll();
            for (int i = 0; i < GetChildCount(); ++i) {
                CEditNode* child = GetEditChild(i);
                if (child != nullptr && (!clipped || IsInClip(child, map, clip)))
                    child->Draw(dc, map, &copy);
            }
            return;
        }
        // The blocks of the pages the clip shows, found through the page index.
        RECT docClip{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        // Taking the minimum and maximum over all four mapped corners gives the document rectangle
        // whatever the axis directions of the map, and each side is widened by one unit.
        for (POINT corner : {POINT{clip.left, clip.top}, POINT{clip.right, clip.top}, POINT{clip.left, clip.bottom},
                             POINT{clip.right, clip.bottom}}) {
            map->DeviceToDoc(&corner);
            docClip.left = std::min(docClip.left, corner.x - 1);
            docClip.top = std::min(docClip.top, corner.y - 1);
            docClip.right = std::max(docClip.right, corner.x + 1);
            docClip.bottom = std::max(docClip.bottom, corner.y + 1);
        }
        // The blocks the page index returns are still checked against the device clip before each
        // one is drawn.
        for (const int i : m_paginator->BlocksMeeting(docClip)) {
            m_paginator->SettleBlock(i);
            CEditNode* child = GetEditChild(i);
            if (child != nullptr && IsInClip(child, map, clip))
                child->Draw(dc, map, &copy);
        }
    } catch (const CEditError&) {
        // A node that gave up leaves what was drawn so far.
    }
}

void CEditPrint::DrawSelection(CDC* dc, CDisplayMap* map, CCaret* caret)
{
    // The paginator places blocks around the caret before the container draws the selection.
    if (caret != nullptr)
        m_paginator->PlaceAroundCaret(*caret);
    CEditContainer::DrawSelection(dc, map, caret);
}

bool CEditPrint::IsInClip(CEditNode* node, CDisplayMap* map, const RECT& clip)
{
    // The drawn extent is mapped and then normalised with min and max. The overlap test is strict,
    // so a node that only touches the clip's edge is skipped.
    RECT extent = CPaginator::DrawnExtent(node);
    map->DocToDeviceRect(&extent);
    const int left = std::min(extent.left, extent.right);
    const int right = std::max(extent.left, extent.right);
    const int top = std::min(extent.top, extent.bottom);
    const int bottom = std::max(extent.top, extent.bottom);
    return left < clip.right && clip.left < right && top < clip.bottom && clip.top < bottom;
}

// ---------------------------------------------------------------------------------------------
// Hit testing

CEditNode* CEditPrint::HitTest(int x, int y, int* after)
{
    try {
        // The blocks of the page under the point, through the page index; every block without it.
        std::vector<int> blocks;
        if (m_paginator->HasPageIndex()) {
            // The query is a 3 × 3 rectangle around the point, with each coordinate clamped into
            // int range.
            blocks = m_paginator->BlocksMeeting(RECT{ToInt(int64_t(x) - 1), ToInt(int64_t(y) - 1), ToInt(int64_t(x) + 1),
                                        ToInt(int64_t(y) + 1)});
        } else {
            blocks.resize(static_cast<size_t>(GetChildCount()));
            for (int i = 0; i < GetChildCount(); ++i)
                blocks[static_cast<size_t>(i)] = i;
        }
        // Every candidate block is settled before the first one is hit-tested.
        for (const int i : blocks)
            m_paginator->SettleBlock(i);
        for (const int i : blocks) {
            CEditNode* child = GetEditChild(i);
            if (child == nullptr || !child->IsVisible())
                continue;
            if (CEditNode* hit = child->HitTest(x, y, after))
                return hit;
        }
        // A click in the margin beside a block lands on the block's nearest edge.
        for (const int i : blocks) {
            CEditNode* child = GetEditChild(i);
            if (const CEditBox* box = child != nullptr ? BoxSpanning(child, y, false) : nullptr) {
                if (x < box->m_rcLayout.left)
                    return child->HitTest(ToInt(static_cast<int64_t>(box->m_rcLayout.left) + 1), y, after);
                break;
            }
        }
        // The right margin is handled the same way, searching from the last block and its last
        // box, and moving inside the right edge by one.
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            CEditNode* child = GetEditChild(*it);
            if (const CEditBox* box = child != nullptr ? BoxSpanning(child, y, true) : nullptr) {
                if (box->m_rcLayout.right < x)
                    return child->HitTest(ToInt(static_cast<int64_t>(box->m_rcLayout.right) - 1), y, after);
                break;
            }
        }
    } catch (const CEditError&) {
        // A node that gave up: no hit.
    }
    return nullptr;
}

CEditNode* CEditPrint::NameFieldAtPoint(int x, int y, int* after)
{
    // Name fields are tried in layer order, and the first one hit is returned itself rather than
    // the inner node its HitTest found.
    m_paginator->SettleNameFields();
    for (int i = 0; i < m_nameFieldLayer.GetChildCount(); ++i) {
        CEditNode* nameField = m_nameFieldLayer.GetEditChild(i);
        if (nameField != nullptr && nameField->HitTest(x, y, after) != nullptr)
            return nameField;
    }
    return nullptr;
}

CEditPrint::~CEditPrint() = default;
