#include "nodes/paginator.h"

#include "nodes/caret.h"
#include "nodes/display_map.h"
#include "nodes/edit_char.h"
#include "nodes/edit_error.h"
#include "nodes/first_line_layout.h"
#include "nodes/edit_print.h"
#include "nodes/edit_sentence.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

CEditContainer* AsContainer(CEditNode* node)
{
    return dynamic_cast<CEditContainer*>(node);
}

// A plain question part (not a text box, page break or name field), whose hanging indent the
// question's parts share.
CEditSentence* PlainPartOf(CEditNode* node)
{
    return node != nullptr && node->IsKind(EditKind::kSentence) ? NodeAs<CEditSentence>(node) : nullptr;
}

int64_t QuestionKey(const CEditSentence* part)
{
    return (static_cast<int64_t>(part->m_questionNumber) << 32) | static_cast<uint32_t>(part->m_subQuestionNumber);
}

// Room around a block's boxes for what it draws outside them: its part label, run labels and
// decorations.
constexpr int kDrawingMargin = 1500;

bool IsPageBreakBlock(const CEditNode* node)
{
    return node != nullptr && node->IsKind(EditKind::kKaiPage);
}

bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Grows the rectangle to cover another; an empty one covers nothing.
void Unite(RECT* into, const RECT& r)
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
int ToInt(int64_t value)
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

bool HasBoxOnPage(const CEditContainer* container, int page)
{
    for (int b = 0; b < container->GetBoxCount(); ++b) {
        const CEditBox* box = container->GetBox(b);
        if (box != nullptr && box->m_page == page)
            return true;
    }
    return false;
}

// A visible table wider than the column, searched through every visible node that is not a table.

// The rectangle a box covers where it is placed, its placement pending or carried out: a
// pending one is a plain part's box, which stands at its origin with its size.
RECT PlacedRect(const CEditBox& box)
{
    if (!box.HasPendingPlacement())
        return box.m_rcLayout;
    const LAYOUT_CONTEXT& placement = box.PendingPlacement();
    return RECT{placement.originX, placement.originY, ToInt(int64_t(placement.originX) + box.m_width),
                ToInt(int64_t(placement.originY) + box.m_height)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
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

// Where a page's blocks begin and end among the root's children, as the last walk placed them,
// and the rectangle its boxes cover: laying out, drawing and hit-testing one page then look at
// that page's blocks only. A block across a page break is in both pages.
struct CPaginator::PAGE_SPAN {
    int32_t firstBlock = -1;  // -1: no block has a box on the page
    int32_t firstBox = 0;
    int32_t lastBlock = -1;
    RECT extent{};  // in document units, when the page has a block
};

struct CPaginator::WALK : WALK_STATE {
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
    std::vector<PAGE_SPAN> lastSpans;
    std::vector<int32_t> lastWithoutBox;
    int64_t lastOverhang = 0;

    WALK(CPaginator* owner, int writingVertical, const RENDER_OPTIONS& drawing)
        : paginator(owner), root(&owner->m_root), vertical(writingVertical), options(drawing)
    {
        root->GetPrintableSize(&printableWidth, &printableHeight);
        columns = std::max(1, static_cast<int>(root->m_geometry.columnCount));
        columnWidth = root->ColumnWidth(printableWidth);
    }

    // A zeroed context with the walk's drawing options and the paper's spacings: every context
    // the walk measures or places with starts here.
    LAYOUT_CONTEXT NewContext() const;
    // What a box is placed with on a page, all but its origin: the width left in the row, the
    // page and the box.
    LAYOUT_CONTEXT PlacementContext(int onPage, int width, int64_t rowX, int boxIndex) const;

    void StartEstimate();
    void EstimateBlock(int index);
    void FinishEstimate();
    bool StartPlacement();
    // Starts the placement of the page alone for print, with its name field.
    void StartPrint(int page);
    void PlaceBlock(int index);
    void FinishPlacement();

    // The rule of the walk, which the estimate and the placement follow alike; `placing` lays the
    // name fields and boxes out where the cursor puts them. False when a flagged page has no name
    // field left to place.
    // Before a block: a page break passed starts the next page at the block, when it is shown.
    bool BeginBlock(PAGE_CURSOR& cursor, const CEditNode* block, bool placing);
    // Moves the cursor to where the box goes: along the row, to the next row or column, or past
    // the last column to the next page, the page's name field first. The box of a page break
    // (endsPage) stays in the column it ends, whatever room is left there: moved on, its line
    // would take a page of its own, which prints nothing.
    // A box its block runs on from (runsOn) starts a row of its own.
    bool MakeRoomFor(PAGE_CURSOR& cursor, const CEditBox& box, bool endsPage, bool runsOn, bool placing);
    // Whether a box that does not fit the rest of the cursor's column moves on to the next. A box
    // too tall for a column that holds no block yet moves on only to a column with room for it:
    // otherwise it stays, rather than leave a column, or a page, holding nothing or a name field
    // alone.
    bool MovesOn(const PAGE_CURSOR& cursor, const CEditBox& box) const;
    // After a block: a page break shown ends its page.
    static void EndBlock(PAGE_CURSOR& cursor, const CEditNode* block);
    // Starts the next page, under its name field when it is flagged.
    bool StartPage(PAGE_CURSOR& cursor, bool placing);
    // The name field of the cursor's page, at the page's top: the estimate shows a hidden one,
    // measured anew, and takes its room; the placement lays it out.
    bool TakeNameField(PAGE_CURSOR& cursor, bool placing);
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
            const int nextPage = ToInt(page + at / walk->columns);
            return ToInt(walk->printableHeight - walk->NameFieldTop(nextPage));
        }
    };
    // A block narrower than the column, which rows set beside others, that runs on past the
    // column's foot goes whole to the next column when that holds it: measured again at that
    // column's top, its one box moves on there. The context is the one it was measured with.
    void KeepNarrowBlockWhole(CEditNode* child, const LAYOUT_CONTEXT& context);
    void MeasureNameField(CEditNode* nameField);
    void Place(CEditNode* node, CEditBox* box, int boxIndex, bool nameField);
    bool PlaceNameField(CEditNode* nameField);
};

