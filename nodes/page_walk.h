// The walk over a paper's blocks, shared by the paginator's sources (nodes/paginator.h): the
// cursors the estimate and the placement move by one rule, where the walk stands between blocks,
// the memo an edit's walk resumes from, and the small helpers they share.
#pragma once

#include "nodes/edit_container.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"
#include "nodes/page_index.h"
#include "nodes/paginator.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace pagewalk {

inline CEditContainer* AsContainer(CEditNode* node)
{
    // A plain question part, most blocks, is known by its kind without a cast through the types.
    if (node != nullptr && node->IsKind(EditKind::kSentence))
        return static_cast<CEditContainer*>(node);
    return dynamic_cast<CEditContainer*>(node);
}

// Whether a block of the root is shown: the root itself is never hidden.
inline bool ShownBlock(const CEditNode* block)
{
    return block->m_hidden == 0;
}

// A plain question part (not a text box, page break or name field), whose hanging indent the
// question's parts share.
inline CEditSentence* PlainPartOf(CEditNode* node)
{
    return node != nullptr && node->IsKind(EditKind::kSentence) ? NodeAs<CEditSentence>(node) : nullptr;
}

inline int64_t QuestionKey(const CEditSentence* part)
{
    return (static_cast<int64_t>(part->m_questionNumber) << 32) | static_cast<uint32_t>(part->m_subQuestionNumber);
}

// Room around a block's boxes for what it draws outside them: its part label, run labels and
// decorations.
constexpr int kDrawingMargin = 1500;

inline bool IsPageBreakBlock(const CEditNode* node)
{
    return node != nullptr && node->IsKind(EditKind::kKaiPage);
}

inline bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Grows the rectangle to cover another; an empty one covers nothing.
inline void Unite(RECT* into, const RECT& r)
{
    if (IsEmptyRect(r))
        return;
    if (IsEmptyRect(*into)) {
        *into = r;
        return;
    }
    *into = RECT{std::min(into->left, r.left), std::min(into->top, r.top), std::max(into->right, r.right),
                 std::max(into->bottom, r.bottom)};
}

