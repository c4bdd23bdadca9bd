// Formula characters, slot rows and the formula roots measured, laid out and drawn on the
// recording context, whose synthetic metrics make every number exact: a font of height h has
// ascent 4h/5, axis h/2, and half-width characters h/2 wide.
#include "tests/math/math_fixture.h"

#include "base/gdi_cache.h"
#include "nodes/caret.h"
#include "nodes/display_map.h"
#include "nodes/edit_sentence.h"
#include "nodes/node_text.h"
#include "nodes/undo.h"
#include "platform/gdi_recording.h"

using namespace mathtest;

namespace {

// Font height used by most tests; under the recording metrics it gives ascent 80, axis 50 and
// half-width characters 50 wide, the numbers traced in the expectations below.
constexpr int kEm = 100;

// Every test uses this map; the drawing test below finds text drawn at the same x values as the
// layout positions, so coordinates pass through it unchanged.
CDisplayMap IdentityMap()
{
    CDisplayMap map;
    map.SetResolution(2540, 2540, 100);
    return map;
}

// Both widths are set to the given limit, and remainingHeight is far above the height of any
// formula built here.
LAYOUT_CONTEXT MeasureContext(int width)
{
    LAYOUT_CONTEXT context;
    context.availableWidth = width;
    context.fullWidth = width;
    context.remainingHeight = 100000;
    return context;
}

// Every node below the container (and the container) at the same font height.
void SetHeights(CEditNode* node, int em)
{
    // A negative lfHeight is the GDI form for character height, the h of the recording metrics;
    // the recursion reaches every descendant, slot ends included.
    node->m_lf.Edit()->lfHeight = -em;
    for (int i = 0; i < node->GetChildCount(); ++i)
        SetHeights(node->GetEditChild(i), em);
}

// Measure must come first, because it sets m_ascent, which Layout then takes as the row ascent;
// this puts the formula's baseline that far below a top of 0.
void MeasureAndLayout(CEditMath* formula, CDC* dc, CDisplayMap* map, int width = 100000)
{
    LAYOUT_CONTEXT measure = MeasureContext(width);
    formula->Measure(dc, map, &measure);
    LAYOUT_CONTEXT layout;
    layout.rowAscent = formula->m_ascent;
    formula->Layout(&layout, 0);
}

}  // namespace

TEST(FormulaCharacters, OperatorsGetOneMillimetreMoreAndDrawInItsMiddle)
{
    std::unique_ptr<CEditMath> formula = EmptyFormula();
    FillSlots(formula.get(), {u"x+y"});
    formula->InsertChildAt(3, new CEditMathChar(CStringW(u"==")));
    SetHeights(formula.get(), kEm);
    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    MeasureAndLayout(formula.get(), &dc, &map);

    // The children are x, '+', y, '==' and the line end: half-width characters are 50, an operator
    // gets 100 more than its characters (50 + 100 for '+', 100 + 100 for '=='), and the line end
    // here is 0.
    const int widths[] = {50, 150, 50, 200, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(formula->GetEditChild(i)->m_width, widths[i]) << i;
    // 50 + 150 + 50 + 200 + 0.
    EXPECT_EQ(formula->m_width, 450);

    LAYOUT_CONTEXT draw;
    formula->Draw(&dc, &map, &draw);
    std::vector<GdiCall> texts = dc.CallsOf(GdiOp::TextOutW);
    ASSERT_EQ(texts.size(), 4u);
    // Operators draw in the middle of their extra 100: '+' starts at 50 and draws at 100, and '=='
    // starts at 250 and draws at 300.
    const int x[] = {0, 100, 200, 300};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(texts[i].points[0].x, x[i]) << i;
        // With baseline alignment, y is the ascent, 4/5 of 100.
        EXPECT_EQ(texts[i].points[0].y, 80) << i;
        EXPECT_EQ(texts[i].textAlign, TA_BASELINE);
    }
}

