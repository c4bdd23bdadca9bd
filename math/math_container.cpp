/*
 * Measures, places and draws a formula container whose children form slots, each closed by a slot
 * end. MeasureRows walks the children once, folding each into a running EDIT_LINE and cutting a
 * new row only after a line break, so row k of box 0 is slot k; the container's size comes from
 * the closed rows and its ascent and axis from the first row. Layout and LayoutAsTemplate pass the
 * stored rows to LayoutRows and PlaceRow, which give every child its origin, hit rectangle and
 * place in its row. The empty-slot marks and TemplateHitTest read those rectangles and row
 * indices, so measuring must precede layout and layout must precede them.
 */
#include "math/math_container.h"

#include "base/gdi_cache.h"
#include "math/math_char.h"
#include "nodes/display_map.h"
#include "nodes/line_hits.h"
#include "nodes/node_text.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr COLORREF kEmptySlotGreen = 0x00FF00;

// A slot end as the row sizes it: its average character width when it starts the row, else no
// width and the height of the child before it.
void FitSlotEnd(CEditNode* slotEnd, const CEditNode* previous)
{
    // No child before it means the slot is empty: the slot end takes one average character width
    // so the empty slot keeps a visible, clickable box.
    if (previous == nullptr) {
        slotEnd->m_width = slotEnd->m_tm->tmAveCharWidth;
        return;
    }
    // After content the slot end adds no width; a previous child with ascent <= 0 lends no height,
    // so the slot end keeps its own measured sizes.
    slotEnd->m_width = 0;
    if (previous->m_ascent <= 0)
        return;
    slotEnd->m_height = previous->m_height;
    slotEnd->m_ascent = previous->m_ascent;
    slotEnd->m_axis = previous->m_axis;
    if (IsCharacter(previous)) {
        slotEnd->m_tm = previous->m_tm;
    } else {
        // A non-character has no text metrics to share, so metrics are built from the copied box:
        // height 30 and ascent 22 give descent 8, keeping m_tm in step with m_height and m_ascent.
        TEXTMETRICA metrics{};
        metrics.tmHeight = slotEnd->m_height;
        metrics.tmAscent = slotEnd->m_ascent;
        metrics.tmDescent = slotEnd->m_height - slotEnd->m_ascent;
        slotEnd->m_tm = metrics;
    }
}

// Folds a child into the row; `previous` is the child before it in the row, or null.
void AddToRow(EDIT_LINE& row, int index, const CEditNode* child, const CEditNode* previous, bool recordFontHeight)
{
    // m_first below zero marks a row that has no child yet, so only the row's first child sets it.
    if (row.m_first < 0)
        row.m_first = index;
    row.m_count += 1;
    row.m_width += child->m_width;
    if (recordFontHeight)
        row.m_maxFontSize = std::max(row.m_maxFontSize, std::abs(child->m_lf->lfHeight));
    // The largest extents above and below the axis are kept apart so CloseRow can size the row
    // from the tallest parts on each side.
    row.m_axis = std::max(row.m_axis, child->m_axis);
    row.m_belowAxis = std::max(row.m_belowAxis, child->m_height - child->m_axis);
    // Only children with a positive ascent add to the baseline extents; the others count through
    // their axis alone.
    if (child->m_ascent > 0) {
        int ascent = child->m_ascent;
        // A child after one with no baseline is lifted by the axis gap: row axis 20, child axis 12
        // and ascent 18 give 26.
        if (previous != nullptr && previous->m_ascent <= 0)
            ascent += row.m_axis - child->m_axis;
        row.m_ascent = std::max(row.m_ascent, ascent);
        row.m_aboveAxis = std::max(row.m_aboveAxis, child->m_ascent - child->m_axis);
        row.m_descent = std::max(row.m_descent, child->m_height - child->m_ascent);
    }
    row.m_height = std::max(row.m_height, child->m_height);
}

// When no child set an ascent above the axis, the ascent is rebuilt from the part above the axis.
// The height is the larger of the two extents: axis 10, below axis 12, ascent 16, descent 4 give
// max(22, 20) = 22.
void CloseRow(EDIT_LINE& row)
{
    if (row.m_axis >= row.m_ascent)
        row.m_ascent = row.m_aboveAxis + row.m_axis;
    row.m_height = std::max(row.m_axis + row.m_belowAxis, row.m_ascent + row.m_descent);
}

}  // namespace

IMPLEMENT_SERIAL(CEditMathContainer, CEditContainer, 1)

CEditMathContainer::CEditMathContainer() = default;

