/*
 * Formula templates for fractions, roots, long division, matrices, scripts, over and under marks
 * and big operators, all built on the container's slot rows. Each template's CreateDefaultSlots
 * appends its slot ends at template or script size, and its ApplyFontSize gives slots the same
 * sizes by index through ApplySlotSizes, so the two must agree slot by slot. Several templates
 * also own embedded characters outside the child list; these are sized on their own and written to
 * the stream ahead of the container's base part. CEditMathTemplate gives the derived classes
 * shared hit testing, axis-centred layout, empty-slot marks and pen strokes.
 */
#include "math/math_templates.h"

#include "base/gdi_cache.h"
#include "math/stretchy_marks.h"
#include "nodes/display_map.h"
#include "nodes/node_archive.h"
#include "nodes/node_text.h"

namespace {

constexpr char16_t kIntegralGlyph = u'\uFF66';
constexpr char kGaijiFace[] = "Orvellan Gaiji";

using enum SlotSize;

}  // namespace

std::unique_ptr<CEditMathChar> MakeEmbeddedChar(const CStringW& text)
{
    // An empty text keeps the new character's own default text.
    auto embedded = std::make_unique<CEditMathChar>();
    if (!text.IsEmpty())
        embedded->SetText(text);
    return embedded;
}

int ItalicRightOverhang(const CEditNode* last)
{
    if (last == nullptr)
        return 0;
    // An italic character starting with d or f reports at least 50: italic "f" with overhang 12
    // gives 50, and an overhang of 60 stays 60. Any other node keeps its own overhang.
    int overhang = last->RightOverhang();
    if (!IsCharacter(last) || last->m_lf->lfItalic == 0 || last->GetText().IsEmpty() || overhang >= 50)
        return overhang;
    const char16_t first = last->GetText().GetAt(0);
    return first == u'd' || first == u'f' ? 50 : overhang;
}

void ApplyEmbeddedSize(CEditMathChar* embedded, int height, CUndoGroup* group)
{
    // A template without the embedded character skips it.
    if (embedded == nullptr)
        return;
    const SIZE size{0, height};
    embedded->SetFontSize(&size, group);
}

// ---------------------------------------------------------------------------------------------
// CEditMathTemplate

IMPLEMENT_DYNAMIC(CEditMathTemplate, CEditMathContainer)

CEditNode* CEditMathTemplate::HitTest(int x, int y, int* after)
{
    return TemplateHitTest(x, y, after);
}

void CEditMathTemplate::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    LayoutAsTemplate(context, vertical);
}

void CEditMathTemplate::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditMathContainer::Draw(dc, map, context);
    // Empty-slot marks are drawn only when the template has children.
    if (GetChildCount() > 0)
        DrawEmptySlotMarks(dc, map, OptionsOf(context));
}

void CEditMathTemplate::DrawEmbedded(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options, CEditMathChar* embedded)
{
    // An embedded character with no text is not drawn; a drawn one gets a fresh context that
    // carries only the options.
    if (embedded == nullptr || embedded->GetText().IsEmpty())
        return;
    LAYOUT_CONTEXT context;
    context.options = options;
    embedded->Draw(dc, map, &context);
}

bool CEditMathTemplate::HasRows(int rows) const
{
    // True when box 0 holds at least `rows` rows, so rows can then be read by index.
    const CEditBox* box = GetBox(0);
    return box != nullptr && box->GetLineCount() >= rows;
}

bool CEditMathTemplate::InHiddenAnswer(const RENDER_OPTIONS& options)
{
    // Hidden means the options leave in-text answers out and an ancestor has the in-text-answer
    // flag.
    return !options.inTextAnswers && FindAncestorWithFlags(static_cast<int>(EditKind::kInTextAnswer), 1) != nullptr;
}

void CEditMathTemplate::SetLayoutRect(const LAYOUT_CONTEXT* context, int top)
{
    // The context must not be null: only its x origin is read, with the given top.
    const int x = context->originX;
    m_rcLayout = RECT{x, top, x + m_width, top + m_height};
}

