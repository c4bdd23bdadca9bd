/*
 * Checks the reading-mark box and the kana box on their own: defaults, measuring, line wrapping,
 * hit testing and caret moves between lines. The fixture fills a reading-mark box with full-width
 * characters 200 units wide and a line break, then measures it and lays it out at (1000, 500) with
 * an identity map. Measure has to come before Layout, and both passes get the same line spacing.
 */
#include "tests/nodes/node_fixture.h"

#include "nodes/kanbun_cell.h"
#include "nodes/caret.h"
#include "nodes/kunten_box.h"

using namespace nodetest;

namespace {

// A reading-mark box of characters 2 × em wide (full-width, em = 200) and its line break.
class KuntenBoxTest : public ::testing::Test {
protected:
    void Fill(int count, int spacing)
    {
        // Limits go in before the children are added: at most two characters, and the given
        // spacing.
        box.SetLimits(2, spacing);
        for (int i = 0; i < count; ++i)
            AddChar(&box, u'\u4E00', 200);
        // The line break comes last, as in a built box, so child indices count characters first.
        AddCR(&box, 0, 200);
    }
    void MeasureAndLayout(int available, int lineSpacing = 0)
    {
        LAYOUT_CONTEXT measure = MeasureContext(available, lineSpacing);
        box.Measure(&dc, &map, &measure);
        LAYOUT_CONTEXT layout = LayoutContext(1000, 500);
        // The layout pass gets the same line spacing as the measure, so the two stay in step.
        layout.lineSpacing = lineSpacing;
        box.Layout(&layout, 0);
    }

    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    CEditKunten box;
};

}  // namespace

TEST_F(KuntenBoxTest, NewBoxesAreNoCaretStopsWithTheirDefaults)
{
    EXPECT_EQ(box.GetKind(), EditKind::Code(EditKind::kKunten));
    EXPECT_EQ(box.m_caretStop, 0);
    // A new reading-mark box holds one character with spacing 50, and a new kana box does not push
    // to the end.
    EXPECT_EQ(box.m_maxChars, 1);
    EXPECT_EQ(box.m_spacing, 50);
    CEditOkurigana kana;
    EXPECT_EQ(kana.GetKind(), EditKind::Code(EditKind::kOkurigana));
    EXPECT_EQ(kana.m_caretStop, 0);
    EXPECT_EQ(kana.m_pushToEnd, 0);
}

TEST_F(KuntenBoxTest, CharactersOverlapByTheSpacing)
{
    map.SetVertical(1);  // the same geometry in vertical writing: the map turns it only when drawing
    Fill(2, 60);
    MeasureAndLayout(10000);
    // With spacing 60 the first character advances 120 (200 × 60 / 100) and the last its full 200,
    // so the width is 320 and the line break, 0 wide, sits at 1320.
    EXPECT_EQ(box.m_width, 320);
    EXPECT_EQ(box.m_height, 200);
    EXPECT_EQ(box.m_ascent, 160);
    // The spare layout values repeat the measured width and height.
    EXPECT_EQ(box.LayoutSpare().extra[0], 320);
    EXPECT_EQ(box.LayoutSpare().extra[1], 200);
    ASSERT_EQ(box.GetBox(0)->GetLineCount(), 1);
    EXPECT_EQ(box.GetEditChild(0)->m_rcLayout.left, 1000);
    EXPECT_EQ(box.GetEditChild(1)->m_rcLayout.left, 1120);
    EXPECT_EQ(box.GetEditChild(2)->m_rcLayout.left, 1320);
    EXPECT_EQ(box.GetEditChild(2)->m_width, 0);
    // The hit rectangle spans the character's full 200, from 1120 to 1320.
    EXPECT_TRUE(SameRect(box.GetEditChild(1)->m_rcHit, Rect(1120, 500, 1320, 700)));
    EXPECT_TRUE(SameRect(box.m_rcLayout, Rect(1000, 500, 1320, 700)));
}

TEST_F(KuntenBoxTest, ALoneLineBreakIsTheAverageCharacterWide)
{
    AddCR(&box, 0, 200);
    MeasureAndLayout(10000);
    // With height 200 the lone break is 100 wide here.
    EXPECT_EQ(box.m_width, 100);
    EXPECT_EQ(box.m_height, 200);
}

TEST_F(KuntenBoxTest, LineSpacingAddsTwiceToEachLineAndMovesChildrenDown)
{
    Fill(1, 60);
    MeasureAndLayout(10000, 35);
    // Spacing 35 goes above and below the line: 200 + 2 × 35 = 270, and the child moves down to
    // 535.
    EXPECT_EQ(box.m_height, 270);
    EXPECT_EQ(box.GetEditChild(0)->m_rcLayout.top, 535);
    // The hit rectangle still starts at the box's top, 500.
    EXPECT_EQ(box.GetEditChild(0)->m_rcHit.top, 500);
}