// The value within the range of an int.
inline int ToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Where the next box of a page goes: the column, the row within it (boxes narrow enough stand
// side by side) and the room the page's name field takes above each of its columns. Counted in
// 64 bits.
struct PlacementCursor {
    int column = 0;
    int64_t columnOffset = 0;
    int64_t rowX = 0;
    int64_t rowTopY = 0;
    int64_t rowHeight = 0;
    int64_t lastWidth = 0;
    int64_t nameFieldHeight = 0;
    bool columnHoldsBlock = false;

    bool operator==(const PlacementCursor&) const = default;

    // The next column's first row starts at its left edge, below the name field, which spans the
    // page's columns.
    void StartNextColumn(int64_t columnStep)
    {
        columnOffset += columnStep;
        rowX = 0;
        rowTopY = nameFieldHeight;
        rowHeight = 0;
        lastWidth = 0;
        columnHoldsBlock = false;
    }
    // The height used in the column: the bottom of its last row.
    int64_t Used() const { return rowTopY + rowHeight; }
    // A box that does not fit beside the row's last box starts the next row below the row; so
    // does a box its block runs on from into the next column, which stands where it was measured,
    // below the row, never beside it.
    void TakeRowFor(int boxWidth, int columnWidth, bool runsOn)
    {
        const int64_t besides = rowX + lastWidth;
        if (boxWidth + besides > columnWidth || (runsOn && besides > 0)) {
            rowTopY += rowHeight;
            rowX = 0;
            rowHeight = 0;
        } else {
            rowX += lastWidth;
        }
    }
    // The row grows to hold the box just placed.
    void Placed(const CEditBox& box)
    {
        lastWidth = box.m_width;
        rowHeight = std::max<int64_t>(rowHeight, box.m_height);
    }
};

inline bool HasBoxOnPage(const CEditContainer* container, int page)
{
    for (int b = 0; b < container->GetBoxCount(); ++b) {
        const CEditBox* box = container->GetBox(b);
        if (box != nullptr && box->m_page == page)
            return true;
    }
    return false;
}

// The rectangle a box covers where it is placed, its placement pending or carried out: a
// pending one is a plain part's box, which stands at its origin with its size.
inline RECT PlacedRect(const CEditBox& box)
{
    if (!box.HasPendingPlacement())
        return box.m_rcLayout;
    const LAYOUT_CONTEXT& placement = box.PendingPlacement();
    return RECT{placement.originX, placement.originY, ToInt(int64_t(placement.originX) + box.m_width),
                ToInt(int64_t(placement.originY) + box.m_height)};
}


// While the walk measures: the nodes it marks for measuring are its own, not an edit's.
struct MEASURING_SCOPE {
    bool& measuring;
    explicit MEASURING_SCOPE(bool& flag) : measuring(flag) { measuring = true; }
    ~MEASURING_SCOPE() { measuring = false; }
};

// While the walk lays out after an edit: plain parts that only moved are settled later.
struct LAZY_SCOPE {
    bool& flag;
    explicit LAZY_SCOPE(bool& f) : flag(f) { flag = true; }
    ~LAZY_SCOPE() { flag = false; }
};

// The walk over the blocks. Its estimate gives each block the room on its page it is measured
// with; its placement puts the block's boxes on pages, columns and rows and notes in the page
// index where each page's blocks begin. Measure runs the estimate over the paper, Layout the
// placement; after an edit both run block by block, and may stop past the pages shown. Printing
// runs the same placement over one page's boxes alone, filtered by the page the screen's walk
// gave them, at the page's own corner.

// Where a walk puts the next box: its page, where on the page, and the page break passed. The
// estimate and the placement each walk with one and move it by the same rule (WALK::BeginBlock,
// WALK::MakeRoomFor, WALK::EndBlock), so that they agree on where every page starts.
struct PAGE_CURSOR {
    int page = 1;
    PlacementCursor at;
    // The layer's index of the name field the next flagged page takes.
    int nextNameField = 0;
    // A page break was passed: the next shown block starts the next page.
    bool breakDue = false;
    // Hidden blocks were passed since that break: a break shown next stays on the break's page,
    // and the next page still waits for a shown part, so that breaks around hidden parts (a
    // section the answer display hid) leave no page that prints nothing. Two breaks in a row
    // still start the empty page between them.
    bool hiddenAfterBreak = false;

    bool operator==(const PAGE_CURSOR&) const = default;
};

// Where the walk stands between two blocks: all that walking the blocks after needs.
struct WALK_STATE {
    PAGE_CURSOR estimate;
    PAGE_CURSOR placement;

    bool operator==(const WALK_STATE&) const = default;
};

}  // namespace pagewalk

struct CPaginator::WALK : pagewalk::WALK_STATE {
    CPaginator* paginator;
    CEditPrint* root;
    int printableWidth = 0;
    int printableHeight = 0;
    int columns = 1;
    int columnWidth = 0;
    int vertical = 0;
    // The caller's drawing options, which every context of the walk carries; a walk left
    // waiting measures the blocks after it with them too.
    RENDER_OPTIONS options;
    // The next block to walk.
    int next = 0;
    CDC* dc = nullptr;
    CDisplayMap* map = nullptr;
    // The run font the blocks measured hand on to each other, when the walk has one.
    CRunFont* runFont = nullptr;
    // Abandoned when a flagged page has no name field left.
    bool abandoned = false;
    // The page printed (0: the screen): the walk places the boxes of that page alone, at its
    // corner; and whether every box it placed had a known place on the screen.
    int printPage = 0;
    bool screenKnown = true;
    // After an edit: the walk may meet the last one at the blocks after this index, the last
    // block that changed (INT32_MAX: never). What the last walk left of the page index from the
    // block it resumed at on, which the blocks past the meeting keep.
    int meetAfter = INT32_MAX;
    CPageIndex::TAIL lastIndex;
    // The page and column where the walk last noted where it stood (page 0: nowhere yet), and
    // whether the block just walked had changed: the walk notes where it stands, and may meet the
    // last walk, at the first block of each column and around the blocks that changed.
    int checkpointPage = 0;
    int checkpointColumn = 0;
    bool afterChange = false;

    WALK(CPaginator* owner, int writingVertical, const RENDER_OPTIONS& drawing)
        : paginator(owner), root(&owner->m_root), vertical(writingVertical), options(drawing)
    {
        root->GetPrintableSize(&printableWidth, &printableHeight);
        columns = std::max(1, static_cast<int>(root->m_geometry.columnCount));
        columnWidth = root->ColumnWidth(printableWidth);
    }

