/*
 * Unit tests for the two containers that stay on a single line inside a paragraph: the in-text
 * answer (CEditCyukai) and the labelled underline (CEditKasen). Each test builds a node from
 * characters and a closing line break, then calls Measure, Layout and Draw in that order, because
 * Layout reads the sizes Measure left and Draw reads the rectangles Layout set. The recording
 * device context keeps the GDI calls, so each test checks the text, lines, rectangles and fonts
 * that went out. Shared helpers handle measuring, collecting drawn text and the stored-line-break
 * case for both node types.
 */
#include "tests/nodes/node_fixture.h"

#include "base/default_fonts.h"
#include "base/gdi_cache.h"
#include "base/number_labels.h"
#include "nodes/caret.h"
#include "nodes/edit_print.h"
#include "nodes/in_text_answer.h"
#include "nodes/labelled_underline.h"
#include "nodes/ruby.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

using namespace nodetest;

namespace {

class InlineLineTest : public ::testing::Test {
protected:
    // The GDI resources are built once for the whole suite, before any test measures text.
    static void SetUpTestSuite() { CreateGdiResources(); }

    void Measure(CEditContainer& node, int available, int vertical = 0)
    {
        // The same identity map serves measuring and drawing, so document units equal device units
        // in the expected numbers.
        CDisplayMap measureMap = IdentityMap(vertical);
        // The available extent sets where wrapping would happen; tests pass a narrow 120 to show
        // that these nodes do not wrap.
        LAYOUT_CONTEXT measure = MeasureContext(available, 35);
        node.Measure(&dc, &measureMap, &measure);
    }
    // Draws the node and returns the text of each text-bearing call in drawing order;
    // answersVisible sets the in-text-answer drawing option.
    std::vector<std::u16string> DrawnTexts(CEditNode& node, int vertical = 0, bool answersVisible = true)
    {
        CDisplayMap drawMap = IdentityMap(vertical);
        LAYOUT_CONTEXT draw;
        draw.options.inTextAnswers = answersVisible;
        // Clearing first keeps calls left over from an earlier draw in the same test out of the
        // result.
        dc.ClearCalls();
        node.Draw(&dc, &drawMap, &draw);
        std::vector<std::u16string> texts;
        for (const GdiCall& call : dc.Drawings()) {
            if (!call.text.empty())
                texts.push_back(call.text);
        }
        return texts;
    }

    // "ab", a line break a file brings, "cd": the node is its first line alone, placed and drawn.
    template <typename NODE>
    void ExpectTheFirstLineAloneBeforeAStoredBreak()
    {
        NODE twoLines;
        AddChars(&twoLines, u"ab");
        AddCR(&twoLines);
        AddChars(&twoLines, u"cd");
        AddCR(&twoLines);
        Measure(twoLines, 1000);
        // A width of 100 means only "ab" (two characters of 50) was measured; "cd" after the
        // stored break adds nothing.
        EXPECT_EQ(twoLines.m_width, 100);
        LAYOUT_CONTEXT row = LayoutContext(0, 0);
        // Using the node's own axis as the row axis places the node with its top at the row's top.
        row.rowAxis = twoLines.m_axis;
        twoLines.Layout(&row, 0);
        const std::vector<std::u16string> texts = DrawnTexts(twoLines);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), u"cd"), 0);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), u"ab"), 1);
    }

    CRecordingDC dc;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// In-text answers

