// Geometry of the script templates: scripts after the base, before it, or both, and the
// combination symbol with its two indices. Superscripts hang from the template's top; subscripts
// stand on the bottom of the base row, or with their baseline there when taller than the base's
// ascent.
#include "math/math_templates.h"

#include "math/stretchy_templates.h"
#include "nodes/edit_box.h"
#include "nodes/line_builder.h"

#include <algorithm>

namespace {

// Rows by their roles; a missing role is an empty record.
struct ScriptRows {
    EDIT_LINE base;
    EDIT_LINE super;  // superscript or pre-superscript
    EDIT_LINE sub;    // subscript or pre-subscript
    // Only the form with a pre-subscript and a subscript fills this. Other forms leave it empty,
    // so its width adds nothing.
    EDIT_LINE pre;    // pre-subscript of the three-slot form
};

// The superscript's raise over the base and the subscript's drop below it.
int SuperRaise(const EDIT_LINE& base, const EDIT_LINE& super)
{
    // Raise for a superscript. When the superscript is taller than the base's ascent, the raise is
    // its axis less a tenth of its height; otherwise it is only that tenth. For example, a
    // superscript 100 high with axis 50 over a base of ascent 80 gives 40, while over a base of
    // ascent 120 it gives 10.
    return base.m_ascent < super.m_height ? super.m_axis - super.m_height / 10 : super.m_height / 10;
}

int SubDrop(const EDIT_LINE& base, const EDIT_LINE& sub)
{
    // A subscript taller than the base's ascent adds its part below its baseline to the height; a
    // shorter one fits inside the base. For example, base ascent 60 with a subscript 90 high and
    // ascent 70 adds 20.
    return base.m_ascent < sub.m_height ? sub.m_height - sub.m_ascent : 0;
}

ScriptRows RowsOf(CEditMathContainer* node)
{
    // Rows are copied by value. Each index used must exist, which Measure and Layout check with
    // HasRows before calling.
    auto row = [node](int index) { return *node->GetRow(index); };
    ScriptRows rows;
    // Slot order depends on the kind. After-base forms keep the base in slot 0, the pre forms put
    // it after their scripts, and the pre-subscript-and-subscript form puts it in the middle.
    if (node->IsKind(EditKind::kSubsup)) {
        rows = {row(0), row(1), row(2), {}};
    } else if (node->IsKind(EditKind::kSub)) {
        rows.base = row(0), rows.sub = row(1);
    } else if (node->IsKind(EditKind::kSuper)) {
        rows.base = row(0), rows.super = row(1);
    } else if (node->IsKind(EditKind::kPresubPresup)) {
        rows = {row(2), row(0), row(1), {}};
    } else if (node->IsKind(EditKind::kPresub)) {
        rows.base = row(1), rows.sub = row(0);
    } else if (node->IsKind(EditKind::kPresuper)) {
        rows.base = row(1), rows.super = row(0);
    } else if (node->IsKind(EditKind::kPresubSub)) {
        rows.pre = row(0), rows.base = row(1), rows.sub = row(2);
    }
    // A kind not matched returns all-empty rows, which measure as zero.
    return rows;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CEditScriptTemplate

void CEditScriptTemplate::ScanOverhangs()
{
    // Only the forms with scripts after the base, and the two-script pre form, take overhangs; the
    // other forms keep theirs untouched.
    const bool afterBase = IsKind(EditKind::kSubsup) || IsKind(EditKind::kSuper);
    if (!afterBase && !IsKind(EditKind::kPresubPresup))
        return;
    SetLeftOverhang(0);
    SetRightOverhang(0);
    if (afterBase)
        SetLeftOverhang(GetEditChild(0)->LeftOverhang());
    // The slot end that closes the base: the first, or the third before the base of three slots.
    const int baseEnd = GetSlotStart(m_baseSlot + 1) - 1;
    // The end index is the slot's end, so a base with any content has its last node at baseEnd -
    // 1. That node's italic overhang becomes the template's right overhang.
    if (baseEnd > GetSlotStart(m_baseSlot))
        SetRightOverhang(ItalicRightOverhang(GetEditChild(baseEnd - 1)));
}

void CEditScriptTemplate::MeasureFromRows()
{
    const ScriptRows r = RowsOf(this);
    const EDIT_LINE& b = r.base;
    // Measurement starts from the base's metrics. Script widths are added to the width, and a
    // subscript drop is added to the height.
    m_width = b.m_width;
    m_height = b.m_height;
    m_ascent = b.m_ascent;
    m_axis = b.m_axis;
    int lift = 0;
    if (IsKind(EditKind::kSubsup)) {
        m_width += std::max(r.super.m_width, r.sub.m_width);
        lift = SuperRaise(b, r.super);
        m_height += SubDrop(b, r.sub);
    } else if (IsKind(EditKind::kSub)) {
        m_width += r.sub.m_width;
        m_height += SubDrop(b, r.sub);
    } else if (IsKind(EditKind::kSuper)) {
        m_width += r.super.m_width;
        lift = SuperRaise(b, r.super);
    } else if (IsKind(EditKind::kPresubPresup)) {
        m_width += std::max(r.super.m_width, r.sub.m_width);
        // Pre-superscripts always rise a tenth of their height, whatever the base's size.
        lift = r.super.m_height / 10;
    } else if (IsKind(EditKind::kPresub)) {
        // A lone pre-subscript is placed with its bottom on the base's bottom, so it adds width
        // only.
        m_width += r.sub.m_width;
    } else if (IsKind(EditKind::kPresuper)) {
        m_width += r.super.m_width;
        lift = r.super.m_height / 10;
    } else if (IsKind(EditKind::kPresubSub)) {
        m_width += r.pre.m_width + r.sub.m_width;
    }
    // The lift is added to the height, ascent and axis together. The base's baseline therefore
    // moves down inside the template and the superscript fits above it. For example, a lift of 10
    // on a base with ascent 80 gives an ascent of 90.
    m_height += lift;
    m_ascent += lift;
    m_axis += lift;
}

void CEditScriptTemplate::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // The container's Measure fills the row metrics that everything below reads.
    CEditMathContainer::Measure(dc, map, context);
    if (GetChildCount() == 0 || !HasRows(m_slotCount))
        return;
    ScanOverhangs();
    const bool afterBase = IsKind(EditKind::kSubsup) || IsKind(EditKind::kSuper);
    // Row 0 is widened by the italic overhang so that scripts after a slanted base clear it.
    if (afterBase && RightOverhang() > 0)
        GetRow(0)->m_width += RightOverhang();
    if (IsKind(EditKind::kSubsup)) {
        // A fenced base grows over both scripts: its delimiters take the extra height once.
        auto* fenced = dynamic_cast<CEditFenced*>(GetEditChild(0));
        // For example, a superscript 60 high and a subscript 60 high on a fenced base 80 high give
        // 40. The fence takes the 40 on its next Measure, which is why the container is measured
        // again.
        const int extra = GetRow(1)->m_height + GetRow(2)->m_height - GetRow(0)->m_height;
        if (fenced != nullptr && extra > 0) {
            fenced->m_extraHeight = extra;
            CEditMathContainer::Measure(dc, map, context);
            if (!HasRows(m_slotCount))
                return;
        }
    }
    MeasureFromRows();
}

void CEditScriptTemplate::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr || GetChildCount() == 0 || !HasRows(m_slotCount))
        return;
    const int x = context->originX;
    const int baseline = context->originY + context->rowAscent;
    const int axisLine = context->originY + context->rowAxis;
    const bool byAxis = IsKind(EditKind::kSub) || IsKind(EditKind::kSuper);
    // Lone subscript and lone superscript forms align by axis; the others align by baseline.
    const int top = byAxis ? axisLine - m_axis : baseline - m_ascent;
    SetLayoutRect(context, top);
    const ScriptRows r = RowsOf(this);
    const EDIT_LINE& b = r.base;
    // The top at which a script's bottom meets the base row's bottom.
    auto onBaseBottom = [&](const EDIT_LINE& script) { return baseline + b.m_height - b.m_ascent - script.m_height; };
    auto place = [&](int row, int dx, int y) { PlaceRow(row, x + dx, y, context, vertical); };
    if (IsKind(EditKind::kSubsup)) {
        place(0, 0, baseline - b.m_ascent);
        place(1, b.m_width, top);
        const EDIT_LINE& q = r.sub;
        // A subscript taller than the base's ascent gets its baseline on the base's bottom; a
        // shorter one gets its bottom there.
        place(2, b.m_width, b.m_ascent < q.m_height ? axisLine + b.m_height - b.m_axis - q.m_ascent : onBaseBottom(q));
    } else if (IsKind(EditKind::kSub)) {
        const int baseTop = axisLine - b.m_axis;
        const EDIT_LINE& q = r.sub;
        place(0, 0, baseTop);
        // For example, a base 100 high at top 0 with ascent 80, and a subscript 40 high with
        // ascent 30: 40 < 80, so the subscript's top is 60 and its bottom meets the base's bottom
        // at 100.
        place(1, b.m_width, baseTop + b.m_height - (b.m_ascent < q.m_height ? q.m_ascent : q.m_height));
    } else if (IsKind(EditKind::kSuper)) {
        place(0, 0, axisLine - b.m_axis);
        place(1, b.m_width, top);
    } else if (IsKind(EditKind::kPresubPresup)) {
        const int widest = std::max(r.super.m_width, r.sub.m_width);
        // Pre-scripts are right-aligned in a column as wide as the wider one, so both end against
        // the base.
        place(0, widest - r.super.m_width, top);
        place(1, widest - r.sub.m_width, onBaseBottom(r.sub));
        place(2, widest, baseline - b.m_ascent);
    } else if (IsKind(EditKind::kPresub)) {
        place(0, 0, onBaseBottom(r.sub));
        place(1, r.sub.m_width, baseline - b.m_ascent);
    } else if (IsKind(EditKind::kPresuper)) {
        place(0, 0, top);
        place(1, r.super.m_width, baseline - b.m_ascent);
    } else if (IsKind(EditKind::kPresubSub)) {
        // The pre-subscript is at the left, then the base, then the subscript. Both scripts have
        // their bottoms on the base's bottom.
        place(0, 0, onBaseBottom(r.pre));
        place(1, r.pre.m_width, baseline - b.m_ascent);
        place(2, r.pre.m_width + b.m_width, onBaseBottom(r.sub));
    }
}

