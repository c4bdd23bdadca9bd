/*
 * Lays out and draws two one-slot templates that carry embedded characters: a mark under a base
 * row, and a pair of delimiters around a row that are sized to its height. Each Measure runs the
 * container's Measure first, then sizes the embedded characters from row 0's metrics. Layout
 * places row 0 and then each character with a context of its own. CEditFenced takes extra height
 * that a script template sets on it before re-measuring, and clears it once used. Serialize
 * handles the fenced extra height, then the embedded characters, then the container's data.
 */
#include "math/stretchy_templates.h"

#include "base/length_units.h"
#include "base/property_records.h"
#include "math/stretchy_marks.h"
#include "nodes/node_archive.h"
#include "nodes/node_text.h"

namespace {

// A vertical bar delimiter is half of 10.5 pt wide.
int BarDelimiterWidth()
{
    return PointsToHmm(10, 5) / 2;
}

// Lays out an embedded character at a point with a context whose row ascent and axis are its own.
void LayoutEmbedded(CEditMathChar* embedded, int x, int y, int vertical)
{
    // With the row ascent and axis set to the character's own, the character's top comes out at y,
    // whether its Layout aligns it by baseline or by axis.
    LAYOUT_CONTEXT context;
    context.originX = x;
    context.originY = y;
    context.rowAscent = embedded->m_ascent;
    context.rowAxis = embedded->m_axis;
    embedded->Layout(&context, vertical);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CEditUnder2

IMPLEMENT_SERIAL(CEditUnder2, CEditMathTemplate, 1)

CEditUnder2::CEditUnder2() : CEditMathTemplate(EditKind::Code(EditKind::kUnder2)), m_mark(MakeEmbeddedChar()) {}

void CEditUnder2::CreateDefaultSlots()
{
    AppendSlotEnds({SlotSize::Template});
    // Only the base slot is a slot. The mark is kept at script size, so it stays smaller than the
    // base.
    m_mark->m_lf.Edit()->lfHeight = SizeFor(SlotSize::Script);
}

void CEditUnder2::ApplyFontSize(CUndoGroup* group)
{
    CEditMathContainer::ApplyFontSize(group);
    // Reapplied on every font-size change so that the mark keeps following the script size of the
    // new base size.
    ApplyEmbeddedSize(m_mark.get(), SizeFor(SlotSize::Script), group);
}

void CEditUnder2::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Measure(dc, map, context);
    // Marked dirty so the mark is measured again on each pass: its height is changed below and
    // must start from its font each time.
    m_mark->m_dirty = 1;
    m_mark->Measure(dc, map, context);
    const EDIT_LINE* base = GetRow(0);
    if (base == nullptr)
        return;
    const CWideText& text = m_mark->GetText();
    // A flat mark keeps only a quarter of its glyph height, so it adds little below the base. For
    // example, a glyph 40 high adds 10.
    if (!text.IsEmpty() && IsFlatMark(text.GetAt(0)))
        m_mark->m_height /= 4;
    // The mark is stretched to the base's width. Ascent and axis come from the base alone, so the
    // mark hangs below it and does not move the row's baseline.
    m_mark->m_width = base->m_width;
    m_width = base->m_width;
    m_height = base->m_height + m_mark->m_height;
    m_ascent = base->m_ascent;
    m_axis = base->m_axis;
}

void CEditUnder2::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr)
        return;
    const int x0 = context->originX;
    // The template is aligned by its axis on the row's axis.
    const int top = context->originY + context->rowAxis - m_axis;
    m_rcLayout = RECT{x0, top, x0 + m_width, top + m_height};
    EDIT_LINE* base = GetRow(0);
    if (base == nullptr)
        return;
    // m_width equals the base width, so the centering offset here is zero.
    PlaceRow(0, x0 + (m_width - base->m_width) / 2, top, context, vertical);
    const int markTop = top + base->m_height;
    LayoutEmbedded(m_mark.get(), x0, markTop, vertical);
    m_mark->m_rcHit = RECT{x0, markTop, x0 + m_mark->m_width, markTop + m_mark->m_height};
    m_mark->m_lineIndex = 0;
    m_mark->m_indexInLine = 0;
}

void CEditUnder2::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (dc == nullptr || map == nullptr || GetChildCount() == 0)
        return;
    // Each child is drawn with a context derived from this one. Empty-slot marks and then the mark
    // are drawn over the children.
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        if (child == nullptr)
            continue;
        LAYOUT_CONTEXT childContext = ChildContextOf(context);
        child->Draw(dc, map, &childContext);
    }
    DrawEmptySlotMarks(dc, map, OptionsOf(context));
    DrawMarkByTable(dc, map, m_mark.get());
}

