// CPaginator: puts the blocks of a paper on pages, columns and rows, for the screen and for print.
// One walk over the root's blocks estimates where each block starts, so that it breaks its lines
// into boxes that fit, and places those boxes, noting in a page index where each page's blocks
// begin and end. After an edit the walk resumes at the first block that changed, from what it
// noted the last time, and ends at the first block past the changed ones where it stands as the
// last walk stood, the later blocks staying as that walk left them; it may stop past the pages
// shown, the later blocks waiting until they are reached; plain question parts that only moved
// keep their children where they stood until they are settled. Printing places one page's boxes
// at that page's own corner through the same walk, and what the walk noted for the screen stays
// valid.
//
// Its parts: the walk's cursors and rule shared by all (page_walk.h, page_walk.cpp); the estimate,
// which measures each block with the room its page and column leave it and hands the question
// texts' hanging indents on (pagination_estimate.cpp); the placement of boxes on pages, columns
// and rows, the settling of placements left pending and a page placed and drawn for print
// (pagination_placement.cpp); the memo an edit's walk resumes from and its meeting test
// (walk_memo.cpp); and the page index (page_index.h).
#pragma once

#include "nodes/edit_node.h"
#include "nodes/page_index.h"
#include "nodes/pagination.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CEditBox;
class CEditPrint;
class CEditSentence;

class CPaginator final : public IPagination {
public:
    explicit CPaginator(CEditPrint& root);
    ~CPaginator() override;
    CPaginator(const CPaginator&) = delete;
    CPaginator& operator=(const CPaginator&) = delete;

    // --- what the view, printing and the exports ask: see IPagination
    void Paginate(const PAGINATION_REQUEST& request) override;
    int PageCount() override;
    int KnownPageCount() const override { return m_pageCount; }
    int EstimatedPageCount() const override { return m_estimatedPageCount; }
    int PageAtY(int64_t y) const override;
    void PlaceAroundCaret(const CCaret& caret) override;
    void PlaceForLineMove(const CCaret& caret) override;
    void PlaceWholePaper() override;
    bool TakeChangedArea(RECT* area) override;
    void DrawPage(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context) override;
    // Paginates the blocks left waiting, if any, with the drawing options of the walk that left
    // them: all of them, or as many as one idle turn walks.
    void FinishPagination() override;
    bool ContinuePagination() override;
    bool HasPendingPagination() const override { return m_pendingWalk != nullptr; }

    // --- what the root's own node operations run
    // The whole paper: the estimate of every block, and the placement of every box.
    void Measure(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options);
    void Layout(int vertical, const RENDER_OPTIONS& options);
    // Whether the page index matches the root's children.
    bool HasPageIndex() const;
    // The blocks that may show in the rectangle of document units, in child order: those of the
    // pages it meets and those without boxes. Needs the index.
    std::vector<int> BlocksMeeting(const RECT& docRect);
    // What a block or name field may draw on, in document units: its rectangle, its boxes where
    // they are placed or will be, its part label, and the room drawn around them.
    static RECT DrawnExtent(CEditNode* node);
    // Settling: positions are read only after the blocks they belong to are settled. Carries out
    // the placements left pending of the block at index, or of every block and name field; a name
    // field printed at its page's corner goes back to its place on the screen with any of them.
    void SettleBlock(int index);
    void SettleAll();
    void SettleNameFields();
    // Notes a block below which a node was marked for measuring (by an edit, not while the walk
    // measures), so that the next relayout looks at the blocks that changed only.
    void NoteChangedBlock(const CEditNode* block);
    // Children added or taken out from the index first on: the next relayout resumes there at
    // the latest, and what is known of the blocks that may wait follows them.
    void ChildrenChangedFrom(int first);
    // The last empty floating frame of the paper (see CEditPrint::FindEmptyFloat).
    CEditNode* FindEmptyFloat();
    // The blocks the walks after edits estimated and placed so far, those of the idle turns
    // included: what the edits' relayouts cost, in blocks.
    int64_t BlocksWalkedAfterEdits() const { return m_blocksWalked; }

private:
    // The walk over the blocks: the estimate and the placement, with their places.
    struct WALK;
    // What the editor's walk noted at each block, for the next edit's walk to resume from.
    struct WALK_MEMO;

    // How a walk over the blocks came to stop: at the paper's end, where it met the last walk,
    // leaving the later blocks waiting, at the end of its share of blocks, or at a flagged page
    // without a name field left.
    enum class WalkStop { kEnd, kMet, kWaits, kPaused, kAbandoned };
    // How far a walk goes: an edit's may leave the later blocks waiting once past the block and
    // the page it must reach, and draws anew the blocks it changed or moved; an idle turn's walks
    // as many blocks as it is given.
    struct WALK_LIMITS {
        bool mayWait = false;
        int throughBlock = 0;
        int throughPage = 0;
        int vertical = 0;
        bool drawsAnew = false;
        int64_t blocks = INT64_MAX;
    };
    // The blocks one idle turn walks at most: a key typed meanwhile waits no longer than that.
    static constexpr int64_t kBlocksPerIdleTurn = 4096;