TEST(FormulaCharacters, ItalicOverhangsComeFromNegativeAbcWidthsOfVariablePitchFaces)
{
    CRecordingDC dc;
    // Only 'f' gets ABC widths from this rule; every other character gets none.
    dc.Rules().glyph = [](const LOGFONTA&, char16_t unit, ABC& abc) {
        if (unit != u'f')
            return false;
        abc = ABC{-7, 60, -12};
        return true;
    };
    CDisplayMap map = IdentityMap();
    // In GDI, pitch 2 is VARIABLE_PITCH and 1 is FIXED_PITCH; only the variable-pitch face turns
    // the negative A and C widths, -7 and -12, into overhangs 7 and 12.
    for (const BYTE pitch : {BYTE(2), BYTE(1)}) {
        CEditMathChar f(u'f');
        f.m_lf.Edit()->lfHeight = -kEm;
        f.m_lf.Edit()->lfPitchAndFamily = pitch;
        LAYOUT_CONTEXT context = MeasureContext(1000);
        f.Measure(&dc, &map, &context);
        EXPECT_EQ(f.LeftOverhang(), pitch == 2 ? 7 : 0);
        EXPECT_EQ(f.RightOverhang(), pitch == 2 ? 12 : 0);
    }
}

TEST(FormulaCharacters, CentredOnTheAxisPutsTheCharacterAxisOnTheRowAxis)
{
    CEditMathChar c(u'a');
    c.m_ascent = 300;
    c.m_axis = 200;
    TEXTMETRICA metrics{};
    metrics.tmAscent = 300;
    c.m_tm = metrics;
    LAYOUT_CONTEXT context;
    context.rowAxis = 500;
    context.rowAscent = 450;
    context.centreOnAxis = 1;
    // Centred: the character's axis 200 goes on row axis 500, and its baseline lies ascent minus
    // axis, 300 - 200 = 100, below that, giving 600.
    c.Layout(&context, 0);
    EXPECT_EQ(c.m_ptText.y, 600);
    // Not centred: the baseline sits at the row ascent, 450.
    context.centreOnAxis = 0;
    c.Layout(&context, 0);
    EXPECT_EQ(c.m_ptText.y, 450);
}

TEST(FormulaRows, ATallAxisMovesTheBaselineDownToIt)
{
    // a (100: ascent 80, axis 50) beside a fenced group 400 high (axis 200, no ascent).
    std::unique_ptr<CEditMath> formula = EmptyFormula();
    FillSlots(formula.get(), {u"a"});
    auto* fenced = new CEditFenced();
    fenced->CreateDefaultSlots();
    FillSlots(fenced, {u"b"});
    formula->InsertChildAt(1, fenced);
    SetHeights(formula.get(), kEm);
    SetHeights(fenced, 400);
    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    MeasureAndLayout(formula.get(), &dc, &map);

    const EDIT_LINE* row = formula->GetRow(0);
    ASSERT_NE(row, nullptr);
    // The fenced group's axis, 200, is larger than a's 50, so it sets the row axis; a's baseline
    // goes 80 - 50 = 30 below it, giving row ascent 230, and the fenced group's 400 from top 0
    // gives the height.
    EXPECT_EQ(row->m_axis, 200);
    EXPECT_EQ(row->m_ascent, 230);
    EXPECT_EQ(row->m_height, 400);
    EXPECT_EQ(fenced->m_ascent, 0);
    EXPECT_EQ(fenced->m_axis, 200);
    EXPECT_EQ(formula->GetEditChild(0)->m_ptText.y, 230);
    EXPECT_EQ(fenced->m_rcLayout.top, 0);

    // A row of characters only: axis half the tallest, height from ascent and descent.
    std::unique_ptr<CEditMath> plain = EmptyFormula();
    FillSlots(plain.get(), {u"ab"});
    SetHeights(plain.get(), kEm);
    plain->GetEditChild(1)->m_lf.Edit()->lfHeight = -200;
    MeasureAndLayout(plain.get(), &dc, &map);
    // With a at 100 and b at 200, axis 100 is half of 200, ascent 160 is 4/5 of 200, and height
    // 200 is that ascent plus b's descent of 40.
    EXPECT_EQ(plain->GetRow(0)->m_axis, 100);
    EXPECT_EQ(plain->GetRow(0)->m_ascent, 160);
    EXPECT_EQ(plain->GetRow(0)->m_height, 200);
}

