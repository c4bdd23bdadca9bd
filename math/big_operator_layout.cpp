// Summation and integral signs, alone in a row or with limits: the sign is measured and drawn at
// twice the font height in its own face (Σ from the Mincho face, ∫ as a character of the gaiji
// face, which the platform draws through its substitute), centred on the row's axis.
#include "math/math_templates.h"

#include "base/property_records.h"
#include "nodes/display_map.h"
#include "nodes/edit_box.h"
#include "nodes/node_text.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t kGaijiIntegral = u'\uFF66';
constexpr COLORREF kAnswerRed = 0x0000FF;

bool IsPicture(const CDC* dc) { return dc->GetDeviceKind() == DeviceKind::Metafile; }

// A font made from a LOGFONT whose height is doubled for the time it takes.
bool CreateDoubledFont(CEditMathChar* node, CDisplayMap* map, CFont* font)
{
    // The height is put back after the device font is made, so the node's stored font keeps its
    // single height. The result is false when no font could be created.
    const LONG height = node->m_lf->lfHeight;
    node->m_lf.Edit()->lfHeight = 2 * height;
    const bool created = node->CreateDeviceFont(map, font) != 0;
    node->m_lf.Edit()->lfHeight = height;
    return created;
}

}  // namespace

// Copies only the face: character set, precisions, quality, pitch and family, and the whole
// face-name array. Height, width, weight and italic stay the target's own, so callers set them
// afterwards.
void CopyGlyphFace(const LOGFONTA& glyphFont, LOGFONTA* font)
{
    font->lfCharSet = glyphFont.lfCharSet;
    font->lfOutPrecision = glyphFont.lfOutPrecision;
    font->lfClipPrecision = glyphFont.lfClipPrecision;
    font->lfQuality = glyphFont.lfQuality;
    font->lfPitchAndFamily = glyphFont.lfPitchAndFamily;
    std::memcpy(font->lfFaceName, glyphFont.lfFaceName, sizeof(font->lfFaceName));
}

// Draws text with its top-left corner at a document-unit anchor, or with its top-right corner when
// rightAligned is set. The anchor is converted to device units here. Alignment and font are
// restored before returning; the background mode and text colour set first stay on the device.
void DrawBigOperatorText(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options, CEditNode* owner, CFont* font, COLORREF color, POINT anchor,
                         const CStringW& text, bool rightAligned)
{
    if (dc == nullptr || map == nullptr)
        return;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(color);
    const UINT previousAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
    if (text.IsEmpty() || font == nullptr || !HFONT(*font)) {
        dc->SetTextAlign(previousAlign);
        return;
    }
    const HFONT previousFont = dc->SelectObject(HFONT(*font));
    map->DocToDevice(&anchor);
    if (rightAligned)
        dc->SetTextAlign(TA_RIGHT | TA_TOP);
    // With wide text out, the UTF-16 text is drawn as is and turns red inside an in-text answer.
    // Otherwise it is converted to code page 932 and drawn with the ANSI call, and a right-aligned
    // anchor is first clamped to non-negative device coordinates.
    if (options.wideTextOut) {
        if (owner->FindAncestorWithFlags(static_cast<int>(EditKind::kInTextAnswer), 1) != nullptr)
            dc->SetTextColor(kAnswerRed);
        dc->TextOutW(anchor.x, anchor.y, text.View());
    } else {
        if (rightAligned) {
            anchor.x = std::max<LONG>(anchor.x, 0);
            anchor.y = std::max<LONG>(anchor.y, 0);
        }
        dc->TextOutA(anchor.x, anchor.y, WideToCp932(text.View()));
    }
    dc->SetTextAlign(previousAlign);
    dc->SelectObject(previousFont);
}

// ---------------------------------------------------------------------------------------------
// CEditSigma and CEditIntegral standing alone

