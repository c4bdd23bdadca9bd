/*
 * Tests of the table node, built as a grid of cells by Create and then measured, placed, drawn and
 * walked by the caret. Create fills the table row by row with framed cells, each holding only a
 * line break. Measure gives each column its widest cell and each row its tallest, and fits the
 * columns into the width it is given. Layout then places the cells from the table's corner. Every
 * Measure must come before its Layout, since Layout reads the sizes that Measure stores;
 * FitColumnWidths is also tested on its own.
 */
#include "tests/nodes/node_fixture.h"

#include "base/column_fit.h"
#include "nodes/caret.h"
#include "nodes/edit_table.h"
#include "nodes/picture_node.h"

using namespace nodetest;

namespace {

class EditTableTest : public ::testing::Test {
protected:
    // Fills a cell with `count` full-width characters of em `em` before its line break.
    static void Fill(CEditCell* cell, int count, int em)
    {
        // Clearing first replaces the line break that Create put in each cell, so refilling a cell
        // never leaves two breaks.
        cell->DeleteAllChildren();
        for (int i = 0; i < count; ++i)
            AddChar(cell, u'\u6F22', em);
        AddCR(cell, 0, em);
    }
    // Measures with width 100000, so no table in these tests is narrowed or wrapped, then places
    // it on page 4; the row ascent comes from the measure just done.
    void MeasureAndLayout(CEditTable& table, int x0 = 1000, int y0 = 2000, int vertical = 0)
    {
        // The direction flag picks the map for measuring and is also passed to Layout, so both
        // steps see the same direction.
        CDisplayMap directionMap = IdentityMap(vertical);
        LAYOUT_CONTEXT measure = MeasureContext(100000);
        table.Measure(&dc, &directionMap, &measure);
        LAYOUT_CONTEXT layout = LayoutContext(x0, y0, 4);
        layout.rowAscent = table.m_ascent;
        table.Layout(&layout, vertical);
    }

    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
};

}  // namespace

TEST_F(EditTableTest, CreateMakesTheGridOfFramedCells)
{
    CEditTable table;
    EXPECT_EQ(table.GetKind(), EditKind::Code(EditKind::kTable));
    EXPECT_FALSE(table.HasKindFlags(EditKind::kContainer));
    // Cells are stored row by row, so cell (r, c) is child r * 3 + c.
    table.Create(2, 3);
    EXPECT_EQ(table.BorderRecord().m_borderStyle, 1);
    EXPECT_EQ(table.BorderRecord().m_borderWidth, 18);
    ASSERT_EQ(table.GetChildCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const auto* cell = dynamic_cast<const CEditCell*>(table.GetEditChild(i));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->m_caretStop, 0);
        EXPECT_EQ(cell->BorderRecord().m_borderStyle, 1);
        EXPECT_EQ(cell->BorderRecord().m_borderWidth, 18);
        ASSERT_EQ(cell->GetChildCount(), 1);
        EXPECT_EQ(cell->GetEditChild(0)->GetKind(), EditKind::Code(EditKind::kCR));
    }
    EXPECT_EQ(table.GetCell(1, 2), table.GetEditChild(5));
    // Row 2 is past the last row, so there is no cell.
    EXPECT_EQ(table.GetCell(2, 0), nullptr);
    EXPECT_EQ(table.GetFirstInner(), table.GetEditChild(0)->GetEditChild(0));

    // Zero rows or negative columns create no cells and reset both counts to 0, but the border is
    // still set.
    for (auto [rows, columns] : {std::pair{0, 5}, std::pair{3, -1}}) {
        CEditTable empty;
        empty.Create(rows, columns);
        EXPECT_EQ(empty.BorderRecord().m_borderStyle, 1);
        EXPECT_EQ(empty.BorderRecord().m_borderWidth, 18);
        EXPECT_EQ(empty.GetChildCount(), 0);
        EXPECT_EQ(empty.m_rows, 0);
        EXPECT_EQ(empty.m_columns, 0);
        EXPECT_EQ(empty.GetFirstInner(), nullptr);
    }
}