CEditMathContainer::CEditMathContainer(EDIT_NODE_KIND kind) : CEditContainer(kind) {}

void CEditMathContainer::MeasureRows(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context, bool recordFontHeight)
{
    // m_width is widened and m_height summed below, so both start from what ClearMeasure leaves.
    ClearMeasure();
    // With no caller context the children are measured against a default one.
    const LAYOUT_CONTEXT incoming = context != nullptr ? *context : LAYOUT_CONTEXT{};
    // A new box is built on each measure and replaces box 0 at the end.
    auto box = std::make_unique<CEditBox>();
    EDIT_LINE row;
    int rowCount = 0;
    const CEditNode* previousInRow = nullptr;
    const int count = GetChildCount();
    for (int i = 0; i < count; ++i) {
        CEditNode* child = GetEditChild(i);
        // A null child stops the walk; children after it are neither measured nor put in rows.
        if (child == nullptr)
            break;
        // A big operator takes the size of what follows it.
        if (child->HasKindFlags(EditKind::kLargeOperator) && i + 1 < count) {
            if (const CEditNode* next = GetEditChild(i + 1)) {
                // The operator copies the next child's height and is marked dirty so that it is
                // measured at that size; a following lfHeight of -24 makes the operator -24.
                child->m_lf.Edit()->lfHeight = next->m_lf->lfHeight;
                child->m_dirty = 1;
            }
        }
        LAYOUT_CONTEXT childContext = ChildContextOf(&incoming);
        childContext.availableWidth = incoming.availableWidth;
        // fullWidth is given the incoming available width, not the incoming full width.
        childContext.fullWidth = incoming.availableWidth;
        childContext.remainingHeight = incoming.remainingHeight;
        childContext.lineSpacing = incoming.lineSpacing;
        childContext.letterSpacing = incoming.letterSpacing;
        // A slot end takes its size from the child before it: it is measured anew each time.
        if (IsLineBreak(child))
            child->m_dirty = 1;
        // The child is measured before the row check, and FitSlotEnd then overrides a slot end's
        // measured width.
        child->Measure(dc, map, &childContext);

        // A row closes only when the child before is a slot end, so each slot end is the last
        // child of its row and rows never wrap on width.
        if (previousInRow != nullptr && IsLineBreak(previousInRow)) {
            box->SetLineAtGrow(rowCount++, row);
            row.Reset();
            previousInRow = nullptr;
        }
        if (IsLineBreak(child))
            FitSlotEnd(child, previousInRow);
        AddToRow(row, i, child, previousInRow, recordFontHeight);
        previousInRow = child;
    }
    // Children after the last slot end still make a final row.
    if (row.m_count > 0)
        box->SetLineAtGrow(rowCount++, row);

    // Each row is closed first; the container is as wide as its widest row and as tall as all rows
    // together: rows 30 and 18 high give 48.
    for (int r = 0; r < rowCount; ++r) {
        EDIT_LINE* stored = box->LineAt(r);
        CloseRow(*stored);
        m_width = std::max(m_width, stored->m_width);
        m_height += stored->m_height;
    }
    m_height = std::max(m_height, 0);
    // The container aligns on its first slot; with no rows it keeps the ascent and axis
    // ClearMeasure left.
    if (const EDIT_LINE* first = box->LineAt(0)) {
        m_ascent = first->m_ascent;
        m_axis = first->m_axis;
    }
    // Box 0 takes ownership of the rows that GetRow and the layout read.
    SetBoxAtGrow(0, std::move(box));
    // Measured with every child: until something below changes, the question text around the
    // formula may keep its lines.
    m_dirty = 0;
}

void CEditMathContainer::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // An invisible container takes no room and drops its rows, so GetRow finds nothing until it is
    // measured again.
    if (!IsVisible()) {
        m_width = m_height = m_ascent = m_axis = 0;
        DeleteBoxes();
        m_dirty = 0;
        return;
    }
    MeasureRows(dc, map, context, true);
}

EDIT_LINE* CEditMathContainer::GetRow(int row) const
{
    CEditBox* box = GetBox(0);
    return box != nullptr ? box->LineAt(row) : nullptr;
}

