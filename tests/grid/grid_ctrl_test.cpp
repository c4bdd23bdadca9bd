// The grid control's state and geometry: dimensions, cells, moves of the current cell with their
// notifications, and the layout of the children.
#include "grid/grid_ctrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Records the notifications in the order they come.
class RecordingGrid : public CGridCtrl {
public:
    BOOL OnCanMoveCell(int oc, int orow, int nc, int nrow) override
    {
        Log("CanMove", oc, orow, nc, nrow);
        // Returning FALSE makes the grid refuse the move, and the refusal test below checks that
        // no change notification follows it.
        return allowMoves;
    }
    BOOL OnCanScroll(int ol, int ot, int nl, int nt) override
    {
        Log("CanScroll", ol, ot, nl, nt);
        return TRUE;
    }
    void OnRowsNeeded(int first, int count, int zero) override
    {
        Log("RowsNeeded", first, count, zero);
        // Grows the sheet by exactly the requested count, so a step past the last row finds its
        // row present when the move goes on.
        if (addRows)
            SetRowCount(GetRowCount() + count, false);
    }
    void OnCurrentColumnChanged(int o, int n) override { Log("ColumnChanged", o, n); }
    void OnCurrentRowChanged(int o, int n) override { Log("RowChanged", o, n); }
    void OnCurrentCellChanged(int oc, int nc, int orow, int nrow) override { Log("CellChanged", oc, nc, orow, nrow); }
    void OnLeftColumnChanged(int o, int n) override { Log("LeftChanged", o, n); }
    void OnTopRowChanged(int o, int n) override { Log("TopChanged", o, n); }

    // Appends the name, then each integer after a single space, through a fold expression, so
    // Log("RowsNeeded", 5, 3, 0) stores "RowsNeeded 5 3 0".
    template <typename... Ints>
    void Log(const char* name, Ints... values)
    {
        std::string entry = name;
        ((entry += " " + std::to_string(values)), ...);
        events.push_back(entry);
    }

    // Each override appends one entry here, so a test compares the whole sequence of callbacks
    // against one expected list; allowMoves is the answer to every move request and addRows
    // decides whether a request for rows is met.
    std::vector<std::string> events;
    BOOL allowMoves = TRUE;
    bool addRows = false;
};

using Events = std::vector<std::string>;

