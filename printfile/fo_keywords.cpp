/*
 * Turns property codes into the FO attribute keywords the writers share, and writes a record's
 * numbering attributes onto an element. Text bound for a stylesheet value template has its braces
 * doubled, and plain text passes unchanged. Codes outside a table's range give null, except
 * numbering types, which give an empty value.
 */
#include "printfile/fo_keywords.h"

#include "platform/codepage.h"
#include "printfile/template_emitters.h"

const char16_t* LineStyleKeyword(int style)
{
    static const char16_t* const names[] = {u"solid", u"double", u"dotted", u"dashed",
                                            u"dot-dash", u"dot-dot-dash", u"wave"};
    // Codes are 1-based: style 1 gives solid and 7 gives wave, while 0 or 8 gives null.
    return style >= 1 && style <= 7 ? names[style - 1] : nullptr;
}

const char16_t* BackgroundPatternKeyword(int pattern)
{
    static const char16_t* const names[] = {u"horizontal", u"vertical", u"fdiagonal",
                                            u"bdiagonal",  u"cross",    u"diagcross"};
    return pattern >= 1 && pattern <= 6 ? names[pattern - 1] : nullptr;
}

const char16_t* NumberingTypeKeyword(int type)
{
    static const char16_t* const names[] = {u"maru", u"kakko", u"kana", u"alpha", u"alpha-cap", u"string"};
    // Unlike the other tables, an unknown type gives an empty string rather than null, so the
    // attribute is still written, empty.
    return type >= 1 && type <= 6 ? names[type - 1] : u"";
}

CStringW FaceNameText(const char (&face)[LF_FACESIZE])
{
    return CStringW(std::u16string_view(Cp932ToWide(FaceNameView(face))));
}

CStringW TextForPlace(const CStringW& text, AttributeTextPlace place)
{
    // Plain text, or text without braces, is returned as it stands.
    if (place == AttributeTextPlace::Plain || text.View().find_first_of(u"{}") == std::u16string_view::npos)
        return text;
    std::u16string doubled;
    for (const char16_t unit : text.View()) {
        doubled += unit;
        // Each brace is written twice, so a{b} becomes a{{b}}.
        if (unit == u'{' || unit == u'}')
            doubled += unit;
    }
    return CStringW(std::u16string_view(doubled));
}

void WriteNumberingAttributes(XmlNode& element, const CKasenRenbanProperties& numbering, AttributeTextPlace place)
{
    // A record with no numbering type writes no attribute at all.
    if (numbering.m_renbanType <= RenbanType::kNone)
        return;
    const auto setText = [&](const char16_t* name, const CStringW& text) {
        element.setAttribute(name, TextForPlace(text, place).View());
    };
    element.setAttribute(u"bango-type", NumberingTypeKeyword(numbering.m_renbanType));
    // Only the string type writes its own string.
    if (numbering.m_renbanType == RenbanType::kString)
        setText(u"bango-string", numbering.m_renbanString);
    if (numbering.m_renbanForce > 0) {
        CStringW force;
        force.Format(u"%d", numbering.m_renbanForce);
        element.setAttribute(u"bango-force", force.View());
    }
    if (!FaceNameView(numbering.m_renbanFace).empty())
        setText(u"bango-font-family", FaceNameText(numbering.m_renbanFace));
    // A size text kept as read wins over the numeric size, which is written as half points only
    // when nonzero.
    if (numbering.KeepsUnreadableSizeText()) {
        setText(u"bango-font-size", CStringW(numbering.m_unreadableRenbanSizeText.View()));
    } else if (numbering.m_renbanSize != 0) {
        element.setAttribute(u"bango-font-size", FormatHalfPoints(numbering.m_renbanSize).View());
    }
}
