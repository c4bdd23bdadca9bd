// Geometry and drawing of the fraction, the two roots and the long division: their rows, the
// fraction rule, the radical sign and the division bracket.
#include "math/math_templates.h"

#include "base/length_units.h"
#include "nodes/display_map.h"
#include "nodes/edit_box.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Room between a fraction's rows and below a root's bar: 1.5 pt; the rule's offset: 0.5 pt.
const int kRowGap = PointsToHmm(1, 5);
const int kHalfPoint = PointsToHmm(0, 5);
// The widest extra width of a stacked fraction: 10.5 pt.
const int kExtraWidthCap = PointsToHmm(10, 5);

// The five corners of a radical sign from its left edge, the bar's height and the radicand row.
std::vector<POINT> RadicalPoints(int xr, int yv, int rowHeight, int rowWidth)
{
    // h and h2 set the sign's shape from the radicand row's height; with rowHeight 600, h2 is 300,
    // so the corners sit at x offsets 0, 75, 150, 300 and 300 + rowWidth.
    const int h = rowHeight - kHalfPoint;
    const int h2 = rowHeight / 2;
    // Corners run from the left tip at four fifths of h down, to a small tick at two thirds of h,
    // to the bottom of the sign at h, up to the bar's start at yv, and along the bar for the row's
    // width.
    return {{xr, yv + (4 * h) / 5},
            {xr + h2 / 4, yv + (2 * h) / 3},
            {xr + h2 / 2, yv + h},
            {xr + h2, yv},
            {xr + h2 + rowWidth, yv}};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CEditFrac

void CEditFrac::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Measure(dc, map, context);
    if (!HasRows(2))
        return;
    const EDIT_LINE& n = *GetRow(0);
    const EDIT_LINE& d = *GetRow(1);
    // The axis is measured from the top and sits at the numerator's bottom. The ascent puts the
    // fraction's baseline as far below that line as the numerator's baseline lies below its own
    // axis.
    m_axis = n.m_height;
    m_height = n.m_height + d.m_height;
    m_ascent = n.m_ascent - n.m_axis + n.m_height;
    // Bevelled rows sit side by side with no padding, so the width is the sum of both widths and
    // the height stays the sum of both heights.
    if (m_bevelled != 0) {
        m_width = n.m_width + d.m_width;
        return;
    }
    int cap = kExtraWidthCap;
    // The cap is half the first inner node's font height when that height is below 10.5 pt. With
    // lfHeight -200 the cap is 100, and for rows 300 and 280 high the extra width is 100.
    if (const CEditNode* first = GetFirstInner(); first != nullptr && std::abs(first->m_lf->lfHeight) < kExtraWidthCap)
        cap = std::abs(first->m_lf->lfHeight) / 2;
    m_width = std::max(n.m_width, d.m_width) + std::min({n.m_height, d.m_height, cap});
    // Only a stacked fraction gets the row gap and the half-point shift; the shift puts the rule
    // half a point below the numerator.
    m_height += kRowGap;
    m_axis += kHalfPoint;
    m_ascent += kHalfPoint;
}

void CEditFrac::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr || GetChildCount() == 0 || !HasRows(2))
        return;
    const int x0 = context->originX;
    const int axisLine = context->originY + context->rowAxis;
    // Measure must already have set m_axis and m_width, since the top is found by lifting the axis
    // line by m_axis.
    const int top = axisLine - m_axis;
    SetLayoutRect(context, top);
    EDIT_LINE& n = *GetRow(0);
    EDIT_LINE& d = *GetRow(1);
    if (m_bevelled != 0) {
        PlaceRow(0, x0, top, context, vertical);
        // The denominator starts where the numerator ends and sits one numerator height lower, so
        // the two rows touch at one corner.
        PlaceRow(1, x0 + n.m_width, top + n.m_height, context, vertical);
        const RECT& upper = n.m_rcLayout;
        const RECT& lower = d.m_rcLayout;
        // The rule runs from above and right of that corner down to below and left of it. With
        // numerator height 300, numerator width 200 and denominator width 150, it starts 150 to
        // the right of the corner.
        m_ruleStart = POINT{upper.right + std::min({n.m_height, n.m_width, d.m_width}), upper.top};
        m_ruleEnd = POINT{lower.left - std::min({d.m_height, n.m_width, d.m_width}), lower.bottom};
        return;
    }
    // Each row is centred in the measured width; with m_width 500 and a numerator 300 wide, the
    // numerator starts 100 in from x0.
    PlaceRow(0, x0 + (m_width - n.m_width) / 2, top, context, vertical);
    PlaceRow(1, x0 + (m_width - d.m_width) / 2, top + n.m_height + kRowGap, context, vertical);
    m_ruleStart = POINT{x0, axisLine};
    m_ruleEnd = POINT{x0 + m_width, axisLine};
}

