/*
 * Turns attribute name and value text into the typed fields of element objects, and writes the
 * fields of MathML elements back out as attributes. SetAttribute and ApplyAttributeToFields both
 * go through ApplyElement. ApplyElement switches on the node's element code, casts once through
 * ApplyAs, and hands the pair to one Apply function per class. Shared groups for numbering,
 * character formatting, margins and MathML formatting are reused across classes. The keyword
 * tables kStyles and kNumberings serve both reading and writing, so their order fixes the numeric
 * codes on both sides. Point sizes and face names go through small thread-local caches of recent
 * reads.
 */
#include "base/attribute_vocabulary.h"

#include "base/element_classes.h"
#include "base/length_units.h"
#include "platform/codepage.h"
#include "platform/utf8.h"
#include "platform/wide_runtime.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using Text = std::u16string_view;

// One named colour: the lower-case form is matched after ParseColorValue lowers its input, and the
// capitalised form is what FormatColorValue writes.
struct NamedColor {
    const char16_t* lower;
    const char16_t* capitalised;
    COLORREF color;
};

// Searched in table order in both directions; all sixteen colours differ, so each colour maps to
// exactly one name. Black is also what an unreadable colour gives, so such a colour writes back as
// "Black".
const NamedColor kNamedColors[] = {
    {u"black", u"Black", RGB(0x00, 0x00, 0x00)},   {u"silver", u"Silver", RGB(0xC0, 0xC0, 0xC0)},
    {u"gray", u"Gray", RGB(0x80, 0x80, 0x80)},     {u"white", u"White", RGB(0xFF, 0xFF, 0xFF)},
    {u"maroon", u"Maroon", RGB(0x80, 0x00, 0x00)}, {u"red", u"Red", RGB(0xFF, 0x00, 0x00)},
    {u"purple", u"Purple", RGB(0x80, 0x00, 0x80)}, {u"fuchsia", u"Fuchsia", RGB(0xFF, 0x00, 0xFF)},
    {u"green", u"Green", RGB(0x00, 0x80, 0x00)},   {u"lime", u"Lime", RGB(0x00, 0xFF, 0x00)},
    {u"olive", u"Olive", RGB(0x80, 0x80, 0x00)},   {u"yellow", u"Yellow", RGB(0xFF, 0xFF, 0x00)},
    {u"navy", u"Navy", RGB(0x00, 0x00, 0x80)},     {u"blue", u"Blue", RGB(0x00, 0x00, 0xFF)},
    {u"teal", u"Teal", RGB(0x00, 0x80, 0x80)},     {u"aqua", u"Aqua", RGB(0x00, 0xFF, 0xFF)},
};

// Style codes 1 to 7 by keyword.
const char16_t* const kStyles[] = {u"solid", u"double", u"dotted", u"dashed", u"dot-dash", u"dot-dot-dash", u"wave"};
// Numbering types 1 to 6 by keyword.
const char16_t* const kNumberings[] = {u"maru", u"kakko", u"kana", u"alpha", u"alpha-cap", u"string"};

// Sets code to the 1-based position of value in kStyles, so "dashed" gives 4. On no match, code
// keeps its old value and false is returned; callers that pass a field directly rely on this to
// leave the field untouched.
bool StyleCode(Text value, int32_t& code)
{
    for (int i = 0; i < 7; ++i)
        if (value == kStyles[i]) {
            code = i + 1;
            return true;
        }
    return false;
}

// Any text but "thick", including empty or unknown text, gives width 1; "thick" gives 3, the value
// the writers test for.
int32_t SideWidth(Text value) { return value == u"thick" ? 3 : 1; }

// Gives the 1-based position in kNumberings, so "kana" gives 3. Unknown text gives 0, which is
// below every keyword's code.
int32_t NumberingType(Text value)
{
    for (int i = 0; i < 6; ++i)
        if (value == kNumberings[i])
            return i + 1;
    return 0;
}

// result starts at 0, so text that WideScan cannot read as a leading decimal integer yields 0.
int32_t ScanInteger(Text value)
{
    int result = 0;
    WideScan(value, u"%d", {&result});
    return result;
}

// A plain length, without the rounding to written precision or the caching that PointLength
// applies.
int32_t Length(const CStringW& value) { return ParseLength(value); }

// A length the writer writes back in half points, read at that precision (see
// RoundToWrittenPoints).
// A paper names the same few sizes and faces on every run, text and formulas taking turns: the
// last few texts read and what they gave are kept, so that each is parsed or converted about
// once per paper. A new text takes the place of the oldest. The text is taken last, so that a
// failed copy leaves nothing half kept.
template <typename Result>
struct RECENT_READS {
    // Lookup scans all kKept entries linearly, so the count stays small.
    static constexpr size_t kKept = 4;
    struct Entry {
        // known stays false until the entry holds a complete text and result pair. A default entry
        // with empty text never matches, so an empty value is read rather than served from an
        // unused slot.
        bool known = false;
        std::u16string text;
        Result result{};
    };
    Entry entries[kKept];
    // Index of the slot the next miss overwrites. It wraps modulo kKept, so replacement is first
    // in, first out no matter how often an entry is hit.
    size_t oldest = 0;

