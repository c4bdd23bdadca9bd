/*
 * Tests CEditChar and CEditCR on their own: the state a character starts in, its shared LOGFONT
 * and how undo treats it, the fonts it builds for measuring and for a device, measuring with kept
 * results and with a run's shared font, layout on a row, hit testing, drawing, copying and undo
 * records. Each test builds nodes directly and sets fields such as m_lf, m_dirty or the font
 * records by hand. It then calls Measure, Layout, HitTest or Draw, always measuring before it lays
 * out. It checks the node's fields or the GDI calls the CRecordingDC recorded.
 */
#include "tests/nodes/node_fixture.h"

#include "nodes/undo.h"
#include "nodes/undo_replay.h"

#include <memory>
#include <vector>

using namespace nodetest;

namespace {

// Each test gets its own CRecordingDC, whose recorded calls the drawing tests read back, and the
// map IdentityMap returns; both the Measure helper and most Draw calls use them.
class EditCharTest : public ::testing::Test {
protected:
    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
};

// Runs one measuring pass in a context MeasureContext builds for 10000 units of available width,
// changing only the letter spacing; tests that need other context fields build the context
// themselves.
void Measure(CEditNode* node, CDC* dc, CDisplayMap* map, int letterSpacing = 0)
{
    LAYOUT_CONTEXT context = MeasureContext(10000);
    context.letterSpacing = letterSpacing;
    node->Measure(dc, map, &context);
}

}  // namespace

// Characters of one font hold one shared copy of their LOGFONT; a change of one character's font,
// and its undo, leave the other's as it was.
TEST_F(EditCharTest, CharactersOfOneFontShareTheirLogFontUntilOneChanges)
{
    // Two characters built alike point at one LOGFONT object until one of them is edited.
    CEditChar a(u'a');
    CEditChar b(u'b');
    EXPECT_EQ(&a.m_lf.Get(), &b.m_lf.Get());
    CUndoGroup group;
    // SetBold with an undo group gives a its own bold copy and records the change, while b keeps
    // the shared one.
    a.SetBold(1, &group);
    EXPECT_EQ(a.m_lf->lfWeight, FW_BOLD);
    EXPECT_EQ(b.m_lf->lfWeight, FW_NORMAL);
    // Making b bold too, with no group, brings both back to one shared copy, as the address check
    // then shows.
    b.SetBold(1, nullptr);
    EXPECT_EQ(&a.m_lf.Get(), &b.m_lf.Get());
    // Undoing only a's recorded change restores a's normal weight and leaves b bold, so the replay
    // acts on a alone.
    ReplayUndoGroup(group, UndoDirection::Undo);
    EXPECT_EQ(a.m_lf->lfWeight, FW_NORMAL);
    EXPECT_EQ(b.m_lf->lfWeight, FW_BOLD);
}

TEST_F(EditCharTest, ConstructionAndTextKeepTheState)
{
    // A default character starts empty, dirty and as a caret stop.
    CEditChar empty;
    EXPECT_EQ(empty.GetKind(), EditKind::Code(EditKind::kChar));
    EXPECT_EQ(empty.m_state, CEditChar::kEmpty);
    EXPECT_EQ(empty.m_dirty, 1);
    EXPECT_EQ(empty.m_caretStop, 1);

    CEditChar one(u'a');
    EXPECT_EQ(one.m_state, CEditChar::kText);
    EXPECT_EQ(one.GetText(), u"a");

    // The font record and LOGFONT are edited and m_dirty cleared so the next step shows what
    // SetText resets: empty text returns the weight to 400 and lfHeight to -371, and marks the
    // node dirty again.
    one.EditFontRecord()->m_fontWeight = 700;
    one.m_lf.Edit()->lfHeight = -500;
    one.m_dirty = 0;
    one.SetText(CStringW());
    EXPECT_EQ(one.m_state, CEditChar::kEmpty);
    EXPECT_TRUE(one.GetText().IsEmpty());
    EXPECT_EQ(one.FontRecord().m_fontWeight, 400);
    EXPECT_EQ(one.m_lf->lfHeight, -371);
    EXPECT_EQ(one.m_dirty, 1);

    CEditCR cr;
    EXPECT_EQ(cr.GetKind(), EditKind::Code(EditKind::kCR));
    EXPECT_EQ(cr.m_lineSpacing, 71);
}