void CEditMathContainer::PlaceRow(int rowIndex, int x, int top, const LAYOUT_CONTEXT* call, int vertical,
                                  bool centreOnAxis, RowSpacing spacing)
{
    EDIT_LINE* row = GetRow(rowIndex);
    // A row that was never measured or holds no child places nothing.
    if (row == nullptr || row->m_first < 0)
        return;
    // x0 keeps the row's start for frames that float to it.
    const int x0 = x;
    int indexInRow = 0;
    for (int k = 0; k < row->m_count; ++k) {
        CEditNode* child = GetEditChild(row->m_first + k);
        // A null child ends the row; the children after it keep their previous geometry.
        if (child == nullptr)
            return;
        LAYOUT_CONTEXT childContext = ChildContextOf(call);
        childContext.originX = x;
        childContext.originY = top;
        childContext.rowAscent = row->m_ascent;
        childContext.rowAxis = row->m_axis;
        childContext.centreOnAxis = centreOnAxis ? 1 : 0;
        // Only RowSpacing::OfCall copies the call's spacing; with None the child keeps what
        // ChildContextOf gives.
        if (spacing == RowSpacing::OfCall) {
            childContext.lineSpacing = call->lineSpacing;
            childContext.letterSpacing = call->letterSpacing;
        }
        if (child->IsKind(EditKind::kFloat)) {
            // A floating frame stands at the row's start, at the container's right edge or where
            // it is; it takes no room in the row.
            const auto* frame = dynamic_cast<const IFloatingFrame*>(child);
            const int side = frame != nullptr ? frame->GetFloatSide() : 0;
            // Side 1 puts the frame at the row's start, side 2 against the right edge of
            // m_rcLayout, which the caller must set before the rows are placed, and any other side
            // at the current x.
            childContext.originX = side == 1 ? x0 : side == 2 ? m_rcLayout.right - child->m_width : x;
            child->Layout(&childContext, vertical);
            // A floating frame gets no hit rectangle or row index, does not advance x and does not
            // count in indexInRow.
            continue;
        }
        child->Layout(&childContext, vertical);
        // The hit rectangle spans the full row height, so a click above or below a short child
        // still finds it.
        child->m_rcHit = RECT{x, top, x + child->m_width, top + row->m_height};
        child->m_lineIndex = rowIndex;
        child->m_indexInLine = indexInRow;
        // The row's rectangle is set by its first child that does not float; a row holding only
        // floats keeps its old rectangle.
        if (indexInRow == 0)
            row->m_rcLayout = RECT{x, top, x + row->m_width, top + row->m_height};
        x += child->m_width;
        ++indexInRow;
    }
}

void CEditMathContainer::LayoutRows(int x, int y, const LAYOUT_CONTEXT* call, int vertical, bool centreOnAxis,
                                    RowSpacing spacing)
{
    CEditBox* box = GetBox(0);
    if (box == nullptr)
        return;
    for (int r = 0; r < box->GetLineCount(); ++r) {
        PlaceRow(r, x, y, call, vertical, centreOnAxis, spacing);
        // Rows stack downward, each starting at the sum of the heights above it.
        y += box->LineAt(r)->m_height;
    }
}

void CEditMathContainer::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    // Without visibility or a context nothing is placed, and the old rectangles stay.
    if (!IsVisible() || context == nullptr)
        return;
    const int x = context->originX;
    const int y = context->originY;
    m_rcLayout = RECT{x, y, x + m_width, y + m_height};
    m_rcHit = m_rcLayout;
    LayoutRows(x, y, context, vertical, false, RowSpacing::OfCall);
}

void CEditMathContainer::LayoutAsTemplate(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr)
        return;
    const int x = context->originX;
    // The top puts the container's axis on the surrounding row's axis: origin 100, row axis 14 and
    // m_axis 20 give top 94.
    const int top = context->originY + context->rowAxis - m_axis;
    m_rcLayout = RECT{x, top, x + m_width, top + m_height};
    LayoutRows(x, top, context, vertical);
}

void CEditMathContainer::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (!IsVisible() || dc == nullptr || map == nullptr)
        return;
    CEditContainer::Draw(dc, map, context);
    // The underline is drawn over the children, and only when the border has an after-style.
    if (BorderRecord().m_afterStyle != LineStyle::kNone)
        DrawNodeUnderline(dc, map, OptionsOf(context));
}

void CEditMathContainer::DrawEmptySlotMarks(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options)
{
    for (int i = 0; i < GetChildCount(); ++i)
        DrawEmptySlotMark(dc, map, options, GetEditChild(i));
}

