/*
 * Finds the node whose format typed text continues and moves the caret onto caret stops, then
 * converts fonts and frames from document units to device units through a CDisplayMap.
 * FindTypingSource picks the node, looking at the caret's node and its earlier siblings, and
 * TakeTypingFormat copies that node's format into the caret. StepToCaretStop repeats a caret move
 * until the caret rests on a caret stop. None of these functions keep state of their own: the
 * caret, the display map and the drawing context carry it between calls.
 */
#include "surface/caret_display.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"
#include "nodes/caret.h"
#include "nodes/display_map.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/kanbun_cell.h"
#include "platform/fonts.h"

namespace {

// The backward walks below end at the first sibling for which this gives null.
CEditNode* PrevEdit(CEditNode* node) { return node != nullptr ? CEditNode::FromNode(node->GetPrevSibling()) : nullptr; }

bool IsCaretStopCharacter(const CEditNode* node)
{
    return node->HasKindFlags(EditKind::kCharacter) && node->IsCaretStop();
}

// The nearest of the node and its earlier siblings that is a character, container or formula node.
CEditNode* SearchBack(CEditNode* from)
{
    // The walk begins at from itself, not at its previous sibling.
    for (CEditNode* n = from; n != nullptr; n = PrevEdit(n))
        if (n->HasKindFlags(EditKind::kCharacter | EditKind::kContainer | EditKind::kFormula))
            return n;
    return nullptr;
}

}  // namespace

bool IsTypingSourceBefore(const CEditNode* previous)
{
    return previous != nullptr && previous->HasKindFlags(EditKind::kEditNodeBit) &&
           !previous->HasKindFlags(EditKind::kLineBreak) && IsCaretStopCharacter(previous);
}

TYPING_SOURCE FindTypingSource(CEditNode* caretNode)
{
    TYPING_SOURCE result;
    if (caretNode == nullptr)
        return result;
    CEditNode* prev = PrevEdit(caretNode);
    const bool textBefore = IsTypingSourceBefore(prev);
    if (caretNode->HasKindFlags(EditKind::kCharacter)) {
        // A character is its own source unless something comes before it. After a typing-source
        // character, that character wins. After a node that is no caret-stop character, such as a
        // container, the nearest character, container or formula found by walking back wins. If
        // nothing is found, the caret's node stays.
        CEditNode* source = caretNode;
        if (textBefore) {
            source = prev;
        } else if (prev != nullptr && !IsCaretStopCharacter(prev)) {
            if (CEditNode* found = SearchBack(prev))
                source = found;
        }
        // A kanbun cell yields no node: the default font flag is set instead.
        if (source->IsKind(EditKind::kKan))
            result.defaultFont = true;
        else
            result.node = source;
        return result;
    }
    // A caret node that is no character gets an empty result when text, nothing, or a caret-stop
    // character comes before it.
    if (textBefore || prev == nullptr || IsCaretStopCharacter(prev))
        return result;
    for (CEditNode* n = prev; n != nullptr; n = PrevEdit(n)) {
        // A kanbun cell lends the format of its base text.
        if (n->IsKind(EditKind::kKan)) {
            auto* kan = dynamic_cast<CEditKan*>(n);
            CEditNode* base = kan != nullptr ? reinterpret_cast<CEditNode*>(kan->GetBaseBox()) : nullptr;
            // A cell without a base box, or a base without inner nodes, leaves the result empty.
            result.node = base != nullptr ? base->GetFirstInner() : nullptr;
            return result;
        }
        if (n->HasKindFlags(EditKind::kCharacter | EditKind::kContainer | EditKind::kFormula)) {
            result.node = n;
            return result;
        }
    }
    return result;
}

void TakeTypingFormat(CCaret* caret, const CEditNode& source)
{
    // Only these fields of the caret's records change; the rest keep their former values.
    caret->m_logFont = source.m_lf;
    caret->m_font.m_fontWidth = source.FontRecord().m_fontWidth;
    caret->m_color.m_color = source.m_color;
    caret->m_border.m_backgroundColor = source.BorderRecord().m_backgroundColor;
    caret->m_border.m_borderStyle = source.BorderRecord().m_borderStyle;
    caret->m_border.m_borderWidth = source.BorderRecord().m_borderWidth;
    caret->m_alignment.m_scriptPosition = source.m_scriptPosition;
}

void StepToCaretStop(CCaret* caret, CEditNode* (CEditNode::*move)(CCaret*, int))
{
    for (;;) {
        CEditNode* node = caret->CaretNode();
        if (node == nullptr || (node->HasKindFlags(EditKind::kEditNodeBit) && node->IsCaretStop()))
            return;
        const int side = caret->CaretAfter();
        // A move that returns null ends the walk where the caret stands.
        if ((node->*move)(caret, 0) == nullptr)
            return;
        // A move that leaves the node and side unchanged would repeat forever, so the loop ends
        // here.
        if (caret->CaretNode() == node && caret->CaretAfter() == side)
            return;
    }
}

LOGFONTA CompositionFont(const LOGFONTA& typing, const CDisplayMap& map)
{
    LOGFONTA font = typing;
    // The height goes in as cx and is read back from cx, and the width the same way through cy, so
    // each keeps its own value through the conversion.
    SIZE extent{font.lfHeight, font.lfWidth};
    map.DocToDeviceExtent(&extent);
    font.lfHeight = extent.cx;
    font.lfWidth = extent.cy;
    if (map.IsVertical()) {
        // LOGFONT angles are in tenths of a degree, so 2700 turns the text 270 degrees for
        // vertical writing.
        font.lfEscapement = 2700;
        font.lfOrientation = 2700;
    }
    if (IsGaijiFaceName(FaceNameView(font.lfFaceName))) {
        LOGFONTA face{};
        // From the default font only the face and its other fields are kept; size, angles, weight
        // and style come from the typing font.
        CDefaultFontTable::Instance().GetDefaultFont(&face, map.IsVertical());
        face.lfHeight = font.lfHeight;
        face.lfWidth = font.lfWidth;
        face.lfEscapement = font.lfEscapement;
        face.lfOrientation = font.lfOrientation;
        face.lfWeight = font.lfWeight;
        face.lfItalic = font.lfItalic;
        face.lfUnderline = font.lfUnderline;
        face.lfStrikeOut = font.lfStrikeOut;
        font = face;
    }
    return font;
}

void DrawGreyFrame(CDC* dc, const CDisplayMap& map, const RECT& layout)
{
    // The previous ROP, brush and colours are restored in the reverse order they were set.
    const int oldRop = dc->SetROP2(R2_XORPEN);
    RECT r = layout;
    map.DocToDeviceRect(&r);
    r = RECT{r.left - 1, r.top - 1, r.right + 2, r.bottom + 2};
    HGDIOBJ oldBrush = dc->SelectStockObject(NULL_BRUSH);
    // The pattern takes the text and background colours: set here, so that the frame does not
    // depend on what was drawn before it, which differs with the area painted.
    const COLORREF oldText = dc->SetTextColor(0x000000);
    const COLORREF oldBack = dc->SetBkColor(0xFFFFFF);
    dc->FrameRect(&r, GetHalftoneBrush());
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    dc->SelectObject(oldBrush);
    dc->SetROP2(oldRop);
}
