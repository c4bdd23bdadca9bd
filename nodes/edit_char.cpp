/*
 * Character leaf nodes (CEditChar and the line break CEditCR) and CRunFont, which shares one font
 * and its measurements among the characters of a container. Give hands the run's font to each
 * character child through the layout context; CEditChar::Measure then asks the run to measure,
 * which reuses text metrics and single-character extents kept per font records, device mapping and
 * text-output mode, falling back to MeasureOnce. Layout sets the text origin from the context's
 * origin and row ascent using the metrics Measure stored, so Measure must run first. Draw selects
 * the character's own device font when none is handed down, and DrawTextRun draws joined single
 * characters in one ExtTextOutW call.
 */
#include "nodes/edit_char.h"

#include "base/default_fonts.h"
#include "nodes/display_map.h"
#include "nodes/edit_container.h"
#include "nodes/node_text.h"
#include "nodes/undo.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Selects the character's own device font for drawing when the parent hands none down, and puts
// the previous font back afterwards. A font that cannot be made leaves the current one selected.
class NodeFontSelection {
public:
    NodeFontSelection(CDC* dc, CDisplayMap* map, const CEditChar* node, const LAYOUT_CONTEXT* context)
        : m_dc(dc)
    {
        // Only when the context hands no font down; CreateDeviceFont gives the size in device
        // units.
        if ((context == nullptr || !context->font) && node->CreateDeviceFont(map, &m_font)) {
            m_previous = dc->SelectObject(m_font);
            m_selected = true;
        }
    }
    ~NodeFontSelection()
    {
        if (m_selected)
            m_dc->SelectObject(m_previous);
    }
    NodeFontSelection(const NodeFontSelection&) = delete;
    NodeFontSelection& operator=(const NodeFontSelection&) = delete;

private:
    CDC* m_dc;
    CFont m_font;
    HFONT m_previous;
    bool m_selected = false;
};