    void RelayoutAfterEdit(const PAGINATION_REQUEST& request);
    // The one loop of every walk after an edit, the edit's own and the idle turns': from the
    // walk's next block on, each block estimated and placed, until the walk stops.
    WalkStop WalkOn(WALK& walk, const WALK_LIMITS& limits);
    // Walks at most `blocks` of the blocks that wait; true while some still wait.
    bool ContinuePagination(int64_t blocks);
    // The walk is left waiting before its next block: what it noted so far holds.
    void LeaveWaiting();
    // The walk under way ends: nothing waits, and the indents it handed on are forgotten. A walk
    // that reached the paper's end is followed by UpdateFrameParts, so that the next key finds
    // the parts holding a frame without looking through every block.
    void EndWalk();
    // Layout as the editor runs it: a plain question part whose boxes moved keeps its children
    // where they stood until it is settled.
    void LayoutLazily(int vertical, const RENDER_OPTIONS& options);
    void LayoutPage(int page, int vertical, const RENDER_OPTIONS& options);
    // The range of children that may have boxes on the page: the page's span when the index
    // matches the children, else all of them.
    void BlocksOfPage(int page, int* first, int* last);
    // Settles the blocks first to last, or the block holding the node and its neighbours.
    void SettleBlocks(int first, int last);
    void SettleAround(const CEditNode* node);
    // Whether the block is shown and holds a caret stop, where a line move may end.
    bool HoldsShownCaretStop(int block) const;
    // The blocks after where the walk stands can wait: each is a plain part that measuring again
    // leaves with its children's sizes and lines, and every name field is shown already. The
    // blocks found so last time are not looked at again unless they changed since.
    bool LaterBlocksCanWait(const WALK& walk, int vertical);
    // Whether the block at index could wait, on its own.
    bool BlockCanWait(int index, const LAYOUT_CONTEXT& context, int vertical) const;
    // Forgets the blocks noted as changed, once a relayout has taken them in.
    void ForgetChangedBlocks();
    // The first block that changed since the memo was made, or the first the memo does not reach.
    int FirstChangedBlock() const;
    // Notes where the walk stands before the block at index (the child count: after the last).
    void NoteBlockStart(WALK& walk, int index);
    // Notes the block at index as the walk passes it.
    void NoteBlockSeen(int index, const CEditNode* block);
    // Puts the walk, the root's size and the page index where they stood before the block, which
    // the memo noted.
    void ResumeWalk(WALK& walk, int index);
    // Notes where the walk stands after the last block, the memo then reaching no further.
    void NoteWalkEnd(WALK& walk);
    // The last block changed since the last relayout, atLeast at least (INT32_MAX: the walk may
    // not meet the last one, as when children were added or taken out or name fields changed).
    int LastChangedBlock(int atLeast, bool nameFieldsKept) const;
    // Before a walk that resumes at first: keeps what the last walk left of the page index for
    // the blocks past where this one may meet it.
    void KeepLastIndex(WALK& walk, int first);
    // At the block at index, when the walk stands as the last walk stood there and no block from
    // there on changed since: takes the later blocks, the page index and the root's size as the
    // last walk left them, and ends the walk (true).
    bool MeetLastWalk(WALK& walk, int index);
    // Notes the name fields as the walk leaves them, for the next walk.
    void NoteNameFields();
    // The first page whose name field is another than the last walk left, or takes another
    // height (INT32_MAX: none).
    int FirstNameFieldPageChanged() const;
    // The first block the last walk may have placed on the page: the last one it started on an
    // earlier page (0 when none).
    int FirstBlockReaching(int page) const;
    // Lays the shown name fields out at their pages' tops, each in its place.
    void PlaceNameFieldsInPlace(const std::vector<CEditNode*>& nameFields, int vertical, const RENDER_OPTIONS& options);
    // Parts of the blocks first to end - 1 take their question text's indent from this measuring,
    // where one passed before its question text was measured; HandOnIndent hands it to a part the
    // walk passes unmeasured.
    void HandOnIndent(CEditNode* block);
    void HandOnIndents(int first, int end);
    // Measures a block for the estimate, handing it in the context the hanging indent of its
    // question's text and the room of the columns it runs on into, and takes the indent a question
    // text computes for the question's other parts.
    void MeasureBlock(CEditNode* child, CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context,
                      const IFurtherRoom* furtherRoom);
    // For a part that stands before its question's text: the text, among the question's parts
    // that follow, measured as the part is (unless its measure holds), so that the part hangs
    // under the indent the text computes, not under one an earlier walk left.
    void MeasureQuestionTextAhead(const CEditSentence* part, CDC* dc, CDisplayMap* map, const LAYOUT_CONTEXT& context);
    // For a part whose question text stands before it but was not measured in this walk: the
    // indent the text's last measure computed, which a part copied back may not hold.
    void TakeIndentOfQuestionTextBefore(const CEditSentence* part);
    // Lays out one box of a node where the context places it, unless it stands there already
    // with nothing changed since; while laying out lazily, a plain part's box is only marked.
    void PlaceBox(CEditNode* node, CEditBox* box, LAYOUT_CONTEXT* context, int vertical);
    // Moves or lays out the box's children to where the context places it.
    static void PlaceBoxNow(CEditNode* node, CEditBox* box, LAYOUT_CONTEXT* context, int vertical);
    // Lays a box out at its print position; its screen placement follows when it is settled.
    // False when the screen placement is not known.
    static bool PlaceForPrint(CEditNode* node, CEditBox* box, LAYOUT_CONTEXT* placement, int vertical);
    // Brings the list of parts holding a floating frame up to date: every part after a change of
    // the root's children, else the parts changed since the last look.
    void UpdateFrameParts();