    template <typename Read>
    const Result& Of(std::u16string_view value, Read read)
    {
        for (const Entry& entry : entries)
            if (entry.known && value == entry.text)
                return entry.result;
        // The read runs before any entry is touched, so a read that throws leaves every entry as
        // it was.
        Result fresh = read(value);
        Entry& entry = entries[oldest];
        // Cleared before the assignments so that, if assigning the text throws, the slot is left
        // unknown instead of pairing the new result with the old text.
        entry.known = false;
        entry.result = std::move(fresh);
        entry.text.assign(value);
        entry.known = true;
        oldest = (oldest + 1) % kKept;
        // The reference points into entries and stays valid only until this slot is overwritten,
        // kKept misses later; callers use it at once.
        return entry.result;
    }
};

int32_t PointLength(const CStringW& value)
{
    // thread_local gives each thread its own cache, so the cache needs no locking.
    thread_local RECENT_READS<int32_t> last;
    // The lambda ignores its view argument and parses value itself, which is the same text the
    // cache is keyed on.
    return last.Of(value.View(), [&value](std::u16string_view) { return RoundToWrittenPoints(ParseLength(value)); });
}

// Converts the face name to code page 932 once per distinct text, then copies it into the fixed
// LF_FACESIZE buffer through CopyFaceName.
void NarrowFace(char (&face)[LF_FACESIZE], const CStringW& value)
{
    thread_local RECENT_READS<std::string> last;
    CopyFaceName(face, last.Of(value.View(), [](std::u16string_view text) { return WideToCp932(text); }));
}

// A size that cannot be read, or that is no size (none, below zero, or less than the half point
// the size is written in, so that it would be written "0pt" and read back as none), leaves the
// record's size alone and keeps its text to write back.
void ApplyRenbanSize(CKasenRenbanProperties& record, const CStringW& value)
{
    // points and half start at 0, so a failed TryParseLength falls into the branch that keeps the
    // text.
    int size = 0;
    int points = 0;
    int half = 0;
    if (TryParseLength(value, size))
        HmmToPoints(size, points, half);
    if (points > 0 || half > 0) {
        record.m_renbanSize = size;
        record.m_unreadableRenbanSizeText.Empty();
    } else {
        record.m_unreadableRenbanSizeText = value;
        // The size current at this moment is noted beside the kept text. The MathML mathsize
        // branch does the same, and there the writer uses the text only while the size still
        // equals this copy.
        record.m_sizeBesideUnreadableText = record.m_renbanSize;
    }
}

// The numbering attributes shared by fo:inline, fo:inline-container and every MathML element.
bool ApplyNumbering(CKasenRenbanProperties& record, Text name, const CStringW& value)
{
    // Returns whether name was a numbering attribute, so ApplyInline falls through to character
    // formatting only for other names.
    if (name == u"bango-type")
        record.m_renbanType = NumberingType(value.View());
    else if (name == u"bango-string")
        record.m_renbanString = value;
    else if (name == u"bango-force")
        record.m_renbanForce = WideAtoi(value.View());
    else if (name == u"bango-font-family")
        NarrowFace(record.m_renbanFace, value);
    else if (name == u"bango-font-size")
        ApplyRenbanSize(record, value);
    else
        return false;
    return true;
}

