/*
 * Checks how a kanbun cell builds, reads, resizes, lays out, draws and changes between its
 * seven-box and five-box forms, using a recording DC that captures GDI calls instead of painting.
 * Cells are built with BuildEmpty, BuildFromText or BuildAround, measured before they are laid
 * out, and drawn through an identity display map for either writing direction. Form changes record
 * into an undo group, which the tests replay or roll back and then compare child pointers and
 * shapes. Tests that register the kanbun node makers save the global maker table first and restore
 * it afterwards, and the allocation-failure test disarms the failure hook before it checks
 * anything.
 */
#include "tests/nodes/allocation_failure.h"
#include "tests/nodes/node_fixture.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"
#include "base/number_labels.h"
#include "nodes/caret.h"
#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/undo.h"
#include "nodes/undo_replay.h"

#include <cstring>
#include <typeinfo>

using namespace nodetest;

namespace {

constexpr char16_t kKanji = u'\u6F22';  // 漢: a full-width character

// Copies default font 1 and sets a negative lfHeight, which GDI reads as the character height;
// FontOfHeight(370) gives lfHeight -370.
LOGFONTA FontOfHeight(int height)
{
    LOGFONTA font;
    CDefaultFontTable::Instance().GetDefaultFont(&font, 1);
    font.lfHeight = -height;
    return font;
}

// Returns lfHeight of default font 1 with its sign kept, so results compare directly with the
// line-break heights the builders set; the half-height cases divide it by 2 with integer division.
int VerticalDefaultHeight()
{
    LOGFONTA font;
    CDefaultFontTable::Instance().GetDefaultFont(&font, 1);
    return font.lfHeight;
}

// Turns the node's face name into a std::string so that expectations can compare it with a
// literal.
std::string Face(const CEditNode* node)
{
    return std::string(FaceNameView(node->m_lf->lfFaceName));
}

// Expects the box to have at least one child; an empty box would ask for index -1.
const CEditNode* LastChild(const CEditNode* box)
{
    return box->GetEditChild(box->GetChildCount() - 1);
}

// The classes of the children, one letter each: K reading-mark box, O kana box.
std::string Shape(const CEditKan& cell)
{
    std::string shape;
    for (int i = 0; i < cell.GetChildCount(); ++i) {
        const CEditNode* child = cell.GetEditChild(i);
        // Any child of neither class shows as '?', so an unexpected child is visible in the
        // failure message.
        shape += dynamic_cast<const CEditKunten*>(child) ? 'K' : dynamic_cast<const CEditOkurigana*>(child) ? 'O' : '?';
    }
    return shape;
}

class KanbunCellTest : public ::testing::Test {
protected:
    // GDI resources are created once for the whole suite, before any test measures or draws.
    static void SetUpTestSuite() { CreateGdiResources(); }

    // A cell around a base character of the given size, measured and laid out at (x0, y0) on a row
    // whose ascent is the cell's own, so that the cell's top is y0.
    void MeasureAndLayout(CEditKan& cell, int x0, int y0, int vertical = 0)
    {
        CDisplayMap layoutMap = IdentityMap(vertical);
        // An available width of 20000 is far wider than any cell here, so measuring never wraps.
        LAYOUT_CONTEXT measure = MeasureContext(20000);
        cell.Measure(&dc, &layoutMap, &measure);
        LAYOUT_CONTEXT layout = LayoutContext(x0, y0);
        // m_ascent is known only after Measure, so this assignment has to come between the two
        // passes.
        layout.rowAscent = cell.m_ascent;
        cell.Layout(&layout, vertical);
    }

    // Each test gets a fresh recorder; tests that inspect drawing call ClearCalls first so that
    // earlier calls are not counted.
    CRecordingDC dc;
};

}  // namespace

