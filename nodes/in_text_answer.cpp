/*
 * Implements the in-text answer container and the backward exit it shares with floating frames. An
 * answer is measured as a container without line spacing, then takes its first line's size and
 * marks only that line's children for drawing. Layout places that line on the row's axis, Draw
 * draws it up to its cell's or column's edge, and HitTest looks only at it, so Measure must run
 * before the other three.
 */
#include "nodes/in_text_answer.h"

#include "base/default_fonts.h"
#include "nodes/caret.h"
#include "nodes/edit_char.h"
#include "nodes/first_line_layout.h"

#include <cstdlib>

CEditNode* LeaveBackwardsToSibling(CEditNode* answer, CCaret* caret, int extend)
{
    CEditNode* target = nullptr;
    for (CEditNode* sibling = CEditNode::FromNode(answer->GetPrevSibling()); sibling != nullptr;
         sibling = CEditNode::FromNode(sibling->GetPrevSibling())) {
        if (!sibling->IsVisible())
            continue;
        // Only the first visible sibling is taken; a container hands over its last child, which
        // may be null if it has none.
        target = sibling->HasKindFlags(EditKind::kContainer) ? CEditNode::FromNode(sibling->GetLastChild()) : sibling;
        break;
    }
    // A container's last child need not be a stop (a ruby's base box): the nearest stop before it.
    if (target != nullptr && !IsPlacedCaretStop(target))
        target = target->LandingStop(false);
    if (target == nullptr)
        return nullptr;
    caret->SetCaretNode(target);
    // When extending a selection whose anchor has a different parent from the new caret node, the
    // anchor moves to the target as well, so both ends share a parent.
    if (extend && caret->AnchorNode() != nullptr && caret->AnchorNode()->GetParent() != target->GetParent())
        caret->SetAnchorNode(target);
    return target;
}

IMPLEMENT_SERIAL(CEditCyukai, CEditContainer, 1)

CEditCyukai::CEditCyukai() : CEditContainer(EditKind::Code(EditKind::kCyukai)) {}

void CEditCyukai::AddLineBreak(int vertical)
{
    auto lineBreak = std::make_unique<CEditCR>(vertical);
    // If appending fails, the unique_ptr still owns the break and deletes it; ownership passes to
    // the tree only after a successful append.
    if (AppendChild(lineBreak.get()) < 0)
        return;
    lineBreak.release();
    const CDefaultFontTable& fonts = CDefaultFontTable::Instance();
    LOGFONTA font;
    fonts.GetDefaultFont(&font, vertical);
    // In GDI, a negative lfHeight asks for a character height rather than a cell height; abs makes
    // this hold whatever the sign of the table's default.
    font.lfHeight = -std::abs(fonts.GetDefaultHeight());
    SetLogFont(&font, nullptr);
}

CEditNode* CEditCyukai::HitTest(int x, int y, int* after)
{
    return HitTestFirstLine(this, x, y, after);
}

void CEditCyukai::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (context == nullptr)
        return;
    LAYOUT_CONTEXT own = *context;
    // Line spacing is zeroed only in the copy, so the caller's context is left untouched.
    own.lineSpacing = 0;
    CEditContainer::Measure(dc, map, &own);
    if (const EDIT_LINE* line = FirstLineOf(this)) {
        m_width = line->m_width;
        m_height = line->m_height;
        m_ascent = line->m_ascent;
        m_axis = line->m_axis;
    }
    MarkFirstLineForDrawing(this);
}

void CEditCyukai::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (context == nullptr || GetChildCount() == 0 || FirstLineOf(this) == nullptr)
        return;
    const int x0 = context->originX;
    // The top is chosen so that the answer's axis falls on the row's axis: a row origin of y 100
    // with row axis 20 and answer axis 12 gives top 108.
    const int top = context->originY + context->rowAxis - m_axis;
    m_rcLayout = RECT{x0, top, x0 + m_width, top + m_height};
    PlaceFirstLine(this, *context, x0, top, vertical);
}

void CEditCyukai::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (!OptionsOf(context).inTextAnswers)
        return;
    // One line however long, but never over the next cell's or column's text: it stops at its
    // cell's or column's edge.
    if (dc == nullptr)
        return;
    DrawFirstLine(this, dc, map, OptionsOf(context), InkEdgeOfLineHolding(*this, dc->IsPrinting() != 0));
}

CEditNode* CEditCyukai::MovePrev(CCaret* caret, int extend)
{
    if (caret == nullptr || caret->CaretNode() == nullptr)
        return nullptr;
    if (CEditNode* found = CEditNode::MovePrev(caret, extend))
        return found;
    return LeaveBackwardsToSibling(this, caret, extend);
}