void CEditMathTemplate::StrokeHalfPoint(CDC* dc, CDisplayMap* map, std::vector<POINT> points)
{
    // Fewer than two points draw nothing. The vector is a copy, so turning it into device points
    // leaves the caller's points unchanged.
    if (dc == nullptr || map == nullptr || points.size() < 2)
        return;
    for (POINT& point : points)
        map->DocToDevice(&point);
    CPen pen;
    // A black solid pen of the medium mark width in device units; when it cannot be made, nothing
    // is drawn.
    if (!pen.CreatePen(PS_SOLID, DeviceMarkPen(map, kMediumMarkPen), 0x000000))
        return;
    const HPEN previous = dc->SelectObject(HPEN(pen));
    if (points.size() == 2) {
        dc->MoveTo(points[0]);
        dc->LineTo(points[1]);
    } else {
        dc->Polyline(points.data(), static_cast<int>(points.size()));
    }
    dc->SelectObject(previous);
}

CEditNode* CEditMathTemplate::SingleMarkOf(CEditNode* candidate, bool withEquilibrium)
{
    if (candidate == nullptr || candidate->GetText().IsEmpty())
        return nullptr;
    // The candidate counts only when a slot end follows it directly, that is when it is the last
    // content of its slot.
    const auto* next = dynamic_cast<CEditNode*>(candidate->GetNextSibling());
    if (next == nullptr || !IsLineBreak(next))
        return nullptr;
    const char16_t first = candidate->GetText().GetAt(0);
    // Its first character must be a flat mark or one of the listed characters; the extra character
    // is admitted only withEquilibrium.
    const bool mark = IsFlatMark(first) || first == u'\u2322' || (first >= u'\uFE35' && first <= u'\uFE38') ||
                      (withEquilibrium && first == u'\u21C4');
    return mark ? candidate : nullptr;
}

int32_t CEditMathTemplate::StretchSingleMark(CEditNode* mark, EDIT_LINE& row, int width)
{
    if (mark == nullptr)
        return 0;
    // A flat mark quarters the row's height and takes it as its own: a row 28 high becomes 7.
    if (IsFlatMark(mark->GetText().GetAt(0))) {
        row.m_height /= 4;
        mark->m_height = row.m_height;
    }
    // Mark and row take the given width, and 1 tells the caller a mark was stretched; a null mark
    // returns 0.
    mark->m_width = width;
    row.m_width = width;
    return 1;
}