void CEditSigma::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (LeafMeasureHolds(context, map))
        return;
    // The face and upright style stay in the node's font: stored papers carry them.
    {
        auto font = m_lf.Edit();
        CopyGlyphFace(m_glyphFont, font.get());
        font->lfItalic = 0;
    }
    // The copy is taken after the face change, so restoring it undoes only the doubled height,
    // while the width and metrics measured with the doubled font remain.
    const LOGFONTA saved = m_lf;
    m_lf.Edit()->lfHeight *= 2;
    CEditMathChar::Measure(dc, map, context);
    m_lf = saved;
    // A zero ascent and an axis at half the height make Layout centre the sign on the row's axis
    // rather than on a baseline.
    m_ascent = 0;
    m_axis = m_height / 2;
    // The shift is two-thirds of half the width beyond one average character, in integer steps.
    // Width 40 with tmAveCharWidth 10 gives 30 / 2 = 15, then 30 / 3 = 10, so the box becomes 30
    // wide and Draw moves the text left by 10.
    m_glyphShift = (((m_width - m_tm->tmAveCharWidth) / 2) * 2) / 3;
    m_width -= m_glyphShift;
}

void CEditSigma::Layout(LAYOUT_CONTEXT* context, int)
{
    if (context == nullptr)
        return;
    const int left = context->originX;
    // The box's axis lands on the row's axis: with originY 100, rowAxis 30 and m_axis 20, the top
    // is 110.
    const int top = context->originY + context->rowAxis - m_axis;
    m_rcLayout = RECT{left, top, left + m_width, top + m_height};
}

void CEditSigma::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (dc == nullptr || map == nullptr)
        return;
    CFont font;
    CreateDoubledFont(this, map, &font);
    const bool picture = IsPicture(dc);
    // Into a picture the sign ends at its box's right edge; elsewhere it starts the shift left
    // of its box.
    const POINT anchor = picture ? POINT{m_rcLayout.right, m_rcLayout.top} : POINT{m_rcLayout.left - m_glyphShift, m_rcLayout.top};
    DrawBigOperatorText(dc, map, OptionsOf(context), this, &font, m_color, anchor, GetText(), picture);
}

void CEditIntegral::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // Only m_dirty and the glyph node are tested, so a missing glyph leaves the size unchanged.
    if (!m_dirty || m_glyph == nullptr)
        return;
    m_glyph->SetText(kGaijiIntegral);
    {
        auto font = m_glyph->m_lf.Edit();
        CopyGlyphFace(m_glyphFont, font.get());
        // The glyph's height is twice the node's own height on every pass, so a changed node font
        // carries through.
        font->lfHeight = 2 * m_lf->lfHeight;
        font->lfItalic = 0;
    }
    m_glyph->m_dirty = 1;
    m_glyph->Measure(dc, map, context);
    const TEXTMETRICA& tm = m_glyph->m_tm.Get();
    // Leading is cut from the glyph box: half of it from the ascent and all of it from the height.
    // With tmHeight 48, tmAscent 38 and 8 of leading, the glyph gets ascent 34, height 40 and axis
    // 20.
    const int lead = tm.tmInternalLeading + tm.tmExternalLeading;
    m_glyph->m_ascent = tm.tmAscent - lead / 2;
    m_glyph->m_height = tm.tmHeight - lead;
    m_glyph->m_axis = m_glyph->m_height / 2;
    // The node stays dirty: it follows the size of what stands after it on every pass.
    m_width = m_glyph->m_width;
    m_height = m_glyph->m_height;
    m_ascent = 0;
    m_axis = m_height / 2;
}

void CEditIntegral::Layout(LAYOUT_CONTEXT* context, int)
{
    if (context == nullptr)
        return;
    const int left = context->originX;
    const int top = context->originY + context->rowAxis - m_axis;
    m_rcLayout = RECT{left, top, left + m_width, top + m_height};
}

void CEditIntegral::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (dc == nullptr || map == nullptr || m_glyph == nullptr)
        return;
    CFont font;
    m_glyph->CreateDeviceFont(map, &font);
    DrawBigOperatorText(dc, map, OptionsOf(context), this, &font, m_color, POINT{m_rcLayout.left, m_rcLayout.top}, m_glyph->GetText(), false);
}

// ---------------------------------------------------------------------------------------------
// Summation and integral templates

bool CEditBigOperatorTemplate::HasLimitsUnderAndOver() const
{
    // True only for the two summation kinds that stack their limits above and below the sign;
    // every other kind takes the side-placed branches in Measure and Layout.
    return IsKind(EditKind::kSigmaUnderover) || IsKind(EditKind::kSigmaUnder);
}