void CEditUnder2::Serialize(CArchive& ar)
{
    SerializeEmbeddedCharsThenBase(ar, {&m_mark}, [&] { CEditMathContainer::Serialize(ar); });
}

// ---------------------------------------------------------------------------------------------
// CEditFenced

IMPLEMENT_SERIAL(CEditFenced, CEditMathTemplate, 1)

CEditFenced::CEditFenced()
    : CEditMathTemplate(EditKind::Code(EditKind::kFenced)), m_open(MakeEmbeddedChar(u"(")), m_close(MakeEmbeddedChar(u")"))
{
}

void CEditFenced::CreateDefaultSlots()
{
    // One slot holds the fenced contents; the delimiters are embedded characters, not slots.
    AppendSlotEnds({SlotSize::Template});
}

void CEditFenced::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Measure(dc, map, context);
    EDIT_LINE* row = GetRow(0);
    if (row == nullptr)
        return;
    // Extra height set by a script template is split between the two sides. For example, 40 adds
    // 40 to the height and 20 to the ascent, axis, descent and both axis halves. It is reset to 0
    // so that a later plain Measure does not add it again.
    if (m_extraHeight > 0) {
        const int half = m_extraHeight / 2;
        row->m_height += m_extraHeight;
        row->m_ascent += half;
        row->m_axis += half;
        row->m_aboveAxis += half;
        row->m_belowAxis += half;
        row->m_descent += half;
        m_extraHeight = 0;
    }
    for (CEditMathChar* delimiter : {m_open.get(), m_close.get()}) {
        {
            auto font = delimiter->m_lf.Edit();
            // A negative lfHeight asks GDI for a character height, so each delimiter is as tall as
            // the whole row. The face and charset are fixed whatever the surrounding text uses.
            font->lfHeight = -row->m_height;
            font->lfWidth = 0;
            font->lfItalic = 0;
            font->lfCharSet = SHIFTJIS_CHARSET;
            CopyFaceName(font->lfFaceName, kMsPMinchoFace);
        }
        delimiter->m_dirty = 1;
        LAYOUT_CONTEXT fresh = ChildContextOf(context);
        delimiter->Measure(dc, map, &fresh);
        // A vertical bar gets a fixed width instead of its glyph's width.
        if (delimiter->GetText().View() == u"|")
            delimiter->m_width = BarDelimiterWidth();
    }
    m_width = m_open->m_width + row->m_width + m_close->m_width;
    m_height = row->m_height;
    // No ascent: the group aligns by its axis, and the characters after it on the row's axis.
    m_ascent = 0;
    // The axis is at half the row height. With no ascent, Layout places the group by its axis
    // alone.
    m_axis = row->m_height / 2;
}

void CEditFenced::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr)
        return;
    const int x0 = context->originX;
    // The top is set so that the group's axis lies on the row's axis.
    const int top = context->originY + context->rowAxis - m_axis;
    m_rcLayout = RECT{x0, top, x0 + m_width, top + m_height};
    EDIT_LINE* row = GetRow(0);
    if (row == nullptr)
        return;
    PlaceRow(0, x0 + m_open->m_width, top, context, vertical);
    LayoutEmbedded(m_open.get(), x0, top, vertical);
    LayoutEmbedded(m_close.get(), x0 + m_open->m_width + row->m_width, top, vertical);
}

void CEditFenced::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (dc == nullptr || map == nullptr)
        return;
    CEditMathContainer::Draw(dc, map, context);
    if (GetChildCount() == 0)
        return;
    DrawEmptySlotMarks(dc, map, OptionsOf(context));
    // A stretched delimiter is tried first. The plain glyph is drawn only when
    // DrawStretchDelimiter reports it drew nothing.
    if (!DrawStretchDelimiter(dc, map, m_open.get(), kOpeningSide))
        DrawEmbedded(dc, map, OptionsOf(context), m_open.get());
    if (!DrawStretchDelimiter(dc, map, m_close.get(), kClosingSide))
        DrawEmbedded(dc, map, OptionsOf(context), m_close.get());
}

void CEditFenced::Serialize(CArchive& ar)
{
    // m_extraHeight is stored with the node, ahead of the delimiters and then the container.
    SerializeFieldsThenBase(ar, {&m_extraHeight}, [&] {
        SerializeEmbeddedCharsThenBase(ar, {&m_open, &m_close}, [&] { CEditMathContainer::Serialize(ar); });
    });
}