void CEditMathTemplate::MarkFlatMarksDirty()
{
    const int count = GetChildCount();
    // The loop stops one short of the end because each child needs a next sibling.
    for (int i = 0; i + 1 < count; ++i) {
        CEditNode* child = GetEditChild(i);
        const bool startsSlot = i == 0 || IsLineBreak(GetEditChild(i - 1));
        // A child qualifies only when it opens its slot and a slot end follows it directly, so it
        // is alone in its slot.
        if (child == nullptr || IsLineBreak(child) || !startsSlot || !IsLineBreak(GetEditChild(i + 1)))
            continue;
        if (!child->GetText().IsEmpty() && IsFlatMark(child->GetText().GetAt(0)))
            child->m_dirty = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Fraction, roots, long division

IMPLEMENT_SERIAL(CEditFrac, CEditMathTemplate, 1)

CEditFrac::CEditFrac() : CEditMathTemplate(EditKind::Code(EditKind::kFrac)) {}

void CEditFrac::CreateDefaultSlots()
{
    AppendSlotEnds({Template, Template});
}

void CEditFrac::Serialize(CArchive& ar)
{
    SerializeFieldsThenBase(ar, {&m_bevelled}, [&] { CEditMathContainer::Serialize(ar); });
}

IMPLEMENT_SERIAL(CEditRoot, CEditMathTemplate, 1)

CEditRoot::CEditRoot() : CEditMathTemplate(EditKind::Code(EditKind::kRoot)) {}

void CEditRoot::CreateDefaultSlots()
{
    // Slot 0 is the script-sized index and slot 1 the template-sized radicand; ApplyFontSize keeps
    // the same mapping.
    AppendSlotEnds({Script, Template});
}

void CEditRoot::ApplyFontSize(CUndoGroup* group)
{
    ApplySlotSizes(group, [](int slot) { return slot == 0 ? Script : Template; });
}

IMPLEMENT_SERIAL(CEditSqrt, CEditMathTemplate, 1)

CEditSqrt::CEditSqrt() : CEditMathTemplate(EditKind::Code(EditKind::kSqrt)) {}

void CEditSqrt::CreateDefaultSlots()
{
    AppendSlotEnds({Template});
}

IMPLEMENT_SERIAL(CEditLongdiv, CEditMathTemplate, 1)

CEditLongdiv::CEditLongdiv() : CEditMathTemplate(EditKind::Code(EditKind::kLongdiv)) {}

void CEditLongdiv::CreateDefaultSlots()
{
    AppendSlotEnds({Template});
}

// ---------------------------------------------------------------------------------------------
// Matrix and multi-scripts

IMPLEMENT_SERIAL(CEditMatrix, CEditMathTemplate, 1)

CEditMatrix::CEditMatrix() : CEditMathTemplate(EditKind::Code(EditKind::kMatrix))
{
    // Matrix cells are centred.
    m_textAlign = TextAlign::kCenter;
}

void CEditMatrix::CreateDefaultSlots(int rows, int columns)
{
    // A non-positive size appends nothing and leaves m_rows and m_columns as they were.
    if (rows <= 0 || columns <= 0)
        return;
    m_rows = rows;
    m_columns = columns;
    // One slot per cell: 2 rows by 3 columns append 6 slot ends.
    for (int i = 0; i < rows * columns; ++i)
        AppendSlotEnds({Template});
}

CEditNode* CEditMatrix::HitTest(int x, int y, int* after)
{
    // A matrix uses the container's hit test, not the template's row-margin test.
    return CEditContainer::HitTest(x, y, after);
}

void CEditMatrix::Serialize(CArchive& ar)
{
    SerializeFieldsThenBase(ar, {&m_rows, &m_columns, &m_columnGap}, [&] { CEditMathContainer::Serialize(ar); });
    // The read grid size is passed to CheckStreamedGrid only when loading.
    if (!ar.IsStoring())
        CheckStreamedGrid(ar, m_rows, m_columns);
}

IMPLEMENT_SERIAL(CEditMulti, CEditMathTemplate, 1)

CEditMulti::CEditMulti() : CEditMathTemplate(EditKind::Code(EditKind::kMulti)) {}

void CEditMulti::CreateDefaultSlots()
{
    // Five slots, with only the middle one (slot 2) at template size.
    AppendSlotEnds({Script, Script, Template, Script, Script});
}

void CEditMulti::ApplyFontSize(CUndoGroup* group)
{
    ApplySlotSizes(group, [](int slot) { return slot == 2 ? Template : Script; });
}

// ---------------------------------------------------------------------------------------------
// Over and under

IMPLEMENT_SERIAL(CEditOver, CEditMathTemplate, 1)

CEditOver::CEditOver() : CEditMathTemplate(EditKind::Code(EditKind::kOver)) {}

void CEditOver::CreateDefaultSlots()
{
    AppendSlotEnds({Script, Template});
}

void CEditOver::ApplyFontSize(CUndoGroup* group)
{
    ApplySlotSizes(group, [](int slot) { return slot == 0 ? Script : Template; });
}

void CEditOver::Serialize(CArchive& ar)
{
    SerializeFieldsThenBase(ar, {&m_markFlag}, [&] { CEditMathContainer::Serialize(ar); });
}

IMPLEMENT_SERIAL(CEditUnder, CEditMathTemplate, 1)

CEditUnder::CEditUnder() : CEditMathTemplate(EditKind::Code(EditKind::kUnder)) {}

void CEditUnder::CreateDefaultSlots()
{
    AppendSlotEnds({Template, Script});
}

void CEditUnder::ApplyFontSize(CUndoGroup* group)
{
    ApplySlotSizes(group, [](int slot) { return slot == 0 ? Template : Script; });
}

void CEditUnder::Serialize(CArchive& ar)
{
    SerializeFieldsThenBase(ar, {&m_markFlag}, [&] { CEditMathContainer::Serialize(ar); });
}

IMPLEMENT_SERIAL(CEditOver2, CEditMathTemplate, 1)

CEditOver2::CEditOver2() : CEditMathTemplate(EditKind::Code(EditKind::kOver2)), m_mark(MakeEmbeddedChar()) {}

void CEditOver2::CreateDefaultSlots()
{
    AppendSlotEnds({Template});
    // The mark is not a child, so AppendSlotEnds does not size it: it gets script size here.
    m_mark->m_lf.Edit()->lfHeight = SizeFor(Script);
}

void CEditOver2::ApplyFontSize(CUndoGroup* group)
{
    CEditMathContainer::ApplyFontSize(group);
    // The container's ApplyFontSize gives every child template size; the mark follows at script
    // size.
    ApplyEmbeddedSize(m_mark.get(), SizeFor(Script), group);
}

void CEditOver2::Serialize(CArchive& ar)
{
    // The mark goes to the stream ahead of the container's base part.
    SerializeEmbeddedCharsThenBase(ar, {&m_mark}, [&] { CEditMathContainer::Serialize(ar); });
}

IMPLEMENT_SERIAL(CEditUnderover, CEditMathTemplate, 1)

CEditUnderover::CEditUnderover() : CEditMathTemplate(EditKind::Code(EditKind::kUnderover)) {}

void CEditUnderover::CreateDefaultSlots()
{
    AppendSlotEnds({Script, Template, Script});
}

void CEditUnderover::ApplyFontSize(CUndoGroup* group)
{
    // Only slot 1 is at template size, between the two script slots.
    ApplySlotSizes(group, [](int slot) { return slot == 1 ? Template : Script; });
}

void CEditUnderover::Serialize(CArchive& ar)
{
    SerializeFieldsThenBase(ar, {&m_overMark, &m_baseArrow, &m_underMark}, [&] { CEditMathContainer::Serialize(ar); });
}

IMPLEMENT_SERIAL(CEditUnderover2, CEditMathTemplate, 1)

CEditUnderover2::CEditUnderover2()
    : CEditMathTemplate(EditKind::Code(EditKind::kUnderover2)), m_overMark(MakeEmbeddedChar()), m_underMark(MakeEmbeddedChar())
{
}

void CEditUnderover2::CreateDefaultSlots()
{
    AppendSlotEnds({Template});
    // Both marks sit outside the child list and get script size on their own.
    m_overMark->m_lf.Edit()->lfHeight = SizeFor(Script);
    m_underMark->m_lf.Edit()->lfHeight = SizeFor(Script);
}

void CEditUnderover2::ApplyFontSize(CUndoGroup* group)
{
    CEditMathContainer::ApplyFontSize(group);
    ApplyEmbeddedSize(m_overMark.get(), SizeFor(Script), group);
    ApplyEmbeddedSize(m_underMark.get(), SizeFor(Script), group);
}

void CEditUnderover2::Serialize(CArchive& ar)
{
    SerializeEmbeddedCharsThenBase(ar, {&m_overMark, &m_underMark}, [&] { CEditMathContainer::Serialize(ar); });
}

IMPLEMENT_SERIAL(CEditOUnderover, CEditMathTemplate, 1)

CEditOUnderover::CEditOUnderover() : CEditMathTemplate(EditKind::Code(EditKind::kOUnderover)), m_glyph(MakeEmbeddedChar()) {}

void CEditOUnderover::CreateDefaultSlots()
{
    // The glyph takes the container's own font height, while both slots are scripts.
    m_glyph->m_lf.Edit()->lfHeight = m_lf->lfHeight;
    AppendSlotEnds({Script, Script});
}

void CEditOUnderover::ApplyFontSize(CUndoGroup* group)
{
    ApplyEmbeddedSize(m_glyph.get(), SizeFor(Template), group);
    ApplySlotSizes(group, [](int) { return Script; });
}

void CEditOUnderover::Serialize(CArchive& ar)
{
    // The stream holds the glyph-stretch flag first, then the two mark flags.
    SerializeFieldsThenBase(ar, {&m_glyphStretch, &m_overMark, &m_underMark}, [&] {
        // The stream order is the three fields, then the glyph, then the container's base part.
        SerializeEmbeddedCharsThenBase(ar, {&m_glyph}, [&] { CEditMathContainer::Serialize(ar); });
    });
}

// ---------------------------------------------------------------------------------------------
// Scripts

IMPLEMENT_DYNAMIC(CEditScriptTemplate, CEditMathTemplate)

void CEditScriptTemplate::CreateDefaultSlots()
{
    // The base slot gets template size and every other slot script size: base 1 of 3 gives script,
    // template, script.
    for (int slot = 0; slot < m_slotCount; ++slot)
        AppendSlotEnds({slot == m_baseSlot ? Template : Script});
}

void CEditScriptTemplate::ApplyFontSize(CUndoGroup* group)
{
    ApplySlotSizes(group, [this](int slot) { return slot == m_baseSlot ? Template : Script; });
}

#define QN_SCRIPT_TEMPLATE_BODY(class_name, kind, baseSlot, slotCount) \
    IMPLEMENT_SERIAL(class_name, CEditScriptTemplate, 1)              \
    class_name::class_name() : CEditScriptTemplate(EditKind::Code(kind), baseSlot, slotCount) {}
// Each line gives base slot and slot count: CEditSubsup has its base at slot 0 and two scripts
// after it.
QN_SCRIPT_TEMPLATE_BODY(CEditSubsup, EditKind::kSubsup, 0, 3)
QN_SCRIPT_TEMPLATE_BODY(CEditSub, EditKind::kSub, 0, 2)
QN_SCRIPT_TEMPLATE_BODY(CEditSuper, EditKind::kSuper, 0, 2)
QN_SCRIPT_TEMPLATE_BODY(CEditPresubPresup, EditKind::kPresubPresup, 2, 3)
QN_SCRIPT_TEMPLATE_BODY(CEditPresub, EditKind::kPresub, 1, 2)
QN_SCRIPT_TEMPLATE_BODY(CEditPresuper, EditKind::kPresuper, 1, 2)
QN_SCRIPT_TEMPLATE_BODY(CEditPresubSub, EditKind::kPresubSub, 1, 3)
#undef QN_SCRIPT_TEMPLATE_BODY

IMPLEMENT_SERIAL(CEditOPresubSub, CEditMathTemplate, 1)

CEditOPresubSub::CEditOPresubSub() : CEditMathTemplate(EditKind::Code(EditKind::kOPresubSub)), m_symbol(MakeEmbeddedChar()) {}

void CEditOPresubSub::ApplyFontSize(CUndoGroup* group)
{
    // The symbol takes template size, and every slot is a script.
    ApplyEmbeddedSize(m_symbol.get(), SizeFor(Template), group);
    ApplySlotSizes(group, [](int) { return Script; });
}

void CEditOPresubSub::Serialize(CArchive& ar)
{
    SerializeEmbeddedCharsThenBase(ar, {&m_symbol}, [&] { CEditMathContainer::Serialize(ar); });
}

// ---------------------------------------------------------------------------------------------
// Summation and integral templates

IMPLEMENT_DYNAMIC(CEditBigOperatorTemplate, CEditMathTemplate)

CEditBigOperatorTemplate::CEditBigOperatorTemplate(EDIT_NODE_KIND kind, char16_t glyph, int limits)
    : CEditMathTemplate(kind), m_glyph(MakeEmbeddedChar(CStringW(glyph))), m_limits(limits)
{
    // The glyph font starts from the node's own font; one installed face is chosen for the sigma
    // sign and the other for the integral glyph.
    m_glyphFont = m_lf;
    ApplyInstalledFontFace(&m_glyphFont, glyph == kSigmaSign ? kMsPMinchoFace : kGaijiFace);
}

bool CEditBigOperatorTemplate::IsIntegral() const
{
    return IsKind(EditKind::kIntegralSub) || IsKind(EditKind::kIntegralSubsup);
}

void CEditBigOperatorTemplate::CreateDefaultSlots()
{
    // One script slot per limit: 2 for the subsup and underover forms, 1 for sub and under.
    for (int i = 0; i < m_limits; ++i)
        AppendSlotEnds({Script});
}

void CEditBigOperatorTemplate::ApplyFontSize(CUndoGroup* group)
{
    ApplySlotSizes(group, [](int) { return Script; });
}

// Stream order: the `before` fields, the glyph font, the `after` fields, the embedded glyph, then
// the container's base part.
void CEditBigOperatorTemplate::SerializeBigOperator(CArchive& ar, std::initializer_list<int32_t*> before,
                                                    std::initializer_list<int32_t*> after)
{
    if (ar.IsStoring()) {
        for (int32_t* field : before)
            ar << *field;
        WriteArchivedLogFont(ar, m_glyphFont);
        for (int32_t* field : after)
            ar << *field;
        SerializeEmbeddedChar(ar, m_glyph);
        CEditMathContainer::Serialize(ar);
        return;
    }
    std::vector<int32_t> values;
    auto readFields = [&](std::initializer_list<int32_t*> fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            // The stretched widths, the glyph's shift and the inner width are measures.
            int32_t value = 0;
            ar >> value;
            // Each read field passes through StreamedMeasure; stored fields are written as they
            // are.
            values.push_back(StreamedMeasure(value));
        }
    };
    readFields(before);
    const LOGFONTA font = ReadArchivedLogFont(ar);
    readFields(after);
    std::unique_ptr<CEditMathChar> glyph;
    SerializeEmbeddedChar(ar, glyph);
    CEditMathContainer::Serialize(ar);
    // Fields, font and glyph are assigned only after the base part has been read, so a read that
    // fails partway leaves the node's old values.
    size_t i = 0;
    for (int32_t* field : before)
        *field = values[i++];
    for (int32_t* field : after)
        *field = values[i++];
    m_glyphFont = font;
    m_glyph = std::move(glyph);
}

#define QN_BIG_OPERATOR_BODY(class_name, kind, glyph, limits)                                  \
    IMPLEMENT_SERIAL(class_name, CEditBigOperatorTemplate, 1)                                  \
    class_name::class_name() : CEditBigOperatorTemplate(EditKind::Code(kind), glyph, limits) {}
// Sigma forms carry the sigma sign and integral forms the integral glyph; the last argument is the
// number of limit slots.
QN_BIG_OPERATOR_BODY(CEditSigmaSubsup, EditKind::kSigmaSubsup, kSigmaSign, 2)
QN_BIG_OPERATOR_BODY(CEditSigmaSub, EditKind::kSigmaSub, kSigmaSign, 1)
QN_BIG_OPERATOR_BODY(CEditSigmaUnderover, EditKind::kSigmaUnderover, kSigmaSign, 2)
QN_BIG_OPERATOR_BODY(CEditSigmaUnder, EditKind::kSigmaUnder, kSigmaSign, 1)
QN_BIG_OPERATOR_BODY(CEditIntegralSubsup, EditKind::kIntegralSubsup, kIntegralGlyph, 2)
QN_BIG_OPERATOR_BODY(CEditIntegralSub, EditKind::kIntegralSub, kIntegralGlyph, 1)
#undef QN_BIG_OPERATOR_BODY

void CEditSigmaSubsup::Serialize(CArchive& ar)
{
    // The sigma sub forms store only the glyph shift, after the font.
    SerializeBigOperator(ar, {}, {&m_glyphShift});
}

void CEditSigmaSub::Serialize(CArchive& ar)
{
    SerializeBigOperator(ar, {}, {&m_glyphShift});
}

void CEditSigmaUnderover::Serialize(CArchive& ar)
{
    // Underover stores both stretched widths before the font and the shift and inner width after
    // it; CEditSigmaUnder stores only the lower width before.
    SerializeBigOperator(ar, {&m_upperStretched, &m_lowerStretched}, {&m_glyphShift, &m_innerWidth});
}

void CEditSigmaUnder::Serialize(CArchive& ar)
{
    SerializeBigOperator(ar, {&m_lowerStretched}, {&m_glyphShift, &m_innerWidth});
}

void CEditIntegralSubsup::Serialize(CArchive& ar)
{
    // Integral forms store no extra fields beyond the font, glyph and base part.
    SerializeBigOperator(ar, {}, {});
}

void CEditIntegralSub::Serialize(CArchive& ar)
{
    SerializeBigOperator(ar, {}, {});
}