// Character formatting of fo:block (line record, no alignment record) and fo:inline (alignment
// record, no line record); the two read partly different attributes.
void ApplyCharacterFormatting(CFontProperties& font, CColorRelatedProperties& color,
                              CBorderPaddingBackgroundProperties& border, CCharacterProperties& character,
                              CBlockLineRelatedProperties* line, CAreaAlignmentProperties* alignment, Text name,
                              const CStringW& value)
{
    // Which record is present decides the element kind: an alignment record means fo:inline, a
    // line record means fo:block.
    const bool isInline = alignment != nullptr;
    const Text v = value.View();
    if (name == u"font-size") {
        font.m_fontSize = PointLength(value);
    } else if (name == u"font-stretch") {
        // Other font-stretch values leave m_fontWidth as it was.
        if (v == u"condensed")
            font.m_fontWidth = 1;
        else if (v == u"expanded")
            font.m_fontWidth = 2;
    } else if (name == u"font-style") {
        // Unlike font-stretch, any value but "italic" resets the field to 0.
        font.m_fontItalic = v == u"italic" ? 1 : 0;
    } else if (name == u"font-family") {
        NarrowFace(font.m_fontFace, value);
    } else if (name == u"font-weight") {
        // Only "bold" gives 700; any other text, numeric weights included, gives 400.
        font.m_fontWeight = v == u"bold" ? 700 : 400;
    } else if (name == u"text-decoration") {
        // These are substring tests, so "underline line-through" sets both styles; neither test
        // ever clears an existing style.
        if (v.find(u"underline") != Text::npos) {
            character.m_underlineStyle = LineStyle::kSolid;
            // Only the inline sets a width here; a block's width field is left as it is.
            if (isInline)
                character.m_underlineWidth = 1;
        }
        if (v.find(u"line-through") != Text::npos) {
            character.m_lineThroughStyle = LineStyle::kSolid;
            if (isInline)
                character.m_lineThroughWidth = 1;
        }
    } else if (name == u"color") {
        color.m_color = ParseColorValue(value);
    } else if (name == u"background-color") {
        border.m_backgroundColor = ParseColorValue(value);
    } else if (name == u"border-style") {
        int32_t style = 0;
        // An inline reads all seven keywords, while a block accepts only "solid", as code 1. An
        // unknown value leaves the style untouched in both cases.
        if (isInline ? StyleCode(v, style) : v == u"solid")
            border.m_borderStyle = isInline ? style : 1;
    } else if (name == u"border-width") {
        border.m_borderWidth = Length(value);
    } else if (line) {
        if (name == u"text-align") {
            // text-align codes are the positions 0 to 3 in this list, and unknown values keep the
            // old alignment. A text-justify of "distribute" writes the same field, so whichever
            // attribute comes later wins.
            const Text aligns[] = {u"left", u"center", u"right", u"justify"};
            for (int i = 0; i < 4; ++i)
                if (v == aligns[i])
                    line->m_textAlign = i;
        } else if (name == u"text-justify") {
            if (v == u"distribute")
                line->m_textAlign = TextAlign::kDistribute;
        }
    } else if (alignment) {
        if (name == u"background-image") {
            // Pattern codes are 1 to 6 by position; unknown values keep the old pattern.
            const Text patterns[] = {u"horizontal", u"vertical", u"fdiagonal", u"bdiagonal", u"cross", u"diagcross"};
            for (int i = 0; i < 6; ++i)
                if (v == patterns[i])
                    border.m_backgroundPattern = i + 1;
        } else if (name == u"baseline-shift") {
            if (v == u"sub")
                alignment->m_scriptPosition = ScriptPosition::kSubscript;
            else if (v == u"super")
                alignment->m_scriptPosition = ScriptPosition::kSuperscript;
        } else if (name == u"text-underline-style") {
            // StyleCode writes into the field directly, so an unknown style leaves it unchanged.
            StyleCode(v, character.m_underlineStyle);
        } else if (name == u"text-line-through-style") {
            StyleCode(v, character.m_lineThroughStyle);
        } else if (name == u"text-underline-width") {
            character.m_underlineWidth = SideWidth(v);
        } else if (name == u"text-line-through-width") {
            character.m_lineThroughWidth = SideWidth(v);
        }
    }
}

// Shared by the page master and the region body; names other than the four margins are ignored.
void ApplyMargins(CBlockMarginProperties& margins, Text name, const CStringW& value)
{
    if (name == u"margin-left")
        margins.m_marginLeft = Length(value);
    else if (name == u"margin-top")
        margins.m_marginTop = Length(value);
    else if (name == u"margin-right")
        margins.m_marginRight = Length(value);
    else if (name == u"margin-bottom")
        margins.m_marginBottom = Length(value);
}

// The attributes every MathML element but math, mrow, mfrac and mfenced reads.
void ApplyMathFormatting(CMathMLNode& node, Text name, const CStringW& value)
{
    const Text v = value.View();
    const int code = node.m_typeCode;
    if (name == u"mathfamily") {
        NarrowFace(node.m_fontFace, value);
    } else if (name == u"mathvariant") {
        // "bold-italic" passes both tests. "normal" and other values reset neither the weight nor
        // the italic flag.
        if (v == u"bold" || v == u"bold-italic")
            node.m_fontWeight = 700;
        if (v == u"italic" || v == u"bold-italic")
            node.m_fontItalic = 1;
    } else if (name == u"mathsize") {
        int size = 0;
        // On success the size is rounded to the written precision and any kept text is dropped. On
        // failure the current size is noted beside the text, so WriteMathMLAttributes writes the
        // text only while the size still equals that copy.
        if (TryParseLength(value, size)) {
            node.m_fontSize = RoundToWrittenPoints(size);
            node.m_unreadableSizeText.Empty();
        } else {
            node.m_unreadableSizeText = value;
            node.m_sizeBesideUnreadableText = node.m_fontSize;
        }
    } else if (name == u"mathcolor") {
        node.m_color = ParseColorValue(value);
    } else if (name == u"mathbackground") {
        node.m_backgroundColor = ParseColorValue(value);
    } else if (name == u"mathunderlinestyle") {
        // The width check reads the attribute map, so it depends on attribute order. SetAttribute
        // stores each pair before parsing it, so a mathunderlinewidth seen earlier is found here,
        // and a later one overwrites the width afterwards. Under ApplyAttributeToFields the map is
        // not updated.
        StyleCode(v, node.m_underlineStyle);
        // A width that mathunderlinewidth gave the element before stays.
        if (node.GetAttributes().count(CStringW(u"mathunderlinewidth")) == 0)
            node.m_underlineWidth = 1;
    } else if (name == u"mathunderlinewidth") {
        node.m_underlineWidth = SideWidth(v);
    } else if (name == u"stretchy" && code == XEC_MO) {
        if (auto* mo = dynamic_cast<CMathMLMo*>(&node))
            mo->m_stretchy = 1;
    } else if (name == u"frame" && code == XEC_MTABLE) {
        // Only "solid" sets a frame, as solid style with width 1; other values leave the border as
        // it was.
        if (v == u"solid") {
            node.m_borderStyle = LineStyle::kSolid;
            node.m_borderWidth = 1;
        }
    } else if (name == u"columnalign" && code == XEC_MTABLE) {
        if (v == u"left")
            node.m_textAlign = TextAlign::kLeft;
        else if (v == u"center")
            node.m_textAlign = TextAlign::kCenter;
        else if (v == u"right")
            node.m_textAlign = TextAlign::kRight;
    }
}