void CEditBigOperatorTemplate::MeasureGlyph(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathChar& glyph = *m_glyph;
    // Only the integral's text is set here; a summation glyph keeps the text it already holds.
    if (IsIntegral())
        glyph.SetText(kGaijiIntegral);
    {
        auto font = glyph.m_lf.Edit();
        CopyGlyphFace(m_glyphFont, font.get());
        font->lfHeight = 2 * m_lf->lfHeight;
        font->lfItalic = 0;
    }
    glyph.m_dirty = 1;
    glyph.Measure(dc, map, context);
    const TEXTMETRICA& tm = glyph.m_tm.Get();
    int trim = tm.tmInternalLeading + tm.tmExternalLeading;
    // A summation sign also loses its descent from its box; an integral keeps its descent.
    if (IsSummation())
        trim += tm.tmDescent;
    glyph.m_ascent = tm.tmAscent - trim / 2;
    glyph.m_height = tm.tmHeight - trim;
    glyph.m_axis = glyph.m_height / 2;
    m_glyphShift = 0;
    // For a summation the width loses one average character, and the shift is two-thirds of half
    // the rest: width 40 with average 10 gives 30 and a shift of 10.
    if (IsSummation()) {
        glyph.m_width -= tm.tmAveCharWidth;
        m_glyphShift = ((glyph.m_width / 2) * 2) / 3;
    }
}

void CEditBigOperatorTemplate::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* incoming)
{
    // The under-and-over summation measures without line spacing; the caller's context keeps its own.
    LAYOUT_CONTEXT own = incoming != nullptr ? *incoming : LAYOUT_CONTEXT{};
    if (IsKind(EditKind::kSigmaUnderover))
        own.lineSpacing = 0;
    LAYOUT_CONTEXT* context = &own;
    // A flat limit mark is quartered from its freshly measured height on every pass.
    if (HasLimitsUnderAndOver())
        MarkFlatMarksDirty();
    CEditMathContainer::Measure(dc, map, context);
    MeasureGlyph(dc, map, context);
    const CEditMathChar& g = *m_glyph;
    // For stacked limits the template first takes the glyph's size, which it keeps when there are
    // no limit rows; other kinds keep the size the container measure gave.
    if (HasLimitsUnderAndOver()) {
        m_width = g.m_width;
        m_height = g.m_height;
    }
    if (!HasRows(m_limits))
        return;
    if (HasLimitsUnderAndOver()) {
        // With two limits, row 0 is the upper limit and row 1 the lower; with one limit, row 0 is
        // the lower. The stretch results decide in Draw which children are drawn through marks.
        const bool both = m_limits == 2;
        // A single limit mark spans the glyph's box.
        if (both)
            m_upperStretched = StretchSingleMark(SingleMarkOf(GetEditChild(0), true), *GetRow(0), g.m_width);
        CEditNode* lower = GetEditChild(both ? GetSlotStart(1) : 0);
        m_lowerStretched = StretchSingleMark(SingleMarkOf(lower, both), *GetRow(both ? 1 : 0), g.m_width);
    }
    const EDIT_LINE* upper = m_limits == 2 ? GetRow(0) : nullptr;
    const EDIT_LINE& d = *GetRow(m_limits - 1);
    const int uw = upper != nullptr ? upper->m_width : 0;
    const int uh = upper != nullptr ? upper->m_height : 0;
    const int ux = upper != nullptr ? upper->m_axis : 0;
    m_ascent = 0;
    if (HasLimitsUnderAndOver()) {
        // Stacked limits: the width is the widest of sign and limits plus the shift, the height
        // adds all three, and the axis sits on the sign's axis. With an upper row 20 high, a glyph
        // 40 high with axis 20 and a lower row 18 high, the height is 78 and the axis 40.
        m_innerWidth = std::max({g.m_width, uw, d.m_width});
        m_width = m_innerWidth + m_glyphShift;
        m_height = uh + g.m_height + d.m_height;
        m_axis = uh + g.m_axis;
    } else if (IsSummation()) {
        m_width = g.m_width + std::max(uw, d.m_width);
        m_height = g.m_height + d.m_descent + ux / 2;
        m_axis = g.m_axis + ux / 2;
    } else {
        m_width = g.m_width + std::max(uw, d.m_width - g.m_width / 8);
        m_height = g.m_height + d.m_descent + ux;
        m_axis = g.m_axis + ux;
    }
}