void CEditFrac::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Draw(dc, map, context);
    // The base draws the children first; inside a hidden answer the empty-slot marks and the rule
    // are skipped.
    if (GetChildCount() == 0 || InHiddenAnswer(OptionsOf(context)))
        return;
    DrawEmptySlotMarks(dc, map, OptionsOf(context));
    StrokeHalfPoint(dc, map, {m_ruleStart, m_ruleEnd});
}

// ---------------------------------------------------------------------------------------------
// CEditSqrt and CEditRoot

void CEditSqrt::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Measure(dc, map, context);
    if (!HasRows(1) || GetChildCount() == 0)
        return;
    // Overhangs come from the row's first child and from the child just before the index end - 1.
    SetLeftOverhang(GetEditChild(0)->LeftOverhang());
    const int end = GetSlotStart(1) - 1;
    SetRightOverhang(end > 0 ? GetEditChild(end - 1)->RightOverhang() : 0);
    EDIT_LINE& row = *GetRow(0);
    // Widening the row also lengthens the bar, because m_width and the radical's last corner both
    // use row.m_width.
    if (RightOverhang() > 0)
        row.m_width += RightOverhang();
    // The row's own metrics are raised in place, giving room under the bar; Layout reads these
    // enlarged values.
    row.m_height += kRowGap;
    row.m_ascent += kRowGap;
    row.m_axis += kRowGap;
    m_height = row.m_height + kHalfPoint;
    // The sign takes half the enlarged row height on the left; a row 400 high and 600 wide gives a
    // width of 800.
    m_width = row.m_height / 2 + row.m_width;
    m_ascent = row.m_ascent + kHalfPoint;
    m_axis = row.m_axis + kHalfPoint;
}

void CEditSqrt::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr || GetChildCount() == 0 || !HasRows(1))
        return;
    const int x0 = context->originX;
    const int top = context->originY + context->rowAxis - m_axis;
    SetLayoutRect(context, top);
    const EDIT_LINE& row = *GetRow(0);
    // The row starts past the sign's half-height width, and the bar is drawn half a point below
    // the top.
    PlaceRow(0, x0 + row.m_height / 2, top, context, vertical);
    const std::vector<POINT> points = RadicalPoints(x0, top + kHalfPoint, row.m_height, row.m_width);
    std::copy(points.begin(), points.end(), m_sign);
}

void CEditSqrt::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Draw(dc, map, context);
    if (GetChildCount() == 0 || InHiddenAnswer(OptionsOf(context)))
        return;
    DrawEmptySlotMarks(dc, map, OptionsOf(context));
    StrokeHalfPoint(dc, map, std::vector<POINT>(std::begin(m_sign), std::end(m_sign)));
}

void CEditRoot::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Measure(dc, map, context);
    if (!HasRows(2))
        return;
    const EDIT_LINE& index = *GetRow(0);
    EDIT_LINE& radicand = *GetRow(1);
    radicand.m_height += kRowGap;
    radicand.m_ascent += kRowGap;
    radicand.m_axis += kRowGap;
    const int hr = radicand.m_height;
    m_width = hr / 2 + radicand.m_width;
    // Only the part of the index wider than a third of the radicand's height pushes the root
    // right; with hr 600 and an index 250 wide, the excess is 50.
    m_indexExcess = std::max(index.m_width - hr / 3, 0);
    m_width += m_indexExcess;
    m_height = hr + kHalfPoint;
    m_ascent = radicand.m_ascent + kHalfPoint;
    m_axis = radicand.m_axis + kHalfPoint;
    // The root grows upward when the index is taller than two thirds of hr; with hr 600 and an
    // index 500 high, the rise is 200 - 600 + 500 = 100.
    if (const int rise = hr / 3 - hr + index.m_height; rise > 0) {
        m_height += rise;
        m_ascent += rise;
        m_axis += rise;
    }
}

