/*
 * Decides which nodes a one-line layout leaves out and how far a line's ink may reach, and places,
 * hit-tests and draws only a container's first line. IsLeftOutOfLayout and CLineReach both walk up
 * the edit parents: NameFieldFootOf and ReachesPastFoot judge nodes against a name field's page
 * foot, and InkEdgeOfLines takes the nearest cell or column edge. MarkFirstLineForDrawing, run
 * from Measure, sets box index 0 on the first line's children and 1 on all others. PlaceFirstLine,
 * HitTestFirstLine and DrawFirstLine then take only box index 0, so they rely on that marking
 * having run first.
 */
#include "nodes/first_line_layout.h"

#include "nodes/edit_print.h"
#include "nodes/edit_table.h"
#include "nodes/line_hits.h"

#include <algorithm>
#include <cstdint>

namespace {

// The box index of children that the one-line layout does not place.
constexpr int kOutsideFirstLine = 1;

// Narrows a 64-bit sum to int by saturating: a top of 2,000,000,000 plus a height of 500,000,000
// gives INT32_MAX rather than a wrapped negative value.
int ToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

bool IsLeftOutOfLayout(const CEditNode* node)
{
    // The foot judges what stands below the field, not the field itself.
    int foot = NameFieldFootOf(node);
    // Climbs from the node through every ancestor; a reason found at any level leaves the node
    // out.
    for (; node != nullptr; node = node->GetEditParent()) {
        // At the name field itself the foot is lifted to INT32_MAX, so the field and everything
        // above it are no longer judged against it.
        if (node->IsKind(EditKind::kKimeiran))
            foot = INT32_MAX;
        else if (ReachesPastFoot(*node, foot))
            return true;
        const CEditNode* parent = node->GetEditParent();
        // A direct child of a name field that measuring put in any box but the first is never
        // shown.
        if (parent != nullptr && parent->IsKind(EditKind::kKimeiran) && node->m_boxIndex > 0)
            return true;
        // Only children of kCyukai and kKasen containers go on to the checks below; any other
        // parent moves the walk one level up.
        if (parent == nullptr || !(parent->IsKind(EditKind::kCyukai) || parent->IsKind(EditKind::kKasen)))
            continue;
        // Measured onto a further line (after a floating frame, which takes a line of its own).
        if (node->m_boxIndex == kOutsideFirstLine)
            return true;
        // Any line-break sibling before the node puts it past the first line, even when its box
        // index is still 0.
        for (const CQNXMLNode* before = node->GetPrevSibling(); before != nullptr; before = before->GetPrevSibling()) {
            if (IsLineBreak(CEditNode::FromNode(before)))
                return true;
        }
    }
    return false;
}

int InkEdgeOfLines(const CEditContainer& container, int boxIndex, bool printed)
{
    // Starts unbounded and keeps the smallest edge met on the way up; 64-bit so that a left plus a
    // column width cannot overflow before ToInt clamps the result.
    int64_t edge = INT32_MAX;
    const CEditNode* node = &container;
    int box = boxIndex;
    while (node != nullptr) {
        // Every enclosing cell caps the edge at its left plus its measured column width: a cell at
        // left 100 with column width 300 caps it at 400.
        if (node->IsKind(EditKind::kCell)) {
            const auto& cell = static_cast<const CEditCell&>(*node);
            edge = std::min<int64_t>(edge, static_cast<int64_t>(cell.m_rcLayout.left) + cell.GetColumnWidth());
        }
        const CEditNode* parent = node->GetEditParent();
        // The walk ends at the block standing directly on the paper; nothing above it is
        // consulted.
        if (parent != nullptr && parent->IsKind(EditKind::kPrint)) {
            // A block: the column is the one its box of that line stands in.
            const auto* block = dynamic_cast<const CEditContainer*>(node);
            // The box index carried up from below picks which of the block's boxes, and so which
            // column, the line stands in; without that box the block's own left is used.
            const CEditBox* placed = block != nullptr ? block->GetBox(box) : nullptr;
            const int x = placed != nullptr ? placed->m_rcLayout.left : node->m_rcLayout.left;
            edge = std::min<int64_t>(edge, static_cast<const CEditPrint*>(parent)->ColumnEdgeBeforeNextColumn(x, printed));
            break;
        }
        // Before climbing, the box index becomes the one this node was measured into within its
        // parent.
        box = node->m_boxIndex;
        node = parent;
    }
    return ToInt(edge);
}

int InkEdgeOfLineHolding(const CEditNode& node, bool printed)
{
    // A node directly on the paper takes its own column's edge; inside a container, the
    // container's lines decide, using the box the node was measured into; under any other parent
    // the edge is unbounded.
    const CEditNode* parent = node.GetEditParent();
    if (parent != nullptr && parent->IsKind(EditKind::kPrint))
        return static_cast<const CEditPrint*>(parent)->ColumnEdgeBeforeNextColumn(node.m_rcLayout.left, printed);
    const auto* container = dynamic_cast<const CEditContainer*>(parent);
    return container != nullptr ? InkEdgeOfLines(*container, node.m_boxIndex, printed) : INT32_MAX;
}

bool StaysWithinInkEdge(const CEditNode& child, int edge)
{
    if (edge == INT32_MAX || child.m_indexInLine == 0 || IsFloatingFrame(&child))
        return true;
    // A character must fit whole, while anything else only has to start before the edge: with edge
    // 400, a letter spanning 390–410 is cut, but a box starting at 390 is drawn.
    return IsCharacter(&child) ? child.m_rcHit.right <= edge : child.m_rcHit.left < edge;
}

int NameFieldFootOf(const CEditNode* node)
{
    // The nearest enclosing name field decides; if no paper is found for it, there is no foot.
    for (; node != nullptr; node = node->GetEditParent()) {
        if (!node->IsKind(EditKind::kKimeiran))
            continue;
        const CEditPrint* paper = CEditPrint::PaperOfNameField(node);
        if (paper == nullptr)
            return INT32_MAX;
        int printableWidth = 0;
        int printableHeight = 0;
        // Only the printable height is used here; the width is read and dropped.
        paper->GetPrintableSize(&printableWidth, &printableHeight);
        // A name field stands at the top of its page's printable area.
        return ToInt(static_cast<int64_t>(node->m_rcLayout.top) + printableHeight);
    }
    return INT32_MAX;
}

bool ReachesPastFoot(const CEditNode& node, int foot)
{
    if (foot == INT32_MAX)
        return false;
    // With a foot of 1000, a table starting at 900 still counts as within it, while a line
    // spanning 990–1010 counts as past it.
    if (node.IsKind(EditKind::kTable) || node.IsKind(EditKind::kCell))
        return node.m_rcLayout.top >= foot;
    return node.m_rcLayout.bottom > foot;
}

// Lines of their own are given only to containers that wrap at their width and are cells, name
// fields or blocks on a paper. For every other container, Holds accepts each child and the foot is
// never looked up.
CLineReach::CLineReach(const CEditContainer& container, bool printed)
    : m_container(container),
      m_printed(printed),
      m_linesOfTheirOwn(container.WrapsAtItsWidth() &&
                        (container.IsKind(EditKind::kCell) || container.IsKind(EditKind::kKimeiran) ||
                         (container.GetEditParent() != nullptr && container.GetEditParent()->IsKind(EditKind::kPrint)))),
      m_foot(m_linesOfTheirOwn ? NameFieldFootOf(&container) : INT32_MAX)
{
}

bool CLineReach::Holds(const CEditNode& child)
{
    if (!m_linesOfTheirOwn)
        return true;
    if (ReachesPastFoot(child, m_foot))
        return false;
    // The edge is worked out again only when the box index changes, so a run of children in one
    // box costs a single walk up the parents.
    if (child.m_boxIndex != m_edgeBox) {
        m_edgeBox = child.m_boxIndex;
        m_edge = InkEdgeOfLines(m_container, m_edgeBox, m_printed);
    }
    return StaysWithinInkEdge(child, m_edge);
}

const EDIT_LINE* FirstLineOf(const CEditContainer* node)
{
    const CEditBox* box = node->GetBox(0);
    if (box == nullptr || !box->HasLine(0))
        return nullptr;
    // LineAt is called through a non-const box pointer; the line is handed back as const.
    return const_cast<CEditBox*>(box)->LineAt(0);
}

void MarkFirstLineForDrawing(CEditContainer* node)
{
    const EDIT_LINE* line = FirstLineOf(node);
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr)
            continue;
        // A child counts as on the first line only when the line has children and the child's
        // index falls within its first-to-last range; with no first line, every child gets box
        // index 1 and nothing is placed or drawn.
        const bool onFirstLine = line != nullptr && line->m_count > 0 && i >= line->m_first && i <= line->m_last;
        child->m_boxIndex = onFirstLine ? 0 : kOutsideFirstLine;
    }
}

