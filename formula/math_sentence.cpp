/*
 * Implements the formula editor's root node. InitContent fills it with one formula and a line end.
 * Measure sizes the children with shared run fonts, breaks them into lines and derives the
 * margins. Layout places each line's children from those measurements, and HitTest and the
 * neighbour-line lookups read the rectangles Layout leaves. Measure must therefore run before
 * Layout. The root's left and right overhangs serve as the formula's margins and widen its first
 * line.
 */
#include "formula/math_sentence.h"

#include "base/default_fonts.h"
#include "base/length_units.h"
#include "math/formula.h"
#include "nodes/edit_char.h"
#include "nodes/edit_error.h"
#include "nodes/edit_sentence.h"
#include "nodes/line_builder.h"
#include "nodes/line_hits.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

// Registers the class for archiving under schema 1, with CEditContainer as its base.
IMPLEMENT_SERIAL(CEditMathSentence, CEditContainer, 1)

CEditMathSentence::CEditMathSentence() : CEditContainer(EditKind::Code(EditKind::kMathSentence))
{
    // The document model's first flag is set on a new root; the caret-stop field is cleared as a
    // paragraph's is.
    m_vertical = 1;
    m_caretStop = 0;
}

CEditMathSentence::~CEditMathSentence() = default;

void CEditMathSentence::InitContent(int useMathsFont)
{
    try {
        // The unique_ptr owns the formula until AppendChild accepts it. A negative result frees it
        // here and stops before the line end is added.
        auto formula = std::make_unique<CEditMath>();
        if (useMathsFont) {
            const CDefaultFontTable& table = CDefaultFontTable::Instance();
            LOGFONTA font{};
            table.GetMathFont(&font);
            // A negative LOGFONT height asks for the character height rather than the cell height,
            // and abs keeps it negative whatever sign the table holds. A width of 0 lets the
            // font's own aspect decide.
            font.lfHeight = -std::abs(table.GetMathHeight());
            font.lfWidth = 0;
            formula->SetLogFont(&font, nullptr);
        } else {
            // Only the height changes, to 10.5 pt in 1/100 mm; the rest of the formula's font
            // stays as it was.
            formula->m_lf.Edit()->lfHeight = -PointsToHmm(10, 5);
        }
        formula->CreateDefaultSlots(useMathsFont);
        if (AppendChild(formula.get()) < 0)
            return;
        formula.release();
        auto lineEnd = std::make_unique<CEditCR>();
        if (AppendChild(lineEnd.get()) >= 0)
            lineEnd.release();
    } catch (const std::bad_alloc&) {
        // The root keeps what was appended; the document checks what it got.
    }
}

// ---------------------------------------------------------------------------------------------
// Measuring

void CEditMathSentence::MeasureChildren(CDC* dc, CDisplayMap* map, const LAYOUT_CONTEXT& context, int available,
                                        int remaining)
{
    // Consecutive characters of one run style share one screen font.
    CRunFont runFont;
    // previous lets MarkRunBoundary compare each child with the last one measured, skipping null
    // children.
    CEditNode* previous = nullptr;
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        if (child == nullptr)
            continue;
        CEditSentence::MarkRunBoundary(previous, child);
        LAYOUT_CONTEXT childContext = ChildMeasureContext(context, available, remaining);
        // The run font is given before Measure so that the child measures in it. Each child gets
        // its own context built from the same width and remaining height.
        runFont.Give(child, &childContext);
        child->Measure(dc, map, &childContext);
        previous = child;
    }
}

void CEditMathSentence::SetMargins()
{
    // A glyph that overhangs its box gets at least half a millimetre beside it.
    const auto margin = [](int overhang) { return overhang > 0 && overhang < kMinimumMargin ? kMinimumMargin : overhang; };
    // The left margin comes from the first child. The right margin comes from the child just
    // before the first line break at index 1 or later, so only the first line's ends count. With a
    // minimum of 50, an overhang of 20 becomes 50, while 0, negative values and 70 stay as they
    // are.
    const CEditNode* first = GetEditChild(0);
    SetLeftOverhang(first != nullptr ? margin(first->LeftOverhang()) : 0);
    SetRightOverhang(0);
    // Without a line break after index 0, the right margin stays 0.
    for (int i = 1; i < GetChildCount(); ++i) {
        if (IsLineBreak(GetEditChild(i))) {
            if (const CEditNode* before = GetEditChild(i - 1))
                SetRightOverhang(margin(before->RightOverhang()));
            break;
        }
    }
}