TEST(FormulaRows, EachSlotIsOneRowHoweverNarrowTheWidth)
{
    std::unique_ptr<CEditMath> formula = EmptyFormula();
    auto* frac = AddTemplate<CEditFrac>(formula.get());
    FillSlots(frac, {u"abcdef", u"g"});
    formula->AppendChild(new CEditMathCR());  // a second formula line
    SetHeights(formula.get(), kEm);
    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    // Width 120 is narrower than the numerator's six characters, which are 300 wide, yet the
    // numerator stays one row.
    MeasureAndLayout(formula.get(), &dc, &map, 120);
    ASSERT_EQ(frac->GetBox(0)->GetLineCount(), 2);
    // Six characters plus the slot end.
    EXPECT_EQ(frac->GetRow(0)->m_count, 7);
    EXPECT_EQ(frac->GetRow(0)->m_width, 300);
    EXPECT_EQ(frac->GetRow(1)->m_count, 2);
    // The formula's first line holds the fraction and its own line end; the appended line end
    // makes the second line, whose row counts only that end.
    EXPECT_EQ(formula->GetBox(0)->GetLineCount(), 2);
    EXPECT_EQ(formula->GetRow(1)->m_count, 1);
    // An empty line's end is as wide as an average character.
    EXPECT_EQ(formula->GetEditChild(2)->m_width, 50);
}

TEST(FormulaRows, ABigOperatorTakesTheSizeOfWhatFollowsIt)
{
    std::unique_ptr<CEditMath> formula = EmptyFormula();
    formula->InsertChildAt(0, new CEditSigma());
    formula->InsertChildAt(1, new CEditMathChar(u'k'));
    formula->InsertChildAt(2, new CEditSigma());
    SetHeights(formula.get(), kEm);
    // The first sigma takes the height of k after it; the last sigma has only the line end after
    // it.
    formula->GetEditChild(1)->m_lf.Edit()->lfHeight = -706;
    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    MeasureAndLayout(formula.get(), &dc, &map);
    EXPECT_EQ(formula->GetEditChild(0)->m_lf->lfHeight, -706);
    EXPECT_EQ(formula->GetEditChild(2)->m_lf->lfHeight, -kEm);  // last: the line end's
}

TEST(FormulaSizes, DefaultSlotsTakeTheTemplateSizeOrItsScriptSize)
{
    // These pin the rounding of the script size: -370 and -371 land one apart, and -1 shrinks to
    // 0.
    EXPECT_EQ(ScriptSize(-370), -211);
    EXPECT_EQ(ScriptSize(-371), -212);
    EXPECT_EQ(ScriptSize(-1), 0);

    struct Case {
        CEditMathContainer* node;
        std::vector<int> heights;
    };
    std::unique_ptr<CEditMath> formula = EmptyFormula();
    CEditMath* f = formula.get();
    // AddTemplate creates each template at -371; each list gives the height of every child in
    // order, -371 for a slot at the template size and -212 for one at its script size.
    const Case cases[] = {
        {AddTemplate<CEditFrac>(f), {-371, -371}},
        {AddTemplate<CEditRoot>(f), {-212, -371}},
        {AddTemplate<CEditSqrt>(f), {-371}},
        {AddTemplate<CEditMulti>(f), {-212, -212, -371, -212, -212}},
        {AddTemplate<CEditOver>(f), {-212, -371}},
        {AddTemplate<CEditUnder>(f), {-371, -212}},
        {AddTemplate<CEditUnderover>(f), {-212, -371, -212}},
        {AddTemplate<CEditSubsup>(f), {-371, -212, -212}},
        {AddTemplate<CEditPresubPresup>(f), {-212, -212, -371}},
        {AddTemplate<CEditPresubSub>(f), {-212, -371, -212}},
        {AddTemplate<CEditSigmaUnderover>(f), {-212, -212}},
        {AddTemplate<CEditIntegralSub>(f), {-212}},
        {AddTemplate<CEditFenced>(f), {-371}},
    };
    for (const Case& c : cases) {
        std::vector<int> heights;
        for (int i = 0; i < c.node->GetChildCount(); ++i)
            heights.push_back(c.node->GetEditChild(i)->m_lf->lfHeight);
        EXPECT_EQ(heights, c.heights) << c.node->GetRuntimeClass()->m_lpszClassName;
    }
    auto* over2 = AddTemplate<CEditOver2>(f);
    // The over mark is held as a member rather than a child, and it too takes the script size.
    EXPECT_EQ(over2->m_mark->m_lf->lfHeight, -212);
}