void CEditScriptTemplate::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Draw(dc, map, context);
    // Empty-slot marks are drawn over the rows, and only when the template has children.
    if (GetChildCount() > 0)
        DrawEmptySlotMarks(dc, map, OptionsOf(context));
}

// ---------------------------------------------------------------------------------------------
// CEditOPresubSub

void CEditOPresubSub::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // Metrics are zeroed first, so a hidden node takes no space.
    m_width = m_height = m_ascent = m_axis = 0;
    if (!IsVisible())
        return;
    CEditMathContainer::Measure(dc, map, context);
    // The symbol is forced to measure again on every pass.
    m_symbol->m_dirty = 1;
    m_symbol->Measure(dc, map, context);
    if (GetChildCount() == 0 || !HasRows(2))
        return;
    const CEditMathChar& y = *m_symbol;
    // Width is the sum of both scripts and the symbol. Height, ascent and axis come from the
    // symbol alone, so the scripts never enlarge the template.
    m_width = y.m_width + GetRow(0)->m_width + GetRow(1)->m_width;
    m_height = y.m_height;
    m_ascent = y.m_ascent;
    m_axis = y.m_axis;
}

void CEditOPresubSub::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr || GetChildCount() == 0 || !HasRows(2))
        return;
    const int x = context->originX;
    const int baseline = context->originY + context->rowAscent;
    SetLayoutRect(context, baseline - m_ascent);
    const EDIT_LINE& pre = *GetRow(0);
    const EDIT_LINE& sub = *GetRow(1);
    CEditMathChar& y = *m_symbol;
    const int bottom = baseline + y.m_height - y.m_ascent;
    // Both index rows have their bottoms on the symbol's bottom, on either side of the symbol.
    PlaceRow(0, x, bottom - pre.m_height, context, vertical);
    const int symbolX = x + pre.m_width;
    const int symbolTop = baseline - y.m_ascent;
    PlaceOnOwnRow(&y, symbolX, symbolTop, vertical);
    PlaceRow(1, symbolX + y.m_width, bottom - sub.m_height, context, vertical);
}

void CEditOPresubSub::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // The symbol is drawn first, then the rows, then the empty-slot marks.
    DrawEmbedded(dc, map, OptionsOf(context), m_symbol.get());
    CEditMathContainer::Draw(dc, map, context);
    if (GetChildCount() > 0)
        DrawEmptySlotMarks(dc, map, OptionsOf(context));
}