// The colour a character's text is drawn in: its own, or red inside an in-text answer.
COLORREF TextColorOf(CEditNode* node, const RENDER_OPTIONS& options)
{
    // Only with wide text output, and only under an ancestor of the in-text answer kind.
    if (options.wideTextOut && node->FindAncestorWithFlags(static_cast<int>(EditKind::kInTextAnswer), 1) != nullptr)
        return 0x0000FF;
    return node->m_color;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CEditChar

IMPLEMENT_SERIAL(CEditChar, CEditNode, 1)

CEditChar::CEditChar() : CEditChar(EditKind::Code(EditKind::kChar), 0) {}

CEditChar::CEditChar(EDIT_NODE_KIND kind, int vertical) : CEditNode(kind)
{
    Reset(vertical);
}

CEditChar::CEditChar(char16_t character, int vertical) : CEditChar(EditKind::Code(EditKind::kChar), vertical)
{
    // One character is never empty, so the state is set directly rather than through
    // CEditChar::SetText.
    CEditNode::SetText(character);
    m_state = kText;
}

CEditChar::CEditChar(const CStringW& text, int vertical) : CEditChar(EditKind::Code(EditKind::kChar), vertical)
{
    // Empty text leaves the reset, empty character as the delegated constructor made it.
    if (!text.IsEmpty())
        SetText(text);
}

// What Reset and a style copy leave on a fresh character, taken from model whole: the text
// and the hit rectangle are the new character's own.
CEditChar::CEditChar(const CEditChar& model, CStringW&& text) : CEditNode(EditKind::Code(EditKind::kChar))
{
    ShareFormatRecordsOf(model);
    CColorRelatedProperties::Copy(model);
    CAreaAlignmentProperties::Copy(model);
    CopyNumbering(model.Numbering());
    m_rcHit = RECT{};
    // Marked dirty so the new character is measured before its first layout.
    MarkDirty();
    if (!text.IsEmpty()) {
        CQNXMLNode::TakeText(std::move(text));
        m_state = kText;
    }
}

std::unique_ptr<CEditChar> CEditChar::FormattedAs(const CEditChar& model, CStringW text)
{
    return std::unique_ptr<CEditChar>(new CEditChar(model, std::move(text)));
}

void CEditChar::Reset(int vertical)
{
    // The base SetText is used because CEditChar::SetText calls Reset on empty text, which would
    // recurse.
    CQNXMLNode::SetText(CStringW());
    SetFontRecord(CFontProperties());
    CColorRelatedProperties::Clear();
    SetBorderRecord(CBorderPaddingBackgroundProperties());
    CAreaAlignmentProperties::SetDefaults();
    ResetNumbering();
    m_state = kEmpty;
    m_rcHit = RECT{};
    // The default font for the writing direction is written into an edited copy of m_lf.
    CDefaultFontTable::Instance().GetDefaultFont(m_lf.Edit().get(), vertical);
    MarkDirty();
}

int CEditChar::SetText(const CStringW& text)
{
    if (text.IsEmpty()) {
        // Empty text turns the node into an empty character with the paper's default font, not a
        // character with no text but the old format.
        Reset(PaperDirectionOf(this));
        return GetBlank();
    }
    const int blank = CEditNode::SetText(text);
    m_state = kText;
    return blank;
}

void CEditChar::CopyFormat(const CEditNode* other)
{
    if (other == nullptr)
        return;
    // The text and state stay; only format, numbering and the whole LOGFONTA come from other.
    m_lf = other->m_lf;
    CopyFontRecord(other->FontRecord());
    CColorRelatedProperties::Copy(*other);
    SetBorderRecord(other->BorderRecord());
    CAreaAlignmentProperties::Copy(*other);
    SetCharacterRecord(other->CharacterRecord());
    CopyNumbering(other->Numbering());
    MarkDirty();
}

void CEditChar::CopyFrom(const CEditChar* other)
{
    if (other == nullptr)
        return;
    // The base SetText keeps an empty source from resetting this character's format; the state is
    // copied as it stands.
    CEditNode::SetText(other->GetText());
    m_state = other->m_state;
    CopyFormat(other);
}

void CEditChar::BuildLogFont(LOGFONTA* font) const
{
    // Escapement and orientation are zeroed after the build because m_lf itself may carry a
    // rotation.
    BuildDeviceLogFont(0, font);
    font->lfEscapement = 0;
    font->lfOrientation = 0;
}

void CEditChar::BuildDeviceLogFont(int vertical, LOGFONTA* font) const
{
    *font = m_lf;
    if (vertical) {
        // 2700 tenths of a degree turn the text for a vertical paper.
        font->lfEscapement = 2700;
        font->lfOrientation = 2700;
    }
    // Width from the font record: 2 gives the full height, 1 a quarter of it, e.g. lfHeight -40
    // gives 40 or 10; any other value leaves 0 so GDI picks the aspect.
    if (FontRecord().m_fontWidth == 2)
        font->lfWidth = std::abs(font->lfHeight);
    else if (FontRecord().m_fontWidth == 1)
        font->lfWidth = std::abs(font->lfHeight / 4);
    else
        font->lfWidth = 0;
    // Script shrinking comes after the width is set, so both shrink together.
    if (m_scriptPosition == ScriptPosition::kSubscript || m_scriptPosition == ScriptPosition::kSuperscript) {
        font->lfHeight = ScriptSize(font->lfHeight);
        font->lfWidth = ScriptSize(font->lfWidth);
    }
}

BOOL CEditChar::CreateFont(CFont* font) const
{
    LOGFONTA description;
    BuildLogFont(&description);
    return font->CreateFontIndirect(&description);
}

BOOL CEditChar::CreateDeviceFont(CDisplayMap* map, CFont* font) const
{
    LOGFONTA description;
    BuildDeviceLogFont(map->IsVertical(), &description);
    // The height travels as cx and the width as cy, and both are read back from the same slots.
    SIZE extent{description.lfHeight, description.lfWidth};
    map->DocToDeviceExtent(&extent);
    description.lfHeight = extent.cx;
    description.lfWidth = extent.cy;
    return font->CreateFontIndirect(&description);
}

CEditNode* CEditChar::HitTest(int x, int y, int* after)
{
    CEditNode* hit = CEditNode::HitTest(x, y, after);
    // An empty character always reports a hit before itself.
    if (hit != nullptr && m_state == kEmpty && after != nullptr)
        *after = 0;
    return hit;
}

void CEditChar::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // A line break takes over the metrics of the character before it while its container builds
    // lines, so it measures its own font each time it is asked, or it would keep borrowed ones.
    if (LeafMeasureHolds(context, map) && !IsLineBreak(this))
        return;
    m_width = 0;
    m_height = 0;

    CFont own;
    // A handed-down run font is preferred; the own font lives only for this call.
    HFONT font = context != nullptr ? context->font : HFONT();
    if (!font && CreateFont(&own))
        font = own;
    if (font && dc != nullptr) {
        CMeasuringDC measuring(dc);
        if (CDC* target = measuring.Get()) {
            // Options are read only for non-empty text: ExtentOf gives {1, height} for empty text
            // without touching them.
            const RENDER_OPTIONS* options = GetText().IsEmpty() ? nullptr : &OptionsOf(context);
            // The run's cache is bypassed when CMeasuringDC made its own screen context.
            CRunFont* run = context != nullptr && !measuring.MadeOwnScreen() ? context->runFont : nullptr;
            CRunFont::TEXT_MEASURES measures;
            if (run == nullptr || !run->Measure(target, font, options, GetText(), &measures))
                CRunFont::MeasureOnce(target, font, options, GetText(), &measures);
            m_tm = measures.shared;
            m_ascent = measures.metrics.tmAscent;
            m_axis = measures.metrics.tmHeight / 2;
            SIZE extent = measures.extent;
            // Letter spacing widens only characters that have text.
            if (!GetText().IsEmpty() && context != nullptr && context->letterSpacing > 0)
                extent.cx += context->letterSpacing;
            m_width = extent.cx;
            m_height = extent.cy;
            // Numbering adds its size to the height; on a vertical map the ascent and axis grow by
            // it as well.
            if (Numbering().m_renbanType != RenbanType::kNone) {
                m_height += Numbering().m_renbanSize;
                if (map != nullptr && map->IsVertical()) {
                    m_ascent += Numbering().m_renbanSize;
                    m_axis += Numbering().m_renbanSize;
                }
            }
        }
    }
    // Clearing the dirty flag and noting the measure lets the next LeafMeasureHolds skip this
    // leaf.
    m_dirty = 0;
    NoteLeafMeasured(context, map);
}