// Checks each edge on its own so a failure names the edge that differs; the 40 by 20 corner at the
// origin reads 0, 0, 40, 20.
void ExpectRect(const RECT& r, int left, int top, int right, int bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST(GridCtrl, LaysOutChildrenAndShowsBarsOnlyWhenNeeded)
{
    CGridCtrl grid;
    // The headings take 40 pixels on the left and 20 on top, leaving 260 by 180 for the cells;
    // columns are 75 wide and rows 20 high by default.
    grid.resize(300, 200);
    grid.SetColumnCount(3, false);  // 225 of 260 pixels
    grid.SetRowCount(5, false);     // 100 of 180 pixels
    grid.Relayout();
    ExpectRect(grid.ChildRect(GridAreaRect), 40, 20, 300, 200);
    ExpectRect(grid.ChildRect(GridCornerRect), 0, 0, 40, 20);
    ExpectRect(grid.ChildRect(GridTopRect), 40, 0, 300, 20);
    ExpectRect(grid.ChildRect(GridSideRect), 0, 20, 40, 200);
    EXPECT_EQ(grid.Sheet().areaHeight, 180);
    EXPECT_EQ(grid.GetGreatestTopRow(), 0);

    grid.SetRowCount(20, false);  // 400 pixels: the vertical bar appears, the columns still fit
    grid.Relayout();
    // The vertical bar takes 17 pixels from the right, while the horizontal bar, not needed, has
    // zero height at y 200.
    ExpectRect(grid.ChildRect(GridVScrollRect), 283, 0, 300, 200);
    ExpectRect(grid.ChildRect(GridHScrollRect), 0, 200, 283, 200);
    ExpectRect(grid.ChildRect(GridAreaRect), 40, 20, 283, 200);
    EXPECT_EQ(grid.Area()->geometry(), QRect(40, 20, 243, 180));
    EXPECT_EQ(grid.GetGreatestTopRow(), 11);  // rows 11..19 fill 180 pixels exactly

    grid.SetColumnCount(4, false);  // 300 pixels: both bars
    grid.Relayout();
    // The columns now need 300 of 243 pixels, so a 17 pixel horizontal bar raises the area's
    // bottom to 183, leaving 163 pixels of height.
    ExpectRect(grid.ChildRect(GridAreaRect), 40, 20, 283, 183);
    EXPECT_EQ(grid.GetGreatestTopRow(), 12);  // 163 pixels hold 8 rows, not 9
    // Columns 1..3 take 225 pixels and fit in 243, so column 1 is the furthest left column.
    EXPECT_EQ(grid.GetGreatestLeftColumn(), 1);

    grid.SetRowHeight(19, 170);  // the last row alone nearly fills the area
    grid.Relayout();
    EXPECT_EQ(grid.GetGreatestTopRow(), 19);
    // A top row past the greatest is clamped to it, and the call still answers 0.
    EXPECT_EQ(grid.SetTopRow(50), 0);
    EXPECT_EQ(grid.GetTopRow(), 19);
}

TEST(GridCtrl, DimensionSettersAnswerByRange)
{
    CGridCtrl grid;
    grid.SetColumnCount(3, false);
    grid.SetRowCount(3, false);
    // Setters answer 1 for an argument out of range: a negative row count, more than 32000
    // columns, a column index past the last, or a default height or sheet count outside 1..1024.
    EXPECT_EQ(grid.SetRowCount(-1, false), 1);
    EXPECT_EQ(grid.SetColumnCount(32001, false), 1);
    EXPECT_EQ(grid.SetColumnWidth(3, 10), 1);
    EXPECT_EQ(grid.GetColumnWidth(3), 1);
    EXPECT_EQ(grid.SetColumnWidth(1, 10), 0);
    EXPECT_EQ(grid.GetColumnWidth(1), 10);
    EXPECT_EQ(grid.SetDefaultRowHeight(0), 1);
    EXPECT_EQ(grid.SetDefaultRowHeight(1025), 1);
    EXPECT_EQ(grid.SetHeadingRowHeight(-2, 10), 1);
    EXPECT_EQ(grid.SetHeadingRowHeight(0, 10), 1);
    // Of the heading row indexes tried, only -1 is accepted: -2 and 0 answer 1, while -1 with a
    // height over 1024 answers 2, a separate code for a bad height.
    EXPECT_EQ(grid.SetHeadingRowHeight(-1, 1025), 2);
    EXPECT_EQ(grid.SetSheetCount(0), 1);
    EXPECT_EQ(grid.SetSheetCount(1025), 1);
    EXPECT_EQ(grid.SetCellFont(HFONT()), 1);
    EXPECT_EQ(grid.SetRowHeight(7, 30), 0);  // ignored
    EXPECT_EQ(grid.GetRowHeight(7), 0);

    // A negative column sets the side heading and answers 1.
    EXPECT_EQ(grid.SetColumnWidth(-1, 30), 1);
    EXPECT_EQ(grid.Sheet().sideHeadingWidth, 30);
    EXPECT_EQ(grid.SetColumnHeadingHeight(35), 0);
    // The column heading height replaces the list of top heading heights with one entry and sets
    // the single height too.
    EXPECT_EQ(grid.Sheet().topHeadingHeights, std::vector<int>{35});
    EXPECT_EQ(grid.Sheet().topHeadingHeight, 35);
}

TEST(GridCtrl, ManyRowsSwitchToUniformHeight)
{
    CGridCtrl grid;
    // Up to 64000 rows, each row keeps its own height, so setting row 5 leaves row 6 at the
    // default 20.
    grid.SetRowCount(64000, false);
    EXPECT_FALSE(grid.Sheet().uniformRowHeight);
    grid.SetRowHeight(5, 33);
    EXPECT_EQ(grid.GetRowHeight(6), 20);
    // One more row switches the sheet to a single height for all rows and drops the per-row list,
    // so the next SetRowHeight on row 5 sets every row, row 64000 included.
    grid.SetRowCount(64001, false);
    EXPECT_TRUE(grid.Sheet().uniformRowHeight);
    EXPECT_TRUE(grid.Sheet().rowHeights.empty());
    grid.SetRowHeight(5, 25);
    EXPECT_EQ(grid.GetRowHeight(0), 25);
    EXPECT_EQ(grid.GetRowHeight(64000), 25);
}

TEST(GridCtrl, MovingPastTheLastRowAsksForRows)
{
    RecordingGrid grid;
    grid.resize(300, 200);
    grid.SetColumnCount(2, false);
    grid.SetRowCount(5, false);
    EXPECT_EQ(grid.GetCurrentRow(), 0);

    grid.events.clear();
    // Rows 5..7 are asked for as first 5 and count 3; none are added, so the move stops on row 4
    // and still answers 0.
    EXPECT_EQ(grid.SetCurrentRow(7), 0);  // from an earlier row: to the last one
    EXPECT_EQ(grid.events.front(), "RowsNeeded 5 3 0");
    EXPECT_EQ(grid.GetCurrentRow(), 4);

    grid.events.clear();
    // Already on the last row, the step asks for one row and, given none, answers 1 and stays.
    EXPECT_EQ(grid.MoveCurrentRow(GridStepForward), 1);  // from the last row, with no row added
    EXPECT_EQ(grid.events, Events{"RowsNeeded 5 1 0"});
    EXPECT_EQ(grid.GetCurrentRow(), 4);

    grid.addRows = true;
    // Now OnRowsNeeded adds the row before the move goes on, so the step lands on row 5 of 6.
    EXPECT_EQ(grid.MoveCurrentRow(GridStepForward), 0);
    EXPECT_EQ(grid.GetRowCount(), 6);
    EXPECT_EQ(grid.GetCurrentRow(), 5);

    // A negative row is clamped to 0 and answers 0.
    EXPECT_EQ(grid.SetCurrentRow(-3), 0);
    EXPECT_EQ(grid.GetCurrentRow(), 0);
}

TEST(GridCtrl, CommitsMovesInOrderAndNotAfterARefusal)
{
    RecordingGrid grid;
    grid.resize(300, 200);  // 180 pixels of cells: rows 0..8
    grid.SetColumnCount(3, false);
    grid.SetRowCount(30, false);
    grid.Relayout();

    grid.events.clear();
    // The order is permission, then column, row and cell changes, and only then the scroll that
    // shows row 12: nine rows fit in 180 pixels, so the top becomes 12 - 8 = 4.
    EXPECT_EQ(grid.SetCurrentCell(2, 12), 0);
    EXPECT_EQ(grid.events, (Events{"CanMove 0 0 2 12", "ColumnChanged 0 2", "RowChanged 0 12",
                                   "CellChanged 0 2 0 12", "TopChanged 0 4"}));

    grid.events.clear();
    // With 30 rows and nine shown, the greatest top row is 30 - 9 = 21, so 100 is clamped;
    // OnCanScroll gets the old left and top, then the new ones.
    EXPECT_EQ(grid.SetTopRow(100), 0);
    EXPECT_EQ(grid.events, (Events{"CanScroll 0 4 0 21", "TopChanged 4 21"}));

    grid.allowMoves = FALSE;
    grid.events.clear();
    // Each refused move answers 2 and logs only its CanMove entry; a column move asks with the row
    // kept at 12, a row move with the column kept at 2.
    EXPECT_EQ(grid.SetCurrentCell(0, 1), 2);
    EXPECT_EQ(grid.SetCurrentColumn(0), 2);
    EXPECT_EQ(grid.SetCurrentRow(3), 2);
    EXPECT_EQ(grid.events, (Events{"CanMove 2 12 0 1", "CanMove 2 12 0 12", "CanMove 2 12 2 3"}));
    EXPECT_EQ(grid.GetCurrentColumn(), 2);
    EXPECT_EQ(grid.GetCurrentRow(), 12);
}

TEST(GridCtrl, SelectingASheetAnnouncesThePositionAgain)
{
    RecordingGrid grid;
    grid.resize(300, 200);
    EXPECT_EQ(grid.SetSheetCount(2), 0);
    grid.events.clear();
    EXPECT_EQ(grid.SelectSheet(1, false), 0);
    // Selecting a sheet reports left and top with -1 as the old value, so the owner hears the
    // position even when it is unchanged.
    EXPECT_EQ(grid.events, (Events{"LeftChanged -1 0", "TopChanged -1 0"}));
    EXPECT_EQ(grid.GetCurrentSheet(), 1);
    // Sheets count from 0, so index 2 of a count of 2 is out of range and answers 1.
    EXPECT_EQ(grid.SelectSheet(2, false), 1);
}

TEST(GridCtrl, CellsOutsideTheSheetAreNeitherStoredNorRead)
{
    CGridCtrl grid;
    grid.SetColumnCount(2, false);
    grid.SetRowCount(2, false);
    CGridCell cell;
    cell.SetText(u"x");
    EXPECT_EQ(grid.SetCell(1, 1, cell), 0);
    EXPECT_EQ(grid.SetCell(-1, -1, cell), 0);  // the corner
    // Column or row 2 is past the end and -2 lies before the heading index -1; each of these
    // answers 1.
    EXPECT_EQ(grid.SetCell(2, 0, cell), 1);
    EXPECT_EQ(grid.SetCell(0, 2, cell), 1);
    EXPECT_EQ(grid.SetCell(-2, 0, cell), 1);
    EXPECT_EQ(grid.SetCell(0, -2, cell), 1);
    // The last stored row is 1, so none of the refused writes reached the store.
    EXPECT_EQ(grid.Sheet().store->GetLastRow(), 1);

    CGridCell read;
    EXPECT_EQ(grid.GetCell(1, 1, read), 0);
    EXPECT_EQ(read.GetText(), u"x");
    // A refused read answers 1 and leaves read with no property bits set.
    EXPECT_EQ(grid.GetCell(0, 5, read), 1);
    EXPECT_EQ(read.GetPropertyBits(), 0u);

    grid.SetRowCount(1, false);
    // Once the sheet shrinks to one row, row 1 is out of range for GetCell.
    EXPECT_EQ(grid.GetCell(1, 1, read), 1);

    // The effective cell of a heading starts from the heading look.
    grid.GetEffectiveCell(-1, -1, read);
    // The corner's own text is kept while its border comes from the heading look.
    EXPECT_EQ(read.GetText(), u"x");
    EXPECT_EQ(read.GetBorder(), GRID_BORDER::Raised);
    // Cell (0, 0) was given no type of its own, so it reports column 0's type.
    EXPECT_EQ(grid.GetCellTypeAt(0, 0), grid.GetCellType(0));
}

}  // namespace

// An owner that deletes its grid while the cell area has the focus: the area loses the focus as
// the grid goes and paints nothing through the grid's parts already destroyed.
TEST(GridCtrl, ADeletedGridWhoseAreaHasTheFocusPaintsNothingMore)
{
    QWidget window;
    window.resize(320, 220);
    // Owned by window through setParent, so deleting it also removes it from window's children,
    // which the last check relies on.
    auto* grid = new RecordingGrid;
    grid->setParent(&window);
    grid->resize(300, 200);
    grid->SetColumnCount(3, false);
    grid->SetRowCount(5, false);
    grid->Relayout();
    window.show();
    window.activateWindow();
    // Focus reaches the area only in an active window; waiting keeps the focus assertion from
    // racing the window system.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->Area()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(grid->Area()->hasFocus());
    delete grid;  // the sanitizer build reports any cell painted through the destroyed grid
    // The grid was window's only child, so an empty list shows that deleting it detached it.
    EXPECT_TRUE(window.children().isEmpty());
}
