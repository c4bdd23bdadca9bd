#include "nodes/caret.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"
#include "nodes/edit_node.h"

CCaret::CCaret() { Reset(0); }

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
    if (CEditNode* stop = node->LandingStop(forward))
        return stop;
    return node->LandingStop(!forward);
}

bool AnchorFits(const CEditNode* anchor, const CEditNode* caretNode)
{
    return anchor != nullptr && caretNode != nullptr && anchor->IsCaretStop() &&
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
    m_caretAfter = stop == node ? after : 0;
    return true;
}

bool CCaret::MoveTo(CEditNode* node, int after, bool forward)
{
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
    if (!AnchorFits(landed, m_caretNode))
        return false;
    m_anchorNode = landed;
    m_anchorAfter = landed == anchor ? anchorAfter : 0;
    return true;
}

bool CCaret::StandsOnStops() const
{
    if (m_caretNode != nullptr && !m_caretNode->IsCaretStop())
        return false;
    return m_anchorNode == nullptr || AnchorFits(m_anchorNode, m_caretNode);
}

bool CCaret::KeepOnStops()
{
    if (StandsOnStops())
        return false;
    if (m_caretNode != nullptr && !m_caretNode->IsCaretStop())
        MoveTo(m_caretNode);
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

bool IsHidden(const CEditNode* block) { return block->m_hidden != 0; }

bool InLeavingBlock(CEditNode* node, CEditNode* root, bool (*leaving)(const CEditNode*))
{
    const CEditNode* block = node != nullptr ? BlockOf(node, root) : nullptr;
    return block != nullptr && leaving(block);
}

// The caret stop nearest to the root's child at index in a shown block that is not leaving: the
// last stop of one before, or the first of one after when that is nearer.
CEditNode* NearestStayingStop(CEditNode* root, int index, bool (*leaving)(const CEditNode*))
{
    const auto stays = [leaving](const CEditNode* block) {
        return block != nullptr && block->m_hidden == 0 && !leaving(block);
    };
    const int count = root->GetChildCount();
    for (int distance = 1; distance < count; ++distance) {
        CEditNode* before = index - distance >= 0 ? root->GetEditChild(index - distance) : nullptr;
        if (stays(before)) {
            if (CEditNode* stop = before->LastCaretStop())
                return stop;
        }
        CEditNode* after = index + distance < count ? root->GetEditChild(index + distance) : nullptr;
        if (stays(after)) {
            if (CEditNode* stop = after->FirstCaretStop())
                return stop;
        }
    }
    return nullptr;
}

}  // namespace

bool KeepCaretOutOfBlocks(CCaret& caret, CEditNode* root, bool (*leaving)(const CEditNode* block))
{
    if (root == nullptr)
        return false;
    if (InLeavingBlock(caret.m_caretNode, root, leaving)) {
        caret.ClearSelection();
        caret.m_caretNode = NearestStayingStop(root, root->IndexOfChild(BlockOf(caret.m_caretNode, root)), leaving);
        caret.m_caretAfter = 0;
        caret.m_verticalMove = 0;
        return true;
    }
    if (InLeavingBlock(caret.m_anchorNode, root, leaving)) {
        caret.ClearSelection();
        return true;
    }
    return false;
}

bool KeepCaretInShownBlocks(CCaret& caret, CEditNode* root)
{
    return KeepCaretOutOfBlocks(caret, root, IsHidden);
}
