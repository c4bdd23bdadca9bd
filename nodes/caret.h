// CCaret: the caret and selection of one editing window, with the format that newly typed text
// receives. The records point into the document's node tree and own nothing. Its two ends are
// places (base/node_places.h): bound to the paper's registry, an end whose node leaves the paper
// moves beside it (the caret) or lets go (the anchor, and the selection with it).
#pragma once

#include "base/node_places.h"
#include "base/property_records.h"
#include "nodes/edit_node.h"
#include "platform/win_types.h"

class CCaret;

// Where a caret stands, as plain values: taken and put back within one command (an operation that
// fails part-way, a replay abandoned, a move the caller refuses), never kept across commands, since
// its nodes are no places and nothing tells it when they leave the paper.
struct CARET_POSITION {
    CEditNode* caretNode = nullptr;
    int caretAfter = 0;
    CEditNode* anchorNode = nullptr;
    int anchorAfter = 0;
    int verticalMove = 0;
    int rememberedX = 0;
};

// One end of a caret: a place that its caret tells what to do when its node leaves the tree.
class CCaretEnd : public TNodePlace<CEditNode> {
public:
    CCaretEnd(CCaret& caret, bool anchor) : m_caret(caret), m_anchor(anchor) {}
    CCaretEnd(const CCaretEnd&) = delete;
    // Names the other end's node, keeping its own caret and binding.
    CCaretEnd& operator=(const CCaretEnd& other)
    {
        Set(other.Node());
        return *this;
    }
    using TNodePlace<CEditNode>::operator=;

protected:
    void Leaving(CQNXMLNode* parent, int first, int last) override;

private:
    CCaret& m_caret;
    bool m_anchor;
};

class CCaret {
public:
    CCaret();
    // A caret is not copied: its ends are places of one editing window (TakeFrom, Position).
    CCaret(const CCaret&) = delete;
    CCaret& operator=(const CCaret&) = delete;
    // This caret stands where the other stands, with its typing format and its move state; its
    // own binding stays (the window's caret and the caret saved while a name field is edited).
    void TakeFrom(const CCaret& other);
    CARET_POSITION Position() const;
    // The caret back where Position found it, as it stood: no landing on a stop.
    void Restore(const CARET_POSITION& position);

    // The caret's ends. Set directly, an end stands where it is put; PlaceAt and the others below
    // land it on a caret stop.
    CEditNode* CaretNode() const { return m_caretNode; }
    int CaretAfter() const { return m_caretAfter; }  // 1: the caret lies after the caret node
    // The fixed end of the selection; null = no selection.
    CEditNode* AnchorNode() const { return m_anchorNode; }
    int AnchorAfter() const { return m_anchorAfter; }  // 1: the fixed end lies after the anchor node
    void SetCaretNode(CEditNode* node) { m_caretNode = node; }
    void SetCaretAfter(int after) { m_caretAfter = after; }
    void SetAnchorNode(CEditNode* node) { m_anchorNode = node; }
    void SetAnchorAfter(int after) { m_anchorAfter = after; }

    // Both ends bound to the registry of the tree the caret stands in (null: to none).
    void Bind(CPlaceRegistry* registry);

    // The ints and pointers become 0; the typing format gets its defaults and the default text
    // font of the writing direction ("AtDefault" for a vertical paper, 1).
    void Reset(int vertical = 0);
    // No selection: the anchor node is null and the anchor-after flag 0; the caret stays.
    void ClearSelection();
    // No caret and no selection.
    void ClearCaret();
    // For an installed face: its character set, precisions, quality, pitch and family and face
    // name go into the typing LOGFONTA; otherwise nothing changes. The font record stays.
    void SetTypingFace(const char* face);
    // The face in its plain style (normal weight, upright, no underline or strike-out), as a
    // character taken from the palette is typed.
    void SetPlainTypingFace(const char* face);

    // --- the caret and the anchor stand only on caret stops of shown parts: they are placed
    // through these, which land a node that is none on the nearest stop (CEditNode::LandingStop,
    // in the direction given first, then the other way)
    // The caret at the node, with no selection. False, the caret as it was, when there is no stop.
    bool PlaceAt(CEditNode* node, int after = 0, bool forward = true);
    // The caret at the node, keeping the selection while its anchor stands among the caret
    // node's siblings. False, the caret as it was, when there is no stop.
    bool MoveTo(CEditNode* node, int after = 0, bool forward = true);
    // A selection from the anchor to the node, the one node when both are the same: both land as
    // PlaceAt lands the caret, and an anchor that then stands elsewhere than among the caret
    // node's siblings is dropped. Whether a selection stands.
    bool SelectFrom(CEditNode* anchor, int anchorAfter, CEditNode* node, int after);
    // Whether the caret stands on a caret stop (or nowhere) and the anchor, when there is one, on
    // a stop among the caret node's siblings.
    bool StandsOnStops() const;
    // A caret that stands on no stop lands on the nearest one; an anchor that does not stand where
    // StandsOnStops wants it is dropped. Whether anything changed.
    bool KeepOnStops();

    // Typing format.
    CFontProperties m_font;
    CColorRelatedProperties m_color;
    CBorderPaddingBackgroundProperties m_border;
    CAreaAlignmentProperties m_alignment;
    LOGFONTA m_logFont{};

    int m_reserved = 0;                 // always 0
    DWORD m_caretKind = 0;              // kind of the caret node at the owner's last update
    int m_verticalMove = 0;             // set while the caret moves up or down
    int m_rememberedX = 0;              // the x that up and down aim at; negative = none
    int m_ownerValue = 0;               // for the owner's use

private:
    friend class CCaretEnd;
    CCaretEnd m_anchorNode{*this, true};
    int m_anchorAfter = 0;
    CCaretEnd m_caretNode{*this, false};  // the node the caret stands at; null = no caret
    int m_caretAfter = 0;

    // The caret node, or a node below it, is among the children first … last − 1 of parent, about
    // to leave: the caret goes to the child that will stand where they stood (before the one after
    // them, else after the one before them, else to the parent, without the selection).
    void CaretNodeLeaving(CQNXMLNode* parent, int first, int last);
};

// Keeps the caret out of the blocks of the paper that are hidden (question parts that a part
// layout or the answer display hides): a caret in one goes to the nearest caret stop of a shown
// block, the end of the block before when it is no farther than the start of the one after, and
// the selection is cleared; a selection whose fixed end lies in one is cleared. root is the
// paper's topmost node; a caret elsewhere (the name-field layer) stays. Returns whether the caret
// or the selection changed.
bool KeepCaretInShownBlocks(CCaret& caret, CEditNode* root);