TEST_F(KanbunCellTest, BuildersMakeTheSubBoxesOfEachForm)
{
    // The full break is the default height as stored; the half break is that height divided by 2
    // with integer division.
    const int fullBreak = VerticalDefaultHeight();
    const int halfBreak = fullBreak / 2;
    struct Row {
        int fiveBoxes;
        const char* shape;
        // Per child: maximum characters and spacing (reading-mark boxes), push to end (kana
        // boxes), and the height of the box's line break.
        std::vector<int> maxChars, spacing, breakHeight;
    };
    // fiveBoxes 0 gives seven children and 1 gives five: the five-box form leaves out the last
    // two, and its fifth box (return marks) has the limits of the seven-box punctuation box.
    const Row rows[] = {
        {0, "KKOOKKK", {1, 1, 0, 0, 1, 2, 1}, {40, 50, 0, 0, 60, 60, 40},
         {fullBreak, fullBreak, halfBreak, halfBreak, halfBreak, halfBreak, fullBreak}},
        {1, "KKOOK", {1, 1, 0, 0, 2}, {40, 50, 0, 0, 60}, {fullBreak, fullBreak, halfBreak, halfBreak, halfBreak}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shape);
        CEditKan cell;
        cell.BuildEmpty(row.fiveBoxes);
        // Both builders leave m_hyphenMode at 0, so the number of boxes does not follow from the
        // mode.
        EXPECT_EQ(cell.m_hyphenMode, 0);
        ASSERT_EQ(Shape(cell), row.shape);
        for (int i = 0; i < cell.GetChildCount(); ++i) {
            const CEditNode* box = cell.GetEditChild(i);
            // A freshly built box holds only its line break.
            ASSERT_EQ(box->GetChildCount(), 1) << i;
            EXPECT_EQ(box->GetEditChild(0)->GetKind(), EditKind::Code(EditKind::kKanCR));
            EXPECT_EQ(box->GetEditChild(0)->m_lf->lfHeight, row.breakHeight[i]) << i;
            // No sub-box is a caret stop after building.
            EXPECT_EQ(box->m_caretStop, 0);
            if (const auto* kunten = dynamic_cast<const CEditKunten*>(box)) {
                EXPECT_EQ(kunten->m_maxChars, row.maxChars[i]) << i;
                EXPECT_EQ(kunten->m_spacing, row.spacing[i]) << i;
            }
        }
        // Child 2 (right kana) pushes its kana to the end of the box and child 3 (left kana) does
        // not, in both forms.
        EXPECT_EQ(static_cast<const CEditOkurigana*>(cell.GetEditChild(2))->m_pushToEnd, 1);
        EXPECT_EQ(static_cast<const CEditOkurigana*>(cell.GetEditChild(3))->m_pushToEnd, 0);
    }
}

TEST_F(KanbunCellTest, BuildersFillTheBaseBoxAndHalveTheAnchorOfTheFiveBoxForm)
{
    const int anchorHeight = VerticalDefaultHeight();
    CEditChar source(kKanji);
    // Gives the source a height and a colour unlike the defaults, so copying can be told apart
    // from defaulting.
    source.m_lf.Edit()->lfHeight = -500;
    source.m_color = 0x123456;
    CEditKan around;
    // BuildAround puts a kanbun character with the source's text, height and colour into the base
    // box.
    around.BuildAround(&source, 0);
    const CEditNode* base = around.GetBaseBox()->GetEditChild(0);
    EXPECT_EQ(base->GetKind(), EditKind::Code(EditKind::kKanChar));
    EXPECT_EQ(base->GetText(), CStringW(kKanji));
    EXPECT_EQ(base->m_lf->lfHeight, -500);
    EXPECT_EQ(base->m_color, 0x123456u);
    // The base box's line break and the anchor keep the default height rather than the source's
    // -500.
    EXPECT_EQ(LastChild(around.GetBaseBox())->m_lf->lfHeight, anchorHeight);
    EXPECT_EQ(around.GetHyphenAnchor().m_lf->lfHeight, anchorHeight);

    const LOGFONTA font = FontOfHeight(420);
    CEditKan fromText;
    // With 1 the cell takes the five-box form, and the text stays one node in the base box,
    // followed by a line break: two children.
    fromText.BuildFromText(u"漢字", 1, &font);
    EXPECT_EQ(fromText.GetBaseBox()->GetChildCount(), 2);
    EXPECT_EQ(fromText.GetBaseBox()->GetEditChild(0)->GetText(), CStringW(u"漢字"));
    EXPECT_EQ(fromText.GetBaseBox()->GetEditChild(0)->m_lf->lfHeight, -420);
    // Here the base box's line break takes the given font, -420, unlike BuildAround.
    EXPECT_EQ(LastChild(fromText.GetBaseBox())->m_lf->lfHeight, -420);
    // The anchor holds an ideographic space; in the five-box form its height is half the default.
    EXPECT_EQ(fromText.GetHyphenAnchor().GetText(), CStringW(u"\u3000"));
    EXPECT_EQ(fromText.GetHyphenAnchor().m_lf->lfHeight, anchorHeight / 2);

    // A second build replaces the boxes.
    fromText.BuildEmpty(0);
    // BuildEmpty(0) after BuildFromText(…, 1) gives the seven-box shape, so no box from the
    // earlier build remains.
    EXPECT_EQ(Shape(fromText), "KKOOKKK");
}

