/*
 * Builds the label texts an export puts before questions, and the blanks that stand in for hidden
 * answers. Question labels are empty for a null or literal part; vertical writing uses kanji or
 * full-width digits, horizontal writing half-width digits in brackets.
 */
#include "export/export_labels.h"

#include "base/number_labels.h"

namespace {

constexpr char16_t kFullWidthSpace = u'\u3000';

bool IsQuestionPart(const EXPORT_PART* part) { return part != nullptr && part->kind != ExportPartKind::kLiteral; }

// A number in a label: half-width digits, or full-width ones in vertical writing.
CStringW Number(int value, bool vertical)
{
    CStringW text;
    if (vertical)
        FormatFullWidthNumber(value, text, 1);
    else
        text.Format(u"%d", value);
    return text;
}

}  // namespace

// Reads leading whitespace, an optional sign, then digits up to the first other character: "
// -12abc" gives -12, and text with no digits gives 0.
int ReadLabelNumber(std::u16string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    long long value = 0;
    bool digits = false;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        digits = true;
        // Accumulation stops once the value reaches the int maximum, so the long long cannot
        // overflow: "3000000000" is clamped to 2147483647, and its negative gives -2147483647.
        if (value < 0x7fffffffLL)
            value = value * 10 + (text[at] - u'0');
    }
    if (!digits)
        return 0;
    if (value > 0x7fffffffLL)
        value = 0x7fffffffLL;
    return static_cast<int>(negative ? -value : value);
}

CStringW MajorNumberLabel(const EXPORT_PART* part, bool vertical)
{
    CStringW text;
    if (!IsQuestionPart(part))
        return text;
    if (vertical)
        FormatKanjiNumber(part->major, text, 1);
    else
        text.Format(u"[%d]", part->major);
    return text;
}

CStringW MinorNumberLabel(const EXPORT_PART* part, bool vertical)
{
    CStringW text;
    if (!IsQuestionPart(part))
        return text;
    if (vertical)
        FormatFullWidthNumber(part->minor, text, 1);
    else
        text.Format(u"　(%d)", part->minor);
    return text;
}

// Type 2 with p1 5, p2 4 and p3 20 gives "(各5点×4=20点)"; a type outside 1 to 4 gives an empty text.
CStringW PointsLabelText(const POINTS_LABEL& label, const EXPORT_PART* part, bool vertical)
{
    if (!IsQuestionPart(part))
        return CStringW();
    const CStringW p1 = Number(label.p1, vertical);
    const CStringW p2 = Number(label.p2, vertical);
    const CStringW p3 = Number(label.p3, vertical);
    switch (label.type) {
    case 1:
        return u"(" + p3 + u"点)";
    case 2:
        return u"(各" + p1 + u"点×" + p2 + u"=" + p3 + u"点)";
    case 3:
        return u"(各" + p1 + u"点:計" + p3 + u"点)";
    case 4:
        // A part with a minor number above zero gets a plain bracket; otherwise the total marker
        // comes before p3.
        return (part->minor > 0 ? CStringW(u"(") : CStringW(u"(計")) + p3 + u"点)";
    default:
        return CStringW();
    }
}

bool IsHiddenAnswerContainer(std::u16string_view id, bool answersVisible)
{
    // The marker may appear anywhere in the id, whereas the math check below needs the attribute
    // to equal it exactly.
    return !answersVisible && id.find(u"cyukai") != std::u16string_view::npos;
}

bool IsHiddenMathAnswer(const XmlNode& element, bool answersVisible)
{
    if (answersVisible || element.nodeType() != XmlNodeType::Element)
        return false;
    const std::optional<std::u16string> type = element.getAttribute(u"qntype");
    return type && *type == u"cyukai";
}

std::u16string AnswerBlanks(std::u16string_view text, char16_t halfBlank)
{
    std::u16string blanks;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A surrogate pair yields one blank, chosen by its high half; an unpaired surrogate gets a
        // blank of its own.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        blanks += IsHalfWidthChar(unit) ? halfBlank : kFullWidthSpace;
    }
    return blanks;
}