TEST_F(EditTableTest, ColumnsTakeTheirWidestCellAndRowsTheirTallest)
{
    // The identity map is used in both directions, so the expected numbers are the same for each.
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical);
        CEditTable table;
        table.Create(2, 3);
        const int counts[2][3] = {{4, 6, 5}, {7, 3, 5}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                Fill(table.GetCell(r, c), counts[r][c], 100);
        MeasureAndLayout(table, 1000, 2000, vertical);
        // Column widths are the widest cells: 7, 6 and 5 characters of 100 give 700, 600 and 500,
        // which sum to 1800.
        EXPECT_EQ(table.m_width, 1800);
        const int columns[3] = {700, 600, 500};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(table.GetCell(r, c)->GetColumnWidth(), columns[c]) << r << c;
        // Column 1 starts after column 0's 700, and column 2 after 700 + 600. Row 1 starts 100
        // below, at the height of row 0's single line.
        EXPECT_EQ(table.GetCell(1, 1)->m_rcLayout.left, 1000 + 700);
        EXPECT_EQ(table.GetCell(1, 2)->m_rcLayout.left, 1000 + 1300);
        EXPECT_EQ(table.GetCell(1, 2)->m_rcLayout.top, 2100);
        EXPECT_EQ(table.GetCell(1, 2)->m_page, 4);
    }
}

// Each cell holds one character whose em sets its height and width. Row 0 is 450 high, from its
// tallest cell, and row 1 is 300, so the table is 750 high.
TEST_F(EditTableTest, RowsStackAndTheAxisIsAtLeastHalfTheHeight)
{
    CEditTable table;
    table.Create(2, 2);
    Fill(table.GetCell(0, 0), 1, 450);
    Fill(table.GetCell(0, 1), 1, 375);
    Fill(table.GetCell(1, 0), 1, 300);
    Fill(table.GetCell(1, 1), 1, 250);
    MeasureAndLayout(table);
    EXPECT_EQ(table.m_height, 750);
    // The axis is half the height: 750 / 2.
    EXPECT_EQ(table.m_axis, 375);
    // Each row's cells share the row's ascent: 360 and 240; the table's is the larger.
    EXPECT_EQ(table.GetCell(0, 1)->m_ascent, 360);
    EXPECT_EQ(table.GetCell(1, 1)->m_ascent, 240);
    EXPECT_EQ(table.m_ascent, 360);
    // The 375 cell still gets the full 450 row height.
    EXPECT_EQ(table.GetCell(0, 1)->GetRowHeight(), 450);
    EXPECT_EQ(table.GetCell(1, 0)->GetRowHeight(), 300);
    EXPECT_TRUE(SameRect(table.m_rcLayout, Rect(1000, 2000, 1000 + 450 + 375, 2750))) << RectText(table.m_rcLayout);
    // Row 1 starts at 2000 + 450.
    EXPECT_EQ(table.GetCell(1, 1)->m_rcLayout.top, 2450);
    // A cell's lines start at the row's top.
    EXPECT_EQ(table.GetCell(0, 1)->GetEditChild(0)->m_rcLayout.top, 2000);
}

TEST_F(EditTableTest, CellFramesOverlapByOnePixelWithAHalfPointPen)
{
    CEditTable table;
    table.Create(1, 2);
    Fill(table.GetCell(0, 0), 7, 100);
    Fill(table.GetCell(0, 1), 2, 100);
    MeasureAndLayout(table, 0, 0);
    CDisplayMap screen;  // 96 dots per inch, 100 %
    LAYOUT_CONTEXT draw;
    table.Draw(&dc, &screen, &draw);
    const std::vector<GdiCall> frames = dc.CallsOf(GdiOp::Rectangle);
    ASSERT_EQ(frames.size(), 2u);
    // The second frame starts at 26, one pixel left of the first frame's right edge at 27, so
    // neighbours share a line.
    EXPECT_TRUE(SameRect(frames[0].rect, Rect(0, 0, 27, 5))) << RectText(frames[0].rect);
    EXPECT_TRUE(SameRect(frames[1].rect, Rect(26, 0, 35, 5))) << RectText(frames[1].rect);
    EXPECT_EQ(frames[0].pen.width, 1);
    EXPECT_EQ(frames[0].pen.style, PS_SOLID);
    // A null brush draws only the outline and does not fill the cell.
    EXPECT_EQ(frames[0].brush.style, static_cast<UINT>(BS_NULL));

    // Another frame style draws no frame.
    table.GetCell(0, 1)->EditBorderRecord()->m_borderStyle = 2;
    dc.ClearCalls();
    table.Draw(&dc, &screen, &draw);
    EXPECT_EQ(dc.CallsOf(GdiOp::Rectangle).size(), 1u);
}