void ApplyMathML(CMathMLNode& node, Text name, const CStringW& value)
{
    const Text v = value.View();
    const int code = node.m_typeCode;
    // The four container elements skip the formatting group, but every MathML element still
    // reaches the tail below.
    if (code != XEC_MATH && code != XEC_MROW && code != XEC_MFRAC && code != XEC_MFENCED)
        ApplyMathFormatting(node, name, value);
    if ((code == XEC_MATH || code == XEC_MROW) && name == u"qntype") {
        if (v == u"cyukai")
            node.m_class = XCC_CYUKAI;
    } else if (code == XEC_MFRAC && name == u"bevelled") {
        // bevelled only ever turns on: "false" leaves a flag set earlier.
        if (auto* frac = dynamic_cast<CMathMLFrac*>(&node); frac && v == u"true")
            frac->m_bevelled = 1;
    } else if (code == XEC_MFENCED && (name == u"open" || name == u"close")) {
        if (auto* fenced = dynamic_cast<CMathMLFenced*>(&node))
            (name == u"open" ? fenced->m_open : fenced->m_close) = value;
    }
    // The tail every MathML element reads.
    if (name == u"border-after-style")
        StyleCode(v, node.m_afterStyle);
    else if (name == u"border-after-width")
        node.m_afterWidth = SideWidth(v);
    else
        ApplyNumbering(node, name, value);
}

// One function per element class that reads attributes into fields; ApplyElement picks it by
// the element's code and casts once.
void ApplyImg(CMondaiImg& img, Text name, const CStringW& value)
{
    // The image path is kept as UTF-8.
    if (name == u"src")
        img.m_src = Utf16ToUtf8(value.View());
}

void ApplyObject(CMondaiObject& object, Text name, const CStringW& value)
{
    // The data path is kept as UTF-8; width and height are plain lengths.
    if (name == u"data")
        object.m_dataPath = Utf16ToUtf8(value.View());
    else if (name == u"width")
        object.m_width = Length(value);
    else if (name == u"height")
        object.m_height = Length(value);
}

// "dno" and "no" take their numbering style from the first letter of "type".
void ApplyNumberLabel(CQNXMLNode& node, Text name, const CStringW& value)
{
    if (name != u"type")
        return;
    const Text v = value.View();
    // "a" gives 0 and "c" gives 2; an upper-case letter, a digit or empty text gives -1.
    const int32_t style = !v.empty() && v[0] >= u'a' && v[0] <= u'z' ? v[0] - u'a' : -1;
    // The dynamic casts choose between the two classes; a node of neither class is left alone.
    if (auto* dno = dynamic_cast<CMondaiDno*>(&node))
        dno->m_numberingStyle = style;
    else if (auto* no = dynamic_cast<CMondaiNo*>(&node))
        no->m_numberingStyle = style;
}

void ApplyHai(CMondaiHai& hai, Text name, const CStringW& value)
{
    const Text v = value.View();
    if (name == u"type") {
        // Only a single digit from 1 to 4 is accepted, so "3" gives style 3, while "5" or "12"
        // keep the old style.
        if (v.size() == 1 && v[0] >= u'1' && v[0] <= u'4')
            hai.style = v[0] - u'0';
    } else if (name == u"p1") {
        hai.p1 = ScanInteger(v);
    } else if (name == u"p2") {
        hai.p2 = ScanInteger(v);
    } else if (name == u"p3") {
        hai.p3 = ScanInteger(v);
    } else if (name == u"fence") {
        hai.fence = value;
    } else if (name == u"visibility") {
        // Other visibility values keep the old setting.
        if (v == u"visible")
            hai.visibility = 1;
        else if (v == u"collapse")
            hai.visibility = 0;
    }
}