TEST_F(KuntenBoxTest, AreaWidthWrapsWhateverTheAvailableWidth)
{
    Fill(3, 60);
    // An area width set on the box wraps at 300 although 10000 is available.
    box.m_areaWidth = 300;
    MeasureAndLayout(10000);
    // 200 fits, 200 + 200 does not: one character per line, the line break after the last.
    const CEditBox* layout = box.GetBox(0);
    ASSERT_EQ(layout->GetLineCount(), 3);
    EXPECT_EQ(box.m_height, 600);
    // The second line starts at 500 + 200 = 700, back at the left edge.
    EXPECT_EQ(box.GetEditChild(1)->m_rcLayout.top, 700);
    EXPECT_EQ(box.GetEditChild(1)->m_rcLayout.left, 1000);
    // The line break goes onto the last line, index 2.
    EXPECT_EQ(box.GetEditChild(3)->m_lineIndex, 2);
}

TEST_F(KuntenBoxTest, AChildWiderThanTheWrapStartsWithAnEmptyLine)
{
    Fill(1, 60);
    // A wrap of 150 is narrower than the 200-wide character, so nothing fits on the first line.
    box.m_areaWidth = 150;
    MeasureAndLayout(10000);
    const CEditBox* layout = box.GetBox(0);
    // The line break (measured 1 wide before it is fitted) does not fit after it either.
    ASSERT_EQ(layout->GetLineCount(), 3);
    EXPECT_EQ(layout->GetLine(0).m_count, 0);
    EXPECT_EQ(box.GetEditChild(1)->m_lineIndex, 2);
    // The empty line takes the largest extents below the baseline and the axis.
    EXPECT_EQ(layout->GetLine(0).m_height, 100);
    // The empty first line is 100 high, so the character's line starts at 600.
    EXPECT_EQ(box.GetEditChild(0)->m_rcLayout.top, 600);
}

TEST_F(KuntenBoxTest, HitBesideALineGivesItsEnds)
{
    Fill(2, 60);
    MeasureAndLayout(10000);
    int after = -1;
    // Inside child 0, and also left of the box at x 200, the first child is found, with 0 in the
    // after flag.
    EXPECT_EQ(box.HitTest(1100, 550, &after), box.GetEditChild(0));
    EXPECT_EQ(box.HitTest(200, 550, &after), box.GetEditChild(0));
    EXPECT_EQ(after, 0);
    EXPECT_EQ(box.HitTest(-10, 550, &after), nullptr);
    // At x 1320 the zero-width line break is found.
    EXPECT_EQ(box.HitTest(1320, 550, &after), box.GetEditChild(2));
    box.m_hidden = 1;
    // A hidden box answers no node at all.
    EXPECT_EQ(box.HitTest(1100, 550, &after), nullptr);
}

TEST_F(KuntenBoxTest, PushedKanaSitAtTheEndOfTheirBox)
{
    for (int push : {0, 1}) {
        CEditOkurigana kana;
        kana.m_pushToEnd = push;
        AddChar(&kana, u'\u304B', 185);
        AddCR(&kana, 0, 185);
        LAYOUT_CONTEXT measure = MeasureContext(10000);
        kana.Measure(&dc, &map, &measure);
        // The height is forced after measuring, as a cell would give the box its base height.
        kana.m_height = 370;
        LAYOUT_CONTEXT layout = LayoutContext(100, 1000);
        kana.Layout(&layout, 0);
        // A pushed kana starts 185 lower, at the end of the 370-high box; an unpushed one stays at
        // the top.
        EXPECT_EQ(kana.GetEditChild(0)->m_rcLayout.top, 1000 + push * 185);
        EXPECT_TRUE(SameRect(kana.m_rcLayout, Rect(100, 1000, 100 + kana.m_width, 1370)));
    }
}

TEST_F(KuntenBoxTest, CaretMovesUpAndDownBetweenTheLinesOfTheBox)
{
    // Three characters with a wrap of 300 give one per line, so up and down moves have lines to go
    // to.
    Fill(3, 60);
    box.m_areaWidth = 300;
    MeasureAndLayout(10000);
    CCaret caret;
    CEditNode* first = box.GetEditChild(0);
    CEditNode* second = box.GetEditChild(1);
    // Without a vertical move the line's last child; with one, the child under the node.
    EXPECT_EQ(box.GetNodeBelow(first, &caret), second);
    caret.m_verticalMove = 1;
    EXPECT_EQ(box.GetNodeBelow(first, &caret), second);
    EXPECT_EQ(box.GetNodeAbove(second, &caret), first);
    // From the first line there is no line above, so the same node is answered.
    EXPECT_EQ(box.GetNodeAbove(first, &caret), first);  // no line above
    CEditKunten unmeasured;
    // A box that was never measured has no lines and answers null.
    EXPECT_EQ(unmeasured.GetNodeAbove(first, &caret), nullptr);
}
