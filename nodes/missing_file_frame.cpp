/*
 * Draws a placeholder for a node: a one-pixel black rectangle over its layout, converted from
 * document to device units, and then, if a name is given, that name written over the frame. The
 * name uses the default font at a fixed document height and is drawn with a transparent
 * background, clipped to the rectangle. Every pen, brush, font, alignment, colour and mode the
 * code selects is put back before it returns, so the caller's DC is left as it found it.
 */
#include "nodes/missing_file_frame.h"

#include "base/default_fonts.h"
#include "nodes/display_map.h"
#include "platform/utf8.h"

#include <algorithm>

namespace {

constexpr COLORREF kFrameColour = 0x000000;
// The name's size: 8 points in 1/100 mm, whatever the paper's fonts.
constexpr int kNameHeight = 282;

void DrawName(CDC* dc, const CDisplayMap& map, const RECT& layout, const RECT& frame, const std::string& name)
{
    LOGFONTA description;
    CDefaultFontTable::Instance().GetDefaultFont(&description, 0);
    // The height is converted as an extent, not a point, so only the map's scale applies; 282
    // document units become however many device units the current zoom gives.
    SIZE extent{kNameHeight, 0};
    map.DocToDeviceExtent(&extent);
    // A negative lfHeight asks GDI for that character height rather than cell height; max(1, …)
    // keeps the font at least one unit high when zoomed far out.
    description.lfHeight = -std::max(1, static_cast<int>(extent.cx));
    description.lfWidth = 0;
    // A vertical paper turns its pages a quarter: the name runs along the frame's top edge too.
    const bool vertical = map.IsVertical() != 0;
    // Escapement and orientation are in tenths of a degree: 2700 turns the text 270°, so it runs
    // downward.
    description.lfEscapement = vertical ? 2700 : 0;
    description.lfOrientation = vertical ? 2700 : 0;
    CFont font;
    // If the font cannot be made, the name is skipped but the frame stays drawn.
    if (!font.CreateFontIndirect(&description))
        return;
    const HFONT previousFont = dc->SelectObject(HFONT(font));
    const UINT previousAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
    const COLORREF previousColour = dc->SetTextColor(kFrameColour);
    const int previousMode = dc->SetBkMode(TRANSPARENT);
    POINT anchor{layout.left, layout.top};
    map.DocToDevice(&anchor);
    // One pixel in from the frame's line.
    anchor.x += vertical ? -2 : 2;
    anchor.y += 2;
    // The name is held as UTF-8, while ExtTextOutW takes UTF-16 units.
    const std::u16string text = Utf8ToUtf16(name);
    // ETO_CLIPPED with the device-space frame keeps any long name inside the rectangle; a null
    // spacing array uses the font's own advances.
    dc->ExtTextOutW(anchor.x, anchor.y, ETO_CLIPPED, &frame, text.data(), static_cast<UINT>(text.size()), nullptr);
    dc->SetBkMode(previousMode);
    dc->SetTextColor(previousColour);
    dc->SetTextAlign(previousAlign);
    dc->SelectObject(previousFont);
}

}  // namespace

void DrawMissingFileFrame(CDC* dc, const CDisplayMap& map, const RECT& layout, const std::string& name)
{
    if (dc == nullptr)
        return;
    // layout stays in document units for DrawName's anchor; only this copy is converted.
    RECT frame = layout;
    map.DocToDeviceRect(&frame);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kFrameColour);
    const HPEN previousPen = dc->SelectObject(HPEN(pen));
    // The null brush makes Rectangle draw the outline only, leaving whatever lies inside the frame
    // untouched.
    const HGDIOBJ previousBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&frame);
    // Pen and brush are restored before the name is drawn, because DrawName selects its own font.
    dc->SelectObject(static_cast<HBRUSH>(previousBrush));
    dc->SelectObject(previousPen);
    if (!name.empty())
        DrawName(dc, map, layout, frame, name);
}