TEST_F(KanbunCellTest, BoxGettersFollowTheForm)
{
    CEditKan cell;
    cell.BuildEmpty(0);
    // In the seven-box form punctuation, return marks and trailing bracket are children 4, 5 and
    // 6.
    EXPECT_EQ(cell.GetPunctuationBox(), cell.GetEditChild(4));
    EXPECT_EQ(cell.GetReturnMarkBox(), cell.GetEditChild(5));
    EXPECT_EQ(cell.GetTrailBracketBox(), cell.GetEditChild(6));

    CEditKan hyphen;
    // The mode is set before building; BuildEmpty(1) keeps it and makes the five boxes.
    hyphen.m_hyphenMode = 1;
    hyphen.BuildEmpty(1);
    EXPECT_EQ(hyphen.GetLeadBracketBox(), hyphen.GetEditChild(0));
    EXPECT_EQ(hyphen.GetBaseBox(), hyphen.GetEditChild(1));
    EXPECT_EQ(hyphen.GetRightKanaBox(), hyphen.GetEditChild(2));
    EXPECT_EQ(hyphen.GetLeftKanaBox(), hyphen.GetEditChild(3));
    // The five-box form has no punctuation or trailing-bracket box, and its return marks move up
    // to child 4.
    EXPECT_EQ(hyphen.GetPunctuationBox(), nullptr);
    EXPECT_EQ(hyphen.GetTrailBracketBox(), nullptr);
    EXPECT_EQ(hyphen.GetReturnMarkBox(), hyphen.GetEditChild(4));

    CStringW out(u"kept");
    // With no punctuation box the getter answers 0 and leaves its output string as it was.
    EXPECT_EQ(hyphen.GetPunctuationText(out), 0);
    EXPECT_EQ(out, CStringW(u"kept"));
    hyphen.SetTrailBracketText(u"」", nullptr);  // no such box: nothing
    EXPECT_EQ(hyphen.GetChildCount(), 5);

    // A cell lacking boxes answers null, never a box of another class.
    CEditKan empty;
    EXPECT_EQ(empty.GetBaseBox(), nullptr);
    EXPECT_EQ(empty.GetFirstInner(), nullptr);
    // Must return without touching anything when the cell has no boxes.
    empty.SetSatelliteSizes(nullptr);
}

