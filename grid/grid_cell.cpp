/*
 * Stores a grid cell's properties sparsely. Each setter writes its field and sets the matching
 * bit, and each getter returns the field only while that bit is set, otherwise a fixed default
 * such as empty text, zero or a GridSystem colour. A number is kept as text: written with snprintf
 * and read back with strtod or atol over the text's ASCII prefix. Copying replaces the target's
 * bits and merging ORs them in. Both move only the fields whose bits the source has, through
 * CopyPresent.
 */
#include "grid/grid_cell.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace P = GRID_CELL_PROPERTY;

namespace {

// A single static empty string, so a getter whose bit is clear can still return a reference that
// outlives any cell.
const std::u16string& EmptyText()
{
    static const std::u16string empty;
    return empty;
}

// The text as bytes for the C number parsers; a character beyond ASCII ends it.
std::string AsciiPrefix(const std::u16string& text)
{
    // Example: u"12.5€3" gives "12.5". A NUL character also ends the prefix.
    std::string out;
    for (char16_t c : text) {
        if (c == 0 || c > 0x7F)
            break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Widens each byte unchanged. It is only given snprintf output, which is ASCII here.
std::u16string FromAscii(const char* text)
{
    std::u16string out;
    for (; *text; ++text)
        out.push_back(static_cast<unsigned char>(*text));
    return out;
}

}  // namespace

// Assigning a default cell clears the bits and resets every field, the style pointer included.
void CGridCell::ClearProperties()
{
    *this = CGridCell();
}

// Also marks the value kind as text, so a number set earlier no longer reports GRID_VALUE_NUMBER.
void CGridCell::SetText(std::u16string text)
{
    m_text = std::move(text);
    m_valueKind = GRID_VALUE_TEXT;
    m_bits |= P::Text | P::ValueKind;
}

const std::u16string& CGridCell::GetText() const
{
    // The bit decides, not the field. A field left filled while its bit is clear, as CopyTo can
    // leave in a target, is never returned.
    return Has(P::Text) ? m_text : EmptyText();
}

void CGridCell::SetText2(std::u16string text)
{
    m_text2 = std::move(text);
    m_bits |= P::Text2;
}

const std::u16string& CGridCell::GetText2() const
{
    return Has(P::Text2) ? m_text2 : EmptyText();
}

void CGridCell::SetText3(std::u16string text)
{
    m_text3 = std::move(text);
    m_bits |= P::Text3;
}

const std::u16string& CGridCell::GetText3() const
{
    return Has(P::Text3) ? m_text3 : EmptyText();
}

// With decimals 2 the format becomes "%1.2lf", so 3.14159 becomes "3.14". Without decimals, "%lf"
// gives "3.141590". Output longer than the 512-byte buffer is cut off by snprintf.
void CGridCell::SetNumber(double value)
{
    char format[32] = "%lf";
    if (Has(P::Decimals))
        std::snprintf(format, sizeof format, "%%1.%dlf", static_cast<int>(m_decimals));
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    m_text = FromAscii(buffer);
    m_valueKind = GRID_VALUE_NUMBER;
    m_bits |= P::Text | P::ValueKind;
}

// An absent text gives 0. strtod reads the leading number of the ASCII prefix, so "12.5kg" gives
// 12.5 and "abc" gives 0.
double CGridCell::GetNumber() const
{
    if (!Has(P::Text))
        return 0;
    return std::strtod(AsciiPrefix(m_text).c_str(), nullptr);
}

BOOL CGridCell::GetBoolValue() const
{
    const std::u16string& text = GetText();
    if (text.empty())
        return FALSE;
    // The letter test comes before atol. "true" is TRUE, "False" is FALSE (atol reads 0), "7x" is
    // TRUE and "0" is FALSE.
    if (text[0] == u'T' || text[0] == u't')
        return TRUE;
    return std::atol(AsciiPrefix(text).c_str()) != 0 ? TRUE : FALSE;
}

void CGridCell::SetDecimals(int16_t decimals)
{
    m_decimals = decimals;
    m_bits |= P::Decimals;
}

// The button-face background and grid-line border are set for every index, overwriting earlier
// ones. Only index 1 also gets the check-box extension.
void CGridCell::SetCellType(int index)
{
    m_cellType = index;
    m_bits |= P::CellType;
    if (index == 1)
        SetTypeExtension(GRID_TYPE_EXTENSION::CheckBoxDefault);
    SetBackColor(GridSystem::ButtonFace);
    SetBorder(GRID_BORDER::GridLines);
}

void CGridCell::SetTypeExtension(int extension)
{
    m_typeExtension = extension;
    m_bits |= P::TypeExtension;
}

void CGridCell::SetTextColor(COLORREF color)
{
    m_textColor = color;
    m_bits |= P::TextColor;
}

void CGridCell::SetBackColor(COLORREF color)
{
    m_backColor = color;
    m_bits |= P::BackColor;
}

void CGridCell::SetHighlightTextColor(COLORREF color)
{
    m_highlightTextColor = color;
    m_bits |= P::HighlightTextColor;
}

COLORREF CGridCell::GetHighlightTextColor() const
{
    return Has(P::HighlightTextColor) ? m_highlightTextColor : GridSystem::HighlightText;
}

void CGridCell::SetHighlightBackColor(COLORREF color)
{
    m_highlightBackColor = color;
    m_bits |= P::HighlightBackColor;
}

COLORREF CGridCell::GetHighlightBackColor() const
{
    return Has(P::HighlightBackColor) ? m_highlightBackColor : GridSystem::Highlight;
}

void CGridCell::SetBorder(uint16_t border)
{
    m_border = border;
    m_bits |= P::Border;
}

void CGridCell::SetFont(HFONT font)
{
    m_font = font;
    m_bits |= P::Font;
}

// A null bitmap clears the bit instead of storing an absent property. Both branches go on to set
// the control look.
void CGridCell::SetBitmap(HBITMAP bitmap)
{
    m_bitmap = bitmap;
    if (bitmap)
        m_bits |= P::Bitmap;
    else
        m_bits &= ~P::Bitmap;
    SetBackColor(GridSystem::ButtonFace);
    SetBorder(GRID_BORDER::GridLines);
}

void CGridCell::SetAlignment(uint16_t alignment)
{
    m_alignment = alignment;
    m_bits |= P::Alignment;
}

void CGridCell::SetStyleCell(const CGridCell* style)
{
    m_style = style;
    m_bits |= P::StyleCell;
}

// Copies only the fields named in bits and leaves m_bits untouched, so each caller sets the bits
// itself.
void CGridCell::CopyPresent(const CGridCell& source, uint32_t bits)
{
    if (bits & P::StyleCell)
        m_style = source.m_style;
    if (bits & P::Text)
        m_text = source.m_text;
    if (bits & P::Text2)
        m_text2 = source.m_text2;
    if (bits & P::Text3)
        m_text3 = source.m_text3;
    if (bits & P::ValueKind)
        m_valueKind = source.m_valueKind;
    if (bits & P::Reserved1)
        m_reserved1 = source.m_reserved1;
    if (bits & P::Decimals)
        m_decimals = source.m_decimals;
    if (bits & P::CellType)
        m_cellType = source.m_cellType;
    if (bits & P::TypeExtension)
        m_typeExtension = source.m_typeExtension;
    if (bits & P::TextColor)
        m_textColor = source.m_textColor;
    if (bits & P::BackColor)
        m_backColor = source.m_backColor;
    if (bits & P::HighlightTextColor)
        m_highlightTextColor = source.m_highlightTextColor;
    if (bits & P::HighlightBackColor)
        m_highlightBackColor = source.m_highlightBackColor;
    if (bits & P::Border)
        m_border = source.m_border;
    if (bits & P::Reserved2)
        m_reserved2 = source.m_reserved2;
    if (bits & P::Font)
        m_font = source.m_font;
    if (bits & P::Bitmap)
        m_bitmap = source.m_bitmap;
    if (bits & P::Alignment)
        m_alignment = source.m_alignment;
}

// The target's bits are replaced by this cell's. Fields whose bits this cell lacks keep their old
// values in the target, but with the bit clear the getters ignore them. Copying a cell onto itself
// returns at once.
void CGridCell::CopyTo(CGridCell& target) const
{
    if (&target == this)
        return;
    target.m_bits = m_bits;
    target.CopyPresent(*this, m_bits);
}

// The bits are ORed first, then only the source's present fields overwrite, so properties the
// source lacks stay as they were. Merging a cell into itself returns at once.
void CGridCell::MergeFrom(const CGridCell& source)
{
    if (&source == this)
        return;
    m_bits |= source.m_bits;
    CopyPresent(source, source.m_bits);
}