    CEditPrint& m_root;
    int32_t m_pageCount = 1;
    int32_t m_estimatedPageCount = 1;
    bool m_measuring = false;
    // The blocks noted as changed since the last relayout, in the order noted, and the first
    // index at which children were added or taken out since (INT32_MAX: none); when too many
    // blocks were noted, every block is compared with the last walk instead.
    std::vector<const CEditNode*> m_changedBlocks;
    int m_firstMovedBlock = INT32_MAX;
    bool m_compareAll = true;
    // The child count when the children last changed.
    int m_childCountSeen = 0;
    // The plain parts that hold a floating frame, while m_framePartsKnown; the blocks changed
    // since they were listed are looked at again.
    std::vector<const CEditNode*> m_frameParts;
    std::vector<const CEditNode*> m_frameChecks;
    bool m_framePartsKnown = false;
    // A question text's hanging indent changed in the current walk: its other parts may not wait.
    bool m_indentChanged = false;
    // A part was passed before its question text's indent was known: HandOnIndents hands it on.
    bool m_handOnNeeded = false;
    bool m_placingLazily = false;
    // What the relayouts after edits changed on screen (see TakeChangedArea), and whether a box
    // of the block being placed was placed anew.
    RECT m_changedArea{};
    bool m_changedAreaKnown = false;
    bool m_placedAnew = false;
    // The hanging indents of the question texts measured so far in a walk, by major and sub
    // number; the one looked up last is kept at hand, as a question's parts mostly follow each
    // other.
    class SHARED_INDENTS {
    public:
        const int32_t* Find(int64_t key) const
        {
            if (m_last == nullptr || m_lastKey != key) {
                const auto found = m_indents.find(key);
                m_lastKey = key;
                m_last = found != m_indents.end() ? &found->second : nullptr;
            }
            return m_last;
        }
        void Set(int64_t key, int32_t indent)
        {
            int32_t& kept = m_indents[key];
            kept = indent;
            m_lastKey = key;
            m_last = &kept;
        }
        void Clear()
        {
            m_indents.clear();
            m_last = nullptr;
        }

    private:
        std::unordered_map<int64_t, int32_t> m_indents;
        mutable int64_t m_lastKey = 0;
        mutable const int32_t* m_last = nullptr;
    };
    SHARED_INDENTS m_sharedIndents;
    // The page index of the last walk; valid while the root has as many children as it had then
    // (any edit lays the paper out again before it is drawn).
    CPageIndex m_pageIndex;
    // The walk stopped after an edit, the blocks after it waiting, with the drawing options it
    // measured with; with the writing direction it measured in and the children it was made for.
    std::unique_ptr<WALK> m_pendingWalk;
    std::unique_ptr<WALK_MEMO> m_memo;
    int m_pendingVertical = 0;
    int m_pendingChildCount = -1;
    // A name field stands at its print position, its place on the screen pending.
    bool m_nameFieldsPrinted = false;
    // The height each page's name field is expected to take at the page's top, from page 1, its
    // own whether shown or hidden; the estimate's start notes them, and every
    // walk until the next start moves boxes on by them, the estimate and the placement alike.
    std::vector<int32_t> m_nameFieldTops;
    int64_t m_blocksWalked = 0;
};