void CEditChar::Layout(LAYOUT_CONTEXT* context, int)
{
    if (context == nullptr)
        return;
    const int x = context->originX;
    // Baseline = row top + row ascent; superscript raises it by the font ascent, subscript lowers
    // it by the descent. E.g. originY 100, rowAscent 30, tmAscent 24: baseline 130, superscript
    // 106.
    int baseline = context->originY + context->rowAscent;
    if (m_scriptPosition == ScriptPosition::kSuperscript)
        baseline -= m_tm->tmAscent;
    else if (m_scriptPosition == ScriptPosition::kSubscript)
        baseline += m_tm->tmDescent;
    m_ptText = POINT{x, baseline};
    // The box hangs from the ascent, so extra height from numbering extends it downward.
    const int top = baseline - m_tm->tmAscent;
    m_rcLayout = RECT{x, top, x + m_width, top + m_height};
}

bool CEditChar::MoveBy(int dx, int dy)
{
    m_ptText.x += dx;
    m_ptText.y += dy;
    MoveRect(&m_rcLayout, dx, dy);
    MoveRect(&m_rcHit, dx, dy);
    return true;
}

void CEditChar::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (dc == nullptr || map == nullptr)
        return;
    NodeFontSelection selection(dc, map, this, context);
    // The selection object puts the previous font back on every return, including the empty-text
    // one.
    POINT origin = m_ptText;
    map->DocToDevice(&origin);
    if (GetText().IsEmpty())
        return;
    dc->SetTextColor(TextColorOf(this, OptionsOf(context)));
    DrawNodeText(dc, OptionsOf(context), origin.x, origin.y, GetText());
}

namespace {

bool IsPlainSingleCharacter(const CEditNode* node)
{
    // Exactly one UTF-16 unit on a node of the plain character kind.
    return node != nullptr && node->IsKind(EditKind::kChar) && node->GetText().GetLength() == 1;
}

}  // namespace

bool CEditChar::JoinsTextRun(const RENDER_OPTIONS& options, const CEditNode* first, const CEditNode* previous,
                             const CEditNode* next)
{
    // first supplies the style, colour, parent, box, line and baseline every joined character must
    // match; previous only checks that next does not stand before the last joined one.
    return options.wideTextOut && IsPlainSingleCharacter(first) && IsPlainSingleCharacter(next) &&
           next->SameRunStyle(first) && next->m_color == first->m_color &&
           next->GetParent() == first->GetParent() && next->m_boxIndex == first->m_boxIndex &&
           next->m_lineIndex == first->m_lineIndex && next->m_ptText.y == first->m_ptText.y &&
           next->m_ptText.x >= previous->m_ptText.x;
}

