/*
 * Draws grid cells and reacts to input on them for the normal and check-box cell types, and keeps
 * the registry that hands out type indexes. Draw runs DrawBorder first, which paints sunken or
 * raised frames and up to three lines per side and shrinks the rectangle to the content inside
 * them. DrawText then fills that content with the cell's back colour, places an optional bitmap at
 * the left and draws the text wrapped, cut with an ellipsis, or aligned in one line. The check-box
 * type reuses both steps and paints a box over the content; its click handler replays DrawBorder
 * with a null dc, so the box it hit-tests is the box that was painted. CGridArray reuses the first
 * free slot before growing.
 */
#include "grid/grid_cell_type.h"

#include <algorithm>

namespace {

constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF LightGrey = RGB(225, 225, 225);

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

enum class Side { Left, Top, Right, Bottom };

// Draws one line along a side of the rectangle, `depth` pixels in from its edge.
void SideLine(CDC* dc, const RECT& r, Side side, int depth)
{
    switch (side) {
    case Side::Left: Line(dc, r.left + depth, r.top, r.left + depth, r.bottom); break;
    case Side::Top: Line(dc, r.left, r.top + depth, r.right, r.top + depth); break;
    // Right and bottom are exclusive edges, so depth 0 lands on the last pixel inside: with right
    // 100 the line runs at x 99, and depth 1 at x 98.
    case Side::Right: Line(dc, r.right - 1 - depth, r.top, r.right - 1 - depth, r.bottom); break;
    case Side::Bottom: Line(dc, r.left, r.bottom - 1 - depth, r.right, r.bottom - 1 - depth); break;
    }
}

// Moves one side of the rectangle inward, so the content excludes the border lines drawn on that
// side.
void Inset(RECT& r, Side side, int amount)
{
    switch (side) {
    case Side::Left: r.left += amount; break;
    case Side::Top: r.top += amount; break;
    case Side::Right: r.right -= amount; break;
    case Side::Bottom: r.bottom -= amount; break;
    }
}

// A sunken or raised frame: `first` on the left and top, `second` on the right and bottom.
void DrawFrame(CDC* dc, RECT& r, int thickness, COLORREF first, COLORREF second)
{
    // With a null dc nothing is drawn but the rectangle still shrinks below, which lets hit tests
    // reuse the painted geometry.
    if (dc) {
        CPen firstPen(PS_SOLID, 1, first);
        CPen secondPen(PS_SOLID, 1, second);
        HPEN old = dc->SelectObject(&firstPen);
        // One line per pixel of thickness, each one pixel further in: thickness 2 draws at depths
        // 0 and 1 on each side.
        for (int i = 0; i < thickness; ++i) {
            SideLine(dc, r, Side::Left, i);
            SideLine(dc, r, Side::Top, i);
        }
        dc->SelectObject(&secondPen);
        for (int i = 0; i < thickness; ++i) {
            SideLine(dc, r, Side::Right, i);
            SideLine(dc, r, Side::Bottom, i);
        }
        // The old pen goes back before the local pens are destroyed at the end of the block.
        dc->SelectObject(old);
    }
    // The content loses `thickness` pixels on every side, so a 2-pixel frame turns a 100 by 20
    // cell into 96 by 16.
    r.left += thickness;
    r.top += thickness;
    r.right -= thickness;
    r.bottom -= thickness;
}

std::u16string_view Ellipsis() { return u"..."; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The normal type

std::u16string CGridCellType::GetTypeName() const
{
    return u"Normal Cell Type (default)";
}

// The normal type consumes no input: each handler answers 0, so only the grid's own notifications
// act on the event.
int CGridCellType::OnClick(int, int, int, const RECT&, POINT) { return 0; }
int CGridCellType::OnRightClick(int, int, int, const RECT&, POINT) { return 0; }
int CGridCellType::OnDoubleClick(int, int, const RECT&, POINT) { return 0; }
int CGridCellType::OnKeyDown(int, int, int) { return 0; }
int CGridCellType::OnChar(int, int, int) { return 0; }
int CGridCellType::OnMouseMove(int, int, POINT, UINT) { return 0; }
void CGridCellType::OnEnterCell(int, int, const CGridCell&) {}
void CGridCellType::OnLeaveCell(int, int, const CGridCell&) {}

void CGridCellType::Draw(CDC* dc, RECT rect, int, int, const CGridCell& cell, BOOL selected, BOOL focus)
{
    // The border must come first, because it shrinks `rect` to the content that the text step then
    // fills.
    DrawBorder(dc, rect, cell);
    DrawText(dc, rect, cell, selected, focus);
}

void CGridCellType::DrawBorder(CDC* dc, RECT& rect, const CGridCell& cell)
{
    const uint16_t border = cell.GetBorder();
    // Without a grid the 3-D frames are one pixel thick.
    const int thickness = m_grid ? m_grid->Get3DBorderThickness() : 1;
    // Sunken and raised are tested separately; with both bits set both frames are drawn, each
    // nested inside the previous one, and the content shrinks by twice the thickness.
    if (border & GRID_BORDER::Sunken)
        DrawFrame(dc, rect, thickness, GridSystem::ButtonShadow, White);
    if (border & GRID_BORDER::Raised)
        DrawFrame(dc, rect, thickness, White, GridSystem::ButtonShadow);

    CPen black(PS_SOLID, 1, Black);
    // With a null dc no pen is selected, and the loop below only computes insets.
    HPEN old = dc ? dc->SelectObject(&black) : HPEN();
    const Side sides[] = {Side::Left, Side::Top, Side::Right, Side::Bottom};
    for (int i = 0; i < 4; ++i) {
        // The flags of the four sides are read by shifting the left flag of each weight by 0 to 3
        // bits, in the same order as `sides`.
        const bool single = border & (GRID_BORDER::Left << i);
        const bool twice = border & (GRID_BORDER::DoubleLeft << i);
        const bool thrice = border & (GRID_BORDER::TripleLeft << i);
        int depth = 0;
        // Triple wins over double and double over single. A triple side draws at depths 0, 1 and 3
        // with a gap at 2 and insets by 4; a double side insets by 2, a single side by 1.
        if (thrice) {
            if (dc) {
                SideLine(dc, rect, sides[i], 0);
                SideLine(dc, rect, sides[i], 1);
                SideLine(dc, rect, sides[i], 3);
            }
            depth = 4;
        } else if (twice) {
            if (dc) {
                SideLine(dc, rect, sides[i], 0);
                SideLine(dc, rect, sides[i], 1);
            }
            depth = 2;
        } else if (single) {
            if (dc)
                SideLine(dc, rect, sides[i], 0);
            depth = 1;
        }
        // A side with no line flag gets depth 0, so its edge stays where it is.
        Inset(rect, sides[i], depth);
    }
    if (dc)
        dc->SelectObject(old);
}

const std::u16string& CGridCellType::TextToDraw(const CGridCell& cell) const
{
    // Only the low byte of the type extension selects the third text; any other value there draws
    // the main text.
    if ((cell.GetTypeExtension() & 0xFF) == GRID_TYPE_EXTENSION::DrawText3)
        return cell.GetText3();
    return cell.GetText();
}

int CGridCellType::DrawBitmap(CDC* dc, const RECT& rect, HBITMAP bitmap, COLORREF back)
{
    BITMAP info{};
    // A bitmap that can't be read or has no size takes no room; the caller then only adds its
    // 4-pixel gap.
    if (!GetObject(bitmap, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return 0;
    // The room leaves a 2-pixel margin above and below the bitmap.
    const int available = Height(rect) - 4;
    int width = info.bmWidth;
    int height = info.bmHeight;
    // A taller bitmap is scaled by a whole percent: 60 by 40 in a 24-high cell gives room 20,
    // percent 50, so it is drawn 30 by 20.
    const bool stretched = height > available;
    if (stretched && available > 0) {
        const int percent = 100 * available / height;
        width = width * percent / 100;
        height = available;
    }
    // A bitmap wider than the cell minus its margins gets that width and loses the rest.
    width = std::min(width, Width(rect) - 4);
    if (width <= 0 || height <= 0)
        return 0;
    const int x = rect.left + 2;
    // A scaled bitmap starts 2 pixels below the top; one that fits is centred vertically.
    const int y = stretched ? rect.top + 2 : rect.top + (Height(rect) - height) / 2;
    // The back colour fills from the cell's left edge to 2 pixels past the bitmap, covering
    // whatever lay behind it.
    RECT strip{rect.left, rect.top, x + width + 2, rect.bottom};
    dc->FillSolidRect(&strip, back);
    // The bitmap is selected into a compatible dc to be copied, and the previous bitmap goes back
    // before that dc is released.
    std::unique_ptr<CDC> source = dc->CreateCompatibleDC();
    HBITMAP old = source->SelectObject(bitmap);
    if (stretched)
        dc->StretchBlt(x, y, width, height, source.get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    else
        dc->BitBlt(x, y, width, height, source.get(), 0, 0, SRCCOPY);
    source->SelectObject(old);
    // The caller adds 4, so the text starts 4 pixels to the right of the bitmap's strip.
    return width;
}

void CGridCellType::DrawText(CDC* dc, const RECT& rect, const CGridCell& cell, BOOL selected, BOOL focus)
{
    const int option = m_grid ? m_grid->GetHighlightOption() : 0;
    // Highlight colours are used for a selected cell, or for the focused cell when bit 2 of the
    // grid's highlight option is set.
    const bool highlighted = selected || (focus && (option & 2));
    const COLORREF text = highlighted ? cell.GetHighlightTextColor() : cell.GetTextColor();
    const COLORREF back = highlighted ? cell.GetHighlightBackColor() : cell.GetBackColor();
    const int margin = m_grid ? m_grid->GetTextMargin() : 2;

    // SaveDC and the RestoreDC at the end bracket the font and colour changes, so the caller's dc
    // comes back unchanged.
    dc->SaveDC();
    // The cell's own font comes first, then the grid's; with neither, the dc's current font is
    // used.
    HFONT font = cell.GetFont();
    if (!font && m_grid)
        font = m_grid->GetCellFont();
    if (font)
        dc->SelectObject(font);
    dc->SetTextColor(text);
    dc->SetBkColor(back);

    RECT area = rect;
    // Only `area` moves right; the bitmap is placed against the full rectangle.
    if (HBITMAP bitmap = cell.GetBitmap())
        area.left += DrawBitmap(dc, rect, bitmap, back) + 4;

    const std::u16string& string = TextToDraw(cell);
    const uint16_t align = cell.GetAlignment();
    const int extension = cell.GetTypeExtension();
    SIZE extent{};
    // Measured once; both the alignment and the ellipsis test use it.
    dc->GetTextExtentPoint32W(string.data(), static_cast<int>(string.size()), &extent);

    // Center wins over Right and ignores the margin; left-aligned and right-aligned text keeps
    // `margin` pixels from its edge.
    auto xFor = [&](int width, const RECT& r) {
        if (align & GRID_ALIGN::Center)
            return r.left + (Width(r) - width) / 2;
        if (align & GRID_ALIGN::Right)
            return r.right - margin - width;
        return r.left + margin;
    };
    // VCenter wins over Bottom; bottom-aligned text ends one pixel above the lower edge, and
    // top-aligned text starts one pixel below the upper one.
    auto yFor = [&](int height, const RECT& r) {
        if (align & GRID_ALIGN::VCenter)
            return r.top + (Height(r) - height) / 2;
        if (align & GRID_ALIGN::Bottom)
            return r.bottom - 1 - height;
        return r.top + 1;
    };

    // Wrapping takes precedence over the ellipsis; the area is filled first because the wrapped
    // lines are drawn without an opaque background.
    if (extension & GRID_TYPE_EXTENSION::WordWrap) {
        dc->FillSolidRect(&area, back);
        RECT wrap = area;
        // Right-aligned wrapped text stays 2 pixels off the right edge; the indent applies only to
        // left-aligned text.
        if (align & GRID_ALIGN::Right)
            wrap.right -= 2;
        else if (!(align & GRID_ALIGN::Center) && (align & GRID_ALIGN::Indent))
            wrap.left += 2;
        DrawWrapped(dc, wrap, string, align);
    } else if ((extension & GRID_TYPE_EXTENSION::Ellipsis) && extent.cx + 6 > Width(area)) {
        SIZE dots{};
        dc->GetTextExtentPoint32W(Ellipsis().data(), static_cast<int>(Ellipsis().size()), &dots);
        dc->FillSolidRect(&area, back);
        // The text runs from 3 pixels in up to room for the dots plus 3 pixels; the max keeps the
        // clip from turning inside out when the dots are wider than the area.
        RECT clip{area.left + 3, area.top, std::max(area.left + 3, area.right - dots.cx - 3), area.bottom};
        const int y = yFor(extent.cy, area);
        dc->ExtTextOutW(clip.left, y, ETO_CLIPPED, &clip, string.data(), static_cast<UINT>(string.size()), nullptr);
        // The dots start where the clipped text stops and are clipped to the whole area.
        dc->ExtTextOutW(clip.right, y, ETO_CLIPPED, &area, Ellipsis().data(), static_cast<UINT>(Ellipsis().size()), nullptr);
    } else {
        // ETO_OPAQUE fills the area with the back colour set above, so this branch needs no
        // separate fill.
        dc->ExtTextOutW(xFor(extent.cx, area), yFor(extent.cy, area), ETO_OPAQUE | ETO_CLIPPED, &area, string.data(),
                        static_cast<UINT>(string.size()), nullptr);
    }
    dc->RestoreDC(-1);
}

void CGridCellType::DrawWrapped(CDC* dc, const RECT& rect, const std::u16string& text, uint16_t align)
{
    // Breaks at the last space that fits, else between characters; line breaks in the text end a line.
    std::vector<std::u16string> lines;
    std::u16string line;
    auto widthOf = [dc](const std::u16string& s) {
        SIZE size{};
        dc->GetTextExtentPoint32W(s.data(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    // Each line must fit in the rectangle's full width; no margin is taken off.
    const int available = Width(rect);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A carriage return is dropped, so "\r\n" ends a line once.
        if (c == u'\r')
            continue;
        if (c == u'\n') {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        line.push_back(c);
        // A one-character line is never split, so a glyph wider than the rectangle still gets its
        // own line.
        if (line.size() > 1 && widthOf(line) > available) {
            line.pop_back();
            const size_t space = line.rfind(u' ');
            // A space at position 0 doesn't count as a break point; then the line breaks between
            // characters instead.
            if (space != std::u16string::npos && space > 0) {
                lines.push_back(line.substr(0, space));
                // For example, if "ab cd" plus "e" overflows, "ab" is kept as a line, "cd" carries
                // over and the "e" is then added to it.
                line = line.substr(space + 1);
            } else {
                lines.push_back(line);
                line.clear();
            }
            // The character that overflowed moves to the next line; a space at the break is
            // dropped.
            if (c != u' ')
                line.push_back(c);
        }
    }
    // The last line is always added, so text that ends in a line break leaves an empty line at the
    // bottom.
    lines.push_back(std::move(line));

    int y = rect.top;
    for (const std::u16string& l : lines) {
        SIZE size{};
        dc->GetTextExtentPoint32W(l.data(), static_cast<int>(l.size()), &size);
        // Each line moves the pen down by at least one pixel, even when the measurement reports no
        // height.
        if (size.cy <= 0)
            size.cy = 1;
        int x = rect.left;
        if (align & GRID_ALIGN::Center)
            x = rect.left + (Width(rect) - size.cx) / 2;
        else if (align & GRID_ALIGN::Right)
            x = rect.right - size.cx;
        // An empty line only takes its height.
        if (!l.empty())
            dc->ExtTextOutW(x, y, ETO_CLIPPED, &rect, l.data(), static_cast<UINT>(l.size()), nullptr);
        y += size.cy;
        // Lines stop once the next one would start at or below the bottom; the last line drawn may
        // be cut off by the clip.
        if (y >= rect.bottom)
            break;
    }
}

void CGridCellType::GetBestSize(CDC* dc, SIZE& size, const CGridCell& cell)
{
    const std::u16string& text = cell.GetText();
    // A cell without a text property asks for a fixed 9 by 5, whatever text it answers.
    if (!cell.Has(GRID_CELL_PROPERTY::Text)) {
        size = SIZE{9, 5};
        return;
    }
    dc->SaveDC();
    HFONT font = cell.GetFont();
    if (!font && m_grid)
        font = m_grid->GetCellFont();
    if (font)
        dc->SelectObject(font);
    SIZE extent{};
    dc->GetTextExtentPoint32W(text.data(), static_cast<int>(text.size()), &extent);
    dc->RestoreDC(-1);
    // The measured text plus 6 pixels of width and 2 of height; the bitmap and the border are not
    // included.
    size = SIZE{extent.cx + 6, extent.cy + 2};
}

// ---------------------------------------------------------------------------------------------
// The check-box type

CGridCheckBoxType::CGridCheckBoxType(CGridCellHost* grid)
    : CGridCellType(grid),
      m_shadowPen(PS_SOLID, 1, GridSystem::ButtonShadow),
      m_lightGreyPen(PS_SOLID, 1, LightGrey),
      m_facePen(PS_SOLID, 1, GridSystem::ButtonFace)
{
}

std::u16string CGridCheckBoxType::GetTypeName() const
{
    return u"Standard CheckBox Type";
}

const std::u16string& CGridCheckBoxType::TextToDraw(const CGridCell& cell) const
{
    // The value is shown by the box, never as "0" or "1".
    return cell.GetText3();
}

RECT CGridCheckBoxType::BoxRect(const RECT& content)
{
    // The side is the content height minus 6, at most 12; a side of 5 or less gives an empty box.
    // A content 20 high gets 12, and one 10 high gets none.
    const int size = std::min(Height(content) - 6, 12);
    if (size <= 5)
        return RECT{};
    // The box sits 18 pixels in from the content's left edge and is centred vertically: content
    // top 0 and height 20 give top 4.
    const int left = content.left + 18;
    const int top = content.top + (Height(content) - size) / 2;
    return RECT{left, top, left + size, top + size};
}

void CGridCheckBoxType::Draw(CDC* dc, RECT rect, int, int, const CGridCell& cell, BOOL selected, BOOL focus)
{
    // Text is drawn before the box, so the box paints over any text at that spot.
    DrawBorder(dc, rect, cell);
    DrawText(dc, rect, cell, selected, focus);
    const RECT box = BoxRect(rect);
    // A cell too low for a box shows no box and no mark.
    if (box.right == box.left)
        return;
    // Bits 8 to 15 of the type extension hold the style: 0x01 is a sunken 3-D box, 0x02 a flat
    // one, anything else a plain outline; 0x10 picks a check mark over a cross.
    const int style = (cell.GetTypeExtension() >> 8) & 0xFF;
    DrawBox(dc, box, style);
    // Any number above 0 shows the mark; 0 and negative numbers show an empty box.
    if (cell.GetNumber() > 0)
        DrawMark(dc, box, style);
}

void CGridCheckBoxType::DrawBox(CDC* dc, const RECT& box, int style)
{
    // `r` and `b` are the last pixel column and row inside the box.
    const int l = box.left, t = box.top, r = box.right - 1, b = box.bottom - 1;
    auto pen = [dc](COLORREF color) {
        return CPen(PS_SOLID, 1, color);
    };
    dc->SaveDC();
    if (style & 0x01) {
        // 3-D sunken: white inside, shadow over highlight outside, dark shadow over face inside.
        dc->FillSolidRect(&box, White);
        CPen shadow = pen(GridSystem::ButtonShadow), light = pen(GridSystem::ButtonHighlight);
        CPen dark = pen(GridSystem::DarkShadow), face = pen(GridSystem::ButtonFace);
        dc->SelectObject(&shadow);
        // Each pen draws two sides: the first call goes up the left side, and LineTo carries on
        // from its end along the top.
        Line(dc, l, b, l, t), dc->LineTo(r + 1, t);
        dc->SelectObject(&light);
        Line(dc, r, t + 1, r, b), dc->LineTo(l - 1, b);
        dc->SelectObject(&dark);
        Line(dc, l + 1, b - 1, l + 1, t + 1), dc->LineTo(r, t + 1);
        dc->SelectObject(&face);
        Line(dc, r - 1, t + 2, r - 1, b - 1), dc->LineTo(l, b - 1);
    } else if (style & 0x02) {
        // Flat: light grey and black outside, face and shadow inside.
        dc->FillSolidRect(&box, White);
        CPen black = pen(Black);
        dc->SelectObject(&m_lightGreyPen);
        Line(dc, l, b, l, t), dc->LineTo(r + 1, t);
        dc->SelectObject(&black);
        Line(dc, r, t + 1, r, b), dc->LineTo(l - 1, b);
        dc->SelectObject(&m_shadowPen);
        Line(dc, r - 1, t + 1, r - 1, b - 1), dc->LineTo(l, b - 1);
        dc->SelectObject(&m_facePen);
        Line(dc, l + 1, b - 1, l + 1, t + 1), dc->LineTo(r - 1, t + 1);
    } else {
        CPen black = pen(Black);
        dc->SelectObject(&black);
        // The null brush leaves the inside untouched, so only the outline is drawn.
        dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&box);
    }
    dc->RestoreDC(-1);
}

void CGridCheckBoxType::DrawMark(CDC* dc, const RECT& box, int style)
{
    const int size = box.right - box.left;
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    dc->SaveDC();
    CPen black(PS_SOLID, 1, Black);
    dc->SelectObject(&black);
    if (style & 0x10) {
        // Boxes wider than 9 pixels get a check three strokes thick, each one pixel higher;
        // smaller boxes get one stroke. A box 12 wide gets 3.
        const int strokes = size > 9 ? 3 : 1;
        for (int i = 0; i < strokes; ++i) {
            dc->MoveTo(l + 1, b - 4 - i);
            dc->LineTo(l + 3, b - 2 - i);
            dc->LineTo(r - 1, t + 2 - i);
        }
    } else {
        // The cross is two diagonals, doubled one pixel to the right when the box is wider than 9.
        const int strokes = size > 9 ? 2 : 1;
        for (int i = 0; i < strokes; ++i) {
            Line(dc, l + 2 + i, t + 2, r - 2 + i, b - 2);
            Line(dc, r - 3 + i, t + 2, l + 1 + i, b - 2);
        }
    }
    dc->RestoreDC(-1);
}

int CGridCheckBoxType::OnClick(int column, int row, int pressed, const RECT& rect, POINT point)
{
    CGridCellHost* grid = GetGrid();
    // Only the button release toggles; a press answers 0 and leaves the value alone.
    if (pressed || !grid)
        return 0;
    grid->GetEffectiveCell(column, row, m_scratch);
    RECT content = rect;
    // Replays the border with a null dc on a copy of the rectangle, to find the same content, and
    // so the same box, that Draw used.
    DrawBorder(nullptr, content, m_scratch);
    const RECT box = BoxRect(content);
    // A click outside the box answers 0, leaving the click to the grid.
    if (box.right == box.left || point.x < box.left || point.x >= box.right || point.y < box.top ||
        point.y >= box.bottom)
        return 0;
    // 0 becomes 1 and any other number becomes 0, so a 5 is cleared.
    m_scratch.SetNumber(m_scratch.GetNumber() == 0 ? 1 : 0);
    grid->SetCell(column, row, m_scratch);
    // The stored value changes first; repainting the cell then shows the new mark.
    grid->RefreshCell(column, row);
    return 1;
}

int CGridCheckBoxType::OnDoubleClick(int column, int row, const RECT& rect, POINT point)
{
    // Passes a press, for which OnClick answers 0 without toggling.
    return OnClick(column, row, 1, rect, point);
}

int CGridCheckBoxType::OnChar(int, int, int character)
{
    CGridCellHost* grid = GetGrid();
    // Only the space key toggles, and only with a grid to store into.
    if (character != ' ' || !grid)
        return 0;
    // Acts on the grid's current cell, not on the column and row passed in.
    const int column = grid->GetCurrentColumn();
    const int row = grid->GetCurrentRow();
    // Cleared first, so a cell with nothing stored starts empty rather than keeping the last
    // click's properties.
    m_scratch.ClearProperties();
    grid->GetCell(column, row, m_scratch);
    // Toggles by the boolean value, where OnClick tests the number against 0.
    m_scratch.SetNumber(m_scratch.GetBoolValue() ? 0 : 1);
    grid->SetCell(column, row, m_scratch);
    grid->RefreshCell(column, row);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The registry

int CGridArray::Add(CGridCellType* pointer, int value)
{
    // The first free slot is reused, so an index freed by Remove is handed out again by the next
    // Add.
    auto free = std::find_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.used; });
    if (free == m_entries.end()) {
        const size_t old = m_entries.size();
        // With no free slot the vector grows by 10 and the first new slot is taken: with 10 slots
        // all used, capacity becomes 20 and the index is 10.
        m_entries.resize(old + 10);
        free = m_entries.begin() + static_cast<std::ptrdiff_t>(old);
    }
    *free = Entry{};
    free->used = true;
    free->pointer = pointer;
    free->value = value;
    ++m_used;
    return static_cast<int>(free - m_entries.begin());
}

CGridCellType* CGridArray::Lookup(int index) const
{
    // Out-of-range and freed indexes both answer null.
    if (index < 0 || index >= GetCapacity() || !m_entries[static_cast<size_t>(index)].used)
        return nullptr;
    return m_entries[static_cast<size_t>(index)].pointer;
}

void CGridArray::Remove(int index)
{
    // Removing a freed or out-of-range index does nothing, so the used count can't be taken below
    // the number of used slots.
    if (index < 0 || index >= GetCapacity() || !m_entries[static_cast<size_t>(index)].used)
        return;
    // The slot stays in place for reuse; the capacity never shrinks.
    m_entries[static_cast<size_t>(index)] = Entry{};
    --m_used;
}