void ApplyApplyTemplates(CXslApplyTemplates& apply, Text name, const CStringW& value)
{
    if (name == u"select")
        apply.m_select = value;
}

void ApplyPageMaster(CFoSimplePageMaster& master, Text name, const CStringW& value)
{
    // Names other than the page size go on to the margin group.
    if (name == u"page-height")
        master.height = Length(value);
    else if (name == u"page-width")
        master.width = Length(value);
    else
        ApplyMargins(master, name, value);
}

void ApplyRegionBody(CFoRegionBody& body, Text name, const CStringW& value)
{
    // Names other than column-count go on to the margin group.
    if (name == u"column-count")
        body.columnCount = ScanInteger(value.View());
    else
        ApplyMargins(body, name, value);
}

void ApplyBlockContainer(CFoBlockContainer& container, Text name, const CStringW& value)
{
    const Text v = value.View();
    if (name == u"visibility") {
        // Only "collapse" is read, as 2; other values keep the old visibility. For width, Length
        // 250 becomes 200 and 99 becomes 0.
        if (v == u"collapse")
            container.m_visibility = 2;
    } else if (name == u"width") {
        // Written back in whole millimetres: read at that precision, so that a width below one
        // is no width already rather than "0mm" in a save and none in the next.
        container.m_width = Length(value) / 100 * 100;
    } else if (name == u"height") {
        container.m_height = Length(value);
    } else if (name == u"id") {
        // The id text is turned into a class code, and only the code is kept.
        container.m_idClass = XMLClassCodeFromString(value.c_str());
    } else if (name == u"break-after") {
        // Only "page" is read, as 2; other values keep the old setting.
        if (v == u"page")
            container.m_breakAfter = 2;
    }
}

void ApplyFloat(CFoFloat& fl, Text name, const CStringW& value)
{
    if (name != u"float")
        return;
    // Only "left" (1) and "right" (2) are read; other values keep the old side.
    if (value.View() == u"left")
        fl.m_floatSide = 1;
    else if (value.View() == u"right")
        fl.m_floatSide = 2;
}

void ApplyInlineContainer(CFoInlineContainer& container, Text name, const CStringW& value)
{
    const Text v = value.View();
    // Names outside the container's own set go on to the numbering group.
    if (name == u"id")
        container.m_idClass = XMLClassCodeFromString(value.c_str());
    else if (name == u"border-before-style")
        StyleCode(v, container.m_beforeStyle);
    else if (name == u"border-after-style")
        StyleCode(v, container.m_afterStyle);
    else if (name == u"border-before-width")
        container.m_beforeWidth = SideWidth(v);
    else if (name == u"border-after-width")
        container.m_afterWidth = SideWidth(v);
    else
        ApplyNumbering(container, name, value);
}

void ApplyInline(CFoInline& in, Text name, const CStringW& value)
{
    // Numbering names never reach character formatting; the two groups share no names, so the
    // order of the calls does not change the result.
    if (!ApplyNumbering(in, name, value))
        ApplyCharacterFormatting(in, in, in, in, nullptr, &in, name, value);
}

void ApplyBlock(CFoBlock& block, Text name, const CStringW& value)
{
    // The block passes itself as every record and as its line record, with no alignment record.
    ApplyCharacterFormatting(block, block, block, block, &block, nullptr, name, value);
}

void ApplyInitialPropertySet(CFoInitialPropertySet& set, Text name, const CStringW& value)
{
    if (name == u"line-height.optimum") {
        int spacing = 0;
        // m_lineSpacingRead records whether the text parsed, so a spacing of 0 read from text can
        // be told apart from a failed read, which also stores 0.
        set.m_lineSpacingRead = TryParseLength(value, spacing);
        set.m_lineSpacing = set.m_lineSpacingRead ? spacing : 0;
    } else if (name == u"letter-spacing.optimum")
        set.m_letterSpacing = Length(value);
}

void ApplyExternalGraphic(CFoExternalGraphic& graphic, Text name, const CStringW& value)
{
    if (name == u"src")
        graphic.m_src = Utf16ToUtf8(value.View());
    else if (name == u"width")
        graphic.m_areaWidth = Length(value);
    else if (name == u"height")
        graphic.m_areaHeight = Length(value);
}

void ApplyTableCell(CFoTableCell& cell, Text name, const CStringW& value)
{
    if (name == u"border-style") {
        // Only the three styles that TableCellBorderStyleName names are matched; any other text
        // leaves the style as it was.
        for (const int style : {1, 3, 4})
            if (value.View() == TableCellBorderStyleName(style))
                cell.m_borderStyle = style;
    } else if (name == u"border-width") {
        cell.m_borderWidth = Length(value);
    }
}

// Casts the node to the class its code promises and hands it on; a node of another class is
// left alone.
template <class T, class Apply>
void ApplyAs(CQNXMLNode* node, Apply apply)
{
    if (auto* element = dynamic_cast<T*>(node))
        apply(*element);
}