TEST_F(KanbunCellTest, SettersMakeOneNodePerCharacterAndGettersReadThemBack)
{
    CEditKan cell;
    cell.BuildFromText(u"漢", 0, nullptr);
    // With a null font the base character takes the default height; the satellite sizes below are
    // fractions of it.
    const int baseHeight = cell.GetBaseBox()->GetEditChild(0)->m_lf->lfHeight;

    cell.SetLeadBracketText(u"「「「「「「「「「", nullptr);
    CStringW text;
    EXPECT_EQ(cell.GetLeadBracketText(text), 0);
    EXPECT_EQ(text, CStringW(u"「「「「「「「「「"));
    // Nine brackets give nine nodes plus the line break: ten children.
    EXPECT_EQ(cell.GetLeadBracketBox()->GetChildCount(), 10);
    // A character beyond U+FFFF is one node.
    cell.SetLeadBracketText(u"「\U00020B9F", nullptr);
    EXPECT_EQ(cell.GetLeadBracketBox()->GetChildCount(), 3);
    EXPECT_EQ(cell.GetLeadBracketBox()->GetEditChild(1)->GetText(), u"\U00020B9F");

    cell.SetPunctuationText(u"レ○、", nullptr);
    const CEditNode* box = cell.GetPunctuationBox();
    ASSERT_EQ(box->GetChildCount(), 4);
    EXPECT_EQ(Face(box->GetEditChild(0)), "@Orvellan Gaiji");
    // Each sub-box character has its own height: half the base for レ and 、, a third for ○, with
    // integer division of the negative height.
    EXPECT_EQ(box->GetEditChild(0)->m_lf->lfHeight, baseHeight / 2);
    EXPECT_EQ(box->GetEditChild(1)->m_lf->lfHeight, baseHeight / 3);
    EXPECT_EQ(box->GetEditChild(2)->m_lf->lfHeight, baseHeight / 2);
    // The third mark does not take the face of the first, so the face is chosen per character.
    EXPECT_NE(Face(box->GetEditChild(2)), "@Orvellan Gaiji");
    EXPECT_EQ(box->GetEditChild(3)->GetKind(), EditKind::Code(EditKind::kKanCR));
    // Unlike the lead-bracket getter, which answered 0 with text present, the punctuation getter
    // answers 1 here.
    EXPECT_EQ(cell.GetPunctuationText(text), 1);
    EXPECT_EQ(text, CStringW(u"レ○、"));

    cell.SetReturnMarkText(u"一レ", nullptr);
    EXPECT_EQ(cell.GetReturnMarkText(text), 1);
    EXPECT_EQ(text, CStringW(u"一レ"));
    const CEditNode* marks = cell.GetReturnMarkBox();
    // Within the return marks the face differs between 一 and レ.
    EXPECT_NE(Face(marks->GetEditChild(0)), "@Orvellan Gaiji");
    EXPECT_EQ(Face(marks->GetEditChild(1)), "@Orvellan Gaiji");

    // The format of the box's first node carries over; an empty text leaves the line break only.
    cell.GetTrailBracketBox()->GetEditChild(0)->m_color = 0x0000AA;
    cell.SetTrailBracketText(u"」", nullptr);
    EXPECT_EQ(cell.GetTrailBracketBox()->GetEditChild(0)->m_color, 0x0000AAu);
    EXPECT_EQ(LastChild(cell.GetTrailBracketBox())->m_color, 0x0000AAu);
    // An empty string removes the characters and keeps the line break, so one child remains and
    // the getter answers 0 with an empty result.
    cell.SetTrailBracketText(CStringW(), nullptr);
    EXPECT_EQ(cell.GetTrailBracketBox()->GetChildCount(), 1);
    EXPECT_EQ(cell.GetTrailBracketText(text), 0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(KanbunCellTest, SatelliteSizesFollowTheBaseCharacterWithUndo)
{
    CEditKan cell;
    // A height of 601 makes the truncation visible: a third is 200 and a half is 300.
    const LOGFONTA font = FontOfHeight(601);
    cell.BuildFromText(u"漢", 0, &font);
    cell.SetPunctuationText(u"○", nullptr);
    cell.SetReturnMarkText(u"レ", nullptr);
    CUndoGroup group;
    // Resizes every node outside the base box from the base character's height and records each
    // change in the group.
    cell.SetSatelliteSizes(&group);
    EXPECT_EQ(cell.GetLeadBracketBox()->GetEditChild(0)->m_lf->lfHeight, -601);
    EXPECT_EQ(cell.GetTrailBracketBox()->GetEditChild(0)->m_lf->lfHeight, -601);
    // The punctuation ○ takes a third (-200) while that box's line break takes a half (-300).
    EXPECT_EQ(cell.GetPunctuationBox()->GetEditChild(0)->m_lf->lfHeight, -200);
    EXPECT_EQ(LastChild(cell.GetPunctuationBox())->m_lf->lfHeight, -300);
    EXPECT_EQ(cell.GetReturnMarkBox()->GetEditChild(0)->m_lf->lfHeight, -300);
    EXPECT_EQ(cell.GetRightKanaBox()->GetEditChild(0)->m_lf->lfHeight, -300);
    EXPECT_EQ(cell.GetLeftKanaBox()->GetEditChild(0)->m_lf->lfHeight, -300);
    EXPECT_EQ(cell.m_dirty, 1);
    for (int i = 0; i < group.GetCount(); ++i)
        EXPECT_EQ(group.GetAt(i)->m_code, UndoCode::kFontSize);
    // One size record per node changed: lead 1, trail 1, punctuation 2, return marks 2 and kana 1
    // each make 8.
    EXPECT_EQ(group.GetCount(), 8);
}

TEST_F(KanbunCellTest, LockingKeepsTheCaretOutOfEverySubBox)
{
    CEditKan cell;
    cell.BuildFromText(u"漢", 0, nullptr);
    // LockSubBoxes(1) clears the caret stop on each box's first node, and the boxes themselves
    // stay non-stops.
    cell.LockSubBoxes(1);
    for (int i = 0; i < cell.GetChildCount(); ++i) {
        EXPECT_EQ(cell.GetEditChild(i)->m_caretStop, 0);
        EXPECT_EQ(cell.GetEditChild(i)->GetEditChild(0)->m_caretStop, 0);
    }
    // LockSubBoxes(0) makes each box's first node a caret stop again, still leaving the boxes as
    // non-stops.
    cell.LockSubBoxes(0);
    for (int i = 0; i < cell.GetChildCount(); ++i) {
        EXPECT_EQ(cell.GetEditChild(i)->m_caretStop, 0);
        EXPECT_EQ(cell.GetEditChild(i)->GetEditChild(0)->m_caretStop, 1);
    }
}

TEST_F(KanbunCellTest, CellIsTwiceTheBaseWideAndThreeTimesItsHeightInBothDirections)
{
    // The document geometry is the same in both directions; only the display map turns it when
    // drawing.
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical);
        CEditKan cell;
        const LOGFONTA font = FontOfHeight(370);
        cell.BuildFromText(u"漢", 0, &font);
        MeasureAndLayout(cell, 1000, 2000, vertical);
        const CEditNode* base = cell.GetBaseBox();
        EXPECT_EQ(base->m_width, 370);
        EXPECT_EQ(base->m_height, 370);
        // With a 370 base the cell is 740 wide (twice the base) and 1110 high (three times it),
        // the extra rows being the kana above and below.
        EXPECT_EQ(cell.m_width, 740);
        EXPECT_EQ(cell.m_height, 1110);
        // The ascent and axis move down by one base height because the right kana row sits above
        // the base row.
        EXPECT_EQ(cell.m_ascent, base->m_ascent + 370);
        EXPECT_EQ(cell.m_axis, base->m_axis + 370);
        EXPECT_TRUE(SameRect(cell.m_rcLayout, Rect(1000, 2000, 1740, 3110))) << RectText(cell.m_rcLayout);

        // A third of the base, 123, is the left margin; the lead bracket ends at it, so it starts
        // at 1123 minus its own width.
        const int third = 370 / 3;
        const int lead = cell.GetLeadBracketBox()->m_width;
        EXPECT_EQ(lead, 185);  // a lone line break: the average width of its font
        struct Place {
            const CEditNode* box;
            int x, y;
        } places[] = {
            {cell.GetLeadBracketBox(), 1000 + third - lead, 2370},
            {cell.GetBaseBox(), 1000 + third, 2370},
            {cell.GetRightKanaBox(), 1000 + third, 2000},
            {cell.GetLeftKanaBox(), 1000 + third, 2740},
            {cell.GetPunctuationBox(), 1000 + third + 370, 2370},
            {cell.GetReturnMarkBox(), 1000 + third + 370, 2740 - cell.GetReturnMarkBox()->m_height},
            {cell.GetTrailBracketBox(), 1000 + 370 + 247, 2370},
        };
        // Each box's layout and hit rectangles share their top-left corner.
        for (const Place& place : places) {
            EXPECT_EQ(place.box->m_rcLayout.left, place.x) << cell.IndexOfChild(place.box);
            EXPECT_EQ(place.box->m_rcLayout.top, place.y) << cell.IndexOfChild(place.box);
            EXPECT_EQ(place.box->m_rcHit.left, place.x);
            EXPECT_EQ(place.box->m_rcHit.top, place.y);
        }
        // The kana boxes take the base's height; the right kana sit against the base row.
        EXPECT_EQ(cell.GetRightKanaBox()->m_height, 370);
        const CEditNode* rightBreak = cell.GetRightKanaBox()->GetEditChild(0);
        // The right kana box's line break ends at 2370, the top of the base row, and the left kana
        // box's starts at 2740, the bottom.
        EXPECT_EQ(rightBreak->m_rcLayout.bottom, 2370);
        EXPECT_EQ(cell.GetLeftKanaBox()->GetEditChild(0)->m_rcLayout.top, 2740);
        // The base character stands on its row's baseline.
        EXPECT_EQ(cell.GetBaseBox()->GetEditChild(0)->m_ptText.y, 2370 + 296);
    }
}