void PlaceFirstLine(CEditContainer* node, const LAYOUT_CONTEXT& context, int x0, int y, int vertical)
{
    CEditBox* box = node->GetBox(0);
    EDIT_LINE* line = box != nullptr ? box->LineAt(0) : nullptr;
    if (line == nullptr || line->m_count <= 0)
        return;
    int x = x0;
    int position = 0;
    // Walks the line's index range; children that are missing or were measured elsewhere are
    // skipped and advance neither x nor the position.
    for (int i = line->m_first; i >= 0 && i <= line->m_last; ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr || child->m_boxIndex != 0)
            continue;
        // Each child gets a fresh context with its origin at the running x, the line's ascent and
        // axis for its row, and the caller's page and spacings.
        LAYOUT_CONTEXT childContext = ChildContextOf(&context);
        childContext.page = context.page;
        childContext.originX = x;
        childContext.originY = y;
        childContext.rowAscent = line->m_ascent;
        childContext.rowAxis = line->m_axis;
        childContext.lineSpacing = context.lineSpacing;
        childContext.letterSpacing = context.letterSpacing;
        child->Layout(&childContext, vertical);
        child->m_rcHit = RECT{x, y, x + child->m_width, y + line->m_height};
        child->m_lineIndex = 0;
        child->m_indexInLine = position;
        // The line record's rectangle is set at the first placed child, from the line's measured
        // width.
        if (position == 0)
            line->m_rcLayout = RECT{x, y, x + line->m_width, y + line->m_height};
        x += child->m_width;
        ++position;
    }
}