TEST(FormulaSizes, ApplyFontSizeRecordsEveryChildOfNestedTemplates)
{
    auto frac = std::make_unique<CEditFrac>();
    frac->m_lf.Edit()->lfHeight = -400;
    frac->CreateDefaultSlots();
    FillSlots(frac.get(), {u"a"});
    auto* sub = new CEditSub();
    // Index 2 is the denominator's end, after a and the numerator end, so the subscript template
    // goes into the denominator.
    frac->InsertChildAt(2, sub);
    sub->CreateDefaultSlots();
    FillSlots(sub, {u"x", u"2"});

    CUndoGroup group;
    frac->ApplyFontSize(&group);
    // One undo record per child: four in the fraction (a, numerator end, sub, denominator end) and
    // four in the sub.
    EXPECT_EQ(group.GetCount(), 4 + 4);
    EXPECT_EQ(sub->m_lf->lfHeight, -400);
    // The sub takes the fraction's -400; its base slot (x and its end) keeps -400, and its
    // subscript slot (2 and its end) takes ScriptSize(-400), which is -228.
    const int expected[] = {-400, -400, -228, -228};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sub->GetEditChild(i)->m_lf->lfHeight, expected[i]) << i;

    frac->m_lf.Edit()->lfHeight = -200;
    // A null group applies the new sizes without recording: the count stays 8 and the subscript
    // becomes -114.
    frac->ApplyFontSize(nullptr);
    EXPECT_EQ(group.GetCount(), 8);
    EXPECT_EQ(sub->GetEditChild(2)->m_lf->lfHeight, -114);
}

TEST(FormulaDrawing, EmptySlotsShowGreenOnScreenAndNothingInPrint)
{
    CreateGdiResources();
    for (const DeviceKind kind : {DeviceKind::Screen, DeviceKind::Printer}) {
        std::unique_ptr<CEditMath> formula = EmptyFormula();
        auto* frac = AddTemplate<CEditFrac>(formula.get());
        FillSlots(frac, {u"a"});
        SetHeights(formula.get(), kEm);
        CRecordingDC dc(kind);
        CDisplayMap map = IdentityMap();
        MeasureAndLayout(formula.get(), &dc, &map);
        LAYOUT_CONTEXT draw;
        formula->Draw(&dc, &map, &draw);
        std::vector<GdiCall> marks = dc.CallsOf(GdiOp::Rectangle);
        if (kind == DeviceKind::Printer) {
            EXPECT_TRUE(marks.empty());
            continue;
        }
        ASSERT_EQ(marks.size(), 1u);  // the empty denominator
        // The children are a, the numerator end and the denominator end, so index 2 is the empty
        // denominator's end.
        const RECT r = frac->GetEditChild(2)->m_rcLayout;
        EXPECT_EQ(marks[0].rect.left, r.left);
        // The filled rectangle reaches one past the slot end's right and bottom edges; with
        // PS_NULL, no outline is drawn.
        EXPECT_EQ(marks[0].rect.right, r.right + 1);
        EXPECT_EQ(marks[0].rect.bottom, r.bottom + 1);
        EXPECT_EQ(marks[0].brush.color, 0x00FF00u);
        EXPECT_EQ(marks[0].pen.style, PS_NULL);
    }
}