TEST_F(InlineLineTest, AnswerIsCentredOnTheRowAxisAndDrawnInRed)
{
    CEditCyukai answer;
    EXPECT_EQ(answer.GetKind(), EditKind::Code(EditKind::kCyukai));
    AddChars(&answer, u"ab", 200);
    AddCR(&answer, 0, 200);
    Measure(answer, 10000);
    EXPECT_EQ(answer.m_width, 200);
    // The 200 height is exactly the character height, so no line spacing is added inside the
    // answer.
    EXPECT_EQ(answer.m_height, 200);  // no line spacing inside the answer
    // The axis is half the height: 200 / 2 = 100.
    EXPECT_EQ(answer.m_axis, 100);
    LAYOUT_CONTEXT row = LayoutContext(500, 1000);
    row.rowAscent = 80;
    row.rowAxis = 50;
    answer.Layout(&row, 0);
    // The answer is centred on the row axis, so top = 1000 + 50 - 100 = 950 and bottom = 950 + 200
    // = 1150; left 500 plus width 200 gives right 700.
    EXPECT_TRUE(SameRect(answer.m_rcLayout, Rect(500, 950, 700, 1150))) << RectText(answer.m_rcLayout);
    // Each character is 100 wide, so the second one starts at 500 + 100 = 600.
    EXPECT_EQ(answer.GetEditChild(1)->m_rcLayout.left, 600);
    // The hit rectangle of a character spans the answer's full height, not just the character's
    // own box.
    EXPECT_TRUE(SameRect(answer.GetEditChild(1)->m_rcHit, Rect(600, 950, 700, 1150)));

    CDisplayMap map = IdentityMap();
    LAYOUT_CONTEXT draw;
    answer.Draw(&dc, &map, &draw);
    // Both characters go out in one text call.
    const std::vector<GdiCall> texts = dc.CallsOf(GdiOp::ExtTextOutW);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"ab");
    EXPECT_EQ(texts[0].textColor, 0x0000FFu);
}

TEST_F(InlineLineTest, HiddenAnswersKeepTheirPlaceAndDrawNothing)
{
    CEditContainer paragraph(EditKind::Code(EditKind::kSentence));
    AddChar(&paragraph, u'x');
    auto* answer = new CEditCyukai();
    paragraph.AppendChild(answer);
    AddChars(answer, u"ab");
    AddCR(answer);
    CEditChar* after = AddChar(&paragraph, u'y');
    AddCR(&paragraph);

    Measure(paragraph, 10000);
    LAYOUT_CONTEXT layout = LayoutContext(0, 0);
    paragraph.Layout(&layout, 0);
    // A hidden answer keeps its width: 'x' covers 0 to 50 and "ab" covers 50 to 150, so 'y' still
    // starts at 150.
    EXPECT_EQ(after->m_rcLayout.left, 150);
    // With the answers option off, only the paragraph's own characters are drawn, yet the layout
    // does not change.
    EXPECT_EQ(DrawnTexts(paragraph, 0, false), (std::vector<std::u16string>{u"x", u"y"}));
    EXPECT_EQ(DrawnTexts(paragraph), (std::vector<std::u16string>{u"x", u"ab", u"y"}));
}

// An answer is one line however wide it grows: what wrapping put on a further line was neither
// drawn nor printed, while the caret typed into it. Only a line break a file brings ends it.
TEST_F(InlineLineTest, AnAnswerWiderThanTheLineStaysOneLineUpToALineBreak)
{
    CEditCyukai answer;
    AddChars(&answer, u"abcd");
    AddCR(&answer);
    // The available extent is 120, narrower than the four characters (4 × 50 = 200).
    Measure(answer, 120);
    // The width is the full 200 and the height is one line of 100, so nothing wrapped.
    EXPECT_EQ(answer.m_width, 200);
    EXPECT_EQ(answer.m_height, 100);
    LAYOUT_CONTEXT row = LayoutContext(0, 0);
    row.rowAxis = 50;
    answer.Layout(&row, 0);
    EXPECT_EQ(DrawnTexts(answer), (std::vector<std::u16string>{u"abcd"}));
    // The fourth character stands at index 3 in the answer's single line, which shows that no
    // second line began.
    EXPECT_EQ(answer.GetEditChild(3)->m_indexInLine, 3);

    ExpectTheFirstLineAloneBeforeAStoredBreak<CEditCyukai>();

    // Without children nothing is laid out.
    CEditCyukai empty;
    // A sentinel rectangle set before layout.
    empty.m_rcLayout = Rect(1, 2, 3, 4);
    Measure(empty, 120);
    empty.Layout(&row, 0);
    // An answer with no children leaves its rectangle untouched.
    EXPECT_TRUE(SameRect(empty.m_rcLayout, Rect(1, 2, 3, 4)));
}

