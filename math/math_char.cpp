/*
 * Represents one formula character node and the three nodes built on it: a line break carrying
 * four 32-bit line fields, a sigma and an integral, which each keep a second glyph font. Style
 * moves between the node and an XML element through font, colour, border, character and numbering
 * records, and the LOGFONT and the records are re-synced around each copy. Measure adds room for
 * operator characters and, for variable-pitch ASCII glyphs, records overhangs from ABC widths.
 * Layout can centre the glyph on the row's axis, and Draw writes it as wide or code page 932 text.
 * Serialization writes a subclass's fields before its base's; reading parses into locals, runs the
 * base, then assigns.
 */
#include "math/math_char.h"

#include "base/default_fonts.h"
#include "base/element_classes.h"
#include "base/gdi_cache.h"
#include "nodes/caret.h"
#include "nodes/display_map.h"
#include "nodes/node_archive.h"
#include "nodes/node_text.h"
#include "platform/codepage.h"

namespace {

constexpr int kOperatorRoom = 100;   // extra width of an operator, 1 mm
// Half of kOperatorRoom, so the glyph that Draw shifts ends up centred in the room that Measure
// adds.
constexpr int kOperatorShift = 50;   // its glyph stands in the middle of that room
constexpr COLORREF kAnswerRed = 0x0000FF;
// This is the variable-pitch bit of lfPitchAndFamily; Measure looks up ABC overhangs only for
// fonts with this bit set.
constexpr uint32_t kVariablePitch = 2;
constexpr int kMoCode = 517;
// Four 32-bit line fields make the 16 bytes of a CEditMathCR line record.
constexpr DWORD kLineRecordSize = 16;

template <typename Record>
const Record* RecordOf(CQNXMLNode* element)
{
    return dynamic_cast<const Record*>(element);
}

// The element as a MathML node, or null. Every record a formula character copies is then reached
// without a search per record; tokens, the usual elements, are known by their code.
CMathMLNode* MathElementOf(CQNXMLNode* element)
{
    // Element must not be null. An exact type match takes the cheap static cast; subclasses and
    // other codes fall through to dynamic_cast, which gives the same result.
    switch (element->m_typeCode) {
    case XEC_MI:
    case XEC_MN:
    case XEC_MTEXT:
        if (typeid(*element) == typeid(CMathMLToken))
            return static_cast<CMathMLToken*>(element);
        break;
    case XEC_MO:
        if (typeid(*element) == typeid(CMathMLMo))
            return static_cast<CMathMLMo*>(element);
        break;
    default:
        break;
    }
    return dynamic_cast<CMathMLNode*>(element);
}

// A copy of the node's font given an installed face, the way the big-operator signs keep theirs.
LOGFONTA GlyphFontWithFace(const LOGFONTA& font, const char* face)
{
    LOGFONTA glyph = font;
    ApplyInstalledFontFace(&glyph, face);
    return glyph;
}

}  // namespace

void WriteArchivedLogFont(CArchive& ar, const LOGFONTA& font)
{
    // The size prefix lets ReadArchivedLogFont refuse a record whose LOGFONTA layout differs.
    ar << static_cast<DWORD>(sizeof(LOGFONTA));
    ar.Write(&font, sizeof(LOGFONTA));
}

LOGFONTA ReadArchivedLogFont(CArchive& ar)
{
    DWORD size = 0;
    ar >> size;
    if (size != sizeof(LOGFONTA))
        ar.ThrowException(CArchiveException::genericException);
    LOGFONTA font{};
    ar.ReadExact(&font, sizeof(LOGFONTA));
    CheckStreamedValues(ar, {font.lfHeight, font.lfWidth});
    return font;
}

void SerializeEmbeddedChar(CArchive& ar, std::unique_ptr<CEditMathChar>& embedded)
{
    // When storing with no embedded character, a default one is made, so a record is always
    // written and loading can always expect one.
    if (ar.IsStoring()) {
        if (!embedded)
            embedded = std::make_unique<CEditMathChar>();
        embedded->Serialize(ar);
        return;
    }
    // The record is loaded into a temporary, so a throw while reading or checking leaves embedded
    // untouched.
    auto loaded = std::make_unique<CEditMathChar>();
    loaded->Serialize(ar);
    CheckStreamedTexts(ar, *loaded);
    embedded = std::move(loaded);
}

// ---------------------------------------------------------------------------------------------
// CEditMathChar

IMPLEMENT_SERIAL(CEditMathChar, CEditChar, 1)

CEditMathChar::CEditMathChar() : CEditMathChar(EditKind::Code(EditKind::kMathChar)) {}

CEditMathChar::CEditMathChar(EDIT_NODE_KIND kind) : CEditChar(kind, 0)
{
    Reset();
}