TEST(FormulaBlock, DefaultContentResetAndLoadedFormula)
{
    CEditEditMath block;
    block.InitDefaultContent();
    ASSERT_EQ(block.GetChildCount(), 2);
    EXPECT_TRUE(block.IsEmpty());
    // The first child is the formula and the second a line end; the formula's slot end is at the
    // template size, -371.
    EXPECT_EQ(block.GetEditChild(0)->GetEditChild(0)->m_lf->lfHeight, -371);
    EXPECT_TRUE(block.GetEditChild(1)->IsKind(EditKind::kCR));

    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(u"<mrow><mi>x</mi></mrow>"));
    block.LoadMathML(doc.documentElement());
    // A root that is not a math element leaves the formula with its slot end only.
    EXPECT_EQ(Describe(&block), "EditMath(Math(|) )");

    ASSERT_TRUE(doc.loadXML(u"<math><mi>x</mi></math>"));
    block.LoadMathML(doc.documentElement());
    EXPECT_FALSE(block.IsEmpty());
    // A math root loads x, ahead of the formula's slot end and the block's line end.
    EXPECT_EQ(Describe(&block), "EditMath(Math(x |) |)");
    block.Reset();
    EXPECT_TRUE(block.IsEmpty());
}

// Typing into a formula makes formula characters through the node layer's family makers; a
// character beyond the 16-bit range is one node, and the Enter key makes no second line.
TEST(FormulaTyping, TypedTextBecomesFormulaCharacters)
{
    UseFormulaFamily();
    CEditEditMath block;
    block.InitDefaultContent();
    auto* formula = dynamic_cast<CEditMath*>(block.GetEditChild(0));
    ASSERT_NE(formula, nullptr);
    CCaret caret;
    caret.SetCaretNode(formula->GetEditChild(0));
    caret.m_logFont.lfHeight = -kEm;
    // Two 16-bit characters and one surrogate pair make three nodes, and so three undo records.
    CStringW typed(u"a+\U0001D465");
    CUndoGroup group;
    EXPECT_TRUE(caret.CaretNode()->InsertChars(&caret, &typed, &group));
    EXPECT_EQ(Describe(formula), "Math(a + \U0001D465 |)");
    EXPECT_NE(dynamic_cast<CEditMathChar*>(formula->GetEditChild(2)), nullptr);
    EXPECT_EQ(group.GetCount(), 3);

    // The Enter key is refused inside a formula and adds no slot.
    EXPECT_FALSE(caret.CaretNode()->InsertLineBreak(&caret, &group));
    EXPECT_EQ(formula->GetSlotCount(), 1);

    // Deleting backward removes the whole surrogate pair, because it is one node.
    EXPECT_TRUE(caret.CaretNode()->DeleteBackward(&caret, &group));
    EXPECT_EQ(Describe(formula), "Math(a + |)");
}

// The formula editor draws through code page 932 and leaves answers in their own colour; the
// problem editor draws UTF-16 and shows answers red.
TEST(FormulaDrawing, AnswerColourFollowsTheTextOutputOption)
{
    for (const bool wide : {true, false}) {
        std::unique_ptr<CEditMath> formula = FormulaFromMathML(u"<math><mrow qntype='cyukai'><mn>7</mn></mrow></math>");
        SetHeights(formula.get(), kEm);
        CRecordingDC dc;
        CDisplayMap map = IdentityMap();
        MeasureAndLayout(formula.get(), &dc, &map);
        LAYOUT_CONTEXT draw;
        draw.options.wideTextOut = wide;
        formula->Draw(&dc, &map, &draw);
        std::vector<GdiCall> texts = dc.CallsOf(wide ? GdiOp::TextOutW : GdiOp::TextOutA);
        ASSERT_EQ(texts.size(), 1u) << wide;
        // In COLORREF's 0x00BBGGRR order, 0x0000FF is red; the narrow path leaves the answer at 0.
        EXPECT_EQ(texts[0].textColor, wide ? 0x0000FFu : 0u);
    }
}

