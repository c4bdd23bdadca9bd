// Measuring, layout, drawing and hit testing of the kanbun cell: the fixed geometry that places
// the base character in the middle row of a cell twice its width and three times its height,
// the reading aids around it, the hyphen line of the form with hyphen, the cell's underline mark
// and its run label.
#include "nodes/kanbun_cell.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"
#include "nodes/display_map.h"
#include "nodes/kunten_box.h"
#include "nodes/line_builder.h"
#include "nodes/run_decorations.h"

#include <string>

namespace {

// Half a point: the width of the hyphen line.
constexpr int kHalfPoint = 18;
constexpr COLORREF kBlack = 0x000000;

// A fresh context that measures a sub-box of a cell.
LAYOUT_CONTEXT SubBoxMeasureContext(const LAYOUT_CONTEXT& cell)
{
    // Each sub-box wraps at the width still available to the cell, so fullWidth takes the cell's
    // availableWidth rather than its own full width.
    LAYOUT_CONTEXT context = ChildContextOf(&cell);
    context.availableWidth = cell.availableWidth;
    context.fullWidth = cell.availableWidth;
    context.remainingHeight = cell.remainingHeight;
    context.letterSpacing = cell.letterSpacing;
    return context;
}

// Lays a sub-box, when the cell has it, out with its top-left corner at (x, y).
void PlaceSubBox(CEditNode* box, int x, int y, int vertical)
{
    // Layout passes the getters' results straight in, so a box missing from the current form is
    // skipped here.
    if (box != nullptr)
        PlaceOnOwnRow(box, x, y, vertical);
}

}  // namespace

CEditNode* CEditKan::HitTest(int x, int y, int* after)
{
    return ChildFirstHitTest(x, y, after);
}

void CEditKan::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // The size is cleared first, so a hidden cell, or one without a base box, measures as empty.
    ClearMeasure();
    if (!IsVisible() || context == nullptr)
        return;
    for (int i = 0; i < GetChildCount(); ++i) {
        if (CEditNode* child = GetEditChild(i)) {
            LAYOUT_CONTEXT childContext = SubBoxMeasureContext(*context);
            child->Measure(dc, map, &childContext);
        }
    }
    // The hyphen anchor is measured in both forms, though Layout places it only in the form with
    // hyphen.
    LAYOUT_CONTEXT anchorContext = SubBoxMeasureContext(*context);
    m_hyphenAnchor.Measure(dc, map, &anchorContext);

    const CEditNode* base = GetBaseBox();
    if (base == nullptr)
        return;
    // The kana boxes take the base's height, so the cell has three rows of equal height: right
    // kana above the base, left kana below.
    if (CEditNode* right = GetRightKanaBox())
        right->m_height = base->m_height;
    if (CEditNode* left = GetLeftKanaBox())
        left->m_height = base->m_height;
    // With a 300×400 base the cell is 600×1200. Its ascent and axis are the base's plus one row,
    // so the base's baseline lines up with the text row.
    m_width = 2 * base->m_width;
    m_height = 3 * base->m_height;
    m_ascent = base->m_ascent + base->m_height;
    m_axis = base->m_axis + base->m_height;
    m_dirty = 0;
}

