// The texts that both page exports write for question numbers and points labels, the same in
// the HTML page and the text file, and the blanks they write for hidden in-text answers.
#pragma once

#include "base/wide_string.h"
#include "export/xsl_fo_reader.h"

#include <string_view>

// The attributes of a points label, read as decimal integers (missing or unreadable: 0).
struct POINTS_LABEL {
    int type = 0;
    int p1 = 0;
    int p2 = 0;
    int p3 = 0;
};

// Decimal integer at the start of text as "%d" reads it; 0 when there is none.
int ReadLabelNumber(std::u16string_view text);

// The label of a major question number: "[3]", or the kanji numeral in vertical writing. Empty
// without a question part (past the end of the part list or a literal part).
CStringW MajorNumberLabel(const EXPORT_PART* part, bool vertical);
// The label of a minor question number: U+3000 "(2)", or the full-width number in vertical
// writing; empty without a question part.
CStringW MinorNumberLabel(const EXPORT_PART* part, bool vertical);
// The points label of the given type; empty for types outside 1 to 4 and without a question part.
CStringW PointsLabelText(const POINTS_LABEL& label, const EXPORT_PART* part, bool vertical);

// Whether an inline container with this id holds an in-text answer that must not be shown: the
// answers are hidden in the program (the print file itself does not say so).
bool IsHiddenAnswerContainer(std::u16string_view id, bool answersVisible);
// Whether a MathML "math" or "mrow" element is an in-text answer that must not be shown.
bool IsHiddenMathAnswer(const XmlNode& element, bool answersVisible);
// A hidden answer's text as blanks: one per character (a surrogate pair is one), halfBlank for a
// half-width character and U+3000 for every other, so the answer keeps its width.
std::u16string AnswerBlanks(std::u16string_view text, char16_t halfBlank);

// Sets a flag for as long as it lives when asked to (a flag already set stays set); the former
// value comes back after. The exports mark the content of a hidden answer with it.
class ScopedFlag {
public:
    ScopedFlag(bool& flag, bool set) : m_flag(flag), m_former(flag) { m_flag = m_former || set; }
    ~ScopedFlag() { m_flag = m_former; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
    bool m_former;
};