TEST_F(EditTableTest, ATableOutOfShapeKeepsItsPlaceAndDrawsOnlyTheCellsItHas)
{
    CEditTable table;
    table.Create(2, 2);
    MeasureAndLayout(table);
    const RECT placed = table.m_rcLayout;
    const int width = table.m_width;
    // With cell 3 removed, the table no longer matches its 2 by 2 grid.
    table.GetEditChild(3)->DetachAndDelete();
    Fill(static_cast<CEditCell*>(table.GetEditChild(0)), 9, 100);
    MeasureAndLayout(table, 5000, 5000);
    // A table out of shape keeps its earlier width and rectangle, even when placed at 5000 and
    // given a nine-character cell.
    EXPECT_EQ(table.m_width, width);
    EXPECT_TRUE(SameRect(table.m_rcLayout, placed));
    LAYOUT_CONTEXT draw;
    table.Draw(&dc, &map, &draw);
    // Only the three cells still present are framed.
    EXPECT_EQ(dc.CallsOf(GdiOp::Rectangle).size(), 3u);

    // A grid whose size overflows and a negative one are out of shape too.
    for (auto [rows, columns] : {std::pair{0x40000000, 4}, std::pair{-2, -1}}) {
        table.m_rows = rows;
        table.m_columns = columns;
        EXPECT_FALSE(table.HasGridShape());
        MeasureAndLayout(table);
        dc.ClearCalls();
        table.Draw(&dc, &map, &draw);
        // With positive rows the three cells are still drawn; with negative rows none are.
        EXPECT_EQ(dc.CallsOf(GdiOp::Rectangle).size(), rows > 0 ? 3u : 0u);
    }
}

TEST_F(EditTableTest, CaretLeavesTheFirstCellOntoTheTableAndTheLastCellAfterIt)
{
    CEditContainer paragraph(EditKind::Code(EditKind::kSentence));
    AddChar(&paragraph, u'x');
    auto* table = new CEditTable();
    paragraph.AppendChild(table);
    table->Create(1, 2);
    CEditChar* after = AddChar(&paragraph, u'y');
    AddCR(&paragraph);

    CCaret caret;
    auto* first = static_cast<CEditCell*>(table->GetEditChild(0));
    caret.SetCaretNode(first->GetEditChild(0));
    // Going back from the first cell lands on the table itself, and the caret moves there too.
    EXPECT_EQ(first->MovePrev(&caret, 0), table);
    EXPECT_EQ(caret.CaretNode(), table);

    auto* last = static_cast<CEditCell*>(table->GetEditChild(1));
    caret.SetCaretNode(last->GetEditChild(0));
    // Going forward from the last cell lands on the character after the table, 'y'.
    EXPECT_EQ(last->MoveNext(&caret, 0), after);
    EXPECT_EQ(caret.CaretNode(), after);

    CCaret none;
    // A caret with no node gives nothing in either direction.
    EXPECT_EQ(first->MovePrev(&none, 0), nullptr);
    EXPECT_EQ(first->MoveNext(&none, 0), nullptr);
}

TEST_F(EditTableTest, ATableAfterTextStandsAfterItsLastCharacterInBothDirections)
{
    for (int vertical : {0, 1}) {
        CDisplayMap directionMap = IdentityMap(vertical);
        CEditContainer paragraph(EditKind::Code(EditKind::kSentence));
        AddChars(&paragraph, u"ｶﾅ", kEm, vertical);
        auto* table = new CEditTable();
        paragraph.AppendChild(table);
        table->Create(1, 2, vertical);
        Fill(table->GetCell(0, 0), 2, kEm);
        AddCR(&paragraph, 0, kEm, vertical);
        LAYOUT_CONTEXT measure = MeasureContext(100000);
        paragraph.Measure(&dc, &directionMap, &measure);
        LAYOUT_CONTEXT layout = LayoutContext(1000, 2000, 1);
        paragraph.Layout(&layout, vertical);

        const CEditNode* kana = paragraph.GetEditChild(1);
        const CEditCell* cell = table->GetCell(0, 0);
        // Two half-width kana are kEm / 2 each, so the second ends at 1000 + kEm.
        EXPECT_EQ(kana->m_rcLayout.right, 1000 + 2 * kEm / 2) << vertical;
        EXPECT_EQ(table->m_rcLayout.left, kana->m_rcLayout.right) << vertical;
        EXPECT_EQ(cell->m_rcLayout.left, table->m_rcLayout.left) << vertical;
        // The cell's text starts at the cell's corner and the cell spans its text.
        const CEditNode* text = cell->GetEditChild(0);
        EXPECT_EQ(text->m_rcLayout.left, cell->m_rcLayout.left) << vertical;
        EXPECT_EQ(text->m_rcLayout.top, cell->m_rcLayout.top) << vertical;
        // Two full-width characters make the column 2 * kEm wide.
        EXPECT_EQ(cell->GetColumnWidth(), 2 * kEm) << vertical;
    }
}

