/*
 * Lays out ruby: a base with its reading stacked above it, each held in a CEditRubyBox that
 * measures and draws only while visible. CEditRuby::Measure measures both children and sums their
 * heights. Layout then uses the size, ascent and axis that Measure stored, so Measure must run
 * before Layout and Draw. The frame and numbering helpers at the end copy style records between a
 * node and an XML element for the pair's style methods.
 */
#include "nodes/ruby.h"

#include "nodes/line_builder.h"
#include "nodes/line_hits.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// The boxes

CEditRubyBox::CEditRubyBox(EDIT_NODE_KIND kind) : CEditContainer(kind)
{
    m_caretStop = 0;
}

CEditNode* CEditRubyBox::HitTest(int x, int y, int* after)
{
    if (!IsVisible())
        return nullptr;
    if (CEditNode* hit = CEditContainer::HitTest(x, y, after))
        return hit;
    // A point that no child covers goes to HitBesideBoxLines with this box's lines.
    return HitBesideBoxLines(this, x, y, after, true);
}

void CEditRubyBox::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    ClearMeasure();
    if (!IsVisible() || context == nullptr)
        return;
    // The copy leaves the caller's context unchanged. The width is the box's own area width when
    // it is positive, otherwise the full width.
    LAYOUT_CONTEXT own = *context;
    own.availableWidth = m_areaWidth > 0 ? m_areaWidth : context->fullWidth;
    CEditContainer::Measure(dc, map, &own);
    // Ascent and axis come from the first line of the first box, so the box lines up on that line
    // and not on its own middle.
    if (const CEditBox* box = GetBox(0); box != nullptr && box->HasLine(0)) {
        const EDIT_LINE first = box->GetLine(0);
        m_ascent = first.m_ascent;
        m_axis = first.m_axis;
    }
}

void CEditRubyBox::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    if (IsVisible())
        CEditContainer::Layout(context, vertical);
}

void CEditRubyBox::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (IsVisible())
        CEditContainer::Draw(dc, map, context);
}

CEditNode* CEditRubyBox::GetNodeAbove(CEditNode* node, CCaret* caret)
{
    // -1 looks one line up and 1 looks one line down, both through the same helper.
    return NodeOnNeighbourLine(this, node, caret, -1);
}

CEditNode* CEditRubyBox::GetNodeBelow(CEditNode* node, CCaret* caret)
{
    return NodeOnNeighbourLine(this, node, caret, 1);
}

IMPLEMENT_SERIAL(CEditRubyBase, CEditContainer, 1)

CEditRubyBase::CEditRubyBase() : CEditRubyBox(EditKind::Code(EditKind::kRubyBase)) {}

IMPLEMENT_SERIAL(CEditRubyText, CEditContainer, 1)

CEditRubyText::CEditRubyText() : CEditRubyBox(EditKind::Code(EditKind::kRubyText)) {}

// ---------------------------------------------------------------------------------------------
// The pair

IMPLEMENT_SERIAL(CEditRuby, CEditContainer, 1)

CEditRuby::CEditRuby() : CEditContainer(EditKind::Code(EditKind::kRuby)) {}

CEditNode* CEditRuby::HitTest(int x, int y, int* after)
{
    // Children are tried first, so a hit inside the base or the reading wins over the pair itself.
    return ChildFirstHitTest(x, y, after);
}

void CEditRuby::Measure(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    ClearMeasure();
    if (!IsVisible() || context == nullptr)
        return;
    // Box 0 is replaced with a new one on every measure.
    SetBoxAtGrow(0, std::make_unique<CEditBox>());
    for (int i = 0; i < GetChildCount(); ++i) {
        CEditNode* child = GetEditChild(i);
        if (child == nullptr)
            continue;
        // Each child treats the pair's available width as its full width, so base and reading are
        // measured independently of each other.
        LAYOUT_CONTEXT childContext = ChildContextOf(context);
        childContext.availableWidth = context->availableWidth;
        childContext.fullWidth = context->availableWidth;
        childContext.remainingHeight = context->remainingHeight;
        childContext.letterSpacing = context->letterSpacing;
        child->Measure(dc, map, &childContext);
    }
    CEditNode* base = GetEditChild(kBaseIndex);
    CEditNode* reading = GetEditChild(kReadingIndex);
    const int baseWidth = base != nullptr ? base->m_width : 0;
    // The reading is widened to at least the base width, while the pair keeps the base width, so a
    // wider reading overhangs. Ascent and axis shift down by the reading height because the
    // reading sits on top. For example, base height 400 and ascent 300 with a reading 150 high
    // give height 550 and ascent 450.
    const int readingHeight = reading != nullptr ? reading->m_height : 0;
    if (reading != nullptr)
        reading->m_width = std::max(reading->m_width, baseWidth);
    m_width = baseWidth;
    m_height = (base != nullptr ? base->m_height : 0) + readingHeight;
    m_ascent = (base != nullptr ? base->m_ascent : 0) + readingHeight;
    m_axis = (base != nullptr ? base->m_axis : 0) + readingHeight;
    m_dirty = 0;
}

