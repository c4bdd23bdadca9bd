#include "surface/drag_selection.h"

#include "nodes/caret.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"

namespace {

CEditNode* NextEdit(CEditNode* node) { return CEditNode::FromNode(node->GetNextSibling()); }

// A question part or another block among the root's children (a text box, a page break): a
// selection never reaches beyond one. A node without a parent (the root, or the layer of the name
// fields) counts as one too.
bool IsBlock(const CEditNode* node)
{
    const CEditNode* parent = node != nullptr ? node->GetEditParent() : nullptr;
    return node != nullptr && (node->IsKind(EditKind::kSentence) || parent == nullptr || parent->IsKind(EditKind::kPrint));
}

// The ancestor of node (or node) directly below container, stopping at a block that is not the
// container; null when the walk does not reach it.
CEditNode* ChildOnPathBelow(CEditNode* node, const CEditNode* container)
{
    for (CEditNode* n = node; n != nullptr; n = n->GetEditParent()) {
        CEditNode* parent = n->GetEditParent();
        if (parent == container)
            return n;
        if (parent == nullptr || IsBlock(parent))
            return nullptr;
    }
    return nullptr;
}

// Both ends among the children of one node that are no caret stops (the cells of a table, the
// slots of a formula template, the boxes of a ruby) rise together to the node that holds them,
// until they stand on a stop, which is then selected whole; never to a block. False, the ends as
// they were, when they reach no stop that way.
bool RiseToStop(CEditNode** anchor, CEditNode** end)
{
    CEditNode* first = *anchor;
    CEditNode* last = *end;
    while (!first->IsCaretStop() || !last->IsCaretStop()) {
        CEditNode* parent = first->GetEditParent();
        if (parent == nullptr || parent != last->GetEditParent() || IsBlock(parent))
            return false;
        first = last = parent;
    }
    *anchor = first;
    *end = last;
    return true;
}

}  // namespace

DragSelectOutcome DragSelect(DRAG_SELECTION& drag, CEditNode* within, POINT start, POINT end, CCaret* caret)
{
    // The tracker normalises its rectangle: the origin keeps where the drag really started.
    if (drag.newDrag) {
        drag.origin = start;
        drag.newDrag = false;
    } else {
        start = drag.origin;
    }
    if (drag.firstSelection) {
        drag.firstSelection = false;
        drag.anchorPoint = start;
    } else if (drag.shift) {
        start = drag.anchorPoint;
    } else {
        drag.anchorPoint = start;
    }
    if (within == nullptr)
        return DragSelectOutcome::NoHit;

    int afterA = 0;
    int afterB = 0;
    CEditNode* a = within->HitTest(start.x, start.y, &afterA);
    CEditNode* b = within->HitTest(end.x, end.y, &afterB);
    if (a == nullptr && b == nullptr)
        return DragSelectOutcome::NoHit;
    if (a == b) {
        // The one node selected; one that is no caret stop leaves the caret on the stop beside it.
        caret->SelectFrom(a, afterA, b, afterB);
        drag.lastDragNode = caret->CaretNode();
        return DragSelectOutcome::OneNode;
    }
    if (a != nullptr && afterA == 1 && NextEdit(a) != nullptr)
        a = NextEdit(a);
    if (b != nullptr && afterB == 1 && NextEdit(b) != nullptr)
        b = NextEdit(b);
    if (a == nullptr || b == nullptr) {
        caret->ClearSelection();
        return DragSelectOutcome::Cleared;
    }
    // The common container: the first ancestor of A that holds B, not beyond A's block.
    CEditNode* anchor = a;
    CEditNode* levelled = b;
    if (a->GetParent() != b->GetParent()) {
        for (CEditNode* n = a; n->GetEditParent() != nullptr; n = n->GetEditParent()) {
            CEditNode* parent = n->GetEditParent();
            if (parent->IsAncestorOf(b)) {
                anchor = n;
                if (CEditNode* below = ChildOnPathBelow(b, parent))
                    levelled = below;
                break;
            }
            if (IsBlock(parent))
                break;
        }
    }
    if (anchor->GetParent() == levelled->GetParent()) {
        // Ends that rose stand before the node they select whole.
        const CEditNode* below = anchor;
        const bool rose = RiseToStop(&anchor, &levelled) && anchor != below;
        caret->SelectFrom(anchor, rose ? 0 : afterA, levelled, rose ? 0 : afterB);
        drag.lastDragNode = caret->CaretNode();
    } else if (drag.lastDragNode != nullptr && drag.lastDragNode->GetParent() == anchor->GetParent()) {
        caret->SelectFrom(anchor, afterA, drag.lastDragNode, afterB);
    } else {
        caret->PlaceAt(b, afterB);
    }
    return DragSelectOutcome::Selected;
}