void ApplyElement(CQNXMLNode* node, Text name, const CStringW& value)
{
    // with adapts a per-class function to the one-argument form ApplyAs calls. name and value are
    // captured by reference, which holds because the lambda runs before ApplyElement returns.
    const auto with = [&](auto function) { return [&, function](auto& element) { function(element, name, value); }; };
    // The elements that keep one attribute's text in one field.
    const auto text = [&](auto field, Text attribute) {
        // field is a pointer to member. The text of the matching attribute is copied into that
        // member, and other attributes are ignored.
        return [&, field, attribute](auto& element) {
            if (name == attribute)
                element.*field = value;
        };
    };
    // Codes that are neither listed nor in the MathML family leave the node's fields alone.
    switch (node->m_typeCode) {
    case XEC_IMG: return ApplyAs<CMondaiImg>(node, with(ApplyImg));
    case XEC_OBJECT: return ApplyAs<CMondaiObject>(node, with(ApplyObject));
    case XEC_DNO:
    // dno and no share one function, which does its own casting.
    case XEC_NO: return ApplyNumberLabel(*node, name, value);
    case XEC_HAI: return ApplyAs<CMondaiHai>(node, with(ApplyHai));
    case XEC_XSL_APPLY_TEMPLATES: return ApplyAs<CXslApplyTemplates>(node, with(ApplyApplyTemplates));
    case XEC_FO_SIMPLE_PAGE_MASTER: return ApplyAs<CFoSimplePageMaster>(node, with(ApplyPageMaster));
    case XEC_FO_REGION_BODY: return ApplyAs<CFoRegionBody>(node, with(ApplyRegionBody));
    case XEC_FO_SINGLE_PAGE_MASTER_REFERENCE:
        return ApplyAs<CFoSinglePageMasterReference>(
            node, text(&CFoSinglePageMasterReference::m_masterReference, u"master-reference"));
    case XEC_FO_PAGE_SEQUENCE:
        return ApplyAs<CFoPageSequence>(node, text(&CFoPageSequence::m_masterReference, u"master-reference"));
    case XEC_FO_STATIC_CONTENT:
        return ApplyAs<CFoStaticContent>(node, text(&CFoStaticContent::m_flowName, u"flow-name"));
    case XEC_FO_FLOW: return ApplyAs<CFoFlow>(node, text(&CFoFlow::m_flowName, u"flow-name"));
    case XEC_FO_BLOCK_CONTAINER: return ApplyAs<CFoBlockContainer>(node, with(ApplyBlockContainer));
    case XEC_FO_FLOAT: return ApplyAs<CFoFloat>(node, with(ApplyFloat));
    case XEC_FO_INLINE_CONTAINER: return ApplyAs<CFoInlineContainer>(node, with(ApplyInlineContainer));
    case XEC_FO_INLINE: return ApplyAs<CFoInline>(node, with(ApplyInline));
    case XEC_FO_BLOCK: return ApplyAs<CFoBlock>(node, with(ApplyBlock));
    case XEC_FO_INITIAL_PROPERTY_SET: return ApplyAs<CFoInitialPropertySet>(node, with(ApplyInitialPropertySet));
    case XEC_FO_EXTERNAL_GRAPHIC: return ApplyAs<CFoExternalGraphic>(node, with(ApplyExternalGraphic));
    case XEC_FO_TABLE_CELL: return ApplyAs<CFoTableCell>(node, with(ApplyTableCell));
    default:
        // MathML elements are recognised by a family bit in the code rather than by one case each.
        if (node->m_typeCode & XEC_FAMILY_MATHML)
            ApplyAs<CMathMLNode>(node, with(ApplyMathML));
        return;
    }
}

// Text that a reader drops unless xml:space keeps it: tabs and line breaks as well as spaces.
bool IsXmlWhiteSpaceOnly(Text text)
{
    return !text.empty() && text.find_first_not_of(u" \t\r\n") == Text::npos;
}

CStringW PointsText(int units)
{
    CStringW text;
    FormatLengthPoints(units, text);
    return text;
}

void SetAttributeText(XmlNode& element, const char16_t* name, const CStringW& value)
{
    element.setAttribute(name, value.View());
}