void CEditBigOperatorTemplate::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    // Without a context, children or limit rows nothing is placed, and rectangles from an earlier
    // layout remain.
    if (context == nullptr || GetChildCount() == 0 || !HasRows(m_limits))
        return;
    const int x = context->originX;
    const int axisLine = context->originY + context->rowAxis;
    const int top = axisLine - m_axis;
    SetLayoutRect(context, top);
    CEditMathChar& g = *m_glyph;
    const int glyphTop = axisLine - g.m_axis;
    const int glyphBottom = glyphTop + g.m_height;
    const bool both = m_limits == 2;
    const EDIT_LINE& d = *GetRow(m_limits - 1);
    int glyphX = x;
    // Stacked limits are centred in the inner width: the upper row hangs from the template's top
    // and the lower row from the glyph's bottom.
    if (HasLimitsUnderAndOver()) {
        const int c = m_innerWidth;
        glyphX = x + (c - g.m_width) / 2;
        if (both)
            PlaceRow(0, x + (c - GetRow(0)->m_width) / 2, top, context, vertical);
        PlaceRow(m_limits - 1, x + (c - d.m_width) / 2, glyphBottom, context, vertical);
    } else if (IsSummation()) {
        if (both)
            PlaceRow(0, x + g.m_width, top, context, vertical);
        PlaceRow(m_limits - 1, x + g.m_width, glyphBottom - d.m_ascent, context, vertical);
    } else {
        if (both)
            PlaceRow(0, x + g.m_width + g.m_width / 8, top, context, vertical);
        PlaceRow(m_limits - 1, x + g.m_width * 5 / 8, glyphBottom - d.m_ascent, context, vertical);
    }
    // Only a summation glyph is laid out as a node, in a context built from its own metrics; an
    // integral glyph just gets a rectangle.
    if (IsSummation()) {
        LAYOUT_CONTEXT own = ChildContextOf(context);
        own.originX = glyphX;
        own.originY = glyphTop;
        own.rowAscent = g.m_ascent;
        own.rowAxis = g.m_axis;
        g.Layout(&own, vertical);
    } else {
        g.m_rcLayout = RECT{glyphX, glyphTop, glyphX + m_width, glyphTop + m_height};
    }
    g.m_rcHit = RECT{glyphX, glyphTop, glyphX + g.m_width, glyphBottom};
    g.m_lineIndex = 0;
    g.m_indexInLine = 0;
}

void CEditBigOperatorTemplate::DrawGlyph(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options)
{
    if (dc == nullptr || map == nullptr)
        return;
    CEditMathChar& g = *m_glyph;
    CFont font;
    g.CreateDeviceFont(map, &font);
    const bool picture = IsSummation() && IsPicture(dc);
    POINT anchor{g.m_rcLayout.left, g.m_rcLayout.top};
    if (IsSummation())
        anchor.x = picture ? g.m_rcLayout.right + m_glyphShift : g.m_rcLayout.left - m_glyphShift;
    DrawBigOperatorText(dc, map, options, this, &font, g.m_color, anchor, g.GetText(), picture);
}

void CEditBigOperatorTemplate::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // With side limits the container draws first, then the sign and the empty-slot marks; with
    // stacked limits the sign comes first, then the children through a mark table.
    if (!HasLimitsUnderAndOver()) {
        CEditMathContainer::Draw(dc, map, context);
        DrawGlyph(dc, map, OptionsOf(context));
        if (GetChildCount() > 0)
            DrawEmptySlotMarks(dc, map, OptionsOf(context));
        return;
    }
    DrawGlyph(dc, map, OptionsOf(context));
    const bool both = m_limits == 2;
    const int lowerRow = both ? 1 : 0;
    const MarkTable table = both ? MarkTable::OverAndUnder : MarkTable::Marks;
    DrawChildrenWithMarks(dc, map, OptionsOf(context), table, [&](int index, const CEditNode* child) {
        // True for child 0 when both rows exist and the upper mark was stretched, and for every
        // child on the lower row when the lower mark was.
        return (both && index == 0 && m_upperStretched != 0) || (child->m_lineIndex == lowerRow && m_lowerStretched != 0);
    });
}
