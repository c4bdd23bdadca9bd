/*
 * Builds and paints the question-number labels. QuestionNumberText picks a label's text from its
 * style, number, writing direction and level. Measure calls it on every pass with the number the
 * subclass reads, so the text is never stored. SetStyle chooses the font once per style change;
 * Measure, Layout and MoveBy then keep a separate style-2 frame rectangle in step with the
 * character box, and Draw outlines it. The root walks at the end restyle every label of one class,
 * or read the style of the first one found.
 */
#include "nodes/question_numbers.h"

#include "base/gdi_cache.h"
#include "base/length_units.h"
#include "base/number_labels.h"
#include "nodes/display_map.h"
#include "nodes/edit_print.h"
#include "nodes/node_text.h"

#include <cstring>

namespace {

constexpr char16_t kIdeographicSpace = u'\u3000';
constexpr COLORREF kScreenLabelColor = 0xFF00FF;
constexpr COLORREF kPrintLabelColor = 0x000000;

// Faces in code page 932.
constexpr const char kMsMinchoFace[] = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";                          // ＭＳ 明朝
constexpr const char kMsGothicFace[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";          // ＭＳ ゴシック
constexpr const char kMsPGothicFace[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ Ｐゴシック

CStringW FullWidth(int n)
{
    CStringW text;
    FormatFullWidthNumber(n, text, 2);
    return text;
}

CStringW Kanji(int n)
{
    CStringW text;
    FormatKanjiNumber(n, text, 2);
    return text;
}

CStringW Circled(int n)
{
    CStringW text;
    FormatCircledNumber(n, text);
    return text;
}

// The number between brackets; a one-digit number's padding space goes in front of the brackets.
CStringW Bracketed(char16_t open, const CStringW& x, char16_t close)
{
    CStringW text;
    if (x.GetAt(0) == kIdeographicSpace) {
        text += kIdeographicSpace;
        text += open;
        text += CStringW(x.View().substr(1));
    } else {
        text += open;
        text += x;
    }
    text += close;
    return text;
}

CStringW Trimmed(const CStringW& x)
{
    // Removes at most one leading ideographic space; a text without one comes back unchanged.
    return x.GetAt(0) == kIdeographicSpace ? CStringW(x.View().substr(1)) : x;
}

CStringW Formatted(const char16_t* format, int n)
{
    CStringW text;
    text.Format(format, n);
    return text;
}

// The brackets of the bracketed styles: horizontal ASCII formats of styles 1 and 4 to 7, the
// full-width pairs of every bracketed form.
struct BRACKETS {
    char16_t open;
    char16_t close;
    const char16_t* majorFormat;  // horizontal writing, ASCII digits
    const char16_t* subFormat;
};

// Unknown styles arrive here as 0 and take the default square-bracket pair. majorFormat and
// subFormat are null only for styles 9 and 10. MajorText sends those two through Bracketed, and
// SubText sends them to MajorText (style 8 and above), so Formatted never receives a null format.
BRACKETS BracketsOf(QUESTION_NUMBER_STYLE style)
{
    switch (style) {
    case 1: return {u'（', u'）', u"(%d)", u"\u3000(%d)"};
    case 4: case 12: return {u'【', u'】', u"【%d】", u"\u3000【%d】"};
    case 5: case 13: return {u'〔', u'〕', u"〔%d〕", u"\u3000〔%d〕"};
    case 6: case 14: return {u'〈', u'〉', u"〈%d〉", u"\u3000〈%d〉"};
    case 7: case 15: return {u'《', u'》', u"《%d》", u"\u3000《%d》"};
    case 9: return {u'［', u'］', nullptr, nullptr};
    case 10: return {u'（', u'）', nullptr, nullptr};
    default: return {u'［', u'］', u"[%d]", u"\u3000[%d]"};
    }
}

bool IsKnownStyle(QUESTION_NUMBER_STYLE style) { return style >= 1 && style <= 15; }

// Styles whose number is in kanji between brackets in both writings.
bool IsBracketedKanji(QUESTION_NUMBER_STYLE style) { return style == 9 || style == 10 || (style >= 12 && style <= 15); }

CStringW MajorText(QUESTION_NUMBER_STYLE style, int n, bool vertical)
{
    // Out-of-range styles, including 0 and negatives, become 0, so BracketsOf and the switch below
    // both take their default form.
    if (!IsKnownStyle(style))
        style = 0;
    const BRACKETS brackets = BracketsOf(style);
    // Styles 9, 10 and 12 to 15 leave here, before the switch, so for them BracketsOf only
    // supplies the bracket characters.
    if (IsBracketedKanji(style))
        return Bracketed(brackets.open, Kanji(n), brackets.close);
    switch (style) {
    // Horizontal styles 2 and 3 both give unpadded full-width digits; they differ only in vertical
    // writing, kanji against full-width.
    case 2: return vertical ? Kanji(n) : Trimmed(FullWidth(n));
    case 3: return vertical ? FullWidth(n) : Trimmed(FullWidth(n));
    // The circled number is flanked by ideographic spaces in vertical writing only.
    case 8: return vertical ? CStringW(kIdeographicSpace) + Circled(n) + kIdeographicSpace : Circled(n);
    case 11: return vertical ? Kanji(n) : Trimmed(Kanji(n));
    default:  // 1, 4 to 7 and the fallback
        // Example: style 1 with n 3 gives the full-width three in （ and ） when vertical, and
        // "(%d)" formatted to "(3)" when horizontal.
        return vertical ? Bracketed(brackets.open, FullWidth(n), brackets.close) : Formatted(brackets.majorFormat, n);
    }
}

CStringW SubText(QUESTION_NUMBER_STYLE style, int n, bool vertical)
{
    if (!IsKnownStyle(style))
        style = 0;
    // A style-8 sub label is the same text as a major one in both directions.
    if (style == 8)
        return MajorText(style, n, vertical);
    if (vertical) {
        // Every form but the circled one ends with a space after its closing bracket or number.
        if (style == 2 || style == 11)
            return Kanji(n) + kIdeographicSpace;
        if (style == 3)
            return FullWidth(n) + kIdeographicSpace;
        // The bracketed styles reuse the vertical major text: style 1 with sub number 2 gives the
        // full-width two in （ and ）, followed by one ideographic space.
        return MajorText(style, n, true) + kIdeographicSpace;
    }
    // Horizontal styles 9 to 15 print the sub number exactly like a major one; only 1 to 7 and the
    // fallback differ below.
    if (style >= 8)
        return MajorText(style, n, false);
    if (style == 2 || style == 3) {
        const CStringW fw = FullWidth(n);
        // A leading ideographic space is added only when the full-width text lacks one, so
        // horizontal style-2 and style-3 sub labels always start with one.
        return fw.GetAt(0) == kIdeographicSpace ? fw : CStringW(kIdeographicSpace) + fw;
    }
    return Formatted(BracketsOf(style).subFormat, n);
}

}  // namespace

CStringW QuestionNumberText(QUESTION_NUMBER_STYLE style, int number, bool vertical, bool subQuestion)
{
    return subQuestion ? SubText(style, number, vertical) : MajorText(style, number, vertical);
}

bool IsMinchoNumberStyle(QUESTION_NUMBER_STYLE style)
{
    // Styles 1, 4 to 7 and 10 are absent here, as are unknown values, so SetStyle sets them in
    // Gothic.
    switch (style) {
    case 2: case 3: case 8: case 9: case 11: case 12: case 13: case 14: case 15: return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// CEditQuestionNumber

CEditQuestionNumber::CEditQuestionNumber(EDIT_NODE_KIND kind, QUESTION_NUMBER_STYLE style, int vertical)
    : CEditChar(kind, vertical)
{
    SetStyle(style, vertical);
}

void CEditQuestionNumber::SetStyle(QUESTION_NUMBER_STYLE style, int vertical)
{
    // The frame fields are reset on every style change; Measure sets the inset and size again, and
    // Layout rebuilds the rectangle only for style 2.
    m_frameLeftInset = 0;
    m_frameTopInset = 0;
    m_frameRect = RECT{};
    m_frameWidth = 0;
    m_frameHeight = 0;
    m_style = style;
    std::string face;
    if (IsMinchoNumberStyle(style)) {
        face = kMsMinchoFace;
    } else {
        face = vertical ? kMsGothicFace : kMsPGothicFace;
        // Only the Gothic branch sets a height. A negative LOGFONT height means character height.
        // Mincho styles keep whatever height the font record already held.
        m_lf.Edit()->lfHeight = -PointsToHmm(10, 5);
    }
    // The '@' prefix selects the vertical-writing variant of a Windows face. Escapement and
    // orientation are in tenths of a degree, so 2700 turns the glyphs by 270 degrees for vertical
    // lines.
    if (vertical)
        face.insert(face.begin(), '@');
    {
        auto font = m_lf.Edit();
        CopyFaceName(font->lfFaceName, face);
        font->lfEscapement = vertical ? 2700 : 0;
        font->lfOrientation = vertical ? 2700 : 0;
    }
    // This must follow the LOGFONT edits so that the node's font properties take the new face,
    // height and turn.
    LogFontToFontProperties();
}

void CEditQuestionNumber::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    const bool vertical = map != nullptr && map->IsVertical();
    // The text is rebuilt on every measure, so a renumbered question shows its new number at the
    // next layout without any change to the label.
    const CStringW text = QuestionNumberText(m_style, Number(), vertical, IsSubQuestionLabel());
    SetText(text);
    CEditChar::Measure(dc, map, context);
    // The frame starts as the whole measured box; only a style-2 text that begins with an
    // ideographic space is narrowed below.
    m_frameLeftInset = 0;
    m_frameTopInset = 0;
    m_frameWidth = m_width;
    m_frameHeight = m_height;
    // A text with trailing spaces but no leading one keeps its full frame width.
    if (m_style == 2 && text.GetAt(0) == kIdeographicSpace && dc != nullptr) {
        int spaceWidth = 0;
        CFont font;
        CMeasuringDC measuring(dc);
        // If the measuring DC or the font cannot be made, or the extent call fails, spaceWidth
        // stays 0 and the frame keeps the full box.
        if (CDC* target = measuring.Get(); target != nullptr && CreateFont(&font)) {
            const HFONT previous = target->SelectObject(font);
            SIZE extent{};
            if (GetNodeTextExtent(target, OptionsOf(context), CStringW(kIdeographicSpace), &extent))
                spaceWidth = extent.cx;
            target->SelectObject(previous);
        }
        const std::u16string_view units = text.View();
        const size_t leading = units.find_first_not_of(kIdeographicSpace);
        const size_t trailingFrom = units.find_last_not_of(kIdeographicSpace);
        const int leadingCount = static_cast<int>(leading == std::u16string_view::npos ? units.size() : leading);
        const int trailingCount =
            trailingFrom == std::u16string_view::npos ? 0 : static_cast<int>(units.size() - 1 - trailingFrom);
        m_frameLeftInset = leadingCount * spaceWidth;
        m_frameWidth -= (leadingCount + trailingCount) * spaceWidth;
    }
    // Positive letter spacing is taken off the frame width for every style, though only style 2
    // draws the frame.
    if (context != nullptr && context->letterSpacing > 0)
        m_frameWidth -= context->letterSpacing;
}

void CEditQuestionNumber::Layout(LAYOUT_CONTEXT* context, int)
{
    CEditChar::Layout(context, 0);
    if (m_style == 2) {
        // The frame keeps the layout box's top, because m_frameTopInset is not applied; its right
        // and bottom edges come from the measured width and height.
        m_frameRect = m_rcLayout;
        m_frameRect.left += m_frameLeftInset;
        m_frameRect.right = m_frameRect.left + m_frameWidth;
        m_frameRect.bottom = m_frameRect.top + m_frameHeight;
    }
}

bool CEditQuestionNumber::MoveBy(int dx, int dy)
{
    CEditChar::MoveBy(dx, dy);
    // Shifting the frame with the character keeps the outline over the number when the node is
    // moved.
    if (m_style == 2)
        MoveRect(&m_frameRect, dx, dy);
    return true;
}

void CEditQuestionNumber::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // A hidden value of 2 skips the label entirely; other hidden values still draw.
    if (m_hidden == 2 || dc == nullptr || map == nullptr)
        return;
    // The colour is chosen on every draw from the DC, so one node shows both colours without being
    // restyled.
    m_color = dc->IsPrinting() ? kPrintLabelColor : kScreenLabelColor;
    CEditChar::Draw(dc, map, context);
    if (m_style != 2)
        return;
    RECT frame = m_frameRect;
    // The frame is kept in document coordinates and converted only for drawing. The hollow brush
    // leaves the number inside visible, and the pen takes the label's colour.
    map->DocToDeviceRect(&frame);
    const HGDIOBJ previousBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    const HPEN previousPen = dc->SelectObject(GetSolidPen(m_color));
    dc->Rectangle(&frame);
    // The pen and then the brush are put back, in reverse order of selection, leaving the DC as it
    // was.
    dc->SelectObject(previousPen);
    dc->SelectObject(previousBrush);
}

void CEditQuestionNumber::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The style goes before the base form when storing and when loading; the two orders must
        // stay the same or the stream is misread.
        ar << int32_t(m_style);
        CEditChar::Serialize(ar);
        return;
    }
    int32_t style = 0;
    ar >> style;
    CEditChar::Serialize(ar);
    // Loading assigns m_style directly rather than calling SetStyle, so the font fields stay as
    // the base class read them and the frame waits for the next Measure.
    m_style = style;
}