void CEditChar::DrawTextRun(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options,
                            std::span<CEditNode* const> run)
{
    if (dc == nullptr || map == nullptr || run.empty())
        return;
    // Each character's place along the line, in device units, from the first one's origin: the
    // same places its own drawing gives it.
    std::u16string text;
    std::vector<int> dx;
    text.reserve(run.size());
    dx.reserve(run.size());
    POINT start = run.front()->m_ptText;
    map->DocToDevice(&start);
    // Places are taken along the writing axis: y on a vertical map, x otherwise.
    int along = map->IsVertical() ? start.y : start.x;
    for (size_t i = 0; i < run.size(); ++i) {
        text.push_back(run[i]->GetText().GetAt(0));
        int next = along;
        // Each advance reaches the next character's origin; the last uses its own width in device
        // units.
        if (i + 1 < run.size()) {
            POINT origin = run[i + 1]->m_ptText;
            map->DocToDevice(&origin);
            next = map->IsVertical() ? origin.y : origin.x;
        } else {
            SIZE extent{run[i]->m_width, 0};
            map->DocToDeviceSize(&extent);
            next = along + (map->IsVertical() ? extent.cy : extent.cx);
        }
        // E.g. origins at 100, 120 and 145 with a last width of 20 give advances 20, 25 and 20.
        dx.push_back(next - along);
        along = next;
    }
    dc->SetTextColor(TextColorOf(run.front(), options));
    dc->ExtTextOutW(start.x, start.y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), dx.data());
}

// ---------------------------------------------------------------------------------------------
// CEditCR

IMPLEMENT_SERIAL(CEditCR, CEditChar, 1)

CEditCR::CEditCR(int vertical) : CEditChar(EditKind::Code(EditKind::kCR), vertical) {}

void CEditCR::SetTextAlign(int align, CUndoGroup* group)
{
    // The undo record gets the old and new alignment before the change.
    if (group != nullptr)
        group->RecordInt(UndoCode::kTextAlign, this, m_textAlign, align);
    m_textAlign = align;
    // The lines keep their measuring but move: the containers above must place them again.
    for (CEditNode* node = GetEditParent(); node != nullptr; node = node->GetEditParent()) {
        if (auto* container = dynamic_cast<CEditContainer*>(node))
            container->ForgetPlacement();
    }
}

void CEditCR::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (!GetText().IsEmpty()) {
        CEditChar::Draw(dc, map, context);
        return;
    }
    // A line break without text draws a mark only on screen and only when the options ask for
    // marks.
    if (dc == nullptr || map == nullptr || dc->IsPrinting() || !OptionsOf(context).lineBreakMarks)
        return;
    NodeFontSelection selection(dc, map, this, context);
    // The mark is shifted back by half the width, or by half the height when the width is under 2,
    // so it sits over the break.
    const int shift = (m_width < 2 ? m_height : m_width) / 2;
    POINT origin{m_ptText.x - shift, m_ptText.y};
    map->DocToDevice(&origin);
    dc->SetTextColor(kLineBreakMarkColor);
    DrawNodeText(dc, OptionsOf(context), origin.x, origin.y, CStringW(kLineBreakMark));
}

void CEditCR::CopyStyleFromElement(CQNXMLNode* element)
{
    // Only an element that carries line properties gives them.
    if (const auto* line = dynamic_cast<CBlockLineRelatedProperties*>(element))
        CBlockLineRelatedProperties::Copy(*line);
}

void CEditCR::CopyStyleToElement(CQNXMLNode* element)
{
    if (auto* line = dynamic_cast<CBlockLineRelatedProperties*>(element))
        line->Copy(*this);
}

CRunFont::RUN_STYLE_RECORDS CRunFont::RecordsOf(const CEditNode& node)
{
    // Shared copies never move: one address is one record.
    return RUN_STYLE_RECORDS{&node.m_lf.Get(), &node.FontRecord(), &node.CharacterRecord(), node.m_scriptPosition,
                             node.m_color};
}

bool CRunFont::StartContainer()
{
    // A nested container does not start again: the outer run and its owner stay.
    if (m_inContainer)
        return false;
    m_inContainer = true;
    m_owner = nullptr;
    return true;
}

void CRunFont::Give(CEditNode* child, LAYOUT_CONTEXT* context)
{
    auto* character = IsCharacter(child) ? NodeAs<CEditChar>(child) : nullptr;
    if (character == nullptr)
        return;
    const RUN_STYLE_RECORDS records = RecordsOf(*character);
    // The font is kept for the same records, or, unless only the same records may share, when the
    // character's style matches the owner's; otherwise it is made anew, and if that fails the
    // context gets no font from the run.
    const bool kept = m_hasFont && (records == m_madeFor ||
                                    (m_owner != nullptr && !m_sameRecordsOnly && character->SameRunStyle(m_owner)));
    if (!kept) {
        m_font.DeleteObject();
        m_current = nullptr;
        m_hasFont = character->CreateFont(&m_font) != FALSE;
        m_owner = m_hasFont ? character : nullptr;
        m_madeFor = records;
    }
    if (m_hasFont) {
        // Measure later recognises its own font by this handle.
        context->font = m_font;
        context->runFont = this;
    }
}