    // Whether the walk notes where it stands before the block at index, which changed or not.
    bool AtCheckpoint(int index, bool changed) const
    {
        return changed || afterChange || checkpointPage != placement.page || checkpointColumn != placement.at.column ||
               index - 1 == meetAfter;
    }

    // A zeroed context with the walk's drawing options and the paper's spacings: every context
    // the walk measures or places with starts here.
    LAYOUT_CONTEXT NewContext() const;
    // What a box is placed with on a page, all but its origin: the width left in the row, the
    // page and the box.
    LAYOUT_CONTEXT PlacementContext(int onPage, int width, int64_t rowX, int boxIndex) const;

    void StartEstimate();
    void EstimateBlock(int index);
    // Measures a shown block where the estimate stands, with the root's size, and gives it as a
    // container (null: it is none).
    CEditContainer* MeasureShownBlock(CEditNode* child);
    // Moves the estimate over the block's boxes measured.
    void EstimateBoxes(CEditNode* child, const CEditContainer* container);
    // A shown block of the screen's walk, estimated and placed.
    void WalkShownBlock(int index, CEditNode* child);
    void FinishEstimate();
    bool StartPlacement();
    // Starts the placement of the page alone for print, with its name field.
    void StartPrint(int page);
    void PlaceBlock(int index);
    // Places the boxes of a shown block on the screen, the placement's cursor at the block.
    void PlaceBoxes(int index, CEditNode* child, CEditContainer* container);
    void FinishPlacement();

    // The rule of the walk, which the estimate and the placement follow alike; `placing` lays the
    // name fields and boxes out where the cursor puts them. False when a flagged page has no name
    // field left to place.
    // Before a block: a page break passed starts the next page at the block, when it is shown.
    bool BeginBlock(pagewalk::PAGE_CURSOR& cursor, const CEditNode* block, bool placing);
    // Moves the cursor to where the box goes: along the row, to the next row or column, or past
    // the last column to the next page, the page's name field first. The box of a page break
    // (endsPage) stays in the column it ends, whatever room is left there: moved on, its line
    // would take a page of its own, which prints nothing.
    // A box its block runs on from (runsOn) starts a row of its own.
    bool MakeRoomFor(pagewalk::PAGE_CURSOR& cursor, const CEditBox& box, bool endsPage, bool runsOn, bool placing);
    // Whether a box that does not fit the rest of the cursor's column moves on to the next. A box
    // too tall for a column that holds no block yet moves on only to a column with room for it:
    // otherwise it stays, rather than leave a column, or a page, holding nothing or a name field
    // alone.
    bool MovesOn(const pagewalk::PAGE_CURSOR& cursor, const CEditBox& box) const;
    // After a block: a page break shown ends its page.
    static void EndBlock(pagewalk::PAGE_CURSOR& cursor, const CEditNode* block);
    // Starts the next page, under its name field when it is flagged.
    bool StartPage(pagewalk::PAGE_CURSOR& cursor, bool placing);
    // The name field of the cursor's page, at the page's top: the estimate shows a hidden one,
    // measured anew, and takes its room; the placement lays it out.
    bool TakeNameField(pagewalk::PAGE_CURSOR& cursor, bool placing);
    // The height the name field of a page is expected to take at the top of its columns (0 for
    // none), as the estimate's start found it.
    int64_t NameFieldTop(int page) const;
    // The room of the columns after the one a block starts in: a further box goes to the next
    // column, past the page's last one to the first of the next page, below that page's name
    // field.
    struct COLUMNS_AHEAD final : IFurtherRoom {
        const WALK* walk;
        int page;
        int column;  // from 0
        COLUMNS_AHEAD(const WALK* owner, int startPage, int startColumn) : walk(owner), page(startPage), column(startColumn) {}
        int32_t RoomAhead(int ahead) const override
        {
            const int64_t at = static_cast<int64_t>(column) + ahead;
            const int nextPage = pagewalk::ToInt(page + at / walk->columns);
            return pagewalk::ToInt(walk->printableHeight - walk->NameFieldTop(nextPage));
        }
    };
    // A block narrower than the column, which rows set beside others, that runs on past the
    // column's foot goes whole to the next column when that holds it: measured again at that
    // column's top, its one box moves on there. The context is the one it was measured with.
    void KeepNarrowBlockWhole(CEditNode* child, const LAYOUT_CONTEXT& context);
    void MeasureNameField(CEditNode* nameField);
    // Measures the name field as it is measured shown, hidden or not, and gives the height it
    // takes at its page's top.
    int32_t MeasureNameFieldAsShown(CEditNode* nameField);
    void Place(CEditNode* node, CEditBox* box, int boxIndex, bool nameField);
    bool PlaceNameField(CEditNode* nameField);
};

