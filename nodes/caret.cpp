/*
 * Holds the editing caret: the node it stands at and whether it is after that node, an optional
 * selection anchor, and the font, color, border and alignment used for typing. Placement moves the
 * caret to a landing stop near the requested node. It keeps the anchor only while the anchor is a
 * placed stop under the same parent as the caret node. KeepOnStops and KeepCaretInShownBlocks
 * repair a caret whose node is no longer a stop or lies in a hidden block of the root. Node
 * handles are bound to a place registry, and CaretNodeLeaving moves the caret off children a
 * parent is dropping.
 */
#include "nodes/caret.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"
#include "nodes/edit_node.h"
#include "nodes/first_line_layout.h"

// Starts with the horizontal default font.
CCaret::CCaret() { Reset(0); }

void CCaret::TakeFrom(const CCaret& other)
{
    if (this == &other)
        return;
    m_font = other.m_font;
    m_color = other.m_color;
    m_border = other.m_border;
    m_alignment = other.m_alignment;
    m_logFont = other.m_logFont;
    // The node fields are read through the other caret's accessors; the remaining fields are
    // copied directly.
    m_anchorNode = other.AnchorNode();
    m_anchorAfter = other.AnchorAfter();
    m_caretNode = other.CaretNode();
    m_caretAfter = other.CaretAfter();
    m_reserved = other.m_reserved;
    m_caretKind = other.m_caretKind;
    m_verticalMove = other.m_verticalMove;
    m_rememberedX = other.m_rememberedX;
    m_ownerValue = other.m_ownerValue;
}

CARET_POSITION CCaret::Position() const
{
    // Only the position fields are captured, not the typing font or color. Restore writes back the
    // same six fields.
    return CARET_POSITION{.caretNode = m_caretNode,
                          .caretAfter = m_caretAfter,
                          .anchorNode = m_anchorNode,
                          .anchorAfter = m_anchorAfter,
                          .verticalMove = m_verticalMove,
                          .rememberedX = m_rememberedX};
}

void CCaret::Restore(const CARET_POSITION& position)
{
    m_caretNode = position.caretNode;
    m_caretAfter = position.caretAfter;
    m_anchorNode = position.anchorNode;
    m_anchorAfter = position.anchorAfter;
    m_verticalMove = position.verticalMove;
    m_rememberedX = position.rememberedX;
}

void CCaret::Bind(CPlaceRegistry* registry)
{
    m_anchorNode.Bind(registry);
    m_caretNode.Bind(registry);
}

void CCaretEnd::Leaving(CQNXMLNode* parent, int first, int last)
{
    // When the end that is leaving is the anchor, only the selection is dropped and the caret
    // stays.
    if (m_anchor)
        m_caret.ClearSelection();
    else
        m_caret.CaretNodeLeaving(parent, first, last);
}

void CCaret::CaretNodeLeaving(CQNXMLNode* parent, int first, int last)
{
    m_verticalMove = 0;
    // The caret goes before the child at index last if there is one, else after the child before
    // first. Failing both, it goes to the parent with the selection cleared. The vertical move is
    // reset in every case.
    if (CEditNode* next = CEditNode::FromNode(parent->GetChildAt(last))) {
        m_caretNode = next;
        m_caretAfter = 0;
    } else if (CEditNode* before = CEditNode::FromNode(parent->GetChildAt(first - 1))) {
        m_caretNode = before;
        m_caretAfter = 1;
    } else {
        ClearSelection();
        m_caretNode = CEditNode::FromNode(parent);
        m_caretAfter = 0;
    }
}

void CCaret::Reset(int vertical)
{
    m_anchorNode = nullptr;
    m_anchorAfter = 0;
    m_caretNode = nullptr;
    m_caretAfter = 0;
    m_reserved = 0;
    m_caretKind = 0;
    m_verticalMove = 0;
    m_rememberedX = 0;
    m_ownerValue = 0;
    m_font.SetDefaults();
    m_color.Clear();
    m_border.SetDefaults();
    m_alignment.SetDefaults();
    // The vertical flag picks the default font for that writing direction.
    CDefaultFontTable::Instance().GetDefaultFont(&m_logFont, vertical);
}

void CCaret::ClearSelection()
{
    m_anchorNode = nullptr;
    m_anchorAfter = 0;
}

void CCaret::ClearCaret()
{
    ClearSelection();
    m_caretNode = nullptr;
    m_caretAfter = 0;
}

void CCaret::SetTypingFace(const char* face) { ApplyInstalledFontFace(&m_logFont, face); }

void CCaret::SetPlainTypingFace(const char* face)
{
    SetTypingFace(face);
    // The face is set, then weight 400 (normal), with no italic, underline or strike-out.
    m_logFont.lfWeight = 400;
    m_logFont.lfItalic = 0;
    m_logFont.lfUnderline = 0;
    m_logFont.lfStrikeOut = 0;
}