TEST_F(EditCharTest, ResetTakesTheFontOfTheWritingDirection)
{
    // The second constructor argument picks vertical writing: the font turns by 2700 tenths of a
    // degree and its face name starts with '@'.
    CEditChar vertical(u'a', 1);
    EXPECT_EQ(vertical.m_lf->lfEscapement, 2700);
    EXPECT_EQ(vertical.m_lf->lfFaceName[0], '@');
    CEditChar horizontal(u'a', 0);
    EXPECT_EQ(horizontal.m_lf->lfEscapement, 0);
}

TEST_F(EditCharTest, MeasuringFontFollowsWidthModeAndScriptPosition)
{
    struct Case {
        int widthMode;
        int script;
        int height;
        int width;
    };
    // Each row holds width mode, script position, expected lfHeight and expected lfWidth. For a
    // height of 371, mode 0 leaves the width 0, mode 1 gives 92 and mode 2 the full height. Script
    // position 1 or 2 shrinks the height to 212, and under mode 2 the width with it.
    const Case cases[] = {
        {0, 0, -371, 0}, {1, 0, -371, 92}, {2, 0, -371, 371}, {0, 2, -212, 0}, {0, 1, -212, 0}, {2, 2, -212, 212},
    };
    for (const Case& c : cases) {
        CEditChar node(u'a');
        node.m_lf.Edit()->lfHeight = -371;
        // An escapement of 900 is set so the test can show that BuildLogFont drops it to 0, while
        // BuildDeviceLogFont sets 2700 when vertical and keeps the node's 900 otherwise.
        node.m_lf.Edit()->lfEscapement = 900;
        node.EditFontRecord()->m_fontWidth = c.widthMode;
        node.m_scriptPosition = c.script;
        LOGFONTA font;
        node.BuildLogFont(&font);
        EXPECT_EQ(font.lfHeight, c.height) << c.widthMode << " " << c.script;
        EXPECT_EQ(font.lfWidth, c.width) << c.widthMode << " " << c.script;
        EXPECT_EQ(font.lfEscapement, 0);
        node.BuildDeviceLogFont(1, &font);
        EXPECT_EQ(font.lfEscapement, 2700);
        EXPECT_EQ(font.lfHeight, c.height);
        node.BuildDeviceLogFont(0, &font);
        EXPECT_EQ(font.lfEscapement, 900);
    }
}

TEST_F(EditCharTest, MeasureGivesTheTextExtentAndMetrics)
{
    struct Case {
        std::u16string text;
        int letterSpacing;
        int width;
    };
    // Expected widths at an em of kEm: 50 for 'a', 100 for the kana and 100 for 'ab'. Letter
    // spacing 7 makes the single 'a' 57 wide, and empty text with that spacing still measures 1.
    const Case cases[] = {{u"a", 0, 50}, {u"あ", 0, 100}, {u"ab", 0, 100}, {u"a", 7, 57}, {u"", 7, 1}};
    for (const Case& c : cases) {
        CEditChar node{CStringW(std::u16string_view(c.text))};
        node.m_lf.Edit()->lfHeight = -kEm;
        Measure(&node, &dc, &map, c.letterSpacing);
        EXPECT_EQ(node.m_width, c.width);
        // The test expects the same height, ascent, axis and average width for every text, since
        // all cases use one font.
        EXPECT_EQ(node.m_height, 100);
        EXPECT_EQ(node.m_ascent, 80);
        EXPECT_EQ(node.m_axis, 50);
        EXPECT_EQ(node.m_tm->tmAveCharWidth, 50);
        // Measuring clears the dirty mark, which the kept-measure test below relies on.
        EXPECT_EQ(node.m_dirty, 0);
    }
}