// What the editor's walk noted at each block it passed, so that the next edit's walk resumes at
// the first block that changed: the walk's state before the block, what the root and the page
// index held then, and the block itself. Valid while what the whole paper is paginated with stays
// as it was.
struct CPaginator::WALK_MEMO {
    struct BLOCK_START {
        WALK_STATE state;
        const CEditNode* block = nullptr;
        const CEditContainer* container = nullptr;  // the block as a container, or null
        bool visible = false;
        int32_t rootWidth = 0;
        int32_t rootHeight = 0;
        int64_t spanOverhang = 0;
        size_t blocksWithoutBox = 0;
        PAGE_SPAN span;  // of the state's page, as far as filled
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
    std::vector<BLOCK_START> starts;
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

LAYOUT_CONTEXT CPaginator::WALK::NewContext() const
{
    LAYOUT_CONTEXT context;
    context.options = options;
    context.lineSpacing = root->m_lineSpacing;
    context.letterSpacing = root->CharacterRecord().m_letterSpacing;
    return context;
}

LAYOUT_CONTEXT CPaginator::WALK::PlacementContext(int onPage, int width, int64_t rowX, int boxIndex) const
{
    LAYOUT_CONTEXT context = NewContext();
    context.availableWidth = ToInt(width - rowX);
    context.fullWidth = width;
    context.remainingHeight = printableHeight;
    context.page = onPage;
    context.boxIndex = boxIndex;
    return context;
}

void CPaginator::WALK::StartEstimate()
{
    root->m_width = printableWidth;
    root->m_height = 0;
    int32_t templateHeight = 0;
    if (root->GetNameFieldTemplate() != nullptr) {
        MeasureNameField(root->GetNameFieldTemplate());
        templateHeight = root->GetNameFieldTemplate()->m_height;
    }
    // A name field of a page the paper reaches is shown; a hidden one, of a page it does not
    // reach, measures nothing until the estimate reaches its page, and is expected to take the
    // template's height until then.
    const CEditNode& layer = *root->GetNameFieldLayer();
    const std::vector<int> pages = root->NameFieldPages();
    std::vector<int32_t>& tops = paginator->m_nameFieldTops;
    tops.clear();
    for (int i = 0; i < layer.GetChildCount(); ++i) {
        CEditNode* nameField = layer.GetEditChild(i);
        const int page = pages[static_cast<size_t>(i)];
        if (nameField == nullptr || page == 0)
            continue;
        MeasureNameField(nameField);
        const CEditContainer* container = AsContainer(nameField);
        const CEditBox* box = container != nullptr && nameField->IsVisible() ? container->GetBox(0) : nullptr;
        tops.resize(static_cast<size_t>(page), 0);
        tops[static_cast<size_t>(page - 1)] = box != nullptr ? box->m_height : templateHeight;
    }
    estimate = PAGE_CURSOR{};
    if (root->IsPageFlagged(1))
        TakeNameField(estimate, false);
    paginator->m_sharedIndents.clear();
}

void CPaginator::WALK::MeasureNameField(CEditNode* nameField)
{
    LAYOUT_CONTEXT context = NewContext();
    context.availableWidth = printableWidth;
    context.fullWidth = printableWidth;
    context.columnWidth = printableWidth;
    context.remainingHeight = printableHeight;
    context.pageHeight = printableHeight;
    context.page = 1;
    context.column = 1;
    nameField->Measure(dc, map, &context);
}

int64_t CPaginator::WALK::NameFieldTop(int page) const
{
    const std::vector<int32_t>& tops = paginator->m_nameFieldTops;
    return page >= 1 && static_cast<size_t>(page) <= tops.size() ? tops[static_cast<size_t>(page - 1)] : 0;
}

void CPaginator::WALK::EstimateBlock(int index)
{
    CEditNode* child = root->GetEditChild(index);
    BeginBlock(estimate, child, false);
    if (child == nullptr || !child->IsVisible())
        return;
    LAYOUT_CONTEXT context = NewContext();
    context.availableWidth = columnWidth;
    context.fullWidth = printableWidth;
    context.remainingHeight = printableHeight;
    context.page = estimate.page;
    context.columnWidth = columnWidth;
    context.pageHeight = printableHeight;
    context.column = estimate.at.column + 1;
    context.originY = ToInt(estimate.at.Used());
    context.runFont = runFont;
    const COLUMNS_AHEAD furtherRoom(this, estimate.page, estimate.at.column);
    LAYOUT_CONTEXT measured = context;
    paginator->MeasureBlock(child, dc, map, &measured, &furtherRoom);
    KeepNarrowBlockWhole(child, context);

    if (CEditContainer* container = AsContainer(child)) {
        for (int b = 0; b < container->GetBoxCount(); ++b) {
            const CEditBox* box = container->GetBox(b);
            if (box == nullptr)
                continue;
            MakeRoomFor(estimate, *box, IsPageBreakBlock(child), b + 1 < container->GetBoxCount(), false);
            estimate.at.Placed(*box);
            estimate.at.columnHoldsBlock = true;
        }
    }
    EndBlock(estimate, child);
    root->m_width = std::max(root->m_width, child->m_width);
    root->m_height = ToInt(static_cast<int64_t>(root->m_height) + child->m_height);
}

void CPaginator::WALK::KeepNarrowBlockWhole(CEditNode* child, const LAYOUT_CONTEXT& context)
{
    const CEditContainer* container = AsContainer(child);
    if (container == nullptr || container->GetBoxCount() < 2 || child->m_width >= columnWidth ||
        IsPageBreakBlock(child) || !estimate.at.columnHoldsBlock)
        return;
    int64_t height = 0;
    for (int b = 0; b < container->GetBoxCount(); ++b)
        if (const CEditBox* box = container->GetBox(b))
            height += box->m_height;
    const COLUMNS_AHEAD nextColumns(this, estimate.page, estimate.at.column + 1);
    const int32_t room = nextColumns.RoomAhead(0);
    if (height > room)
        return;
    LAYOUT_CONTEXT atNextColumn = context;
    atNextColumn.originY = ToInt(int64_t(printableHeight) - room);
    paginator->MeasureBlock(child, dc, map, &atNextColumn, &nextColumns);
    if (container->GetBoxCount() > 1) {
        // Lines set otherwise at the column's top: the block runs on from where it stands.
        LAYOUT_CONTEXT here = context;
        const COLUMNS_AHEAD furtherRoom(this, estimate.page, estimate.at.column);
        paginator->MeasureBlock(child, dc, map, &here, &furtherRoom);
    }
}

void CPaginator::WALK::FinishEstimate()
{
    // Every page the estimate reached showed its name field as it reached it; the fields of pages
    // the paper no longer reaches stay, but hidden.
    paginator->m_estimatedPageCount = estimate.page;
    CEditNode& layer = *root->GetNameFieldLayer();
    const std::vector<int> pages = root->NameFieldPages();
    for (int i = 0; i < layer.GetChildCount(); ++i) {
        CEditNode* nameField = layer.GetEditChild(i);
        const int page = pages[static_cast<size_t>(i)];
        if (nameField != nullptr && (page == 0 || page > estimate.page))
            nameField->m_hidden = 2;
    }
}

bool CPaginator::WALK::BeginBlock(PAGE_CURSOR& cursor, const CEditNode* block, bool placing)
{
    if (block == nullptr)
        return true;
    if (!block->IsVisible()) {
        cursor.hiddenAfterBreak = cursor.hiddenAfterBreak || cursor.breakDue;
        return true;
    }
    // A break after hidden blocks stays on the page the break before them ends; its own end
    // still starts the next page.
    const bool startsPage = cursor.breakDue && !(IsPageBreakBlock(block) && cursor.hiddenAfterBreak);
    cursor.breakDue = false;
    cursor.hiddenAfterBreak = false;
    return !startsPage || StartPage(cursor, placing);
}

void CPaginator::WALK::EndBlock(PAGE_CURSOR& cursor, const CEditNode* block)
{
    if (block != nullptr && block->IsVisible() && IsPageBreakBlock(block))
        cursor.breakDue = true;
}

bool CPaginator::WALK::StartPage(PAGE_CURSOR& cursor, bool placing)
{
    ++cursor.page;
    cursor.at = PlacementCursor{};
    return !root->IsPageFlagged(cursor.page) || TakeNameField(cursor, placing);
}

bool CPaginator::WALK::TakeNameField(PAGE_CURSOR& cursor, bool placing)
{
    CEditNode* nameField = root->GetNameFieldLayer()->GetEditChild(cursor.nextNameField++);
    if (placing)
        return PlaceNameField(nameField);
    if (nameField == nullptr)
        return true;  // the placement stops there
    if (!nameField->IsVisible()) {
        nameField->m_hidden = 0;
        nameField->m_dirty = 1;
        MeasureNameField(nameField);
    }
    const CEditContainer* container = AsContainer(nameField);
    const CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
    if (box != nullptr)
        cursor.at.Placed(*box);
    cursor.at.nameFieldHeight = box != nullptr ? box->m_height : 0;
    return true;
}

bool CPaginator::WALK::MovesOn(const PAGE_CURSOR& cursor, const CEditBox& box) const
{
    if (cursor.at.Used() + box.m_height <= printableHeight)
        return false;
    if (cursor.at.columnHoldsBlock)
        return true;
    const int nextPage = cursor.at.column + 1 < columns ? cursor.page : cursor.page + 1;
    return box.m_height <= printableHeight - NameFieldTop(nextPage);
}

bool CPaginator::WALK::MakeRoomFor(PAGE_CURSOR& cursor, const CEditBox& box, bool endsPage, bool runsOn,
                                   bool placing)
{
    while (!endsPage && MovesOn(cursor, box)) {
        if (cursor.at.column + 1 < columns) {
            ++cursor.at.column;
            cursor.at.StartNextColumn(static_cast<int64_t>(root->m_geometry.columnGap) + columnWidth);
        } else if (printPage != 0) {
            // A page printed starts no other.
            ++cursor.at.column;
            cursor.at.columnOffset = 0;
            break;
        } else if (!StartPage(cursor, placing)) {
            return false;
        }
    }
    cursor.at.TakeRowFor(box.m_width, columnWidth, runsOn);
    return true;
}

void CPaginator::WALK::Place(CEditNode* node, CEditBox* box, int boxIndex, bool nameField)
{
    PAGE_CURSOR& cursor = placement;
    // A name field spans the printable width on the first page and in print.
    const int width = nameField && (cursor.page == 1 || printPage != 0) ? printableWidth : columnWidth;
    LAYOUT_CONTEXT context = PlacementContext(cursor.page, width, cursor.at.rowX, boxIndex);
    // On the screen the pages stand down the document with gaps around them; a page printed
    // stands at the sheet's corner.
    const int64_t pageLeft = printPage != 0 ? 0 : root->m_pageGapDown;
    const int64_t pageTop = printPage != 0 ? 0
                                           : (cursor.page - 1) * static_cast<int64_t>(root->m_geometry.height) +
                                                 static_cast<int64_t>(cursor.page) * root->m_pageGapDown;
    context.originX = ToInt(root->m_marginLeft + pageLeft + cursor.at.columnOffset + cursor.at.rowX);
    context.originY = ToInt(pageTop + root->m_marginTop + cursor.at.rowTopY);
    if (printPage != 0) {
        screenKnown = PlaceForPrint(node, box, &context, vertical) && screenKnown;
        if (box != nullptr)
            cursor.at.Placed(*box);
    } else {
        node->m_page = cursor.page;
        paginator->PlaceBox(node, box, &context, vertical);
        if (box != nullptr) {
            cursor.at.Placed(*box);
            box->m_page = cursor.page;
        }
    }
    cursor.at.columnHoldsBlock = cursor.at.columnHoldsBlock || !nameField;
}

bool CPaginator::WALK::PlaceNameField(CEditNode* nameField)
{
    if (nameField == nullptr)
        return false;
    const CEditContainer* container = AsContainer(nameField);
    CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
    Place(nameField, box, 0, true);
    placement.at.nameFieldHeight = box != nullptr ? box->m_height : 0;
    return true;
}

bool CPaginator::WALK::StartPlacement()
{
    paginator->m_pageIndexChildCount = -1;
    paginator->m_pageSpans.clear();
    paginator->m_blocksWithoutBox.clear();
    paginator->m_spanOverhang = 0;
    placement = PAGE_CURSOR{};
    abandoned = root->IsPageFlagged(1) && !TakeNameField(placement, true);
    return !abandoned;
}

void CPaginator::WALK::StartPrint(int printed)
{
    printPage = printed;
    placement = PAGE_CURSOR{};
    placement.page = printed;
    if (!root->IsPageFlagged(printed))
        return;
    // The name field the screen's walk placed on the page.
    const CEditNode* layer = root->GetNameFieldLayer();
    for (int i = 0; i < layer->GetChildCount(); ++i) {
        CEditNode* nameField = layer->GetEditChild(i);
        if (nameField != nullptr && nameField->m_page == printed) {
            paginator->m_nameFieldsPrinted = true;
            PlaceNameField(nameField);
            return;
        }
    }
}

void CPaginator::WALK::PlaceBlock(int index)
{
    CEditNode* child = root->GetEditChild(index);
    // Print places the boxes the screen's walk gave its page, on that page alone.
    if (printPage == 0 && !BeginBlock(placement, child, true)) {
        abandoned = true;
        return;
    }
    CEditContainer* container = child != nullptr && child->IsVisible() ? AsContainer(child) : nullptr;
    // A hidden block neither draws nor answers a click: only shown ones without boxes are kept.
    if (printPage == 0 && child != nullptr && child->IsVisible() &&
        (container == nullptr || container->GetBoxCount() == 0))
        paginator->m_blocksWithoutBox.push_back(index);
    if (container == nullptr)
        return;
    for (int b = 0; b < container->GetBoxCount(); ++b) {
        CEditBox* box = container->GetBox(b);
        if (box == nullptr)
            continue;
        // A block's boxes come page by page.
        if (printPage != 0 && box->m_page != printPage) {
            if (box->m_page > printPage)
                break;
            continue;
        }
        if (!MakeRoomFor(placement, *box, IsPageBreakBlock(child), b + 1 < container->GetBoxCount(), true)) {
            abandoned = true;
            return;
        }
        Place(child, box, b, false);
        if (printPage == 0)
            paginator->IndexBox(placement.page, index, b, PlacedRect(*box));
    }
    if (printPage == 0)
        EndBlock(placement, child);
}

void CPaginator::WALK::FinishPlacement()
{
    paginator->m_pageCount = placement.page;
    paginator->m_pageSpans.resize(static_cast<size_t>(placement.page));
    paginator->m_pageIndexChildCount = root->GetChildCount();
}

// ---------------------------------------------------------------------------------------------
// Measuring: the pagination estimate

namespace {

// While the walk measures: the nodes it marks for measuring are its own, not an edit's.
struct MEASURING_SCOPE {
    bool& measuring;
    std::unordered_map<int64_t, int32_t>& sharedIndents;
    MEASURING_SCOPE(bool& flag, std::unordered_map<int64_t, int32_t>& indents) : measuring(flag), sharedIndents(indents)
    {
        measuring = true;
    }
    ~MEASURING_SCOPE()
    {
        measuring = false;
        sharedIndents.clear();
    }
};

// While the walk lays out after an edit: plain parts that only moved are settled later.
struct LAZY_SCOPE {
    bool& flag;
    explicit LAZY_SCOPE(bool& f) : flag(f) { flag = true; }
    ~LAZY_SCOPE() { flag = false; }
};

}  // namespace

CPaginator::CPaginator(CEditPrint& root) : m_root(root) {}

CPaginator::~CPaginator() = default;

void CPaginator::Paginate(const PAGINATION_REQUEST& request)
{
    SettleNameFields();
    if (request.printPage > 0) {
        LayoutPage(request.printPage, request.vertical, request.options);
        return;
    }
    if (request.caret == nullptr) {
        RelayoutAfterEdit(request);
        return;
    }
    // The walk goes on through the blocks of the caret and its anchor, which are shown next.
    PAGINATION_REQUEST throughCaret = request;
    const int caretBlock =
        std::max(m_root.BlockIndexOf(request.caret->CaretNode()), m_root.BlockIndexOf(request.caret->AnchorNode()));
    throughCaret.throughBlock = std::max(request.throughBlock, caretBlock + 1);
    RelayoutAfterEdit(throughCaret);
    PlaceAroundCaret(*request.caret);
}

int CPaginator::PageCount()
{
    FinishPagination();
    return m_pageCount;
}

void CPaginator::Measure(CDC* dc, CDisplayMap* map, const RENDER_OPTIONS& options)
{
    m_changedAreaKnown = false;
    m_pendingWalk.reset();
    m_memo.reset();
    ForgetChangedBlocks();
    MEASURING_SCOPE measuring(m_measuring, m_sharedIndents);
    // Paragraph after paragraph sets its characters in the same few fonts: one run font serves
    // them all, for this call alone.
    CRunFont runFont;
    try {
        WALK walk(this, 0, options);
        walk.dc = dc;
        walk.map = map;
        walk.runFont = &runFont;
        walk.StartEstimate();
        for (int i = 0; i < m_root.GetChildCount(); ++i)
            walk.EstimateBlock(i);
        walk.FinishEstimate();
        HandOnIndents(0, m_root.GetChildCount());
    } catch (const CEditError&) {
        // A node that gave up leaves the estimate as far as it got.
    }
}

void CPaginator::HandOnIndents(int first, int end)
{
    // Parts measured before their question text, or not measured, take its indent for the next
    // measuring, as when each question text hands it on as it is measured.
    for (int i = first; i < end; ++i) {
        if (CEditSentence* part = PlainPartOf(m_root.GetEditChild(i))) {
            const auto shared = m_sharedIndents.find(QuestionKey(part));
            if (shared != m_sharedIndents.end())
                part->m_savedIndent = shared->second;
        }
    }
}

void CPaginator::MeasureBlock(CEditNode* child, CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context,
                              const IFurtherRoom* furtherRoom)
{
    CEditSentence* part = PlainPartOf(child);
    PAGINATION_INPUTS inputs;
    inputs.furtherRoom = furtherRoom;
    if (part != nullptr && part->m_partKind != PART_QUESTION) {
        const auto shared = m_sharedIndents.find(QuestionKey(part));
        inputs.hasSharedIndent = shared != m_sharedIndents.end();
        inputs.sharedIndent = inputs.hasSharedIndent ? shared->second : 0;
    }
    context->pagination = &inputs;
    const int32_t indentBefore = part != nullptr ? part->m_savedIndent : 0;
    child->Measure(dc, map, context);
    context->pagination = nullptr;
    if (part != nullptr && part->m_partKind == PART_QUESTION) {
        m_sharedIndents[QuestionKey(part)] = part->m_savedIndent;
        m_indentChanged = m_indentChanged || part->m_savedIndent != indentBefore;
    }
}

// ---------------------------------------------------------------------------------------------
// Layout: boxes on pages, columns and rows

void CPaginator::Layout(int vertical, const RENDER_OPTIONS& options)
{
    SettleNameFields();
    m_changedAreaKnown = false;
    FinishPagination();
    m_memo.reset();
    try {
        WALK walk(this, vertical, options);
        if (!walk.StartPlacement())
            return;
        for (int i = 0; i < m_root.GetChildCount(); ++i) {
            walk.PlaceBlock(i);
            if (walk.abandoned)
                return;
        }
        walk.FinishPlacement();
    } catch (const CEditError&) {
        // A node that gave up leaves the boxes placed so far.
    }
}

void CPaginator::RelayoutAfterEdit(const PAGINATION_REQUEST& request)
{
    CDC* dc = request.dc;
    CDisplayMap* map = request.map;
    const int vertical = request.vertical;
    const int throughPage = request.throughPage;
    const int throughBlock = request.throughBlock;
    // A walk left waiting is given up: what it noted reaches its next block, no further, and a
    // walk that stopped at the paper's end without finishing leaves no end to meet.
    if (m_pendingWalk != nullptr && m_memo != nullptr) {
        const int kept = std::min(m_pendingWalk->next + 1, m_pendingChildCount);
        m_memo->starts.resize(std::min(m_memo->starts.size(), static_cast<size_t>(kept)));
    }
    m_pendingWalk.reset();
    m_indentChanged = false;
    // Whatever way the walk ends, the changes noted so far are taken in by it; a change of the
    // page count moves the sheets and the extent on screen.
    struct FORGET_NOTES {
        CPaginator* paginator;
        int pages;
        ~FORGET_NOTES()
        {
            paginator->ForgetChangedBlocks();
            if (paginator->m_pageCount != pages)
                paginator->m_changedAreaKnown = false;
        }
    } forgetNotes{this, m_pageCount};
    // The name fields changed since the last walk are measured anew and laid out in their places;
    // one whose height changed moves the blocks of its page and after, which the walk then
    // reaches anew (see FirstNameFieldPageChanged).
    CEditNode& layer = *m_root.GetNameFieldLayer();
    layer.m_dirty = 0;
    layer.ClearDirtyBelow();
    std::vector<CEditNode*> changedNameFields;
    for (int i = 0; i < layer.GetChildCount(); ++i) {
        CEditNode* nameField = layer.GetEditChild(i);
        if (nameField != nullptr && (nameField->m_dirty != 0 || nameField->MayHaveDirtyBelow()))
            changedNameFields.push_back(nameField);
    }
    bool whole = false;
    {
        MEASURING_SCOPE measuring(m_measuring, m_sharedIndents);
        LAZY_SCOPE lazy(m_placingLazily);
        auto walk = std::make_unique<WALK>(this, vertical, request.options);
        walk->dc = dc;
        walk->map = map;
        // However the walk ends, what it leaves of the name fields is noted for the next one, and
        // each changed field stands in its place.
        auto leaveNameFields = [&] {
            NoteNameFields();
            PlaceNameFieldsInPlace(changedNameFields, vertical, request.options);
        };
        try {
            walk->StartEstimate();
            // The blocks before the first that changed stand as the last walk left them.
            const WALK_MEMO::PAPER_INPUTS inputs =
                WALK_MEMO::InputsOf(m_root, map != nullptr ? map->IsVertical() : 0, request.options);
            const bool memoHolds = m_memo != nullptr && m_memo->inputs == inputs;
            const int nameFieldPage = memoHolds ? FirstNameFieldPageChanged() : 1;
            const int first = memoHolds ? std::min(FirstChangedBlock(), FirstBlockReaching(nameFieldPage)) : 0;
            if (memoHolds) {
                walk->meetAfter = LastChangedBlock(first, changedNameFields.empty() && nameFieldPage == INT32_MAX);
                KeepLastIndex(*walk, first);
            }
            if (first > 0) {
                ResumeWalk(*walk, first);
            } else {
                // The first block changed: the walk starts anew; what is known of the later
                // blocks holds while the paper's inputs do.
                if (!memoHolds) {
                    m_memo = std::make_unique<WALK_MEMO>();
                    m_memo->inputs = inputs;
                    m_memo->nameFieldTops = m_nameFieldTops;
                }
                walk->StartPlacement();
            }
            bool mayWait = true;
            bool met = false;
            for (int i = first; i < m_root.GetChildCount(); ++i) {
                if (MeetLastWalk(*walk, i)) {
                    met = true;
                    break;
                }
                NoteBlockStart(*walk, i);
                ++m_blocksWalked;
                CEditNode* block = m_root.GetEditChild(i);
                // A block drawn anew is one that changed or was placed elsewhere: what it covered
                // before and what it covers now.
                const bool changed = block != nullptr && (block->m_dirty != 0 || block->MayHaveDirtyBelow());
                const RECT before = block != nullptr ? DrawnExtent(block) : RECT{};
                m_placedAnew = false;
                walk->EstimateBlock(i);
                if (!walk->abandoned)
                    walk->PlaceBlock(i);
                if (block != nullptr && block->IsVisible() && (changed || m_placedAnew)) {
                    // A block without boxes draws where no extent says.
                    const CEditContainer* container = AsContainer(block);
                    if (container == nullptr || container->GetBoxCount() == 0)
                        m_changedAreaKnown = false;
                    Unite(&m_changedArea, before);
                    Unite(&m_changedArea, DrawnExtent(block));
                }
                walk->next = i + 1;
                if (mayWait && !walk->abandoned && i >= throughBlock && walk->placement.page > throughPage) {
                    // Looked at once: the later blocks wait when none of them needs the device.
                    mayWait = false;
                    if (LaterBlocksCanWait(*walk, map != nullptr ? map->IsVertical() : 0)) {
                        NoteBlockStart(*walk, walk->next);
                        HandOnIndents(first, walk->next);
                        walk->map = nullptr;
                        walk->dc = nullptr;
                        m_pendingVertical = map != nullptr ? map->IsVertical() : 0;
                        m_pendingChildCount = m_root.GetChildCount();
                        m_pageSpans.resize(static_cast<size_t>(walk->placement.page));
                        m_pageCount = std::max(m_pageCount, walk->placement.page);
                        m_pageIndexChildCount = m_root.GetChildCount();
                        m_pendingWalk = std::move(walk);
                        leaveNameFields();
                        return;
                    }
                }
            }
            if (met) {
                HandOnIndents(first, walk->next);  // the block met
                leaveNameFields();
                return;
            }
            walk->FinishEstimate();
            HandOnIndents(first, m_root.GetChildCount());
            if (!walk->abandoned) {
                NoteWalkEnd(*walk);
                walk->FinishPlacement();
                leaveNameFields();
            }
        } catch (const CEditError&) {
            whole = true;
        }
        if (whole || walk->abandoned) {
            m_memo.reset();
            m_changedAreaKnown = false;
        }
    }
    if (whole) {
        m_changedAreaKnown = false;
        Measure(dc, map, request.options);
        LayoutLazily(vertical, request.options);
    }
}

void CPaginator::NoteNameFields()
{
    if (m_memo == nullptr)
        return;
    const CEditNode& layer = *m_root.GetNameFieldLayer();
    m_memo->nameFields.clear();
    for (int i = 0; i < layer.GetChildCount(); ++i) {
        CEditNode* nameField = layer.GetEditChild(i);
        const CEditContainer* container = AsContainer(nameField);
        const CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
        const int32_t height = nameField == nullptr || !nameField->IsVisible() ? -1 : box != nullptr ? box->m_height : 0;
        m_memo->nameFields.push_back({nameField, height});
    }
}

int CPaginator::FirstNameFieldPageChanged() const
{
    // The fields stand in page order: the first that differs from what the last walk left has
    // the first page whose blocks move.
    const CEditNode& layer = *m_root.GetNameFieldLayer();
    const std::vector<WALK_MEMO::NAME_FIELD_SEEN>& seen = m_memo->nameFields;
    if (seen.size() != static_cast<size_t>(layer.GetChildCount()))
        return 1;
    const std::vector<int> pages = m_root.NameFieldPages();
    for (size_t i = 0; i < seen.size(); ++i) {
        CEditNode* nameField = layer.GetEditChild(static_cast<int>(i));
        const CEditContainer* container = AsContainer(nameField);
        const CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
        const int32_t height = nameField == nullptr || !nameField->IsVisible() ? -1 : box != nullptr ? box->m_height : 0;
        if (seen[i].nameField != nameField || seen[i].height != height)
            return pages[i] > 0 ? pages[i] : INT32_MAX;
    }
    return INT32_MAX;
}

int CPaginator::FirstBlockReaching(int page) const
{
    // The last block the walk started on an earlier page, which may run on into the page.
    const std::vector<WALK_MEMO::BLOCK_START>& starts = m_memo->starts;
    const auto after = std::partition_point(starts.begin(), starts.end(), [page](const WALK_MEMO::BLOCK_START& start) {
        return start.state.placement.page < page;
    });
    return after == starts.begin() ? 0 : static_cast<int>(after - starts.begin()) - 1;
}

void CPaginator::PlaceNameFieldsInPlace(const std::vector<CEditNode*>& nameFields, int vertical,
                                        const RENDER_OPTIONS& options)
{
    if (nameFields.empty())
        return;
    const std::vector<int> pages = m_root.NameFieldPages();
    const CEditNode* layer = m_root.GetNameFieldLayer();
    WALK walk(this, vertical, options);
    for (CEditNode* nameField : nameFields) {
        if (nameField->GetParent() != layer || !nameField->IsVisible())
            continue;
        const int page = pages[static_cast<size_t>(nameField->GetIndexInParent())];
        if (page == 0)
            continue;
        walk.placement = PAGE_CURSOR{};
        walk.placement.page = page;
        walk.PlaceNameField(nameField);
    }
}

bool CPaginator::TakeChangedArea(RECT* area)
{
    *area = std::exchange(m_changedArea, RECT{});
    return std::exchange(m_changedAreaKnown, true);
}

CPaginator::WALK_MEMO::PAPER_INPUTS CPaginator::WALK_MEMO::InputsOf(const CEditPrint& root, int vertical,
                                                                    const RENDER_OPTIONS& options)
{
    PAPER_INPUTS inputs;
    inputs.geometry = root.m_geometry;
    inputs.margins[0] = root.m_marginLeft;
    inputs.margins[1] = root.m_marginTop;
    inputs.margins[2] = root.m_marginRight;
    inputs.margins[3] = root.m_marginBottom;
    inputs.spacings[0] = root.m_lineSpacing;
    inputs.spacings[1] = root.CharacterRecord().m_letterSpacing;
    inputs.pageGapDown = root.m_pageGapDown;
    inputs.partLayoutMode = root.m_partLayoutMode;
    inputs.vertical = vertical;
    inputs.options = options;
    for (int page = 1; page <= CEditPrint::kMaxPages; ++page)
        inputs.flaggedPages[static_cast<size_t>(page - 1)] = root.IsPageFlagged(page);
    return inputs;
}

void CPaginator::NoteChangedBlock(const CEditNode* block)
{
    // A changed block may have gained or lost a floating frame.
    if (m_framePartsKnown && (m_frameChecks.empty() || m_frameChecks.back() != block)) {
        constexpr size_t kMostChecked = 64;
        if (m_frameChecks.size() < kMostChecked)
            m_frameChecks.push_back(block);
        else
            m_framePartsKnown = false;
    }
    // Nodes marked while the root measures are measured by that walk.
    if (m_measuring || (!m_changedBlocks.empty() && m_changedBlocks.back() == block))
        return;
    // Past a few dozen blocks, comparing every block with the walk costs no more.
    constexpr size_t kMostNoted = 64;
    if (m_changedBlocks.size() >= kMostNoted) {
        m_compareAll = true;
        m_changedBlocks.clear();
    }
    if (!m_compareAll)
        m_changedBlocks.push_back(block);
}

void CPaginator::ChildrenChangedFrom(int first)
{
    m_framePartsKnown = false;
    const int added = m_root.GetChildCount() - m_childCountSeen;
    m_childCountSeen = m_root.GetChildCount();
    m_firstMovedBlock = std::min(m_firstMovedBlock, first);
    // Blocks noted that are children no more are forgotten (one being destroyed is no longer in
    // the list at its index); the others keep their indexes current.
    std::erase_if(m_changedBlocks, [this](const CEditNode* block) {
        return block->GetParent() != &m_root || m_root.GetChildAt(block->GetIndexInParent()) != block;
    });
    // Blocks added are looked at as changed ones; those known to be able to wait move with the
    // children, and those taken out are gone.
    for (int i = first; i < first + added && !m_compareAll; ++i) {
        if (const CEditNode* block = m_root.GetEditChild(i))
            NoteChangedBlock(block);
    }
    if (m_memo == nullptr || m_memo->waitingFrom < 0)
        return;
    int& waitingFrom = m_memo->waitingFrom;
    if (added >= 0 && first < waitingFrom)
        waitingFrom += added;
    else if (added < 0 && first - added <= waitingFrom)
        waitingFrom += added;
    else if (added < 0 && first < waitingFrom)
        waitingFrom = first;
}

void CPaginator::ForgetChangedBlocks()
{
    m_changedBlocks.clear();
    m_compareAll = false;
    m_firstMovedBlock = INT32_MAX;
}

int CPaginator::FirstChangedBlock() const
{
    const int noted = static_cast<int>(m_memo->starts.size());
    // Only the blocks noted as changed since differ, and those from where children were added or
    // taken out on.
    if (!m_compareAll) {
        int first = std::max(0, std::min({noted - 1, m_root.GetChildCount(), m_firstMovedBlock}));
        for (const CEditNode* block : m_changedBlocks) {
            if (block->GetParent() == &m_root)
                first = std::min(first, block->GetIndexInParent());
        }
        return first;
    }
    // A block stands as it stood when it is the same node, as visible as it was, and measuring
    // it again would keep its measure.
    int first = 0;
    while (first + 1 < noted && first < m_root.GetChildCount()) {
        const WALK_MEMO::BLOCK_START& start = m_memo->starts[static_cast<size_t>(first)];
        CEditNode* block = m_root.GetEditChild(first);
        if (block != start.block || block == nullptr || block->IsVisible() != start.visible)
            break;
        if (start.visible &&
            (start.container != nullptr ? !start.container->IsMeasureCurrent() : block->HasDirtySubtree()))
            break;
        ++first;
    }
    return first;
}

void CPaginator::NoteBlockStart(const WALK& walk, int index)
{
    if (m_memo == nullptr)
        return;
    // The entries after the index stay those of the last walk until this one passes them: the
    // blocks where it may meet that walk.
    std::vector<WALK_MEMO::BLOCK_START>& starts = m_memo->starts;
    if (starts.size() < static_cast<size_t>(index)) {
        m_memo.reset();  // a gap: the memo no longer follows the walk
        return;
    }
    WALK_MEMO::BLOCK_START start;
    start.state = walk;
    start.block = index < m_root.GetChildCount() ? m_root.GetEditChild(index) : nullptr;
    start.visible = start.block != nullptr && start.block->IsVisible();
    start.container = start.block != nullptr ? AsContainer(const_cast<CEditNode*>(start.block)) : nullptr;
    start.rootWidth = m_root.m_width;
    start.rootHeight = m_root.m_height;
    start.spanOverhang = m_spanOverhang;
    start.blocksWithoutBox = m_blocksWithoutBox.size();
    const int page = walk.placement.page;
    if (page >= 1 && m_pageSpans.size() >= static_cast<size_t>(page))
        start.span = m_pageSpans[static_cast<size_t>(page - 1)];
    if (starts.size() == static_cast<size_t>(index))
        starts.push_back(start);
    else
        starts[static_cast<size_t>(index)] = start;
}

void CPaginator::NoteWalkEnd(const WALK& walk)
{
    const int count = m_root.GetChildCount();
    NoteBlockStart(walk, count);
    if (m_memo != nullptr)
        m_memo->starts.resize(static_cast<size_t>(count) + 1);
}

int CPaginator::LastChangedBlock(int atLeast, bool nameFieldsKept) const
{
    if (m_compareAll || m_firstMovedBlock != INT32_MAX || !nameFieldsKept)
        return INT32_MAX;
    int last = atLeast;
    for (const CEditNode* block : m_changedBlocks) {
        if (block->GetParent() == &m_root)
            last = std::max(last, block->GetIndexInParent());
    }
    return last;
}

void CPaginator::KeepLastIndex(WALK& walk, int first)
{
    // The later entries were walked with the name fields' heights of their time: a walk with
    // others meets none of them, and the entries it notes are walked with its own.
    if (m_memo->nameFieldTops != m_nameFieldTops) {
        walk.meetAfter = INT32_MAX;
        m_memo->nameFieldTops = m_nameFieldTops;
        m_memo->topsFrom = first;
        return;
    }
    walk.meetAfter = std::max(walk.meetAfter, m_memo->topsFrom - 1);
    m_memo->topsFrom = std::min(m_memo->topsFrom, first);
    if (walk.meetAfter == INT32_MAX || !HasPageIndex()) {
        walk.meetAfter = INT32_MAX;
        return;
    }
    walk.lastSpans = m_pageSpans;
    walk.lastOverhang = m_spanOverhang;
    const auto from = std::lower_bound(m_blocksWithoutBox.begin(), m_blocksWithoutBox.end(), first);
    walk.lastWithoutBox.assign(from, m_blocksWithoutBox.end());
}

bool CPaginator::MeetLastWalk(WALK& walk, int index)
{
    if (index <= walk.meetAfter || walk.abandoned || m_indentChanged || m_memo == nullptr)
        return false;
    std::vector<WALK_MEMO::BLOCK_START>& starts = m_memo->starts;
    const int count = m_root.GetChildCount();
    if (index >= count || starts.size() != static_cast<size_t>(count) + 1)
        return false;
    const WALK_MEMO::BLOCK_START& at = starts[static_cast<size_t>(index)];
    const int endPage = starts.back().state.placement.page;
    const int page = std::max(walk.placement.page, 1);
    if (at.block != m_root.GetEditChild(index) || !(static_cast<const WALK_STATE&>(walk) == at.state) ||
        walk.lastSpans.size() < static_cast<size_t>(endPage) || page > endPage)
        return false;

    // The walk stands where the last one stood: every later block stands as that walk left it.
    // The entries after the meeting follow what the walk changed before it.
    const int64_t heightChange = int64_t(m_root.m_height) - at.rootHeight;
    const bool widthChanged = m_root.m_width != at.rootWidth;
    const int64_t withoutBoxChange = int64_t(m_blocksWithoutBox.size()) - int64_t(at.blocksWithoutBox);
    const int64_t overhang = m_spanOverhang;
    // The differences are read before the entries from the one met on follow them.
    if (heightChange != 0 || widthChanged || withoutBoxChange != 0 || overhang > at.spanOverhang) {
        int32_t width = m_root.m_width;
        for (int j = index; j <= count; ++j) {
            WALK_MEMO::BLOCK_START& start = starts[static_cast<size_t>(j)];
            start.rootHeight = ToInt(start.rootHeight + heightChange);
            start.blocksWithoutBox = static_cast<size_t>(int64_t(start.blocksWithoutBox) + withoutBoxChange);
            start.spanOverhang = std::max(start.spanOverhang, overhang);
            if (!widthChanged)
                continue;
            start.rootWidth = width;
            const CEditNode* block = j < count ? m_root.GetEditChild(j) : nullptr;
            if (block != nullptr && block->IsVisible())
                width = std::max(width, block->m_width);
        }
    }
    m_root.m_width = starts.back().rootWidth;
    m_root.m_height = starts.back().rootHeight;
    for (int32_t block : walk.lastWithoutBox) {
        if (block >= index)
            m_blocksWithoutBox.push_back(block);
    }

    // The meeting's page holds the walk's blocks and then those of the last walk, which the
    // entries of its blocks see as far as filled; the later pages stand as the last walk left them.
    m_pageSpans.resize(static_cast<size_t>(page));
    for (int j = index; j < count && starts[static_cast<size_t>(j)].state.placement.page == page; ++j) {
        starts[static_cast<size_t>(j)].span = m_pageSpans[static_cast<size_t>(page - 1)];
        const CEditNode* block = m_root.GetEditChild(j);
        const CEditContainer* container = block != nullptr && block->IsVisible() ? AsContainer(const_cast<CEditNode*>(block)) : nullptr;
        for (int b = 0; container != nullptr && b < container->GetBoxCount(); ++b) {
            const CEditBox* box = container->GetBox(b);
            if (box != nullptr && box->m_page == page)
                IndexBox(page, j, b, PlacedRect(*box));
        }
    }
    m_pageSpans.insert(m_pageSpans.end(), walk.lastSpans.begin() + page, walk.lastSpans.begin() + endPage);
    m_spanOverhang = std::max(m_spanOverhang, walk.lastOverhang);
    m_pageCount = endPage;
    m_pageIndexChildCount = count;
    return true;
}

void CPaginator::ResumeWalk(WALK& walk, int index)
{
    const WALK_MEMO::BLOCK_START& start = m_memo->starts[static_cast<size_t>(index)];
    static_cast<WALK_STATE&>(walk) = start.state;
    walk.next = index;
    m_root.m_width = start.rootWidth;
    m_root.m_height = start.rootHeight;
    m_spanOverhang = start.spanOverhang;
    m_blocksWithoutBox.resize(std::min(m_blocksWithoutBox.size(), start.blocksWithoutBox));
    m_pageIndexChildCount = -1;
    const int page = std::max(start.state.placement.page, 1);
    m_pageSpans.resize(static_cast<size_t>(page));
    m_pageSpans[static_cast<size_t>(page - 1)] = start.span;
}

bool CPaginator::LaterBlocksCanWait(const WALK& walk, int vertical)
{
    // Name fields are measured with the device: every one must be shown already, and stay so,
    // the last one's page reached.
    const int layerCount = m_root.GetNameFieldLayer()->GetChildCount();
    const std::vector<int> pages = m_root.NameFieldPages();
    if (!pages.empty() && walk.estimate.page < pages.back())
        return false;
    for (int i = 0; i < layerCount; ++i) {
        const CEditNode* nameField = m_root.GetNameFieldLayer()->GetEditChild(i);
        if (nameField != nullptr && nameField->m_hidden != 0)
            return false;
    }
    LAYOUT_CONTEXT context = walk.NewContext();
    context.availableWidth = walk.columnWidth;
    context.pageHeight = walk.printableHeight;
    // Known from the last look: the blocks from waitingFrom on, unless one changed since or a
    // question's indent changed; only the changed ones and those before waitingFrom are looked at.
    int lookedFrom = walk.next;
    int lookedTo = m_root.GetChildCount();
    const bool known = m_memo != nullptr && m_memo->waitingFrom >= 0 && m_memo->waitingVertical == vertical &&
                       !m_compareAll && !m_indentChanged;
    if (known) {
        lookedTo = std::min(lookedTo, std::max(m_memo->waitingFrom, lookedFrom));
        for (const CEditNode* block : m_changedBlocks) {
            const int index = block->GetParent() == &m_root ? block->GetIndexInParent() : -1;
            if (index >= lookedTo && !BlockCanWait(index, context, vertical)) {
                m_memo->waitingFrom = -1;
                return false;
            }
        }
    }
    for (int i = lookedFrom; i < lookedTo; ++i) {
        if (!BlockCanWait(i, context, vertical)) {
            if (m_memo != nullptr)
                m_memo->waitingFrom = -1;
            return false;
        }
    }
    if (m_memo != nullptr) {
        m_memo->waitingFrom = known ? std::min(m_memo->waitingFrom, lookedFrom) : lookedFrom;
        m_memo->waitingVertical = vertical;
    }
    return true;
}

bool CPaginator::BlockCanWait(int index, const LAYOUT_CONTEXT& context, int vertical) const
{
    CEditNode* child = m_root.GetEditChild(index);
    if (child == nullptr || !child->IsVisible())
        return true;
    const CEditSentence* part = PlainPartOf(child);
    if (part == nullptr)
        return false;
    if (part->m_partKind != PART_QUESTION) {
        const auto shared = m_sharedIndents.find(QuestionKey(part));
        if (shared != m_sharedIndents.end() && shared->second != part->m_savedIndent)
            return false;
    }
    return part->RemeasuresWithoutDevice(context, vertical);
}

void CPaginator::FinishPagination()
{
    if (m_pendingWalk == nullptr)
        return;
    std::unique_ptr<WALK> walk = std::move(m_pendingWalk);
    // Children added or taken out since: the next layout walks the paper anew.
    // Blocks changed since cannot be measured here: the index waits for the next layout too.
    if (m_pendingChildCount != m_root.GetChildCount() || !LaterBlocksCanWait(*walk, m_pendingVertical)) {
        m_pageIndexChildCount = -1;
        m_memo.reset();
        return;
    }
    MEASURING_SCOPE measuring(m_measuring, m_sharedIndents);
    LAZY_SCOPE lazy(m_placingLazily);
    CDisplayMap map;
    map.SetVertical(m_pendingVertical);
    walk->map = &map;
    const int first = walk->next;
    // Blocks changed since the walk was left waiting come before where it may meet the last one,
    // and so does the block it noted as it stopped.
    walk->meetAfter = std::max(walk->meetAfter, LastChangedBlock(first, true));
    try {
        for (int i = walk->next; i < m_root.GetChildCount(); ++i) {
            if (MeetLastWalk(*walk, i)) {
                HandOnIndents(first, i);
                NoteNameFields();
                return;
            }
            NoteBlockStart(*walk, i);
            ++m_blocksWalked;
            walk->EstimateBlock(i);
            walk->PlaceBlock(i);
            if (walk->abandoned) {
                m_pageIndexChildCount = -1;
                m_memo.reset();
                return;
            }
        }
        walk->FinishEstimate();
        HandOnIndents(first, m_root.GetChildCount());
        NoteWalkEnd(*walk);
        walk->FinishPlacement();
        NoteNameFields();
    } catch (const CEditError&) {
        // A node that gave up leaves the boxes placed so far.
        m_memo.reset();
    }
}

void CPaginator::IndexBox(int page, int block, int box, const RECT& extent)
{
    if (page < 1)
        return;
    if (m_pageSpans.size() < static_cast<size_t>(page))
        m_pageSpans.resize(static_cast<size_t>(page));
    PAGE_SPAN& span = m_pageSpans[static_cast<size_t>(page - 1)];
    if (span.firstBlock < 0) {
        span.firstBlock = block;
        span.firstBox = box;
        span.extent = extent;
    } else {
        span.extent.left = std::min(span.extent.left, extent.left);
        span.extent.top = std::min(span.extent.top, extent.top);
        span.extent.right = std::max(span.extent.right, extent.right);
        span.extent.bottom = std::max(span.extent.bottom, extent.bottom);
    }
    span.lastBlock = block;
    const int64_t height = m_root.m_geometry.height;
    const int64_t pageTop = (static_cast<int64_t>(page) - 1) * height + static_cast<int64_t>(page) * m_root.m_pageGapDown;
    m_spanOverhang = std::max({m_spanOverhang, pageTop - extent.top, int64_t(extent.bottom) - (pageTop + height)});
}

bool CPaginator::HasPageIndex() const
{
    return m_pageIndexChildCount == m_root.GetChildCount();
}

int CPaginator::PageAtY(int64_t y) const
{
    const int64_t pitch = std::max<int64_t>(1, static_cast<int64_t>(m_root.m_geometry.height) + m_root.m_pageGapDown);
    const int64_t page = (y + m_root.m_geometry.height) / pitch;
    return ToInt(std::max<int64_t>(1, page));
}

void CPaginator::BlocksOfPage(int page, int* first, int* last)
{
    if (m_pendingWalk != nullptr && page >= m_pendingWalk->placement.page)
        FinishPagination();
    *first = 0;
    *last = m_root.GetChildCount() - 1;
    if (!HasPageIndex())
        return;
    if (page < 1 || static_cast<size_t>(page) > m_pageSpans.size()) {
        *last = -1;
        return;
    }
    const PAGE_SPAN& span = m_pageSpans[static_cast<size_t>(page - 1)];
    *first = span.firstBlock;
    *last = span.lastBlock;
}

RECT CPaginator::PageRect(int page) const
{
    const int64_t top =
        (static_cast<int64_t>(page) - 1) * m_root.m_geometry.height + static_cast<int64_t>(page) * m_root.m_pageGapDown;
    int64_t left = 0;
    int64_t right = static_cast<int64_t>(m_root.m_pageGapAcross) + m_root.m_geometry.width + CEditPrint::kExtentMargin;
    int64_t upper = top;
    int64_t lower = top + m_root.m_geometry.height;
    const PAGE_SPAN& span = m_pageSpans[static_cast<size_t>(page - 1)];
    if (span.firstBlock >= 0) {
        left = std::min<int64_t>(left, span.extent.left);
        right = std::max<int64_t>(right, span.extent.right);
        upper = std::min<int64_t>(upper, span.extent.top);
        lower = std::max<int64_t>(lower, span.extent.bottom);
    }
    return RECT{ToInt(left - kDrawingMargin), ToInt(upper - kDrawingMargin), ToInt(right + kDrawingMargin),
                ToInt(lower + kDrawingMargin)};
}

std::vector<int> CPaginator::BlocksMeeting(const RECT& docRect)
{
    // A rectangle that reaches the pages still to be paginated has them paginated first.
    if (m_pendingWalk != nullptr) {
        const RECT pending = PageRect(m_pendingWalk->placement.page);
        if (docRect.bottom > pending.top)
            FinishPagination();
    }
    std::vector<int> blocks(m_blocksWithoutBox.begin(), m_blocksWithoutBox.end());
    // Only the pages near the rectangle can meet it: as near as the farthest that a page's boxes
    // reach beyond its sheet.
    const int64_t reach = m_spanOverhang + kDrawingMargin;
    const size_t firstPage = static_cast<size_t>(PageAtY(int64_t(docRect.top) - reach));
    const size_t lastPage = std::min(m_pageSpans.size(), static_cast<size_t>(PageAtY(int64_t(docRect.bottom) + reach)) + 1);
    for (size_t p = firstPage - 1; p < lastPage; ++p) {
        const PAGE_SPAN& span = m_pageSpans[p];
        if (span.firstBlock < 0)
            continue;
        const RECT page = PageRect(static_cast<int>(p) + 1);
        if (page.left < docRect.right && docRect.left < page.right && page.top < docRect.bottom &&
            docRect.top < page.bottom) {
            for (int i = span.firstBlock; i <= span.lastBlock; ++i)
                blocks.push_back(i);
        }
    }
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    return blocks;
}

void CPaginator::PlaceBox(CEditNode* node, CEditBox* box, LAYOUT_CONTEXT* context, int vertical)
{
    // A block measured anew has new boxes, which were never placed; one that kept its measuring
    // stands where this context puts it already when it was placed with it last time.
    if (box != nullptr && box->IsPlacedWith(*context, vertical)) {
        box->DropPendingPlacement();
        return;
    }
    // A box whose pending placement stays as it was draws where it would have.
    if (box == nullptr || !box->IsPendingWith(*context, vertical)) {
        m_placedAnew = true;
        // A name field placed anew is drawn anew where it stood and where it stands.
        if (node->GetEditParent() == m_root.GetNameFieldLayer()) {
            Unite(&m_changedArea, DrawnExtent(node));
            PlaceBoxNow(node, box, context, vertical);
            Unite(&m_changedArea, DrawnExtent(node));
            return;
        }
    }
    // A plain part's box stands where its origin and size put it: pagination needs no more, and
    // its children follow when the block is settled.
    if (m_placingLazily && box != nullptr && PlainPartOf(node) != nullptr) {
        box->PlaceLater(*context, vertical);
        return;
    }
    PlaceBoxNow(node, box, context, vertical);
}

void CPaginator::PlaceBoxNow(CEditNode* node, CEditBox* box, LAYOUT_CONTEXT* context, int vertical)
{
    if (box != nullptr) {
        box->DropPendingPlacement();
        if (box->IsPlacedWith(*context, vertical))
            return;
    }
    // One that only moved with the blocks before it moves its children along.
    int dx = 0;
    int dy = 0;
    CEditContainer* container = AsContainer(node);
    if (box != nullptr && container != nullptr && box->IsMovedFrom(*context, vertical, &dx, &dy) &&
        container->MoveBox(context->boxIndex, dx, dy, context->page)) {
        box->RememberPlacement(*context, vertical);
        return;
    }
    const LAYOUT_CONTEXT placement = *context;
    node->Layout(context, vertical);
    if (box != nullptr)
        box->RememberPlacement(placement, vertical);
}

void CPaginator::LayoutLazily(int vertical, const RENDER_OPTIONS& options)
{
    LAZY_SCOPE lazy(m_placingLazily);
    Layout(vertical, options);
}

void CPaginator::SettleBlock(int index)
{
    if (m_pendingWalk != nullptr && index >= m_pendingWalk->next)
        FinishPagination();
    CEditContainer* container = AsContainer(m_root.GetEditChild(index));
    if (container == nullptr)
        return;
    try {
        for (int b = 0; b < container->GetBoxCount(); ++b) {
            CEditBox* box = container->GetBox(b);
            if (box == nullptr || !box->HasPendingPlacement())
                continue;
            int vertical = 0;
            LAYOUT_CONTEXT placement = box->TakePendingPlacement(&vertical);
            PlaceBoxNow(container, box, &placement, vertical);
            box->m_page = placement.page;
        }
    } catch (const CEditError&) {
        // A node that gave up stays where it was.
    }
}

void CPaginator::SettleBlocks(int first, int last)
{
    for (int i = std::max(first, 0); i <= last && i < m_root.GetChildCount(); ++i)
        SettleBlock(i);
}

void CPaginator::SettleAround(const CEditNode* node)
{
    const int index = m_root.BlockIndexOf(node);
    if (index >= 0)
        SettleBlocks(index - 1, index + 1);
}

void CPaginator::SettleAll()
{
    SettleNameFields();
    SettleBlocks(0, m_root.GetChildCount() - 1);
}

void CPaginator::PlaceAroundCaret(const CCaret& caret)
{
    SettleAround(caret.CaretNode());
    SettleAround(caret.AnchorNode());
    // A selection of whole blocks spans the blocks between its ends.
    if (caret.CaretNode() != nullptr && caret.AnchorNode() != nullptr && caret.CaretNode()->GetParent() == &m_root &&
        caret.AnchorNode()->GetParent() == &m_root) {
        const int at = caret.CaretNode()->GetIndexInParent();
        const int anchor = caret.AnchorNode()->GetIndexInParent();
        SettleBlocks(std::min(at, anchor), std::max(at, anchor));
    }
}

void CPaginator::PlaceForLineMove(const CCaret& caret)
{
    const int index = m_root.BlockIndexOf(caret.CaretNode());
    if (index < 0)
        return;
    int first = index - 1;
    while (first > 0 && !HoldsShownCaretStop(first))
        --first;
    int last = index + 1;
    while (last < m_root.GetChildCount() - 1 && !HoldsShownCaretStop(last))
        ++last;
    SettleBlocks(first, last);
}

bool CPaginator::HoldsShownCaretStop(int block) const
{
    CEditNode* node = m_root.GetEditChild(block);
    return node != nullptr && node->IsVisible() && (node->IsCaretStop() || node->FirstCaretStop() != nullptr);
}

void CPaginator::PlaceWholePaper()
{
    FinishPagination();
    SettleAll();
}

void CPaginator::LayoutPage(int page, int vertical, const RENDER_OPTIONS& options)
{
    FinishPagination();
    m_changedAreaKnown = false;
    WALK walk(this, vertical, options);
    try {
        walk.StartPrint(page);
        int first = 0;
        int last = 0;
        BlocksOfPage(page, &first, &last);
        for (int i = std::max(first, 0); i <= last && i < m_root.GetChildCount(); ++i)
            walk.PlaceBlock(i);
    } catch (const CEditError&) {
        // A node that gave up leaves the boxes placed so far.
    }
    // The boxes printed go back to their places on the screen as they are settled, so what the
    // walk noted stays valid; unless a box had no place there yet.
    if (!walk.screenKnown)
        m_memo.reset();
}

bool CPaginator::PlaceForPrint(CEditNode* node, CEditBox* box, LAYOUT_CONTEXT* placement, int vertical)
{
    LAYOUT_CONTEXT screen;
    int screenVertical = 0;
    const bool known = box != nullptr && box->GetLatestPlacement(&screen, &screenVertical);
    if (box != nullptr) {
        box->ForgetPlacement();
        if (known)
            box->PlaceLater(screen, screenVertical);
    }
    node->Layout(placement, vertical);
    return known;
}

void CPaginator::SettleNameFields()
{
    if (!m_nameFieldsPrinted)
        return;
    m_nameFieldsPrinted = false;
    CEditNode& layer = *m_root.GetNameFieldLayer();
    try {
        for (int i = 0; i < layer.GetChildCount(); ++i) {
            CEditContainer* container = AsContainer(layer.GetEditChild(i));
            CEditBox* box = container != nullptr ? container->GetBox(0) : nullptr;
            if (box == nullptr || !box->HasPendingPlacement())
                continue;
            int vertical = 0;
            LAYOUT_CONTEXT placement = box->TakePendingPlacement(&vertical);
            PlaceBoxNow(container, box, &placement, vertical);
        }
    } catch (const CEditError&) {
        // A node that gave up stays where it was.
    }
}

RECT CPaginator::DrawnExtent(CEditNode* node)
{
    // The block's extent in document units: its own rectangle, its boxes and its part label,
    // those that were ever laid out.
    RECT extent = node->m_rcLayout;
    if (const CEditContainer* container = AsContainer(node)) {
        for (int b = 0; b < container->GetBoxCount(); ++b) {
            if (const CEditBox* box = container->GetBox(b))
                Unite(&extent, PlacedRect(*box));
        }
    }
    if (const auto* part = dynamic_cast<const CEditSentence*>(node))
        Unite(&extent, part->m_label.m_rcLayout);
    return RECT{ToInt(int64_t(extent.left) - kDrawingMargin), ToInt(int64_t(extent.top) - kDrawingMargin),
                ToInt(int64_t(extent.right) + kDrawingMargin), ToInt(int64_t(extent.bottom) + kDrawingMargin)};
}


void CPaginator::DrawPage(CDC* dc, CDisplayMap* map, LAYOUT_CONTEXT* context)
{
    if (context == nullptr)
        return;
    try {
        const int page = context->page;
        if (m_root.IsPageFlagged(page)) {
            for (int i = 0; i < m_root.GetNameFieldLayer()->GetChildCount(); ++i) {
                CEditNode* nameField = m_root.GetNameFieldLayer()->GetEditChild(i);
                if (nameField == nullptr || nameField->m_page != page)
                    continue;
                DrawNameFieldsFirstBox(nameField, dc, map, *context);
            }
        }
        int first = 0;
        int last = 0;
        BlocksOfPage(page, &first, &last);
        for (int i = std::max(first, 0); i <= last && i < m_root.GetChildCount(); ++i) {
            CEditNode* child = m_root.GetEditChild(i);
            CEditContainer* container = AsContainer(child);
            if (container == nullptr || !HasBoxOnPage(container, page))
                continue;
            // The last node drawn on earlier pages, so that a labelled run continued from there
            // is not labelled again.
            CEditNode* previous = nullptr;
            for (int j = 0; j < child->GetChildCount(); ++j) {
                CEditNode* grandchild = child->GetEditChild(j);
                if (grandchild == nullptr)
                    continue;
                if (grandchild->m_page >= page)
                    break;
                previous = grandchild;
            }
            for (int b = 0; b < container->GetBoxCount(); ++b) {
                const CEditBox* box = container->GetBox(b);
                if (box == nullptr || box->m_page != page)
                    continue;
                const DRAW_FILTER filter{0, b};
                LAYOUT_CONTEXT boxContext = ChildContextOf(context);
                boxContext.drawFilter = &filter;
                boxContext.lastDrawn = previous;
                child->Draw(dc, map, &boxContext);
                previous = boxContext.lastDrawn;
            }
        }
    } catch (const CEditError&) {
        // A node that gave up leaves what was drawn so far.
    }
}

void CPaginator::UpdateFrameParts()
{
    auto holdsFrame = [](const CEditNode* block) {
        const CEditSentence* part = PlainPartOf(const_cast<CEditNode*>(block));
        return part != nullptr && part->HasFrameChild();
    };
    if (!m_framePartsKnown) {
        m_frameParts.clear();
        for (int i = 0; i < m_root.GetChildCount(); ++i) {
            if (holdsFrame(m_root.GetEditChild(i)))
                m_frameParts.push_back(m_root.GetEditChild(i));
        }
        m_framePartsKnown = true;
    } else {
        // Every block noted is still a child: a change of the children forgets the lists.
        for (const CEditNode* block : m_frameChecks) {
            std::erase(m_frameParts, block);
            if (holdsFrame(block))
                m_frameParts.push_back(block);
        }
    }
    m_frameChecks.clear();
}

CEditNode* CPaginator::FindEmptyFloat()
{
    UpdateFrameParts();
    CEditNode* found = nullptr;
    int foundIndex = -1;
    for (const CEditNode* part : m_frameParts) {
        const int index = part->GetIndexInParent();
        if (index <= foundIndex)
            continue;
        for (int j = 0; j < part->GetChildCount(); ++j) {
            CEditNode* child = part->GetEditChild(j);
            if (child != nullptr && child->IsKind(EditKind::kFloat) && child->GetChildCount() < 2) {
                found = child;
                foundIndex = index;
                break;
            }
        }
    }
    return found;
}