namespace {

// The stop a caret put at the node stands on, looked for in the direction given, then the other.
CEditNode* Land(CEditNode* node, bool forward)
{
    if (node == nullptr)
        return nullptr;
    // A stop in the other direction is tried when none lies the way asked.
    if (CEditNode* stop = node->LandingStop(forward))
        return stop;
    return node->LandingStop(!forward);
}

bool AnchorFits(const CEditNode* anchor, const CEditNode* caretNode)
{
    return anchor != nullptr && caretNode != nullptr && IsPlacedCaretStop(anchor) &&
           anchor->GetParent() == caretNode->GetParent();
}

}  // namespace

bool CCaret::PlaceAt(CEditNode* node, int after, bool forward)
{
    CEditNode* stop = Land(node, forward);
    if (stop == nullptr)
        return false;
    ClearSelection();
    m_caretNode = stop;
    // The requested offset is kept only when the node itself is the stop. Another stop is entered
    // at offset 0.
    m_caretAfter = stop == node ? after : 0;
    return true;
}

bool CCaret::MoveTo(CEditNode* node, int after, bool forward)
{
    // The anchor is saved before PlaceAt clears it. It comes back only if it fits beside the new
    // caret node.
    CEditNode* anchor = m_anchorNode;
    const int anchorAfter = m_anchorAfter;
    if (!PlaceAt(node, after, forward))
        return false;
    if (AnchorFits(anchor, m_caretNode)) {
        m_anchorNode = anchor;
        m_anchorAfter = anchorAfter;
    }
    return true;
}

bool CCaret::SelectFrom(CEditNode* anchor, int anchorAfter, CEditNode* node, int after)
{
    if (!PlaceAt(node, after))
        return false;
    CEditNode* landed = Land(anchor, true);
    // If the anchor cannot be matched, this returns false with the caret already moved and no
    // selection.
    if (!AnchorFits(landed, m_caretNode))
        return false;
    m_anchorNode = landed;
    // As in PlaceAt, the anchor's offset is kept only when it landed on itself.
    m_anchorAfter = landed == anchor ? anchorAfter : 0;
    return true;
}

bool CCaret::StandsOnStops() const
{
    // A null caret node counts as standing on stops.
    if (m_caretNode != nullptr && !IsPlacedCaretStop(m_caretNode))
        return false;
    return m_anchorNode == nullptr || AnchorFits(m_anchorNode, m_caretNode);
}

bool CCaret::KeepOnStops()
{
    if (StandsOnStops())
        return false;
    // MoveTo lands the caret on a stop near its current node. If no stop is found, the caret stays
    // where it was.
    if (m_caretNode != nullptr && !IsPlacedCaretStop(m_caretNode))
        MoveTo(m_caretNode);
    // After the caret has moved, an anchor that no longer shares its parent is dropped. Returns
    // true because something was changed.
    if (m_anchorNode != nullptr && !AnchorFits(m_anchorNode, m_caretNode))
        ClearSelection();
    return true;
}

namespace {

// The child of root that holds node, or null when node does not hang under root.
CEditNode* BlockOf(CEditNode* node, CEditNode* root)
{
    for (CEditNode* block = node; block != nullptr; block = block->GetEditParent()) {
        if (block->GetEditParent() == root)
            return block;
    }
    return nullptr;
}

bool InHiddenBlock(CEditNode* node, CEditNode* root)
{
    const CEditNode* block = node != nullptr ? BlockOf(node, root) : nullptr;
    return block != nullptr && block->m_hidden != 0;
}

// The caret stop nearest to the root's child at index in a shown block: the last stop of one
// before, or the first of one after when that is nearer.
CEditNode* NearestShownStop(CEditNode* root, int index)
{
    const auto shown = [](const CEditNode* block) { return block != nullptr && block->m_hidden == 0; };
    const int count = root->GetChildCount();
    // The search alternates: at each distance the earlier block is tried before the later one, so
    // ties go toward the start. For example, from index 3 it tries 2, 4, 1, 5 and so on.
    for (int distance = 1; distance < count; ++distance) {
        CEditNode* before = index - distance >= 0 ? root->GetEditChild(index - distance) : nullptr;
        if (shown(before)) {
            if (CEditNode* stop = before->LastCaretStop())
                return stop;
        }
        CEditNode* after = index + distance < count ? root->GetEditChild(index + distance) : nullptr;
        if (shown(after)) {
            if (CEditNode* stop = after->FirstCaretStop())
                return stop;
        }
    }
    // Null when no other block is shown or none has a stop.
    return nullptr;
}

}  // namespace

bool KeepCaretInShownBlocks(CCaret& caret, CEditNode* root)
{
    if (root == nullptr)
        return false;
    if (InHiddenBlock(caret.CaretNode(), root)) {
        caret.ClearSelection();
        // The caret moves to the nearest stop in a shown block, before that stop, and the
        // remembered vertical move is dropped.
        caret.SetCaretNode(NearestShownStop(root, root->IndexOfChild(BlockOf(caret.CaretNode(), root))));
        caret.SetCaretAfter(0);
        caret.m_verticalMove = 0;
        return true;
    }
    // An anchor in a hidden block costs only the selection; the caret stays.
    if (InHiddenBlock(caret.AnchorNode(), root)) {
        caret.ClearSelection();
        return true;
    }
    return false;
}