TEST_F(KanbunCellTest, HyphenFormPlacesTheMarksAndDrawsTheHyphenLine)
{
    struct Row {
        int vertical;
        POINT from, to;
    } rows[] = {
        // Horizontal writing: a stroke across the line at the end of the hyphen rectangle.
        {0, {1801, 2555}, {1801, 2740}},
        // Vertical writing: along the column on the centre of the base row, 247 long.
        {1, {-2555, 1554}, {-2555, 1801}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.vertical);
        CEditKan cell;
        cell.m_hyphenMode = 1;
        const LOGFONTA font = FontOfHeight(370);
        cell.BuildFromText(u"漢", 1, &font);
        MeasureAndLayout(cell, 1000, 2000, row.vertical);
        // Here the return marks and the anchor both start at 1554.
        const int markX = 1000 + 370 + 61 + 123;
        EXPECT_EQ(cell.GetReturnMarkBox()->m_rcLayout.left, markX);
        EXPECT_EQ(cell.GetHyphenAnchor().m_rcLayout.left, markX);
        // The anchor sits 185 below the base row's top: 2000 + 370 + 185 = 2555.
        EXPECT_EQ(cell.GetHyphenAnchor().m_rcLayout.top, 2000 + 370 + 185);
        const int anchorHeight = cell.GetHyphenAnchor().m_height;
        EXPECT_EQ(anchorHeight, 185);
        // The hyphen rectangle starts at the marks, is 247 wide and as high as the anchor: from
        // (1554, 2555) to (1801, 2740).
        EXPECT_TRUE(SameRect(cell.GetHyphenRect(), Rect(markX, 2555, markX + 247, 2555 + anchorHeight)))
            << RectText(cell.GetHyphenRect());

        CDisplayMap map = IdentityMap(row.vertical);
        LAYOUT_CONTEXT draw;
        dc.ClearCalls();
        cell.Draw(&dc, &map, &draw);
        // Exactly one line is drawn; in the horizontal row it runs at x 1801, the right edge of
        // that rectangle, from its top 2555 to its bottom 2740.
        const std::vector<GdiCall> lines = dc.CallsOf(GdiOp::LineTo);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(PointsText(lines[0].points), PointsText({row.from, row.to}));
        // The line is drawn with a solid black pen 18 wide.
        EXPECT_EQ(lines[0].pen.width, 18);
        EXPECT_EQ(lines[0].pen.style, PS_SOLID);
        EXPECT_EQ(lines[0].pen.color, 0u);
        // The anchor draws its space too.
        bool anchorDrawn = false;
        // Scans every recorded text drawing, so the check passes wherever in the list the
        // ideographic space is.
        for (const GdiCall& call : dc.Drawings())
            anchorDrawn = anchorDrawn || call.text == u"\u3000";
        EXPECT_TRUE(anchorDrawn);
    }
}