// A character keeps what it measured for a call with the inputs it was measured with, as long
// as nothing marks it; for another letter spacing, writing direction or way its text goes out it
// measures again unmarked, as one the history kept while the paper's spacing changed must. Each
// step first changes its font unmarked, which only a measuring taken anew shows.
TEST_F(EditCharTest, MeasureKeepsTheMeasureOfItsInputsAloneAndUsesAHandedDownFont)
{
    struct Step {
        int letterSpacing;
        int vertical;
        bool wideText;
        bool measuresAgain;
    };
    // Each row holds letter spacing, vertical flag, wideText and whether a new measure is
    // expected. A new measure happens only when the step's inputs differ from those last measured
    // with. The first step repeats the initial inputs and the third repeats the second's, so both
    // keep the width they had. The last step returns to the first inputs, but those are no longer
    // the last measured, so it measures again.
    const Step steps[] = {{0, 0, true, false}, {7, 0, true, true},  {7, 0, true, false},
                          {7, 1, true, true},  {7, 1, false, true}, {0, 0, true, true}};
    CEditChar node(u'a');
    node.m_lf.Edit()->lfHeight = -kEm;
    Measure(&node, &dc, &map);
    ASSERT_EQ(node.m_width, 50);
    int em = kEm;
    for (const Step& step : steps) {
        const int before = node.m_width;
        // The font grows without setting m_dirty, so only a fresh measure shows it: at step k the
        // em is (k + 2) * kEm and the width em / 2 plus the spacing.
        em += kEm;
        node.m_lf.Edit()->lfHeight = -em;
        CDisplayMap stepMap = map;
        stepMap.SetVertical(step.vertical);
        LAYOUT_CONTEXT context = MeasureContext(10000);
        context.letterSpacing = step.letterSpacing;
        context.options.wideTextOut = step.wideText;
        node.Measure(&dc, &stepMap, &context);
        EXPECT_EQ(node.m_width, step.measuresAgain ? em / 2 + step.letterSpacing : before)
            << step.letterSpacing << " " << step.vertical << " " << step.wideText;
    }

    LOGFONTA large{};
    large.lfHeight = -200;
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&large));
    // Marked dirty and handed a 200-high font in the context, the character measures with that
    // font instead of its own: width 100, height 200.
    node.m_dirty = 1;
    LAYOUT_CONTEXT context = MeasureContext(1000);
    context.font = font;
    node.Measure(&dc, &map, &context);
    EXPECT_EQ(node.m_width, 100);
    EXPECT_EQ(node.m_height, 200);
    // The handed-down font stays with its owner and is no longer selected.
    EXPECT_EQ(GetObjectType(HFONT(font)), OBJ_FONT);
    EXPECT_NE(dc.GetCurrentFont(), HFONT(font));
}