void CEditMathContainer::DrawEmptySlotMark(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options,
                                           const CEditNode* child)
{
    // No mark on a printer, into a metafile or when the options turn marks off.
    if (dc == nullptr || map == nullptr || dc->IsPrinting() || dc->GetDeviceKind() == DeviceKind::Metafile ||
        !options.emptySlotMarks)
        return;
    // Only a slot end that stands first in its row marks an empty slot; m_indexInLine comes from
    // PlaceRow, so the mark follows the last layout.
    if (child == nullptr || !child->IsKind(EditKind::kMathCR) || child->m_indexInLine != 0)
        return;
    RECT rect = child->m_rcLayout;
    map->DocToDeviceRect(&rect);
    // GDI's Rectangle with a null pen fills one pixel short on the right and bottom; the added
    // pixel makes the fill cover the whole rectangle.
    rect.right += 1;
    rect.bottom += 1;
    // The previous brush and pen are selected back once the mark is filled.
    const HBRUSH previousBrush = dc->SelectObject(HBRUSH(*GetSolidBrush(kEmptySlotGreen)));
    const HGDIOBJ previousPen = dc->SelectStockObject(NULL_PEN);
    dc->Rectangle(&rect);
    dc->SelectObject(previousPen);
    dc->SelectObject(previousBrush);
}

void CEditMathContainer::ApplyDefaultSizes(CDefaultFontTable* table, CUndoGroup* group)
{
    // The call goes to CEditNode's version directly, not through CEditContainer.
    CEditNode::ApplyDefaultSizes(table, group);
}

CEditNode* CEditMathContainer::GetFirstSlotEnd()
{
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        // A null child ends the search with no result.
        if (child == nullptr)
            return nullptr;
        if (IsLineBreak(child))
            return child;
    }
    return nullptr;
}

void CEditMathContainer::ApplySizeTo(CEditNode* child, int height, CUndoGroup* group)
{
    // Width 0 with the height; a nested formula container then reapplies its own slot sizes so its
    // scripts follow the new height.
    const SIZE size{0, height};
    child->SetFontSize(&size, group);
    if (IsFormulaContainer(child)) {
        if (auto* formula = dynamic_cast<IFormulaContainer*>(child))
            formula->ApplyFontSize(group);
    }
}

void CEditMathContainer::ApplyFontSize(CUndoGroup* group)
{
    ApplySlotSizes(group, [](int) { return SlotSize::Template; });
}

int CEditMathContainer::SizeFor(SlotSize size) const
{
    return size == SlotSize::Script ? ScriptSize(m_lf->lfHeight) : m_lf->lfHeight;
}

void CEditMathContainer::AppendSlotEnds(std::initializer_list<SlotSize> sizes)
{
    for (SlotSize size : sizes) {
        auto slotEnd = std::make_unique<CEditMathCR>();
        slotEnd->m_lf.Edit()->lfHeight = SizeFor(size);
        // When the append fails, the new slot end is deleted with its unique_ptr and the remaining
        // entries are not appended; on success the container owns it.
        if (AppendChild(slotEnd.get()) < 0)
            return;
        slotEnd.release();
    }
}

int CEditMathContainer::GetSlotCount() const
{
    // Slots are counted by line breaks, so children after the last slot end add no slot.
    int slots = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        const CEditNode* child = GetEditChild(i);
        if (child != nullptr && IsLineBreak(child))
            ++slots;
    }
    return slots;
}

int CEditMathContainer::GetSlotStart(int slot) const
{
    // Slot 0 starts at index 0; a negative slot gives the child count.
    if (slot <= 0)
        return slot == 0 ? 0 : GetChildCount();
    int ends = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        const CEditNode* child = GetEditChild(i);
        // Slot k starts just after the k-th slot end: for a, end, b, c, end, slot 1 starts at
        // index 2.
        if (child != nullptr && IsLineBreak(child) && ++ends == slot)
            return i + 1;
    }
    return GetChildCount();
}

CEditNode* CEditMathContainer::TemplateHitTest(int x, int y, int* after)
{
    // Children come first; the row margins are tested only when no child was hit.
    if (CEditNode* hit = HitTestChildren(x, y, after))
        return hit;
    CEditNode* result = nullptr;
    for (int b = 0; b < GetBoxCount(); ++b) {
        CEditBox* box = GetBox(b);
        if (box == nullptr)
            continue;
        for (int r = 0; r < box->GetLineCount(); ++r) {
            const EDIT_LINE* row = box->LineAt(r);
            if (row->m_count <= 0)
                continue;
            CEditNode* first = GetEditChild(row->m_first);
            CEditNode* last = GetEditChild(row->m_first + row->m_count - 1);
            if (first == nullptr || last == nullptr)
                continue;
            if (CEditNode* hit = HitBesideLineEnds(*row, first, last, x, y, after, row->m_rcLayout.left, row->m_rcLayout.right)) {
                result = hit;
                // The break leaves only this box's rows; later boxes are still tested, and a hit
                // there replaces this one.
                break;
            }
        }
    }
    return result;
}