// The character constructor sets m_state itself, whereas the string constructor leaves the state
// to CEditChar::SetText.
CEditMathChar::CEditMathChar(char16_t c) : CEditMathChar()
{
    CEditNode::SetText(c);
    m_state = kText;
}

CEditMathChar::CEditMathChar(const CStringW& text) : CEditMathChar()
{
    CEditChar::SetText(text);
}

void CEditMathChar::Reset()
{
    CEditChar::Reset(0);
    CDefaultFontTable::Instance().GetMathFont(m_lf.Edit().get());
    m_stretchy = 0;
    m_dirty = 1;
}

bool CEditMathChar::IsSpacingOperator(const CStringW& text)
{
    // A match anywhere in the text counts, so "<=" or "a+b" is an operator, but "x" is not.
    return text.View().find_first_of(u"=+-/:<>") != std::u16string_view::npos;
}

void CEditMathChar::CopyStyleFromElement(CQNXMLNode* element)
{
    if (element == nullptr)
        return;
    if (const CMathMLNode* math = MathElementOf(element)) {
        CopyCommonRecords(*math);
        // The records are converted into m_lf right after copying, so the LOGFONT follows the
        // element's font.
        FontPropertiesToLogFont();
        CopyNumbering(*math);
    } else {
        CopyCarriedRecords(element);
        FontPropertiesToLogFont();
        if (const auto* numbering = RecordOf<CKasenRenbanProperties>(element))
            CopyNumbering(*numbering);
    }
    // Stretchiness is copied only when the code matches and the node really is a CMathMLMo.
    if (element->m_typeCode == kMoCode) {
        if (const auto* mo = NodeAs<const CMathMLMo>(element))
            m_stretchy = mo->m_stretchy;
    }
    m_dirty = 1;
}

void CEditMathChar::CopyStyleToElement(CQNXMLNode* element)
{
    // The records are refreshed from m_lf before the null check, so they are synced even when
    // there is no element.
    LogFontToFontProperties();
    if (element == nullptr)
        return;
    if (CMathMLNode* math = MathElementOf(element)) {
        math->CFontProperties::Copy(FontRecord());
        math->CColorRelatedProperties::Copy(*this);
        math->CBorderPaddingBackgroundProperties::Copy(BorderRecord());
        math->CCharacterProperties::Copy(CharacterRecord());
        math->CKasenRenbanProperties::Copy(Numbering());
    } else {
        if (auto* font = dynamic_cast<CFontProperties*>(element))
            font->Copy(FontRecord());
        if (auto* color = dynamic_cast<CColorRelatedProperties*>(element))
            color->Copy(*this);
        if (auto* border = dynamic_cast<CBorderPaddingBackgroundProperties*>(element))
            border->Copy(BorderRecord());
        if (auto* character = dynamic_cast<CCharacterProperties*>(element))
            character->Copy(CharacterRecord());
        if (auto* numbering = dynamic_cast<CKasenRenbanProperties*>(element))
            numbering->Copy(Numbering());
    }
    if (element->m_typeCode == kMoCode) {
        if (auto* mo = NodeAs<CMathMLMo>(element))
            mo->m_stretchy = m_stretchy;
    }
}

void CEditMathChar::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (LeafMeasureHolds(context, map))
        return;
    // The context is copied so that the operator's extra letter spacing does not reach sibling
    // nodes.
    LAYOUT_CONTEXT own = context != nullptr ? *context : LAYOUT_CONTEXT{};
    if (IsSpacingOperator(GetText()))
        own.letterSpacing += kOperatorRoom;
    CEditChar::Measure(dc, map, &own);
    // Held for the inputs this call was given, the operator's room being the character's own.
    NoteLeafMeasured(context, map);

    SetLeftOverhang(0);
    SetRightOverhang(0);
    const CWideText& text = GetText();
    // Overhangs are reset on every measure and are looked up only for a variable-pitch font, a
    // non-empty text, a first character below 0x80, and a DC.
    if ((m_lf->lfPitchAndFamily & kVariablePitch) == 0 || text.IsEmpty() || text.GetAt(0) >= 0x80 || dc == nullptr)
        return;
    CFont font;
    if (!font.CreateFontIndirect(&m_lf.Get()))
        return;
    CMeasuringDC measuring(dc);
    CDC* target = measuring.Get();
    if (target == nullptr)
        return;
    const HFONT previous = target->SelectObject(HFONT(font));
    ABC abc{};
    // A negative A or C width means the glyph reaches past its cell; abcA of -3 gives a left
    // overhang of 3.
    if (target->GetCharABCWidthsW(text.GetAt(0), text.GetAt(0), &abc)) {
        SetLeftOverhang(abc.abcA < 0 ? -abc.abcA : 0);
        SetRightOverhang(abc.abcC < 0 ? -abc.abcC : 0);
    }
    target->SelectObject(previous);
}