void CEditRuby::Layout(LAYOUT_CONTEXT* context, int vertical)
{
    CEditNode* base = GetEditChild(kBaseIndex);
    CEditNode* reading = GetEditChild(kReadingIndex);
    if (base == nullptr || reading == nullptr || context == nullptr)
        return;
    const int x0 = context->originX;
    // The top is placed so the pair's ascent ends on the row's baseline.
    const int top = context->originY + context->rowAscent - m_ascent;
    m_rcLayout = RECT{x0, top, x0 + m_width, top + m_height};

    int readingX = x0;
    // The reading's first line break chooses the alignment of an overhang. For a base 300 wide and
    // a reading 500 wide, 2 gives x0-200 so the ends match, 1 gives x0-100 to centre it, and
    // anything else starts at x0.
    if (reading->m_width > base->m_width) {
        CEditNode* lineBreak = nullptr;
        if (auto* readingBox = dynamic_cast<CEditContainer*>(reading))
            lineBreak = readingBox->GetFirstLineBreak();
        const int overhang = reading->m_width - base->m_width;
        switch (lineBreak != nullptr ? AlignmentOf(lineBreak) : 0) {
        case 2: readingX = x0 + base->m_width - reading->m_width; break;
        case 1: readingX = x0 - overhang / 2; break;
        default: break;
        }
    }
    PlaceOnOwnRow(reading, readingX, top, vertical);
    // The base goes directly under the reading.
    PlaceOnOwnRow(base, x0, top + reading->m_height, vertical);
}

void CEditRuby::Draw(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    CEditNode* base = GetEditChild(kBaseIndex);
    CEditNode* reading = GetEditChild(kReadingIndex);
    if (base == nullptr || reading == nullptr)
        return;
    // Each child gets its own context derived from the caller's.
    LAYOUT_CONTEXT baseContext = ChildContextOf(context);
    base->Draw(dc, map, &baseContext);
    LAYOUT_CONTEXT readingContext = ChildContextOf(context);
    reading->Draw(dc, map, &readingContext);
}

CEditNode* CEditRuby::GetFirstInner()
{
    CEditNode* base = GetBase();
    return base != nullptr ? base->GetFirstInner() : nullptr;
}

CEditNode* CEditRuby::GetBase() const
{
    // Null unless both children exist.
    return GetChildCount() > 1 ? GetEditChild(kBaseIndex) : nullptr;
}

void CEditRuby::CopyStyleFromElement(CQNXMLNode* element)
{
    CopyFrameAndNumberingFromElement(this, element);
}

void CEditRuby::CopyStyleToElement(CQNXMLNode* element)
{
    CopyFrameAndNumberingToElement(this, element);
}

void CopyFrameAndNumberingFromElement(CEditNode* node, CQNXMLNode* element)
{
    if (node == nullptr)
        return;
    // An element may carry either record, both or neither; each is copied on its own.
    if (const auto* frame = dynamic_cast<const CBorderPaddingBackgroundProperties*>(element))
        node->SetBorderRecord(*frame);
    if (const auto* numbering = dynamic_cast<const CKasenRenbanProperties*>(element))
        node->CopyNumbering(*numbering);
}

void CopyFrameAndNumberingToElement(const CEditNode* node, CQNXMLNode* element)
{
    if (node == nullptr)
        return;
    // As above, each record present on the element is filled independently.
    if (auto* frame = dynamic_cast<CBorderPaddingBackgroundProperties*>(element))
        frame->Copy(node->BorderRecord());
    if (auto* numbering = dynamic_cast<CKasenRenbanProperties*>(element))
        numbering->Copy(node->Numbering());
}