// bango-* of a MathML element whose numbering type is 1 or more.
void WriteNumbering(const CKasenRenbanProperties& record, XmlNode& element)
{
    // Types below RenbanType::kMaru write nothing at all, neither bango-type nor the other bango
    // attributes.
    if (record.m_renbanType < RenbanType::kMaru)
        return;
    // A type above kString has no keyword and is written as an empty bango-type.
    element.setAttribute(u"bango-type", record.m_renbanType <= RenbanType::kString ? kNumberings[record.m_renbanType - 1] : u"");
    if (record.m_renbanType == RenbanType::kString)
        SetAttributeText(element, u"bango-string", record.m_renbanString);
    // bango-force is written only when positive.
    if (record.m_renbanForce > 0) {
        CStringW force;
        force.Format(u"%d", record.m_renbanForce);
        SetAttributeText(element, u"bango-force", force);
    }
    // An empty face name writes no bango-font-family.
    const std::string_view face = FaceNameView(record.m_renbanFace);
    if (!face.empty())
        element.setAttribute(u"bango-font-family", Cp932ToWide(face));
    // Kept unreadable text wins over the numeric size, and a size of 0 writes nothing.
    if (record.KeepsUnreadableSizeText())
        SetAttributeText(element, u"bango-font-size", record.m_unreadableRenbanSizeText);
    else if (record.m_renbanSize != 0)
        SetAttributeText(element, u"bango-font-size", PointsText(record.m_renbanSize));
}

}  // namespace

const char16_t* TableCellBorderStyleName(int style)
{
    // Codes 1, 3 and 4 index kStyles at 0, 2 and 3, giving "solid", "dotted" and "dashed".
    return style == 1 || style == 3 || style == 4 ? kStyles[style - 1] : nullptr;
}

void SetAttribute(CQNXMLNode* node, const CStringW& name, const CStringW& value)
{
    // A null node is ignored.
    if (!node)
        return;
    // The pair is stored raw first, so the mathunderlinewidth check in ApplyMathFormatting sees
    // every attribute given so far, this one included.
    node->StoreAttribute(name, value);
    ApplyElement(node, name.View(), value);
}

void ApplyAttributeToFields(CQNXMLNode* node, std::u16string_view name, const CStringW& value)
{
    if (node)
        ApplyElement(node, name, value);
}

void WriteMathMLAttributes(const CQNXMLNode* node, XmlNode& element)
{
    // Nodes that are not MathML write nothing.
    const auto* math = dynamic_cast<const CMathMLNode*>(node);
    if (!math)
        return;
    const int code = math->m_typeCode;
    // Elements with codes in the range XEC_MI to XEC_MTEXT get the formatting attributes and
    // return; other MathML elements take the structure branch below.
    if (code >= XEC_MI && code <= XEC_MTEXT) {
        // A blank flag of 1, or text made only of spaces, tabs and line breaks, asks readers to
        // keep the text.
        if (math->GetBlank() == 1 || IsXmlWhiteSpaceOnly(math->GetText().View()))
            element.setAttribute(u"xml:space", u"preserve");
        // mathfamily is always written, even for an empty face.
        element.setAttribute(u"mathfamily", Cp932ToWide(FaceNameView(math->m_fontFace)));
        // The size's magnitude; the one size without a positive counterpart is taken as the largest.
        const int size = math->m_fontSize == INT_MIN ? INT_MAX : std::abs(math->m_fontSize);
        // The kept text is used only while the size still equals the one noted beside it; after
        // any change to m_fontSize the new size is written instead.
        const bool sizeUnread = !math->m_unreadableSizeText.IsEmpty() &&
                                math->m_fontSize == math->m_sizeBesideUnreadableText;
        SetAttributeText(element, u"mathsize", sizeUnread ? math->m_unreadableSizeText : PointsText(size));
        // Only exactly 700 and exactly 1 count, the values the mathvariant reading sets.
        const bool bold = math->m_fontWeight == 700;
        const bool italic = math->m_fontItalic == 1;
        if (bold || italic)
            element.setAttribute(u"mathvariant", bold && italic ? u"bold-italic" : bold ? u"bold" : u"italic");
        // A colour of 0 writes no mathcolor, so a black mathcolor that was read in is not written
        // back; likewise a background of 0xFFFFFF writes no mathbackground.
        if (math->m_color != 0)
            SetAttributeText(element, u"mathcolor", FormatColorValue(math->m_color));
        if (math->m_backgroundColor != 0xFFFFFF)
            SetAttributeText(element, u"mathbackground", FormatColorValue(math->m_backgroundColor));
        // Styles outside the seven keywords write nothing. A width is written only as "thick", for
        // a solid underline of width 3; reading the style back without a width sets width 1 again.
        if (math->m_underlineStyle >= LineStyle::kSolid && math->m_underlineStyle <= LineStyle::kWave) {
            element.setAttribute(u"mathunderlinestyle", kStyles[math->m_underlineStyle - 1]);
            if (math->m_underlineStyle == LineStyle::kSolid && math->m_underlineWidth == 3)
                element.setAttribute(u"mathunderlinewidth", u"thick");
        }
        if (const auto* mo = dynamic_cast<const CMathMLMo*>(math); mo && mo->m_stretchy)
            element.setAttribute(u"stretchy", u"true");
        WriteNumbering(*math, element);
        return;
    }
    // Elements that are not tokens write border-after and numbering only when an after style is
    // set, so their numbering is written only together with that style.
    if (math->m_afterStyle != LineStyle::kNone) {
        if (math->m_afterStyle >= LineStyle::kSolid && math->m_afterStyle <= LineStyle::kWave)
            element.setAttribute(u"border-after-style", kStyles[math->m_afterStyle - 1]);
        if (math->m_afterWidth == 3)
            element.setAttribute(u"border-after-width", u"thick");
        WriteNumbering(*math, element);
    }
    if ((code == XEC_MATH || code == XEC_MROW) && math->m_class == XCC_CYUKAI)
        element.setAttribute(u"qntype", u"cyukai");
    if (const auto* frac = dynamic_cast<const CMathMLFrac*>(math); frac && frac->m_bevelled)
        element.setAttribute(u"bevelled", u"true");
    // open and close are always written for mfenced, even when empty.
    if (const auto* fenced = dynamic_cast<const CMathMLFenced*>(math)) {
        SetAttributeText(element, u"open", fenced->m_open);
        SetAttributeText(element, u"close", fenced->m_close);
    }
    if (code == XEC_MTABLE) {
        if (math->m_borderStyle == LineStyle::kSolid)
            element.setAttribute(u"frame", u"solid");
        // Centre is not written. Any code other than left, right or centre is written as "center".
        if (math->m_textAlign != TextAlign::kCenter)
            element.setAttribute(u"columnalign", math->m_textAlign == TextAlign::kLeft ? u"left" : math->m_textAlign == TextAlign::kRight ? u"right" : u"center");
    }
}