void CEditMathChar::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr)
        return;
    LAYOUT_CONTEXT own = *context;
    // Centred on the axis: the character's axis lies on the row's axis.
    if (own.centreOnAxis)
        own.rowAscent = own.rowAxis + (m_ascent - m_axis);
    CEditChar::Layout(&own, vertical);
}

void CEditMathChar::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (dc == nullptr || map == nullptr)
        return;
    const CWideText& text = GetText();
    POINT origin = m_ptText;
    if (IsSpacingOperator(text))
        origin.x += kOperatorShift;
    CFont font;
    const bool created = CreateDeviceFont(map, &font) != 0;
    // Mode, colour and alignment are set on the DC even when nothing is then drawn.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_color);
    dc->SetTextAlign(TA_BASELINE);
    if (text.IsEmpty() || !created)
        return;
    const HFONT previous = dc->SelectObject(HFONT(font));
    map->DocToDevice(&origin);
    // The answer red applies only on the wide path, when some ancestor has the in-text-answer
    // flag; the narrow path draws the text as code page 932 bytes.
    if (OptionsOf(context).wideTextOut) {
        if (FindAncestorWithFlags(static_cast<int>(EditKind::kInTextAnswer), 1) != nullptr)
            dc->SetTextColor(kAnswerRed);
        dc->TextOutW(origin.x, origin.y, text.View());
    } else {
        dc->TextOutA(origin.x, origin.y, WideToCp932(text.View()));
    }
    dc->SelectObject(previous);
}

void CEditMathChar::Serialize(CArchive& ar)
{
    SerializeFieldsThenBase(ar, {&m_stretchy}, [&] { CEditChar::Serialize(ar); });
}

// ---------------------------------------------------------------------------------------------
// CEditMathCR

IMPLEMENT_SERIAL(CEditMathCR, CEditMathChar, 1)

CEditMathCR::CEditMathCR() : CEditMathChar(EditKind::Code(EditKind::kMathCR)) {}

void CEditMathCR::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The write order here is the order the loading branch reads in.
        ar << kLineRecordSize << m_lineReserved1 << m_lineSpacing << m_lineReserved2 << m_textAlign;
        CEditMathChar::Serialize(ar);
        return;
    }
    // This system always writes 16 bytes; any other length is a damaged stream.
    DWORD size = 0;
    ar >> size;
    if (size != kLineRecordSize)
        ar.ThrowException(CArchiveException::genericException);
    int32_t values[4] = {};
    for (int32_t& value : values)
        ar >> value;
    // The base is read before the fields are assigned, so a throw from it leaves the line fields
    // unchanged.
    CEditMathChar::Serialize(ar);
    m_lineReserved1 = values[0];
    m_lineSpacing = values[1];
    m_lineReserved2 = values[2];
    m_textAlign = values[3];
}

// ---------------------------------------------------------------------------------------------
// CEditSigma and CEditIntegral

IMPLEMENT_SERIAL(CEditSigma, CEditMathChar, 1)

CEditSigma::CEditSigma() : CEditMathChar(kSigmaSign)
{
    // The glyph font copies the node's math font and changes only the face.
    m_glyphFont = GlyphFontWithFace(m_lf, kMsPMinchoFace);
    m_typeCode = EditKind::Code(EditKind::kSigma);
}

void CEditSigma::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteArchivedLogFont(ar, m_glyphFont);
        ar << m_glyphShift;
        CEditMathChar::Serialize(ar);
        return;
    }
    const LOGFONTA font = ReadArchivedLogFont(ar);
    int32_t shift = 0;
    ar >> shift;
    shift = StreamedMeasure(shift);  // set when the glyph is measured
    CEditMathChar::Serialize(ar);
    m_glyphFont = font;
    m_glyphShift = shift;
}

IMPLEMENT_SERIAL(CEditIntegral, CEditMathChar, 1)

CEditIntegral::CEditIntegral() : CEditMathChar(kIntegralSign), m_glyph(std::make_unique<CEditMathChar>())
{
    m_glyph->SetText(u'\uFF66');
    m_typeCode = EditKind::Code(EditKind::kIntegral);
    m_glyphFont = GlyphFontWithFace(m_lf, "Orvellan Gaiji");
}

void CEditIntegral::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteArchivedLogFont(ar, m_glyphFont);
        // The stream holds the glyph font, then the embedded glyph character, then the base
        // fields; loading reads the same order and assigns only after the base succeeds.
        SerializeEmbeddedChar(ar, m_glyph);
        CEditMathChar::Serialize(ar);
        return;
    }
    const LOGFONTA font = ReadArchivedLogFont(ar);
    std::unique_ptr<CEditMathChar> glyph;
    SerializeEmbeddedChar(ar, glyph);
    CEditMathChar::Serialize(ar);
    m_glyphFont = font;
    m_glyph = std::move(glyph);
}