TEST_F(KanbunCellTest, RunLabelStandsAtAThirdOfTheCellTurnedInBothDirections)
{
    for (int vertical : {0, 1}) {
        CEditKan cell;
        const LOGFONTA font = FontOfHeight(370);
        cell.BuildFromText(u"漢", 0, &font);
        MeasureAndLayout(cell, 1000, 2000, vertical);
        // The label is drawn only for a cell marked as the start of a run with a numbering type;
        // each of these settings is made after layout.
        cell.EditNumbering().m_renbanType = 2;
        cell.SetRunNumber(3);
        cell.EditNumbering().m_renbanSize = -200;
        cell.m_runBits = CEditNode::kRunStart;
        CDisplayMap map = IdentityMap(vertical);
        LAYOUT_CONTEXT draw;
        dc.ClearCalls();
        cell.Draw(&dc, &map, &draw);
        CStringW expected;
        // The label text comes from the same formatter the code under test uses, here for the
        // number 3.
        FormatParenFullWidthNumber(3, expected);
        const std::u16string expectedText(expected.c_str());
        const std::vector<GdiCall> drawings = dc.Drawings();
        const GdiCall* label = nullptr;
        for (const GdiCall& call : drawings) {
            if (call.text == expectedText)
                label = &call;
        }
        ASSERT_NE(label, nullptr);
        // GDI measures lfEscapement in tenths of a degree; 2700 is the same in both directions.
        EXPECT_EQ(label->font.lfEscapement, 2700);
        EXPECT_EQ(label->textAlign & TA_BOTTOM, static_cast<UINT>(TA_BOTTOM));
        // The label's bottom-aligned reference point is the cell's left edge at a third of its
        // height: 2000 + 1110 / 3 = 2370, then mapped to the device.
        POINT baseline{1000, 2000 + 1110 / 3};
        map.DocToDevice(&baseline);
        EXPECT_EQ(PointsText(label->points), PointsText({baseline}));
    }
}