TEST_F(InlineLineTest, NewAnswerEndsWithALineBreakInTheDefaultFont)
{
    CEditCyukai answer;
    // The argument 1 is the same direction flag passed to GetDefaultFont below, which gives the
    // expected vertical face.
    answer.AddLineBreak(1);
    ASSERT_EQ(answer.GetChildCount(), 1);
    EXPECT_EQ(answer.GetEditChild(0)->GetKind(), EditKind::Code(EditKind::kCR));
    LOGFONTA vertical;
    CDefaultFontTable::Instance().GetDefaultFont(&vertical, 1);
    // The LOGFONT height is the negated default height, which is the usual character-height form.
    EXPECT_EQ(answer.m_lf->lfHeight, -CDefaultFontTable::Instance().GetDefaultHeight());
    EXPECT_EQ(FaceNameView(answer.m_lf->lfFaceName), FaceNameView(vertical.lfFaceName));
}

TEST_F(InlineLineTest, LeavingAnAnswerBackwardsFindsTheVisibleNodeBeforeIt)
{
    CEditContainer paragraph(EditKind::Code(EditKind::kSentence));
    auto* ruby = new CEditRuby();
    paragraph.AppendChild(ruby);
    ruby->AppendChild(new CEditRubyBase());
    ruby->AppendChild(new CEditRubyText());
    // The caret is expected to land on the line break that ends the ruby's reading text.
    CEditCR* readingEnd = AddCR(ruby->GetEditChild(1));
    CEditChar* hidden = AddChar(&paragraph, u'h');
    // The hidden character between the ruby and the answer has to be skipped.
    hidden->m_hidden = 1;
    auto* answer = new CEditCyukai();
    paragraph.AppendChild(answer);
    CEditCR* start = AddCR(answer);
    AddCR(&paragraph);

    CCaret caret;
    caret.SetCaretNode(start);
    caret.SetAnchorNode(start);
    // The ruby's last box is no caret stop: the caret stands at the end of its reading.
    EXPECT_EQ(LeaveBackwardsToSibling(answer, &caret, 1), readingEnd);
    EXPECT_EQ(caret.CaretNode(), readingEnd);
    EXPECT_EQ(caret.AnchorNode(), readingEnd);

    CEditChar* before = AddChar(&paragraph, u'b');
    // Puts 'b' directly before the answer, so the nearest visible node is now a plain character.
    paragraph.InsertChildAt(paragraph.IndexOfChild(answer), before);
    EXPECT_EQ(LeaveBackwardsToSibling(answer, &caret, 0), before);

    CEditCyukai lone;
    // An answer that has no parent has no sibling to move to.
    EXPECT_EQ(LeaveBackwardsToSibling(&lone, &caret, 0), nullptr);
    CCaret none;
    // A caret with no node set gives nothing to move from.
    EXPECT_EQ(answer->MovePrev(&none, 0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Labelled underlines

// In the first of two columns an in-text answer and a labelled underline stop at the column's
// edge: the letters that would end past it are not drawn, nor the underline past it, so nothing
// stands over the next column's text. In the last column they run on.
TEST_F(InlineLineTest, OneLineContainersStopAtTheFirstColumnsEdge)
{
    CEditPrint root;
    root.SetPaperSize(10000, 12000);
    root.SetMargins(1000, 1000, 1000, 1000);
    root.m_geometry.columnCount = 2;
    // The first column's right edge; the assertion makes sure it lies inside the paper.
    const int edge = root.ColumnEdgeBeforeNextColumn(1000, false);
    ASSERT_LT(edge, 10000);
    // The second column starts one column gap after the edge.
    const int secondColumn = edge + root.m_geometry.columnGap;
    auto* answer = new CEditCyukai;
    auto* underline = new CEditKasen;
    for (CEditContainer* node : std::initializer_list<CEditContainer*>{answer, underline}) {
        SCOPED_TRACE(node == answer ? "in-text answer" : "labelled underline");
        root.AppendChild(node);
        AddChars(node, u"abcd");
        AddCR(node);
        Measure(*node, 120);
        // In the first column the node runs from edge - 120 to edge + 80: 'a' ends at edge - 70
        // and 'b' at edge - 20, while 'c' would end at edge + 30, past the edge, so only "ab" is
        // drawn. In the second column all four letters are drawn.
        for (const auto& [x, drawn] : {std::pair{edge - 120, u"ab"}, std::pair{secondColumn + 100, u"abcd"}}) {
            LAYOUT_CONTEXT row = LayoutContext(x, 2000);
            row.rowAxis = node->m_axis;
            node->Layout(&row, 0);
            const std::vector<std::u16string> texts = DrawnTexts(*node);
            std::u16string letters;
            for (const std::u16string& text : texts)
                letters += text;
            // Only the letters a to d are kept, so the label and any other text drawn with the
            // node do not affect the comparison.
            letters.erase(std::remove_if(letters.begin(), letters.end(), [](char16_t c) { return c < u'a' || c > u'd'; }),
                          letters.end());
            EXPECT_EQ(letters, drawn) << x - edge << " from the edge";
            for (const GdiCall& line : dc.CallsOf(GdiOp::LineTo))
                EXPECT_LE(line.points[1].x, x < edge ? edge : x + 200);
            if (node == underline) {
                EXPECT_EQ(dc.CallsOf(GdiOp::LineTo).size(), 1u);
            }
        }
    }
}

TEST_F(InlineLineTest, LabelledUnderlineAddsItsLabelInBothDirections)
{
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical);
        CEditKasen node;
        EXPECT_EQ(node.GetKind(), EditKind::Code(EditKind::kKasen));
        AddChars(&node, u"漢漢漢", 400);
        AddCR(&node, 0, 400);
        Measure(node, 10000, vertical);
        CStringW expected;
        if (vertical)
            FormatCircledIdeograph(1, expected);
        else
            FormatCircledNumber(1, expected);
        EXPECT_EQ(node.GetLabel().GetText(), expected);
        // The label font is 176 high, whichever direction is used.
        EXPECT_EQ(node.GetLabel().m_lf->lfHeight, -176);
        EXPECT_EQ(FaceNameView(node.GetLabel().m_lf->lfFaceName),
                  vertical ? "@\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9" : "\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9");
        // The width is just the three 400-wide characters (3 × 400 = 1200), so the label adds no
        // width.
        EXPECT_EQ(node.m_width, 1200);
        // The label adds its 176 to the height.
        EXPECT_EQ(node.m_height, 400 + 176);
        // In vertical writing the label stands before the text, so the ascent and the axis move
        // down by 176. In horizontal writing it stands after the text and they do not move.
        EXPECT_EQ(node.m_ascent, 320 + (vertical ? 176 : 0));
        EXPECT_EQ(node.m_axis, 200 + (vertical ? 176 : 0));

        LAYOUT_CONTEXT row = LayoutContext(1000, 2000);
        row.rowAxis = node.m_axis;
        node.Layout(&row, vertical);
        // In vertical writing the label sits at the node's top; in horizontal writing it sits just
        // under the 400-high text, from 2400 to 2576.
        const RECT label = vertical ? Rect(1000, 2000, 1000 + 176, 2176) : Rect(1000, 2400, 1000 + 176, 2576);
        EXPECT_TRUE(SameRect(node.GetLabelRect(), label)) << RectText(node.GetLabelRect());
        EXPECT_EQ(node.GetEditChild(0)->m_rcLayout.top, vertical ? 2176 : 2000);
        // The third character starts at 1000 + 2 × 400 = 1800.
        EXPECT_EQ(node.GetEditChild(2)->m_rcLayout.left, 1800);

        CDisplayMap map = IdentityMap(vertical);
        LAYOUT_CONTEXT draw;
        dc.ClearCalls();
        node.Draw(&dc, &map, &draw);
        const std::vector<GdiCall> lines = dc.CallsOf(GdiOp::LineTo);
        ASSERT_EQ(lines.size(), 1u);
        POINT from{1000, vertical ? 2176 : 2400};
        // The underline spans the whole node, from 1000 to 1000 + 1200 = 2200, on the line where
        // the label begins.
        POINT to{2200, from.y};
        // Both end points are mapped to device units, because the recorded calls are in device
        // coordinates.
        map.DocToDevice(&from);
        map.DocToDevice(&to);
        EXPECT_EQ(PointsText(lines[0].points), PointsText({from, to}));
        EXPECT_EQ(lines[0].pen.width, 18);
        bool labelDrawn = false;
        for (const GdiCall& call : dc.Drawings())
            labelDrawn = labelDrawn || call.text == std::u16string(expected.c_str());
        EXPECT_TRUE(labelDrawn);
    }
}

// A file gives the text under a labelled underline an underline and a number of its own: the
// node's line and label stand for them, so that the one underline shows one line and one label in
// both directions (drawn twice, the two lay side by side in vertical writing: ① and ㊀).
TEST_F(InlineLineTest, LabelledUnderlineShowsItsUnderlinedNumberedTextOnce)
{
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical);
        CEditKasen node;
        AddChars(&node, u"漢漢漢", 400);
        for (int i = 0; i < 3; ++i) {
            node.GetEditChild(i)->EditCharacterRecord()->m_underlineStyle = 1;
            node.GetEditChild(i)->EditCharacterRecord()->m_underlineWidth = 1;
            node.GetEditChild(i)->EditNumbering().m_renbanType = RenbanType::kMaru;
        }
        AddCR(&node, 0, 400);
        Measure(node, 10000, vertical);
        LAYOUT_CONTEXT row = LayoutContext(1000, 2000);
        row.rowAxis = node.m_axis;
        node.Layout(&row, vertical);

        CDisplayMap map = IdentityMap(vertical);
        LAYOUT_CONTEXT draw;
        dc.ClearCalls();
        node.Draw(&dc, &map, &draw);
        int lines = 0;
        std::vector<std::u16string> labels;
        for (const GdiCall& call : dc.Drawings()) {
            // Straight, polyline and Bézier strokes all count, so a second underline drawn by any
            // of these means would be caught.
            lines += call.op == GdiOp::LineTo || call.op == GdiOp::Polyline || call.op == GdiOp::PolyBezier ? 1 : 0;
            // Any text other than the body characters counts as a label.
            if (!call.text.empty() && call.text != u"漢漢漢")
                labels.push_back(call.text);
        }
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(labels, std::vector<std::u16string>{std::u16string(node.GetLabel().GetText().View())});
        // The text keeps its own underline and number, for the save.
        EXPECT_EQ(node.GetEditChild(0)->CharacterRecord().m_underlineStyle, 1);
        EXPECT_EQ(node.GetEditChild(0)->Numbering().m_renbanType, RenbanType::kMaru);
    }
}