// Characters measured with their run's shared font measure as each one does with its own font,
// though the run keeps what it measured: per font (switching back and forth), per character
// (units alike in their low byte), for texts of other lengths and for either way text goes out.
TEST_F(EditCharTest, RunFontMeasuresEachCharacterAsItsOwnFontWould)
{
    struct Step {
        std::u16string text;
        int em;
        bool wideText;
    };
    // Steps change the em between 100 and 200 and back and vary the text, so any measure the run
    // kept for one step would show as a wrong result in a later one; the last two steps use the
    // narrow text path.
    const Step steps[] = {
        {u"\u3042", 100, true}, {u"\u3042", 100, true}, {u"B", 100, true},       {u"\u4E42", 100, true},
        {u"\u3042", 200, true}, {u"B", 200, true},       {u"\u3042", 100, true}, {u"B", 100, true},
        {u"ab", 100, true},      {u"", 100, true},        {u"B", 100, false},      {u"\u3042", 100, false},
    };
    // The characters of a run stand in their container while it is measured.
    std::vector<std::unique_ptr<CEditChar>> measured;
    CRunFont run;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        // Shared characters live on in measured for the whole loop rather than dying each step.
        // alone measures with own, copied from the context before Give, so it uses its own font.
        CEditChar& shared = *measured.emplace_back(std::make_unique<CEditChar>(CStringW(std::u16string_view(step.text))));
        CEditChar alone{CStringW(std::u16string_view(step.text))};
        shared.m_lf.Edit()->lfHeight = -step.em;
        alone.m_lf.Edit()->lfHeight = -step.em;
        LAYOUT_CONTEXT context = MeasureContext(10000);
        context.options.wideTextOut = step.wideText;
        LAYOUT_CONTEXT own = context;
        // Give puts the run's font into the context; the assert checks that one is handed over at
        // every step.
        run.Give(&shared, &context);
        ASSERT_TRUE(context.font) << i;
        shared.Measure(&dc, &map, &context);
        alone.Measure(&dc, &map, &own);
        EXPECT_EQ(shared.m_width, alone.m_width) << i;
        EXPECT_EQ(shared.m_height, alone.m_height) << i;
        EXPECT_EQ(shared.m_ascent, alone.m_ascent) << i;
        EXPECT_EQ(shared.m_axis, alone.m_axis) << i;
        EXPECT_EQ(shared.m_tm, alone.m_tm) << i;
    }
}

// Within one container a character of the run's style takes the run's font whole; the first
// character of a further container keeps it only when it holds the very same records, and a
// container that never shared fonts shares one only between such characters.
TEST_F(EditCharTest, RunFontCarriedToAFurtherContainerNeedsTheSameRecords)
{
    CEditChar first(u'a');
    CEditChar otherCharset(u'a');
    const BYTE charset = first.m_lf->lfCharSet;
    // Picks a charset different from first's, so the two characters differ in charset while
    // SameRunStyle still counts them as one style.
    const BYTE other = charset == SHIFTJIS_CHARSET ? BYTE(0) : SHIFTJIS_CHARSET;
    otherCharset.m_lf.Edit()->lfCharSet = other;
    ASSERT_TRUE(otherCharset.SameRunStyle(&first));
    // Gives node the run's font, marks it dirty to force a new measure, and returns the charset of
    // the metrics measured, which shows whose font was used.
    const auto measuredCharset = [this](CRunFont& run, CEditChar& node) {
        LAYOUT_CONTEXT context = MeasureContext(10000);
        run.Give(&node, &context);
        node.m_dirty = 1;
        node.Measure(&dc, &map, &context);
        return node.m_tm->tmCharSet;
    };

    CRunFont walk;
    // StartContainer returns true when it begins serving a container and false while one is
    // already open.
    ASSERT_TRUE(walk.StartContainer());
    EXPECT_FALSE(walk.StartContainer());  // serving a container already
    EXPECT_EQ(measuredCharset(walk, first), charset);
    // In the same container otherCharset takes the run's font whole, so it measures with first's
    // charset.
    EXPECT_EQ(measuredCharset(walk, otherCharset), charset);
    walk.EndContainer();
    ASSERT_TRUE(walk.StartContainer());
    // In a further container its records differ from those of the font the run carries, so it
    // measures with its own charset.
    EXPECT_EQ(measuredCharset(walk, otherCharset), other);
    walk.EndContainer();

    // A run built to share only between the same records, with no container opened, gives
    // otherCharset its own font.
    CRunFont strict(CRunFont::Sharing::kSameRecordsOnly);
    EXPECT_EQ(measuredCharset(strict, first), charset);
    EXPECT_EQ(measuredCharset(strict, otherCharset), other);
}