COLORREF ParseColorValue(const CStringW& text)
{
    // Trimming and lowering work on a copy, so names match in any case and the hex digit test
    // needs only lower-case letters.
    CStringW value = text;
    value.TrimLeft();
    value.TrimRight();
    value.MakeLower();
    for (const NamedColor& named : kNamedColors)
        if (value.View() == named.lower)
            return named.color;
    // Text that is neither a colour name nor begins with '#' gives black.
    if (value.GetAt(0) != u'#')
        return 0;
    const Text digits = value.View().substr(1);
    // Gives the value of a lower-case hex digit, or -1 otherwise. In the short form each digit is
    // multiplied by 17, so "#abc" gives 0xAA, 0xBB and 0xCC.
    const auto hexValue = [](char16_t unit) -> int {
        if (unit >= u'0' && unit <= u'9')
            return unit - u'0';
        if (unit >= u'a' && unit <= u'f')
            return unit - u'a' + 10;
        return -1;
    };
    // The short form "#rgb" stands for "#rrggbb", as style sheets read it.
    if (digits.size() == 3 && hexValue(digits[0]) >= 0 && hexValue(digits[1]) >= 0 && hexValue(digits[2]) >= 0)
        return RGB(static_cast<BYTE>(hexValue(digits[0]) * 17), static_cast<BYTE>(hexValue(digits[1]) * 17),
                   static_cast<BYTE>(hexValue(digits[2]) * 17));
    // Otherwise read as the runtime's "%x": spaces, a sign, an optional 0x, hex digits.
    size_t at = 0;
    // For example "#ff8000" scans to 0xFF8000, which gives red 0xFF, green 0x80 and blue 0x00.
    while (at < digits.size() && IsWideSpace(digits[at]))
        ++at;
    bool negative = false;
    // A leading '-' negates modulo 2^32, so "#-1" becomes 0xFFFFFFFF, which is white.
    if (at < digits.size() && (digits[at] == u'-' || digits[at] == u'+'))
        negative = digits[at++] == u'-';
    // 0x is skipped only when a hex digit follows it, so "#0x" reads the '0', stops at 'x' and
    // gives black.
    if (at + 2 < digits.size() && digits[at] == u'0' && digits[at + 1] == u'x' && hexValue(digits[at + 2]) >= 0)
        at += 2;
    // uint32_t keeps only the low 32 bits when there are more than eight digits, and any text
    // after the digits is ignored.
    uint32_t number = 0;
    for (; at < digits.size() && hexValue(digits[at]) >= 0; ++at)
        number = number * 16 + static_cast<uint32_t>(hexValue(digits[at]));
    if (negative)
        number = 0u - number;
    // The low 24 bits are read as 0xRRGGBB and passed to RGB() channel by channel.
    return RGB(static_cast<BYTE>((number >> 16) & 0xFF), static_cast<BYTE>((number >> 8) & 0xFF),
               static_cast<BYTE>(number & 0xFF));
}

CStringW FormatColorValue(COLORREF color)
{
    // The first match in table order wins, so RGB(0x80, 0x80, 0x80) writes "Gray", which
    // ParseColorValue reads back to the same colour.
    for (const NamedColor& named : kNamedColors)
        if (named.color == color)
            return CStringW(named.capitalised);
    CStringW text;
    // Two lower-case hex digits per channel, which ParseColorValue reads back to the same colour.
    text.Format(u"#%02x%02x%02x", static_cast<int>(GetRValue(color)), static_cast<int>(GetGValue(color)),
                static_cast<int>(GetBValue(color)));
    return text;
}