void CEditKan::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (GetChildCount() == 0 || context == nullptr)
        return;
    const int x0 = context->originX;
    // The cell's ascent is aligned to the row's ascent, which puts the base's baseline on the
    // row's baseline.
    const int top = context->originY + context->rowAscent - m_ascent;
    m_rcLayout = RECT{x0, top, x0 + m_width, top + m_height};
    const CEditNode* base = GetBaseBox();
    if (base == nullptr)
        return;
    const int w = base->m_width;
    const int h = base->m_height;
    // A third of the base width is kept left of the base. The leading bracket ends where the base
    // starts. With w = 300 the base spans x0+100 to x0+400.
    const int baseX = x0 + w / 3;

    if (CEditNode* lead = GetLeadBracketBox())
        PlaceSubBox(lead, baseX - lead->m_width, top + h, vertical);
    PlaceSubBox(GetBaseBox(), baseX, top + h, vertical);
    PlaceSubBox(GetRightKanaBox(), baseX, top, vertical);
    PlaceSubBox(GetLeftKanaBox(), baseX, top + 2 * h, vertical);
    if (m_hyphenMode == KanbunMode::kWithoutHyphen) {
        // With w = 300, punctuation starts at x0+400. Return marks also start there,
        // bottom-aligned to the middle row. The trailing bracket starts at x0+500.
        PlaceSubBox(GetPunctuationBox(), baseX + w, top + h, vertical);
        if (CEditNode* marks = GetReturnMarkBox())
            PlaceSubBox(marks, baseX + w, top + 2 * h - marks->m_height, vertical);
        PlaceSubBox(GetTrailBracketBox(), x0 + w + MulDiv(w, 2, 3), top + h, vertical);
        return;
    }
    // With w = 300 the marks and hyphen start at x0+450. The anchor starts halfway down the middle
    // row. The hyphen rectangle is 2w/3 = 200 wide and as tall as the anchor.
    const int markX = x0 + w + w / 6 + w / 3;
    if (CEditNode* marks = GetReturnMarkBox())
        PlaceSubBox(marks, markX, top + 2 * h - marks->m_height, vertical);
    const int anchorY = top + h + h / 2;
    PlaceSubBox(&m_hyphenAnchor, markX, anchorY, vertical);
    m_hyphenRect = RECT{markX, anchorY, markX + MulDiv(w, 2, 3), anchorY + m_hyphenAnchor.m_height};
}

void CEditKan::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (GetChildCount() == 0 || dc == nullptr || map == nullptr)
        return;
    // The hyphen is a vertical line along the right edge of m_hyphenRect. Its pen is half a point
    // wide, converted to device units. The previous pen is selected back afterwards.
    if (m_hyphenMode == KanbunMode::kWithHyphen) {
        LAYOUT_CONTEXT anchorContext = ChildContextOf(context);
        m_hyphenAnchor.Draw(dc, map, &anchorContext);
        RECT device = m_hyphenRect;
        map->DocToDeviceRect(&device);
        SIZE penSize{kHalfPoint, kHalfPoint};
        map->DocToDeviceSize(&penSize);
        CPen pen;
        pen.CreatePen(PS_SOLID, penSize.cx, kBlack);
        const HPEN previous = dc->SelectObject(HPEN(pen));
        dc->MoveTo(device.right, device.top);
        dc->LineTo(device.right, device.bottom);
        dc->SelectObject(previous);
    }
    for (int i = 0; i < GetChildCount(); ++i) {
        if (CEditNode* child = GetEditChild(i)) {
            LAYOUT_CONTEXT childContext = ChildContextOf(context);
            child->Draw(dc, map, &childContext);
        }
    }
    // The underline mark is drawn only when a before-border style is set. The run label is drawn
    // only on the cell that starts a run.
    if (BorderRecord().m_beforeStyle != LineStyle::kNone)
        DrawNodeMark(dc, map, OptionsOf(context));
    if (Numbering().m_renbanType > RenbanType::kNone && (m_runBits & kRunStart))
        DrawRunLabelOfCell(dc, map, OptionsOf(context));
}

void CEditKan::DrawRunLabelOfCell(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options)
{
    CEditChar label(RunLabelText(this));
    LOGFONTA font{};
    const std::string face(FaceNameView(Numbering().m_renbanFace));
    // When the run's face is not installed, the default font replaces it; the run's size is
    // applied either way.
    if (!FindInstalledFont(face.c_str(), &font))
        CDefaultFontTable::Instance().GetDefaultFont(&font, 0);
    font.lfHeight = Numbering().m_renbanSize;
    font.lfWidth = 0;
    // LOGFONT angles are in tenths of a degree, so the label is drawn turned by 270°.
    font.lfEscapement = 2700;
    font.lfOrientation = 2700;
    label.m_lf = font;

    LAYOUT_CONTEXT measure;
    measure.options = options;
    label.Measure(dc, map, &measure);
    LAYOUT_CONTEXT place;
    place.originX = m_rcLayout.left;
    // One third down the cell is the top of the middle row, where the base sits. The label is
    // anchored there at the cell's left edge.
    place.originY = m_rcLayout.top + (m_rcLayout.bottom - m_rcLayout.top) / 3;
    label.Layout(&place, map->IsVertical());
    const UINT previousAlign = dc->SetTextAlign(TA_BOTTOM);
    LAYOUT_CONTEXT draw;
    draw.options = options;
    label.Draw(dc, map, &draw);
    dc->SetTextAlign(previousAlign);
}