TEST_F(EditCharTest, LabelledCharacterGrowsByItsLabelSize)
{
    CEditChar node(u'a');
    node.m_lf.Edit()->lfHeight = -kEm;
    // Numbering type 3 gives the character a label. Horizontally the height grows by the label
    // size 176 while ascent and axis stay as they were. Vertically the same 176 is added to ascent
    // and axis as well.
    node.EditNumbering().m_renbanType = 3;
    Measure(&node, &dc, &map);
    EXPECT_EQ(node.m_height, 100 + 176);
    EXPECT_EQ(node.m_ascent, 80);
    EXPECT_EQ(node.m_axis, 50);

    CDisplayMap vertical = IdentityMap(1);
    // The node is marked dirty so that the vertical map leads to a new measure.
    node.m_dirty = 1;
    Measure(&node, &dc, &vertical);
    EXPECT_EQ(node.m_height, 276);
    EXPECT_EQ(node.m_ascent, 80 + 176);
    EXPECT_EQ(node.m_axis, 50 + 176);
}

TEST_F(EditCharTest, MetafileIsMeasuredOnAScreenContext)
{
    // The factory lambda cannot capture, so its call count lives in a static that is reset each
    // time the test runs.
    static int screens = 0;
    screens = 0;
    // The screen DC reports half its height as ascent, so an ascent of 50 shows that the character
    // was measured on the screen DC and not on the metafile DC.
    const ScreenDCFactory previous = SetScreenDCFactory([]() -> std::unique_ptr<CDC> {
        ++screens;
        auto screen = std::make_unique<CRecordingDC>();
        screen->Rules().ascentNumerator = 1;
        screen->Rules().ascentDenominator = 2;
        return screen;
    });
    CRecordingDC metafile(DeviceKind::Metafile);
    CEditChar node(u'a');
    node.m_lf.Edit()->lfHeight = -kEm;
    Measure(&node, &metafile, &map);
    // The previous factory is restored right after measuring, so the checks that follow cannot
    // leave this one in place.
    SetScreenDCFactory(previous);
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(node.m_ascent, 50);
    EXPECT_EQ(node.m_width, 50);
}

TEST_F(EditCharTest, LayoutPlacesTheBaselineOnTheRow)
{
    struct Case {
        int script;
        int baseline;
        RECT rect;
    };
    // Scripts are measured with a font of 57: ascent 45, descent 12.
    const Case cases[] = {
        {0, 2080, Rect(1000, 2000, 1050, 2100)},
        {2, 2080 - 45, Rect(1000, 1990, 1028, 2047)},
        {1, 2080 + 12, Rect(1000, 2047, 1028, 2104)},
    };
    for (const Case& c : cases) {
        CEditChar node(u'a');
        node.m_lf.Edit()->lfHeight = -kEm;
        node.m_scriptPosition = c.script;
        Measure(&node, &dc, &map);
        LAYOUT_CONTEXT context = LayoutContext(1000, 2000);
        // A row ascent of 80 on a row at y 2000 puts an unscripted baseline at 2080. Script
        // position 2 lifts it by the script font's ascent of 45, and position 1 lowers it by that
        // font's descent of 12.
        context.rowAscent = 80;
        node.Layout(&context, 0);
        EXPECT_EQ(node.m_ptText.x, 1000);
        EXPECT_EQ(node.m_ptText.y, c.baseline) << c.script;
        EXPECT_TRUE(SameRect(node.m_rcLayout, c.rect)) << RectText(node.m_rcLayout);
    }
}

TEST_F(EditCharTest, HitTestReportsTheSideOfTheMiddle)
{
    CEditChar node(u'a');
    // The hit rectangle spans x 100 to 200, so 150 is its middle: 120 lies before it (after 0) and
    // 180 after it (after 1). The right edge at 200 and the bottom edge at 100 lie outside.
    node.m_rcHit = Rect(100, 0, 200, 100);
    int after = -1;
    EXPECT_EQ(node.HitTest(120, 50, &after), &node);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node.HitTest(180, 50, &after), &node);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(node.HitTest(200, 50, &after), nullptr);
    EXPECT_EQ(node.HitTest(150, 100, &after), nullptr);

    // An empty character answers 0 even right of its middle.
    CEditChar empty;
    empty.m_rcHit = Rect(100, 0, 200, 100);
    EXPECT_EQ(empty.HitTest(180, 50, &after), &empty);
    EXPECT_EQ(after, 0);
}

