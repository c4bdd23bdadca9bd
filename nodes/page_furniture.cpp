/*
 * Builds the paper's page furniture. CEditKimeiran fills its cells with default title, name and
 * score text. CEditGai takes appended line breaks. CEditKaiPage holds a page break paragraph that
 * is drawn only on screen. CEditHaiten is a points label whose text is rebuilt from its
 * HAITEN_INFO at each measure and written between brackets.
 */
#include "nodes/page_furniture.h"

#include "base/length_units.h"
#include "base/number_labels.h"
#include "nodes/display_map.h"

#include <memory>
#include <span>
#include <vector>

namespace {

constexpr COLORREF kScreenLabelColor = 0xFF00FF;
constexpr COLORREF kPrintLabelColor = 0x000000;
// 8 pt in 1/100 mm.
constexpr int kPageBreakHeight = 282;
// Converts 8 pt to 1/100 mm with rounding: 8×2540 = 20320, plus 36 (half of 72) is 20356, and
// 20356/72 truncates to 282.
static_assert(kPageBreakHeight == (8 * 2540 + 36) / 72);

constexpr const char kMsPGothicFace[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ Ｐゴシック

// A number as the points label prints it: ASCII digits in horizontal writing, full-width digits
// without padding in vertical writing.
CStringW Points(int n, bool vertical)
{
    CStringW text;
    if (vertical)
        FormatFullWidthNumber(n, text, 0);
    else
        text.Format(u"%d", n);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Blocks

IMPLEMENT_SERIAL(CEditKimeiran, CEditSentence, 1)

CEditKimeiran::CEditKimeiran() : CEditSentence(EditKind::Code(EditKind::kKimeiran)) {}

void CEditKimeiran::FillDefaultCell(CEditNode* cell, int column, int vertical)
{
    // A null cell or a column outside 0–2 leaves the cell unchanged.
    if (cell == nullptr || column < 0 || column > 2)
        return;
    // Each item: a run of U+3000 (count in horizontal, in vertical writing), a text, or line breaks.
    struct CELL_ITEM {
        int spaces;
        int verticalSpaces;
        const char16_t* text;
        int lineBreaks;
    };
    static constexpr CELL_ITEM kTitle[] = {{0, 0, nullptr, 2}, {6, 3, nullptr, 0}, {0, 0, u"テスト", 0}, {4, 2, nullptr, 0}};
    static constexpr CELL_ITEM kName[] = {{0, 0, nullptr, 2}, {6, 3, nullptr, 0}, {0, 0, u"年", 0},
                                      {6, 3, nullptr, 0}, {0, 0, u"組", 0},   {6, 3, nullptr, 0},
                                      {0, 0, u"番（名前）", 0}, {27, 19, nullptr, 0}};
    static constexpr CELL_ITEM kScore[] = {{0, 0, u"得点", 0}, {7, 4, nullptr, 0}, {0, 0, nullptr, 2},
                                       {7, 4, nullptr, 0}, {0, 0, u"／１００", 0}};
    const std::span<const CELL_ITEM> items = column == 0 ? std::span<const CELL_ITEM>(kTitle)
                                          : column == 1 ? std::span<const CELL_ITEM>(kName)
                                                        : std::span<const CELL_ITEM>(kScore);
    std::vector<std::unique_ptr<CEditNode>> nodes;
    // Within an item, line breaks come first, then spaces, then text. For kName this gives
    // 2+6+1+6+1+6+5+27 = 54 nodes in horizontal writing and 2+3+1+3+1+3+5+19 = 37 in vertical
    // writing.
    for (const CELL_ITEM& item : items) {
        for (int i = 0; i < item.lineBreaks; ++i)
            nodes.push_back(std::make_unique<CEditCR>(vertical));
        const int spaces = vertical ? item.verticalSpaces : item.spaces;
        for (int i = 0; i < spaces; ++i)
            nodes.push_back(std::make_unique<CEditChar>(u'\u3000', vertical));
        for (const char16_t* c = item.text; c != nullptr && *c != 0; ++c)
            nodes.push_back(std::make_unique<CEditChar>(*c, vertical));
    }
    // Nodes are inserted in order from position 0. The cell takes ownership only when the insert
    // returns 0 or more; a refused node stays in the vector and is freed with it.
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (cell->InsertChildAt(static_cast<int>(i), nodes[i].get()) >= 0)
            nodes[i].release();
    }
}

IMPLEMENT_SERIAL(CEditGai, CEditSentence, 1)

CEditGai::CEditGai() : CEditSentence(EditKind::Code(EditKind::kGai)) {}

void CEditGai::AddLineBreak(int vertical)
{
    auto lineBreak = std::make_unique<CEditCR>(vertical);
    // Ownership passes only on a successful append; otherwise the line break is freed here.
    if (AppendChild(lineBreak.get()) >= 0)
        lineBreak.release();
}

IMPLEMENT_SERIAL(CEditKaiPage, CEditSentence, 1)

CEditKaiPage::CEditKaiPage() : CEditSentence(EditKind::Code(EditKind::kKaiPage)) {}

void CEditKaiPage::Fill(int vertical)
{
    auto lineBreak = std::make_unique<CEditCR>(vertical);
    lineBreak->SetText(kPageBreakText);
    lineBreak->m_color = kPageBreakColor;
    lineBreak->m_lf.Edit()->lfHeight = -kPageBreakHeight;
    // Text, colour and a negative height (a character height) are set before the font properties
    // are derived from the edited log font.
    lineBreak->LogFontToFontProperties();
    if (AppendChild(lineBreak.get()) >= 0)
        lineBreak.release();
}

void CEditKaiPage::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // Measured anew as a paragraph, which keeps its line break's measure where its inputs did not
    // change: the walk of the idle turns, which measures without a device, counts on that.
    if (m_hidden != 0) {
        // A hidden page break clears its measure and measures no children.
        ClearMeasure();
        return;
    }
    // Every child but the last is hidden as 2 and marked dirty. The measure is cleared only when a
    // child actually changes, so a repeat measure with nothing changed keeps it.
    for (int i = 0; i + 1 < GetChildCount(); ++i) {
        if (CEditNode* child = GetEditChild(i); child != nullptr && child->m_hidden != 2) {
            child->m_hidden = 2;
            child->m_dirty = 1;
            ClearMeasure();  // a child hidden here: its lines are split anew
        }
    }
    CEditSentence::Measure(dc, map, context);
}

void CEditKaiPage::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    // Nothing is drawn when printing or when there is no context.
    if (dc != nullptr && !dc->IsPrinting())
        CEditSentence::Draw(dc, map, context);
}