// What the editor's walk noted of the blocks it passed, so that the next edit's walk resumes at
// the first block that changed and ends where it stands as this walk stood. Where the walk stood
// is noted before some blocks alone: the block it resumed at, the first block of each column or
// page it started, a changed block and the block after it, the block it stopped before and the
// paper's end; each block it passed is noted as itself. Valid while what the whole paper is
// paginated with stays as it was.
struct CPaginator::WALK_MEMO {
    // Where the walk stood before the block at index: its state, what the root and the page index
    // held then, and the block itself.
    struct BLOCK_START {
        int32_t index = 0;
        pagewalk::WALK_STATE state;
        const CEditNode* block = nullptr;
        int32_t rootWidth = 0;
        int32_t rootHeight = 0;
        CPageIndex::MARK mark;  // of the state's page
    };
    // A block the walk passed, and whether it was shown.
    struct BLOCK_SEEN {
        const CEditNode* block = nullptr;
        bool visible = false;
    };
    // What every block is paginated with: the paper's geometry and spacings, the page table, the
    // writing direction and the drawing options.
    struct PAPER_INPUTS {
        PAGE_GEOMETRY geometry;
        int32_t margins[4] = {};
        int32_t spacings[2] = {};
        int32_t pageGapDown = 0;
        int32_t partLayoutMode = 0;
        int vertical = 0;
        RENDER_OPTIONS options;
        std::bitset<CEditPrint::kMaxPages> flaggedPages;
        bool operator==(const PAPER_INPUTS& other) const
        {
            return std::memcmp(&geometry, &other.geometry, sizeof geometry) == 0 &&
                   std::equal(std::begin(margins), std::end(margins), std::begin(other.margins)) &&
                   std::equal(std::begin(spacings), std::end(spacings), std::begin(other.spacings)) &&
                   pageGapDown == other.pageGapDown && partLayoutMode == other.partLayoutMode &&
                   vertical == other.vertical && options == other.options && flaggedPages == other.flaggedPages;
        }
    };
    static PAPER_INPUTS InputsOf(const CEditPrint& root, int vertical, const RENDER_OPTIONS& options);
    PAPER_INPUTS inputs;
    // The starts noted, by index: the walk under way notes its own after those before where it
    // resumed; the last walk's past where it stands wait in `ahead` from aheadFrom on, where the
    // walk may meet them, until it meets them or passes them.
    std::vector<BLOCK_START> starts;
    std::vector<BLOCK_START> ahead;
    size_t aheadFrom = 0;
    std::vector<BLOCK_SEEN> blocks;

    // The start at or before the block at index (none: null).
    const BLOCK_START* StartAtOrBefore(int index) const;
    // A walk resumes at the start at index: the later starts wait ahead of it.
    void ResumeAt(int index);
    // Notes the start the walk stands at, passing the last walk's starts up to it.
    void Note(const BLOCK_START& start);
    // The last walk's start at index, if the walk may meet it there (null: none).
    BLOCK_START* AheadAt(int index);
    // The walk met the last one at the start ahead: the last walk's starts from there on become
    // the memo's.
    void TakeAhead();
    // The walk stops short of the last walk's starts: those ahead of it are let go.
    void DropAhead();
    // The block the starts reach: that of the last one (0: none).
    int Reach() const { return starts.empty() ? 0 : starts.back().index; }
    // The name fields the walk left, in layer order, with the height each takes at its page's top
    // (-1: hidden).
    struct NAME_FIELD_SEEN {
        const CEditNode* nameField;
        int32_t height;
    };
    std::vector<NAME_FIELD_SEEN> nameFields;
    // The height of each page's name field the entries from topsFrom on were walked with.
    std::vector<int32_t> nameFieldTops;
    int topsFrom = 0;
    // Every block from this index on could wait at the last look (-1: none known), in this
    // writing direction.
    int waitingFrom = -1;
    int waitingVertical = 0;
};
