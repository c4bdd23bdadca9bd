/*
 * Measures, places and draws a one-line container whose text carries a small number label and a
 * thin rule between the label and the text. Measure must run first: it fills the label with a
 * circled number (a circled ideograph when the map is vertical), sizes it and the first line, and
 * stores the combined size. Layout reads those heights to place the label and the first line, and
 * sets the label and layout rectangles. Draw reads those rectangles to draw the first line, the
 * label and the rule.
 */
#include "nodes/labelled_underline.h"

#include "base/number_labels.h"
#include "nodes/display_map.h"
#include "nodes/first_line_layout.h"

#include <algorithm>

namespace {

// Code page 932 "ＭＳ Ｐ明朝" and its vertical form.
constexpr char kLabelFace[] = "\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9";
constexpr char kVerticalLabelFace[] = "@\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9";
// Half a point: the width of the line between label and text.
constexpr int kHalfPoint = 18;
constexpr COLORREF kBlack = 0x000000;

}  // namespace

IMPLEMENT_SERIAL(CEditKasen, CEditContainer, 1)

CEditKasen::CEditKasen() : CEditContainer(EditKind::Code(EditKind::kKasen)) {}

CEditNode* CEditKasen::HitTest(int x, int y, int* after)
{
    return HitTestFirstLine(this, x, y, after);
}

void CEditKasen::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // The size is zeroed first, so a null context or a missing first line leaves the node empty.
    m_width = 0;
    m_height = 0;
    if (context == nullptr)
        return;
    // A null map counts as horizontal writing.
    const bool vertical = map != nullptr && map->IsVertical();
    CStringW text;
    if (vertical)
        FormatCircledIdeograph(m_labelNumber, text);
    else
        FormatCircledNumber(m_labelNumber, text);
    m_label.SetFaceName(vertical ? kVerticalLabelFace : kLabelFace, nullptr);
    m_label.SetText(text);
    // A negative height asks GDI for that character height rather than a cell height.
    m_label.m_lf.Edit()->lfHeight = -kLabelHeight;
    m_label.m_lf.Edit()->lfItalic = 0;
    m_label.m_dirty = 1;

    // The label is measured on a copy of the context, with no line spacing and a null font handle,
    // so the caller's context is left as it was.
    LAYOUT_CONTEXT labelContext = *context;
    labelContext.lineSpacing = 0;
    labelContext.font = HFONT();
    m_label.Measure(dc, map, &labelContext);

    LAYOUT_CONTEXT own = *context;
    own.lineSpacing = 0;
    CEditContainer::Measure(dc, map, &own);
    MarkFirstLineForDrawing(this);
    const EDIT_LINE* line = FirstLineOf(this);
    if (line == nullptr)
        return;
    const int labelHeight = m_label.m_height;
    m_width = line->m_width;
    // The label adds to the height in both writing modes; for example, a label of 200 over a line
    // of 400 gives 600.
    m_height = labelHeight + line->m_height;
    // In vertical writing the label stands before the text, so the text's ascent and axis move
    // down by the label's height; in horizontal writing the label is below and they stay as they
    // are.
    m_ascent = line->m_ascent + (vertical ? labelHeight : 0);
    m_axis = line->m_axis + (vertical ? labelHeight : 0);
}

void CEditKasen::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr)
        return;
    const int x0 = context->originX;
    const int y0 = context->originY;
    const int labelHeight = m_label.m_height;
    // With y0 = 1000, m_height = 600 and a label of 200, the horizontal label's top is at 1400,
    // the bottom of the node.
    const int labelTop = vertical ? y0 : y0 + m_height - labelHeight;
    LAYOUT_CONTEXT labelContext = ChildContextOf(context);
    labelContext.originX = x0;
    labelContext.originY = labelTop;
    labelContext.rowAscent = m_label.m_ascent;
    labelContext.rowAxis = m_label.m_axis;
    m_label.Layout(&labelContext, vertical);
    m_labelRect = RECT{x0, labelTop, x0 + m_label.m_width, labelTop + labelHeight};
    m_label.m_lineIndex = 0;
    m_label.m_indexInLine = 0;

    if (GetChildCount() == 0 || FirstLineOf(this) == nullptr)
        return;
    // The node's axis is set on the row's axis; for example, rowAxis 300 and m_axis 500 put the
    // top 200 above y0.
    const int top = y0 + context->rowAxis - m_axis;
    m_rcLayout = RECT{x0, top, x0 + m_width, top + m_height};
    PlaceFirstLine(this, *context, x0, vertical ? top + labelHeight : top, vertical);
}

void CEditKasen::DrawRunUnderline(CDC*, CDisplayMap*, const RENDER_OPTIONS&, CEditNode*, CEditNode*) {}

void CEditKasen::DrawRunLabel(CDC*, CDisplayMap*, const RENDER_OPTIONS&, CEditNode*, CEditNode*) {}

void CEditKasen::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (GetChildCount() == 0 || dc == nullptr || map == nullptr)
        return;
    // One line however long, but never over the next cell's or column's text: its letters and its
    // line stop at its cell's or column's edge.
    const int inkRight = InkEdgeOfLineHolding(*this, dc->IsPrinting() != 0);
    DrawFirstLine(this, dc, map, OptionsOf(context), inkRight);
    LAYOUT_CONTEXT labelContext = ChildContextOf(context);
    m_label.Draw(dc, map, &labelContext);

    // The rule runs along the label's edge that faces the text: its bottom when the label comes
    // first, its top when it lies under the text.
    const int y = map->IsVertical() ? m_labelRect.bottom : m_labelRect.top;
    POINT from{m_rcLayout.left, y};
    POINT to{std::min(m_rcLayout.right, inkRight), y};
    map->DocToDevice(&from);
    map->DocToDevice(&to);
    SIZE penSize{kHalfPoint, kHalfPoint};
    // The pen width is converted from document units to device units, as the end points are.
    map->DocToDeviceSize(&penSize);
    CPen pen;
    pen.CreatePen(PS_SOLID, penSize.cx, kBlack);
    const HPEN previous = dc->SelectObject(HPEN(pen));
    dc->MoveTo(from);
    dc->LineTo(to);
    // The previous pen goes back into the DC before the CPen is destroyed at the end of the scope.
    dc->SelectObject(previous);
}