// ---------------------------------------------------------------------------------------------
// The two label classes

CObject* CEditDmonno::CreateObject() { return new CEditDmonno; }
QN_IMPLEMENT_RUNTIMECLASS(CEditDmonno, CEditChar, 1, CEditDmonno::CreateObject)

CEditDmonno::CEditDmonno(QUESTION_NUMBER_STYLE style, int vertical)
    : CEditQuestionNumber(EditKind::Code(EditKind::kDmonno), style, vertical)
{
}

CObject* CEditMonno::CreateObject() { return new CEditMonno; }
QN_IMPLEMENT_RUNTIMECLASS(CEditMonno, CEditChar, 1, CEditMonno::CreateObject)

CEditMonno::CEditMonno(QUESTION_NUMBER_STYLE style, int vertical)
    : CEditQuestionNumber(EditKind::Code(EditKind::kMonno), style, vertical)
{
}

// ---------------------------------------------------------------------------------------------
// Root walks

namespace {

// Calls visit on every label of type T below node, depth first in document order; labels' own
// children are not visited. Stops when visit returns true.
template <typename T, typename Visit>
bool VisitLabels(CEditNode* node, Visit& visit)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr)
            continue;
        // Descent stops at a label, so a label nested inside another label is never reached.
        if (auto* label = dynamic_cast<T*>(child)) {
            if (visit(label))
                return true;
            continue;
        }
        if (VisitLabels<T>(child, visit))
            return true;
    }
    return false;
}

template <typename T>
void SetAllStyles(CEditNode* root, QUESTION_NUMBER_STYLE style)
{
    // Every label takes the root's direction rather than its own. The visitor returns false so the
    // walk never stops early, and MarkDirty has the label measured again.
    auto visit = [style, vertical = root->m_vertical](T* label) {
        label->SetStyle(style, vertical);
        label->MarkDirty();
        return false;
    };
    VisitLabels<T>(root, visit);
}

template <typename T>
int FirstStyle(CEditNode* root)
{
    // Returns -1 when the root holds no label of the type; the visitor returns true at the first
    // label, ending the walk there.
    int style = -1;
    auto visit = [&style](T* label) {
        style = label->GetStyle();
        return true;
    };
    VisitLabels<T>(root, visit);
    return style;
}

}  // namespace

void CEditPrint::SetAllDmonnoStyle(int style) { SetAllStyles<CEditDmonno>(this, style); }
void CEditPrint::SetAllMonnoStyle(int style) { SetAllStyles<CEditMonno>(this, style); }
int CEditPrint::GetFirstDmonnoStyle() { return FirstStyle<CEditDmonno>(this); }
int CEditPrint::GetFirstMonnoStyle() { return FirstStyle<CEditMonno>(this); }