CRunFont::FONT_MEASURES& CRunFont::MeasuresOfFont()
{
    // m_current stays valid until the font, target, mapping or text-output mode changes.
    if (m_current != nullptr)
        return *m_current;
    for (const auto& known : m_fonts) {
        if (known->madeFor == m_madeFor && known->wideText == m_wideText) {
            m_current = known.get();
            return *m_current;
        }
    }
    // A handful of fonts is the rule; a walk through many starts its list again.
    constexpr size_t kFontsKept = 16;
    // At the limit all entries are dropped before the 17th is added; m_current then names the new
    // one.
    if (m_fonts.size() >= kFontsKept)
        m_fonts.clear();
    auto added = std::make_unique<FONT_MEASURES>();
    added->madeFor = m_madeFor;
    added->wideText = m_wideText;
    m_current = m_fonts.emplace_back(std::move(added)).get();
    return *m_current;
}

// The extent of text in the font selected on target: {1, height} for an empty text.
SIZE CRunFont::ExtentOf(CDC* target, const RENDER_OPTIONS* options, const CStringW& text, int height)
{
    SIZE extent{1, height};
    if (!text.IsEmpty())
        GetNodeTextExtent(target, *options, text, &extent);
    return extent;
}

void CRunFont::MeasureOnce(CDC* target, HFONT font, const RENDER_OPTIONS* options, const CStringW& text,
                           TEXT_MEASURES* measures)
{
    const HFONT previous = target->SelectObject(font);
    TEXTMETRICA metrics{};
    target->GetTextMetricsA(&metrics);
    measures->metrics = metrics;
    measures->shared = metrics;
    measures->extent = ExtentOf(target, options, text, metrics.tmHeight);
    target->SelectObject(previous);
}

bool CRunFont::Measure(CDC* target, HFONT font, const RENDER_OPTIONS* options, const CStringW& text,
                       TEXT_MEASURES* measures)
{
    // Only the font this run made is measured from its cache.
    if (!m_hasFont || !(font == HFONT(m_font)))
        return false;
    // Measuring with a context mapped otherwise, or another one, starts again.
    const SIZE window = target->GetWindowExt();
    const SIZE viewport = target->GetViewportExt();
    if (target != m_target || window.cx != m_window.cx || window.cy != m_window.cy || viewport.cx != m_viewport.cx ||
        viewport.cy != m_viewport.cy) {
        m_fonts.clear();
        m_current = nullptr;
        m_target = target;
        m_window = window;
        m_viewport = viewport;
    }
    // The extents depend on how text goes out; the metrics do not.
    if (options != nullptr && options->wideTextOut != m_wideText) {
        m_wideText = options->wideTextOut;
        m_current = nullptr;
    }
    FONT_MEASURES& known = MeasuresOfFont();
    // Single characters share slots by their low byte, e.g. U+3042 and 'B' both use slot 0x42; the
    // stored unit tells whose extent the slot holds.
    KNOWN_EXTENT* extent = text.GetLength() == 1 ? &known.extents[text.GetAt(0) & 0xFF] : nullptr;
    // The first measure of a font stores its metrics and this text's extent; later calls only
    // measure extents.
    if (!known.hasMetrics) {
        MeasureOnce(target, font, options, text, &known.measures);
        known.hasMetrics = true;
        *measures = known.measures;
        if (extent != nullptr)
            *extent = KNOWN_EXTENT{true, text.GetAt(0), known.measures.extent};
        return true;
    }
    *measures = known.measures;
    if (text.IsEmpty()) {
        // Same as ExtentOf for empty text: width 1, the font's height.
        measures->extent = SIZE{1, known.measures.metrics.tmHeight};
        return true;
    }
    if (extent != nullptr && extent->known && extent->unit == text.GetAt(0)) {
        measures->extent = extent->extent;
        return true;
    }
    const HFONT previous = target->SelectObject(font);
    measures->extent = ExtentOf(target, options, text, known.measures.metrics.tmHeight);
    target->SelectObject(previous);
    // The slot is overwritten with the latest character measured in it.
    if (extent != nullptr)
        *extent = KNOWN_EXTENT{true, text.GetAt(0), measures->extent};
    return true;
}