TEST_F(KanbunCellTest, HiddenCellMeasuresNothingAndAnEmptyCellIsNotLaidOut)
{
    CEditKan cell;
    cell.BuildEmpty(0);
    cell.m_hidden = 1;
    LAYOUT_CONTEXT measure = MeasureContext(10000);
    CDisplayMap map = IdentityMap();
    // A hidden cell measures to zero width and height even though it has all seven boxes.
    cell.Measure(&dc, &map, &measure);
    EXPECT_EQ(cell.m_width, 0);
    EXPECT_EQ(cell.m_height, 0);

    CEditKan empty;
    empty.m_rcLayout = Rect(1, 2, 3, 4);
    LAYOUT_CONTEXT layout = LayoutContext(100, 100);
    // A cell with no children leaves its layout rectangle untouched and draws nothing.
    empty.Layout(&layout, 0);
    EXPECT_TRUE(SameRect(empty.m_rcLayout, Rect(1, 2, 3, 4)));
    dc.ClearCalls();
    empty.Draw(&dc, &map, &layout);
    EXPECT_TRUE(dc.Drawings().empty());

    // Fewer boxes than the form asks for: measured and placed from what is there, no reads past.
    CEditKan partial;
    partial.BuildEmpty(0);
    // Deleting child 6 before 5 keeps index 5 on the return-mark box, so both trailing boxes go.
    partial.DeleteChildAt(6);
    partial.DeleteChildAt(5);
    partial.Measure(&dc, &map, &measure);
    partial.Layout(&layout, 0);
    partial.Draw(&dc, &map, &layout);
    EXPECT_EQ(partial.GetTrailBracketBox(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Changing the form

TEST_F(KanbunCellTest, ModeChangeWithoutAGroupDeletesOrMakesTheBoxes)
{
    CEditKan cell;
    const LOGFONTA font = FontOfHeight(400);
    cell.BuildFromText(u"漢", 0, &font);
    // Without a group, leaving the seven-box form deletes the punctuation and trailing-bracket
    // boxes outright.
    cell.SetMode(1, nullptr, nullptr);
    EXPECT_EQ(cell.m_hyphenMode, 1);
    EXPECT_EQ(Shape(cell), "KKOOK");
    // The return-mark box, now child 4, holds up to two characters.
    EXPECT_EQ(cell.GetReturnMarkBox()->m_maxChars, 2);
    // The anchor becomes half the base height: 400 / 2 = 200.
    EXPECT_EQ(cell.GetHyphenAnchor().m_lf->lfHeight, -200);

    cell.SetMode(0, nullptr, nullptr);
    EXPECT_EQ(Shape(cell), "KKOOKKK");
    // The new boxes get the settings of the builders, so the cell lays out as one built so.
    EXPECT_EQ(cell.GetPunctuationBox()->m_spacing, 60);
    EXPECT_EQ(cell.GetTrailBracketBox()->m_spacing, 40);
    EXPECT_EQ(cell.GetReturnMarkBox()->m_maxChars, 2);
    // The new punctuation box's only node, its line break, has half the base height; the new
    // trailing bracket's has the full -400.
    EXPECT_EQ(cell.GetPunctuationBox()->GetEditChild(0)->m_lf->lfHeight, -200);
    EXPECT_EQ(cell.GetTrailBracketBox()->GetEditChild(0)->m_lf->lfHeight, -400);

    // The same mode again changes nothing.
    CUndoGroup group;
    // SetMode to the mode the cell already has adds no undo records.
    cell.SetMode(0, nullptr, &group);
    EXPECT_EQ(group.GetCount(), 0);
}

TEST_F(KanbunCellTest, ModeChangesAreUndoneAndRedoneExactly)
{
    CEditKan cell;
    cell.BuildFromText(u"漢", 0, nullptr);
    CEditNode* punctuation = cell.GetPunctuationBox();
    CEditNode* trail = cell.GetTrailBracketBox();
    CCaret caret;
    // The caret starts on the base character, so it is not inside any box that is removed.
    caret.SetCaretNode(cell.GetBaseBox()->GetEditChild(0));

    CUndoGroup toFive;
    cell.SetMode(1, &caret, &toFive);
    // Three records: removal of the punctuation box at 4, removal of the trailing-bracket box,
    // then the mode change.
    ASSERT_EQ(toFive.GetCount(), 3);
    EXPECT_EQ(toFive.GetAt(0)->m_code, UndoCode::kRemoveAt);
    EXPECT_EQ(toFive.GetAt(0)->m_pNode, punctuation);
    EXPECT_EQ(toFive.GetAt(0)->m_index, 4);
    EXPECT_EQ(toFive.GetAt(0)->m_pContainer, &cell);
    // The removal record also stores the caret node.
    EXPECT_EQ(toFive.GetAt(0)->m_pSecondNode, caret.CaretNode());
    EXPECT_EQ(toFive.GetAt(1)->m_pNode, trail);
    EXPECT_EQ(toFive.GetAt(2)->m_code, UndoCode::kKanMode);
    EXPECT_EQ(toFive.GetAt(2)->m_pNode, &cell);
    EXPECT_EQ(toFive.GetAt(2)->m_oldValue, 0);
    EXPECT_EQ(toFive.GetAt(2)->m_newValue, 1);
    EXPECT_EQ(Shape(cell), "KKOOK");
    // After removal the box has no parent and the group's record still points to it, which lets
    // undo put back the same node.
    EXPECT_EQ(punctuation->GetParent(), nullptr);  // kept by the group, not deleted

    UNDO_REPLAY_RESULT undone = ReplayUndoGroup(toFive, UndoDirection::Undo);
    EXPECT_EQ(undone.applied, 3);
    EXPECT_EQ(undone.unknown, 0);
    EXPECT_EQ(cell.m_hyphenMode, 0);
    // Undo puts back the very same nodes at their old indices.
    EXPECT_EQ(cell.GetEditChild(4), punctuation);
    EXPECT_EQ(cell.GetEditChild(6), trail);

    ReplayUndoGroup(toFive, UndoDirection::Redo);
    EXPECT_EQ(cell.m_hyphenMode, 1);
    EXPECT_EQ(Shape(cell), "KKOOK");

    CUndoGroup toSeven;
    cell.SetMode(0, &caret, &toSeven);
    ASSERT_EQ(toSeven.GetCount(), 3);
    EXPECT_EQ(toSeven.GetAt(0)->m_code, UndoCode::kInsertAt);
    // Going back to seven boxes inserts at 4 and then at 6, the order in which the indices stay
    // right.
    EXPECT_EQ(toSeven.GetAt(0)->m_index, 4);
    EXPECT_EQ(toSeven.GetAt(1)->m_index, 6);
    EXPECT_EQ(toSeven.GetAt(2)->m_oldValue, 1);
    CEditNode* newPunctuation = cell.GetPunctuationBox();
    CEditNode* newTrail = cell.GetTrailBracketBox();
    EXPECT_EQ(Shape(cell), "KKOOKKK");

    ReplayUndoGroup(toSeven, UndoDirection::Undo);
    EXPECT_EQ(cell.m_hyphenMode, 1);
    EXPECT_EQ(Shape(cell), "KKOOK");
    ReplayUndoGroup(toSeven, UndoDirection::Redo);
    EXPECT_EQ(cell.m_hyphenMode, 0);
    // Redo after undo puts back the boxes made by this SetMode, not fresh ones.
    EXPECT_EQ(cell.GetEditChild(4), newPunctuation);
    EXPECT_EQ(cell.GetEditChild(6), newTrail);
    EXPECT_EQ(cell.m_dirty, 1);
}

TEST_F(KanbunCellTest, EditorRootAnswersTheFirstInnerNodeOfItsCell)
{
    CEditEditKan root;
    // With no cell child the editor root has no first inner node.
    EXPECT_EQ(root.GetFirstInner(), nullptr);
    auto* cell = new CEditKan();
    root.AppendChild(cell);
    cell->BuildEmpty(0);
    // The first inner node is the lead-bracket box's first child, here its line break, even though
    // the cell was built after it was appended.
    EXPECT_EQ(root.GetFirstInner(), cell->GetLeadBracketBox()->GetEditChild(0));
    EXPECT_EQ(root.GetKind(), EditKind::Code(EditKind::kEdit));
}

TEST_F(KanbunCellTest, RegisteredMakersGiveKanbunNodes)
{
    // The maker table is global, so it is saved before registration and put back as soon as the
    // two nodes are made.
    const EDIT_FAMILY_MAKERS saved = EditFamilyMakers();
    RegisterKanbunFamily();
    std::unique_ptr<CEditChar> character(EditFamilyMakers().kanChar(u"一"));
    std::unique_ptr<CEditChar> lineBreak(EditFamilyMakers().kanLineBreak());
    EditFamilyMakers() = saved;
    EXPECT_EQ(character->GetKind(), EditKind::Code(EditKind::kKanChar));
    // A kanbun character from the registered maker takes the default height.
    EXPECT_EQ(character->m_lf->lfHeight, VerticalDefaultHeight());
    EXPECT_EQ(lineBreak->GetKind(), EditKind::Code(EditKind::kKanCR));
    // The kanbun line break also carries the block-line properties.
    EXPECT_NE(dynamic_cast<CBlockLineRelatedProperties*>(lineBreak.get()), nullptr);
}

TEST_F(KanbunCellTest, StringInsertionStopsAtEachBoxsLimit)
{
    const EDIT_FAMILY_MAKERS saved = EditFamilyMakers();
    RegisterKanbunFamily();
    CEditContainer paragraph(EditKind::Code(EditKind::kSentence));
    auto* cell = new CEditKan();
    paragraph.AppendChild(cell);
    cell->BuildEmpty(0);
    // Unlocking makes each box's first node a caret stop, so the caret can be put inside.
    cell->LockSubBoxes(0);
    AddCR(&paragraph);
    CUndoGroup group;
    CCaret caret;
    const struct {
        CEditNode* box;
        int accepted;
    } rows[] = {{cell->GetReturnMarkBox(), 2}, {cell->GetLeadBracketBox(), 1}};
    for (const auto& row : rows) {
        CStringW text(u"一二");
        for (int i = 0; i < 3; ++i) {
            // Each attempt puts the caret on the box's last child, its line break, before
            // inserting.
            caret.SetCaretNode(CEditNode::FromNode(row.box->GetLastChild()));
            EXPECT_EQ(caret.CaretNode()->InsertString(&caret, &text, &group) != FALSE, i < row.accepted) << i;
        }
        // After the attempts the box holds the accepted characters plus its line break.
        EXPECT_EQ(row.box->GetChildCount(), row.accepted + 1);
        // The inserted character is made by the registered kanbun maker.
        EXPECT_EQ(row.box->GetEditChild(0)->GetKind(), EditKind::Code(EditKind::kKanChar));
    }
    EditFamilyMakers() = saved;
}

TEST_F(KanbunCellTest, AModeChangeCutShortByMemoryIsTakenBackWhole)
{
    for (int target : {1, 0}) {
        for (long step = 0;; ++step) {
            CEditKan cell;
            // The cell is built in the form opposite to the target, and its mode is set to match,
            // so each SetMode really changes the form.
            cell.BuildFromText(u"漢", target == 1 ? 0 : 1, nullptr);
            cell.m_hyphenMode = 1 - target;
            const std::string shape = Shape(cell);
            std::vector<CEditNode*> boxes;
            for (int i = 0; i < cell.GetChildCount(); ++i)
                boxes.push_back(cell.GetEditChild(i));
            CUndoGroup group;
            // Fails the allocation after step successful ones; the step grows until SetMode
            // finishes, so each allocation it makes is failed once.
            allocation::FailAfter(step);
            bool failed = false;
            try {
                cell.SetMode(target, nullptr, &group);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            // Disarmed before anything is checked, so the expectations' own allocations cannot
            // fail.
            allocation::Disarm();
            if (!failed)
                break;
            // Rolling back what was recorded before the failure must restore the mode, the shape
            // and the very same box nodes in order.
            RollBackUndoGroup(group, 0);
            EXPECT_EQ(cell.m_hyphenMode, 1 - target) << step;
            EXPECT_EQ(Shape(cell), shape) << step;
            for (size_t i = 0; i < boxes.size(); ++i)
                EXPECT_EQ(cell.GetEditChild(static_cast<int>(i)), boxes[i]) << step;
        }
    }
}