TEST_F(EditCharTest, DrawWritesTheTextAtTheMappedOrigin)
{
    CDisplayMap screen;  // 96 dpi, zoom 100
    CEditChar node(u'a');
    node.m_lf.Edit()->lfHeight = -371;
    node.m_color = 0x00FF00;
    // The expected device numbers scale by 96/2540: 2540 → 96, 5080 → 192, and a font height of
    // 371 → 14 after rounding.
    node.m_ptText = POINT{2540, 5080};
    LAYOUT_CONTEXT context;
    const HFONT before = dc.GetCurrentFont();
    node.Draw(&dc, &screen, &context);
    const auto texts = dc.CallsOf(GdiOp::TextOutW);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"a");
    EXPECT_EQ(PointsText(texts[0].points), "(96,192)");
    EXPECT_EQ(texts[0].textColor, 0x00FF00u);
    EXPECT_EQ(texts[0].font.lfHeight, -14);
    // The node's own font is deselected and deleted again.
    EXPECT_EQ(dc.GetCurrentFont(), before);

    dc.ClearCalls();
    // In vertical mapping the same point goes out at (-192, 96), with device x = -y and device y =
    // x, and the font turned by 2700.
    CDisplayMap turned;
    turned.SetVertical(1);
    node.Draw(&dc, &turned, &context);
    const auto vertical = dc.CallsOf(GdiOp::TextOutW);
    ASSERT_EQ(vertical.size(), 1u);
    EXPECT_EQ(PointsText(vertical[0].points), "(-192,96)");
    EXPECT_EQ(vertical[0].font.lfEscapement, 2700);
}

TEST_F(EditCharTest, DrawUsesTheHandedDownFontAndNothingForEmptyText)
{
    LOGFONTA description{};
    description.lfHeight = -33;
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&description));
    // The handed-down font is already selected, so Draw selects no font and draws with it, at
    // lfHeight -33 rather than the node's own height.
    dc.SelectObject(font);
    dc.ClearCalls();
    CEditChar node(u'a');
    LAYOUT_CONTEXT context;
    context.font = font;
    node.Draw(&dc, &map, &context);
    ASSERT_EQ(dc.Drawings().size(), 1u);
    EXPECT_TRUE(dc.CallsOf(GdiOp::SelectFont).empty());
    EXPECT_EQ(dc.Drawings()[0].font.lfHeight, -33);

    dc.ClearCalls();
    CEditChar empty;
    // A character with no text makes no drawing call.
    empty.Draw(&dc, &map, &context);
    EXPECT_TRUE(dc.Drawings().empty());
}

TEST_F(EditCharTest, InTextAnswersAreRedOnlyOnTheWidePath)
{
    // A kana inside a kCyukai container, drawn on the wide path, goes out red (COLORREF 0x0000FF)
    // instead of its own green. On the narrow path it keeps its green and goes out through
    // ExtTextOutA as multibyte bytes, with ETO_OPAQUE and no rectangle.
    CEditContainer answer(EditKind::Code(EditKind::kCyukai));
    CEditChar* node = AddChar(&answer, u'あ');
    node->m_color = 0x00FF00;
    LAYOUT_CONTEXT context;

    node->Draw(&dc, &map, &context);
    ASSERT_EQ(dc.CallsOf(GdiOp::TextOutW).size(), 1u);
    EXPECT_EQ(dc.CallsOf(GdiOp::TextOutW)[0].textColor, 0x0000FFu);

    dc.ClearCalls();
    context.options.wideTextOut = false;
    node->Draw(&dc, &map, &context);
    const auto narrow = dc.CallsOf(GdiOp::ExtTextOutA);
    ASSERT_EQ(narrow.size(), 1u);
    EXPECT_EQ(narrow[0].textColor, 0x00FF00u);
    EXPECT_EQ(narrow[0].options, ETO_OPAQUE);
    EXPECT_FALSE(narrow[0].hasRect);
    EXPECT_EQ(narrow[0].bytes, "\x82\xa0");
}