void CEditRoot::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr || GetChildCount() == 0 || !HasRows(2))
        return;
    const int x0 = context->originX;
    const int axisLine = context->originY + context->rowAxis;
    const int top = axisLine - m_axis;
    SetLayoutRect(context, top);
    const EDIT_LINE& radicand = *GetRow(1);
    // The radicand is placed from the shared axis, so when the index rises the index row sits
    // above the radicand's top.
    const int radicandTop = axisLine - radicand.m_axis;
    PlaceRow(0, x0, top, context, vertical);
    // The radicand is shifted right by the index excess as well as by the sign's half-height
    // width.
    PlaceRow(1, x0 + radicand.m_height / 2 + m_indexExcess, radicandTop, context, vertical);
    const std::vector<POINT> points =
        RadicalPoints(x0 + m_indexExcess, radicandTop + kHalfPoint, radicand.m_height, radicand.m_width);
    std::copy(points.begin(), points.end(), m_sign);
}

void CEditRoot::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Draw(dc, map, context);
    if (GetChildCount() == 0)
        return;
    // Empty-slot marks are drawn here even inside a hidden answer, whereas the fraction and the
    // square root return before them.
    DrawEmptySlotMarks(dc, map, OptionsOf(context));
    // Inside a hidden answer the root draws no sign, like the square root: a paper printed
    // without its answers shows no stray radical.
    if (InHiddenAnswer(OptionsOf(context)))
        return;
    StrokeHalfPoint(dc, map, std::vector<POINT>(std::begin(m_sign), std::end(m_sign)));
}

// ---------------------------------------------------------------------------------------------
// CEditLongdiv

void CEditLongdiv::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Measure(dc, map, context);
    if (!HasRows(1) || GetChildCount() == 0)
        return;
    SetLeftOverhang(GetEditChild(0)->LeftOverhang());
    SetRightOverhang(0);
    const int end = GetSlotStart(1) - 1;
    // Only the italic right overhang of the child before the index end - 1 counts; otherwise it
    // stays 0.
    if (end > 0)
        SetRightOverhang(ItalicRightOverhang(GetEditChild(end - 1)));
    EDIT_LINE& row = *GetRow(0);
    if (RightOverhang() > 0)
        row.m_width += RightOverhang();
    m_height = row.m_height;
    // The bracket takes a quarter of the row height on the left.
    m_width = row.m_height / 4 + row.m_width;
    m_ascent = row.m_ascent;
    m_axis = row.m_axis;
}

void CEditLongdiv::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr || GetChildCount() == 0 || !HasRows(1))
        return;
    const int x0 = context->originX;
    // The box is placed from the row's ascent, so its baseline lines up with the row's baseline,
    // while the bar below is placed from the axis.
    SetLayoutRect(context, context->originY + context->rowAscent - m_ascent);
    const int hr = GetRow(0)->m_height;
    PlaceRow(0, x0 + hr / 4, m_rcLayout.top, context, vertical);
    const int barTop = context->originY + context->rowAxis - m_axis;
    m_barStart = POINT{x0, barTop};
    m_barEnd = POINT{x0 + m_width, barTop};
    // The arc's ellipse is half the row height wide and centred on x0. Its start and end are the
    // bottom and top points of that centre line, so half of the ellipse is drawn.
    m_arcBox = RECT{x0 - hr / 4, barTop, x0 + hr / 4, barTop + hr};
    m_arcStart = POINT{x0, barTop + hr};
}

void CEditLongdiv::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Draw(dc, map, context);
    if (GetChildCount() == 0 || InHiddenAnswer(OptionsOf(context)) || dc == nullptr || map == nullptr)
        return;
    DrawEmptySlotMarks(dc, map, OptionsOf(context));
    StrokeHalfPoint(dc, map, {m_barStart, m_barEnd});
    RECT box = m_arcBox;
    POINT start = m_arcStart;
    POINT end = m_barStart;
    // Arc is a raw GDI call, so the box and the points are turned into device units first.
    map->DocToDeviceRect(&box);
    map->DocToDevice(&start);
    map->DocToDevice(&end);
    CPen pen;
    // If the pen cannot be made, the bar is already drawn and only the arc is lost.
    if (!pen.CreatePen(PS_SOLID, DeviceMarkPen(map, kMediumMarkPen), 0x000000))
        return;
    const HPEN previousPen = dc->SelectObject(HPEN(pen));
    const HGDIOBJ previousBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Arc(&box, start, end);
    // The brush and pen are put back so the DC leaves Draw as it came.
    dc->SelectObject(previousBrush);
    dc->SelectObject(previousPen);
}