void CEditMathSentence::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    ForgetMeasure();
    ClearMeasure();
    // The overhangs are reset before the visibility check, so a hidden root or a missing context
    // keeps none.
    SetLeftOverhang(0);
    SetRightOverhang(0);
    if (!IsVisible() || context == nullptr)
        return;
    NumberUnderlineRunsBelow(this);

    // A set area width overrides the context's width. remaining is the page height left below the
    // origin.
    const int available = m_areaWidth > 0 ? m_areaWidth : context->availableWidth;
    const int remaining = context->pageHeight - context->originY;
    m_width = available;
    MeasureChildren(dc, map, *context, available, remaining);

    // Every line stays in the first box, however tall the formula: the object's extent and
    // picture then show all of it.
    LINE_SETTINGS settings;
    settings.available = available;
    settings.lineSpacing = context->lineSpacing;
    settings.carryAsciiWords = true;
    settings.keepDigitsAfterNonDigit = true;
    settings.emptyLineTakesPrecedingHeight = false;
    settings.paragraphRecords = true;
    BuildLines(settings);

    CEditBox* first = GetBox(0);
    // With no box or no line, the height comes from the box if there is one, the width stays the
    // available width and the margins stay 0.
    if (first == nullptr || first->GetLineCount() == 0) {
        m_height = first != nullptr ? first->m_height : 0;
        m_dirty = 0;
        return;
    }
    SetMargins();
    // The first line of each box widens by both margins, and the widest line becomes the root's
    // width. For example, lines of 300 and 320 with margins 50 and 0 give 350.
    int widest = 0;
    for (int b = 0; b < GetBoxCount(); ++b) {
        CEditBox* box = GetBox(b);
        if (box == nullptr)
            continue;
        for (int l = 0; l < box->GetLineCount(); ++l) {
            EDIT_LINE* line = box->LineAt(l);
            if (l == 0)
                line->m_width += LeftOverhang() + RightOverhang();
            widest = std::max(widest, line->m_width);
        }
    }
    m_width = widest;
    // The height is the first box alone, since every line is kept in it.
    m_height = first->m_height;
    m_dirty = 0;
}

// ---------------------------------------------------------------------------------------------
// Layout, drawing and hit testing

void CEditMathSentence::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (!IsVisible() || context == nullptr)
        return;
    CEditBox* box = GetBox(context->boxIndex);
    if (box == nullptr)
        return;
    // Children start right of the left margin, because Measure added that margin to the first
    // line's width.
    const int originX = context->originX + LeftOverhang();
    const int originY = context->originY;
    // Only box 0 sets the root's own rectangles, using the whole measured width and height.
    if (context->boxIndex == 0) {
        m_rcLayout = RECT{originX, originY, originX + m_width, originY + m_height};
        m_rcHit = m_rcLayout;
    }
    box->m_rcLayout = RECT{originX, originY, originX + box->m_width, originY + box->m_height};
    box->m_rcHit = box->m_rcLayout;

    int y = originY;
    for (int l = 0; l < box->GetLineCount(); ++l) {
        EDIT_LINE* line = box->LineAt(l);
        CEditNode* lineBreak = FindLineBreakFrom(GetEditChild(line->m_first));
        // The alignment comes from the line break that ends the line. PlaceLine gives the starting
        // offset and the extra width per space and per gap.
        const LINE_PLACEMENT placement = PlaceLine(AlignmentOf(lineBreak), *line, box->m_width, 0, true);
        int x = originX + placement.start;
        // Positive line spacing moves the children down inside the line, while the line rectangle
        // keeps y.
        const int childY = y + (context->lineSpacing > 0 ? context->lineSpacing : 0);
        line->m_rcLayout = RECT{x, y, x + line->m_width, y + line->m_height};
        for (int i = line->m_first; i >= 0 && i <= line->m_last; ++i) {
            CEditNode* child = GetEditChild(i);
            if (child == nullptr)
                continue;
            LAYOUT_CONTEXT childContext = RowContext(*context, x, childY, line->m_ascent, line->m_axis);
            child->Layout(&childContext, vertical);
            child->m_rcHit = RECT{x, childY, x + child->m_width, childY + line->m_height};
            x += child->m_width;
            // Extra width goes only between children, never after the last one or before a line
            // break, so widening touches the inner gaps alone.
            if (i < line->m_last && !IsLineBreak(GetEditChild(i + 1))) {
                if (IsSpaceNode(child))
                    x += placement.spaceExtra;
                x += placement.gapExtra;
            }
        }
        y += line->m_height;
    }
}

void CEditMathSentence::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (!IsVisible() || dc == nullptr || map == nullptr)
        return;
    // A transparent background and baseline alignment are set before the container draws, so text
    // sits on each line's baseline over what is already painted.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_BASELINE);
    CEditContainer::Draw(dc, map, context);
}

CEditNode* CEditMathSentence::HitTest(int x, int y, int* after)
{
    if (!IsVisible())
        return nullptr;
    CEditNode* hit = CEditContainer::HitTest(x, y, after);
    // Beside a line's ends the caret goes to that end, even where a child answered.
    for (int b = 0; b < GetBoxCount(); ++b) {
        CEditBox* box = GetBox(b);
        // Only boxes whose horizontal span holds x are searched. A line end found in a later box
        // overrides one found earlier.
        if (box == nullptr || x < box->m_rcLayout.left || x > box->m_rcLayout.right)
            continue;
        for (int l = 0; l < box->GetLineCount(); ++l) {
            const EDIT_LINE* line = box->LineAt(l);
            int side = 0;
            if (CEditNode* end = HitBesideLineEnds(*line, GetEditChild(line->m_first), GetEditChild(line->m_last), x, y, &side)) {
                if (after != nullptr)
                    *after = side;
                hit = end;
                break;
            }
        }
    }
    return hit;
}

CEditNode* CEditMathSentence::GetNodeAbove(CEditNode* node, CCaret* caret)
{
    // A null result, on the first line, keeps the node where it is.
    CEditNode* above = NodeOnNeighbourLine(this, node, caret, -1);
    return above != nullptr ? above : node;
}

CEditNode* CEditMathSentence::GetNodeBelow(CEditNode* node, CCaret* caret)
{
    // A null result, on the last line, keeps the node where it is.
    CEditNode* below = NodeOnNeighbourLine(this, node, caret, 1);
    return below != nullptr ? below : node;
}