TEST_F(EditCharTest, EmptyLineBreakShowsItsMarkOnlyOnScreenWhenAskedFor)
{
    CEditCR cr;
    cr.m_lf.Edit()->lfHeight = -kEm;
    cr.m_width = 50;
    cr.m_height = 100;
    cr.m_ptText = POINT{1000, 80};
    LAYOUT_CONTEXT context;

    // Without lineBreakMarks an empty line break draws nothing.
    cr.Draw(&dc, &map, &context);
    EXPECT_TRUE(dc.Drawings().empty());

    // With marks on, the screen DC gets a gray arrow 25 left of m_ptText.x, half of this break's
    // 50 width.
    context.options.lineBreakMarks = true;
    cr.Draw(&dc, &map, &context);
    auto marks = dc.CallsOf(GdiOp::TextOutW);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].text, u"↓");
    EXPECT_EQ(marks[0].textColor, 0x808080u);
    EXPECT_EQ(PointsText(marks[0].points), "(975,80)");

    // A line break narrower than 2 moves by half its height.
    dc.ClearCalls();
    cr.m_width = 0;
    cr.Draw(&dc, &map, &context);
    marks = dc.CallsOf(GdiOp::TextOutW);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(PointsText(marks[0].points), "(950,80)");

    // A printer DC gets no mark even with lineBreakMarks set.
    CRecordingDC printer(DeviceKind::Printer);
    cr.Draw(&printer, &map, &context);
    EXPECT_TRUE(printer.Drawings().empty());

    // A line break with text draws as a character.
    dc.ClearCalls();
    cr.SetText(u"x");
    cr.Draw(&dc, &map, &context);
    marks = dc.CallsOf(GdiOp::TextOutW);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].text, u"x");
}

TEST_F(EditCharTest, CopyFormatAndCopyFrom)
{
    CEditChar source(u'z');
    source.m_lf.Edit()->lfHeight = -500;
    source.m_color = 0x123456;
    source.EditCharacterRecord()->m_underlineStyle = 7;
    source.EditNumbering().m_renbanType = 4;
    source.m_areaWidth = 99;
    // CopyFrom takes text, state, font, colour, character record and numbering. It leaves
    // m_areaWidth at 0 rather than 99 and marks the target dirty.
    CEditChar target;
    target.m_dirty = 0;
    target.CopyFrom(&source);
    EXPECT_EQ(target.GetText(), u"z");
    EXPECT_EQ(target.m_state, CEditChar::kText);
    EXPECT_EQ(target.m_lf->lfHeight, -500);
    EXPECT_EQ(target.m_color, 0x123456u);
    EXPECT_EQ(target.CharacterRecord().m_underlineStyle, 7);
    EXPECT_EQ(target.Numbering().m_renbanType, 4);
    EXPECT_EQ(target.m_areaWidth, 0);
    EXPECT_EQ(target.m_dirty, 1);
}

TEST_F(EditCharTest, SetTextAlignRecordsWithoutMarkingDirty)
{
    // SetTextAlign changes m_textAlign without marking the node dirty. Only the call given a group
    // records: one entry with code 129, old value 0 and new value 2. The later change to 4 has no
    // record.
    CEditCR cr;
    cr.m_dirty = 0;
    CUndoGroup group;
    cr.SetTextAlign(2, &group);
    cr.SetTextAlign(4, nullptr);
    EXPECT_EQ(cr.m_textAlign, 4);
    EXPECT_EQ(cr.m_dirty, 0);
    ASSERT_EQ(group.GetCount(), 1);
    EXPECT_EQ(group.GetAt(0)->m_code, 129);
    EXPECT_EQ(group.GetAt(0)->m_pNode, &cr);
    EXPECT_EQ(group.GetAt(0)->m_oldValue, 0);
    EXPECT_EQ(group.GetAt(0)->m_newValue, 2);
}