TEST(FormulaRows, AFormulaSeesThroughToTheOverhangsOfItsEnds)
{
    CRecordingDC dc;
    dc.Rules().glyph = [](const LOGFONTA&, char16_t unit, ABC& abc) {
        // 'f' gets A -5 and C -9; every other character gets A -3 and C -4.
        abc = unit == u'f' ? ABC{-5, 40, -9} : ABC{-3, 50, -4};
        return true;
    };
    std::unique_ptr<CEditMath> formula = EmptyFormula();
    FillSlots(formula.get(), {u"jxf"});
    SetHeights(formula.get(), kEm);
    for (int i = 0; i < formula->GetChildCount(); ++i)
        formula->GetEditChild(i)->m_lf.Edit()->lfPitchAndFamily = 2;
    CDisplayMap map = IdentityMap();
    MeasureAndLayout(formula.get(), &dc, &map);
    // The left overhang comes from the first character, j (3), and the right from the last, f (9);
    // the x in the middle does not count.
    EXPECT_EQ(formula->LeftOverhang(), 3);
    EXPECT_EQ(formula->RightOverhang(), 9);
}

TEST(FormulaHitTest, ChildrenFirstThenTheRowEnds)
{
    std::unique_ptr<CEditMath> formula = EmptyFormula();
    auto* frac = AddTemplate<CEditFrac>(formula.get());
    FillSlots(frac, {u"ab", u"c"});
    SetHeights(formula.get(), kEm);
    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    MeasureAndLayout(formula.get(), &dc, &map);
    const EDIT_LINE* numerator = frac->GetRow(0);
    int after = -1;
    // In the numerator, a spans 0 to 50 and b spans 50 to 100, so x 60 hits b, and after comes
    // back 0 for this point.
    EXPECT_EQ(formula->HitTest(numerator->m_rcLayout.left + 60, numerator->m_rcLayout.top + 10, &after), frac->GetEditChild(1));
    EXPECT_EQ(after, 0);
    // At the end of the numerator row: its slot end, after it.
    EXPECT_EQ(frac->HitTest(numerator->m_rcLayout.right, numerator->m_rcLayout.top + 10, &after), frac->GetEditChild(2));
    EXPECT_EQ(after, 1);
    // A point outside every child and row finds nothing.
    EXPECT_EQ(frac->HitTest(5000, 5000, &after), nullptr);
}

// A formula in a line of text stands on the text's baseline.
TEST(FormulaInText, SharesTheBaselineOfTheLine)
{
    CEditSentence part;
    part.AppendChild(new CEditChar(u'a'));
    auto* formula = new CEditMath();
    formula->CreateDefaultSlots(0);
    FillSlots(formula, {u"x+1"});
    part.AppendChild(formula);
    part.AppendChild(new CEditChar(u'b'));
    part.AppendChild(new CEditCR());
    SetHeights(&part, kEm);
    // The formula's x is twice as tall as the other characters, yet every baseline checked below
    // is the same.
    formula->GetEditChild(0)->m_lf.Edit()->lfHeight = -200;
    CRecordingDC dc;
    CDisplayMap map = IdentityMap();
    LAYOUT_CONTEXT measure = MeasureContext(10000);
    measure.pageHeight = 100000;
    part.Measure(&dc, &map, &measure);
    LAYOUT_CONTEXT layout;
    layout.page = 1;
    part.Layout(&layout, 0);
    const int baseline = part.GetEditChild(0)->m_ptText.y;
    EXPECT_EQ(formula->GetEditChild(0)->m_ptText.y, baseline);
    EXPECT_EQ(formula->GetEditChild(2)->m_ptText.y, baseline);
    EXPECT_EQ(part.GetEditChild(2)->m_ptText.y, baseline);
    // x at 200 is 100 wide, '+' is 50 plus the operator's 100, and 1 is 50.
    EXPECT_EQ(formula->m_width, 100 + 150 + 50);
}