CEditNode* HitTestFirstLine(CEditContainer* node, int x, int y, int* after)
{
    // Children are tried in order; the first line break among those with box index 0 ends the
    // search, so nothing after it can be hit.
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEditNode* child = node->GetEditChild(i);
        if (child == nullptr || child->m_boxIndex != 0)
            continue;
        if (CEditNode* hit = child->HitTest(x, y, after))
            return hit;
        if (IsLineBreak(child))
            break;
    }
    const EDIT_LINE* line = FirstLineOf(node);
    if (line == nullptr || line->m_count <= 0)
        return nullptr;
    // When no child takes the point, the line's placed left and right edges decide which end the
    // point lies beside.
    return HitBesideLineEnds(*line, node->GetEditChild(line->m_first), node->GetEditChild(line->m_last), x, y, after,
                             line->m_rcLayout.left, line->m_rcLayout.right);
}

void DrawFirstLine(CEditContainer* node, CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options, int inkRight)
{
    // The context is fresh and carries only the caller's options, so this filter is the only one
    // in effect.
    const DRAW_FILTER firstLine{0, 0, inkRight};
    LAYOUT_CONTEXT context;
    context.options = options;
    context.drawFilter = &firstLine;
    // The qualified call skips virtual dispatch, so a node whose own Draw calls this function does
    // not recurse into itself.
    node->CEditContainer::Draw(dc, map, &context);
}

void DrawNameFieldsFirstBox(CEditNode* nameField, CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT context)
{
    const DRAW_FILTER firstBox{0, 0};
    // The context came in by value, so this filter and the cleared last-drawn node affect only
    // this draw.
    context.drawFilter = &firstBox;
    context.lastDrawn = nullptr;
    nameField->Draw(dc, map, &context);
}