TEST(EditTableFit, ColumnsTooWideShareTheAvailableWidthAndNarrowOnesKeepTheirs)
{
    struct Case {
        std::vector<int> widths;
        int available;
        std::vector<int> fitted;
    };
    const Case cases[] = {
        {{700, 600, 500}, 1800, {700, 600, 500}},   // fits exactly
        {{700, 600, 500}, 0, {700, 600, 500}},      // no width given: nothing to fit
        {{400, 3000}, 2000, {400, 1600}},           // the narrow column keeps its width
        {{3000, 400, 3000}, 2000, {800, 400, 800}}, // the wide ones share the rest evenly
        {{1000, 1000, 1000}, 1000, {333, 333, 334}},// the last one takes the odd units
        {{4800, 19200, 3300}, 23200, {4800, 15100, 3300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        EXPECT_EQ(FitColumnWidths(c.widths, c.available), c.fitted);
    }
}

TEST_F(EditTableTest, ATableWiderThanItsRoomWrapsItsTextAndShrinksItsPicturesToFit)
{
    CEditTable table;
    table.Create(1, 3);
    Fill(table.GetCell(0, 0), 4, 100);
    Fill(table.GetCell(0, 1), 30, 100);
    auto* picture = new CEditGraphic();
    picture->m_width = 3000;
    picture->m_height = 1500;
    CEditCell* pictureCell = table.GetCell(0, 2);
    // The picture goes before the cell's line break, so it is the cell's first node.
    pictureCell->InsertChildAt(0, picture);

    auto measureAt = [&](int available) {
        LAYOUT_CONTEXT measure = MeasureContext(available);
        table.Measure(&dc, &map, &measure);
    };
    // 400 + 3000 + 3000 in 4000: the first column keeps 400, the others get 1800 each; the
    // text wraps onto two lines and the picture keeps its proportions.
    measureAt(4000);
    EXPECT_EQ(table.m_width, 4000);
    EXPECT_EQ(table.GetCell(0, 0)->GetColumnWidth(), 400);
    EXPECT_EQ(table.GetCell(0, 1)->GetColumnWidth(), 1800);
    EXPECT_EQ(pictureCell->GetColumnWidth(), 1800);
    EXPECT_EQ(table.GetCell(0, 1)->GetBox(0)->GetLineCount(), 2);
    // The picture is scaled to its 1800 column: 3000 to 1800 is a factor of 0.6, so its height of
    // 1500 becomes 900.
    EXPECT_EQ(picture->m_width, 1800);
    EXPECT_EQ(picture->m_height, 900);
    // With room again the picture is its own size.
    measureAt(100000);
    EXPECT_EQ(table.m_width, 400 + 3000 + 3000);
    EXPECT_EQ(picture->m_width, 3000);
    EXPECT_EQ(picture->m_height, 1500);
    // A size given to the picture from outside is its own size from then on.
    picture->m_width = 1000;
    picture->m_height = 2000;
    // Now 400 + 3000 + 1000 = 4400 does not fit in 4000. Columns 400 and 1000 keep their widths,
    // and the text column gets 4000 - 1400 = 2600.
    measureAt(4000);
    EXPECT_EQ(picture->m_width, 1000);
    EXPECT_EQ(picture->m_height, 2000);
    EXPECT_EQ(table.m_width, 400 + 2600 + 1000);
}