// A labelled underline too is one line however wide it grows, its line under all of it: what
// wrapping put on a further line was neither drawn nor printed, while the caret typed into it. A
// line break a file brings ends it.
TEST_F(InlineLineTest, LabelledUnderlineIsOneLineUpToALineBreakAndNothingWhenEmpty)
{
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical);
        CEditKasen node;
        AddChars(&node, u"abcd");
        AddCR(&node);
        Measure(node, 120, vertical);
        EXPECT_EQ(node.m_width, 200);
        LAYOUT_CONTEXT row = LayoutContext(0, 0);
        row.rowAxis = node.m_axis;
        node.Layout(&row, vertical);
        std::vector<std::u16string> texts = DrawnTexts(node, vertical);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), u"abcd"), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(node.GetEditChild(i)->m_rcLayout.right - node.GetEditChild(i)->m_rcLayout.left, 50) << i;
        const std::vector<GdiCall> lines = dc.CallsOf(GdiOp::LineTo);
        ASSERT_EQ(lines.size(), 1u);
        const GdiCall& line = lines[0];
        // The longer of the two coordinate spans is the line's length, whichever axis it runs
        // along.
        EXPECT_EQ(std::max(std::abs(line.points[1].x - line.points[0].x), std::abs(line.points[1].y - line.points[0].y)), 200);
    }

    ExpectTheFirstLineAloneBeforeAStoredBreak<CEditKasen>();

    CEditKasen empty;
    Measure(empty, 120);
    LAYOUT_CONTEXT row = LayoutContext(0, 0);
    empty.Layout(&row, 0);
    // Unlike an empty answer, which keeps its earlier rectangle, an empty labelled underline lays
    // out to an empty rectangle.
    EXPECT_TRUE(SameRect(empty.m_rcLayout, RECT{}));
    EXPECT_TRUE(DrawnTexts(empty).empty());
    // An empty labelled underline makes no drawing calls of any kind, so neither its line nor its
    // label is drawn.
    EXPECT_TRUE(dc.Drawings().empty());
}