// ---------------------------------------------------------------------------------------------
// Points label

CStringW HaitenText(const HAITEN_INFO& info, bool vertical, bool majorPart)
{
    const bool square = info.fence == CStringW(u"［");
    CStringW body;
    const auto p = [vertical](int n) { return Points(n, vertical); };
    // For example, style 2 with p1=5, p2=4, p3=20 in horizontal writing gives （各5点×4＝20点）. Style 4
    // adds 計 only for the major part, and any other style gives a placeholder.
    switch (info.style) {
    case 1: body = p(info.p3) + u"点"; break;
    case 2: body = CStringW(u"各") + p(info.p1) + u"点×" + p(info.p2) + u"＝" + p(info.p3) + u"点"; break;
    case 3: body = CStringW(u"各") + p(info.p1) + u"点：計" + p(info.p3) + u"点"; break;
    case 4: body = (majorPart ? CStringW(u"計") : CStringW()) + p(info.p3) + u"点"; break;
    default: body = u" --- 点"; break;
    }
    return CStringW(square ? u'［' : u'（') + body + (square ? u'］' : u'）');
}

IMPLEMENT_SERIAL(CEditHaiten, CEditChar, 1)

CEditHaiten::CEditHaiten(int vertical) : CEditChar(EditKind::Code(EditKind::kHaiten), vertical)
{
    m_lf.Edit()->lfHeight = -PointsToHmm(10, 5);
    std::string face = kMsPGothicFace;
    // A leading '@' selects the font's vertical form, as GDI names it.
    if (vertical)
        face.insert(face.begin(), '@');
    CopyFaceName(m_lf.Edit()->lfFaceName, face);
}

void CEditHaiten::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    const bool vertical = map != nullptr && map->IsVertical();
    // The text depends on the writing direction and on whether there is a sub-question number,
    // both known only at measure time, so it is rebuilt here and marked dirty to force a fresh
    // measure.
    SetText(HaitenText(m_info, vertical, GetSubQuestionNumber() == 0));
    m_dirty = 1;
    CEditChar::Measure(dc, map, context);
    // Even when hidden, the label keeps a width of 1.
    if (m_hidden != 0)
        m_width = 1;
}

void CEditHaiten::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (m_hidden != 0 || dc == nullptr)
        return;
    // The colour is chosen at each draw, so one label prints in the print colour and shows in the
    // screen colour.
    m_color = dc->IsPrinting() ? kPrintLabelColor : kScreenLabelColor;
    if (context == nullptr) {
        CEditChar::Draw(dc, map, context);
        return;
    }
    // The shared font is cleared for the call and restored afterwards, so the label draws without
    // it and the nodes that follow still see it.
    const HFONT shared = context->font;
    context->font = HFONT();
    CEditChar::Draw(dc, map, context);
    context->font = shared;
}
