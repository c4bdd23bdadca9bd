// Formula mode and the template frame, furigana and tables: what each command leaves in the
// paper, its undo groups and the places where it refuses.
#include "tests/view/view_fixture.h"

#include "math/formula.h"
#include "math/formula_family.h"
#include "math/math_templates.h"
#include "nodes/edit_table.h"
#include "nodes/page_furniture.h"
#include "nodes/ruby.h"

using namespace viewtest;

namespace {

// Command id that the tests below show inserting a fraction template: in text it wraps the
// template in a new formula, so the paragraph reads "math[frac |]".
constexpr int kFraction = 180;
// Command id that asks tables.matrixSize for a size before building; with the fixture's default
// matrixAnswer of false, only an empty formula is left.
constexpr int kSizedMatrix = 235;

// Routes every table and matrix dialog to fakes whose answers come from the fields below, and
// records the values each dialog was opened with, so a test can both script the user's answer and
// check what the view proposed.
class FormulaCommandTest : public ViewTest {
protected:
    FormulaCommandTest()
    {
        RegisterFormulaFamily();
        // The view reaches the dialogs only through m_tableDialogs, so from here on the lambdas
        // below answer for the user.
        view.m_tableDialogs = &tables;
        // The proposed size is ignored and nothing is written back; returning matrixAnswer (false
        // by default) makes the view see a cancelled dialog.
        tables.matrixSize = [this](int*, int*) { return matrixAnswer; };
        tables.tableSize = [this](int* rows, int* columns) {
            // Records the size the view proposes before anything is overwritten; the insert test
            // expects {2, 2} here.
            tableOpened = {*rows, *columns};
            // Returning false leaves rows and columns untouched, as a cancelled dialog would.
            if (!tableAnswer)
                return false;
            *rows = tableRows;
            *columns = tableColumns;
            return true;
        };
        tables.tableFormat = [this](int* frame, int* width) {
            // Records the frame flag and width the view offers, for example {1, the cell's current
            // width}, then always answers formatFrame and formatWidth and accepts.
            formatOpened = {*frame, *width};
            *frame = formatFrame;
            *width = formatWidth;
            return true;
        };
    }

    // Paragraphs are indexed among the root's edit children, so a page-break block inserted into
    // the root shifts the index of every paragraph after it.
    CEditNode* Part(int paragraph) { return document.root->GetEditChild(paragraph); }

    // The reading, the base and the ruby pair's place in its paragraph, as text.
    static std::u16string RubyBase(CEditNode* ruby)
    {
        std::u16string text;
        CEditNode* base = static_cast<CEditRuby*>(ruby)->GetBase();
        // Each base child adds its text, and a line-break node adds "|" instead, so a base holding
        // a, b, c and its closing break reads "abc|".
        for (int i = 0; i < base->GetChildCount(); ++i)
            text += base->GetEditChild(i)->HasKindFlags(EditKind::kLineBreak) ? u"|" : base->GetEditChild(i)->GetText().View();
        return text;
    }

    // Makes a ruby pair over the characters [from, to] of the paragraph and types its reading.
    void AddRuby(int paragraph, int from, int to, char16_t reading)
    {
        // The end of Select is exclusive, so to + 1 includes the character at to; AddRuby(0, 1, 2)
        // selects characters 1 and 2.
        Select(paragraph, from, to + 1);
        ASSERT_TRUE(view.OnCommand(ViewCommand::kFurigana));
        // After kFurigana the caret sits in the new pair's reading, so this character becomes the
        // reading.
        view.OnChar(reading);
    }

    bool matrixAnswer = false;
    FakeTableDialogs tables;
    // With tableAnswer true and 2 × 2 as the defaults, table insertion succeeds unless a test
    // changes them.
    bool tableAnswer = true;
    int tableRows = 2;
    int tableColumns = 2;
    // Stays {0, 0} until the size dialog is opened, which lets a test prove the dialog never
    // appeared.
    std::pair<int, int> tableOpened{};
    int formatFrame = 0;
    int formatWidth = 0;
    std::pair<int, int> formatOpened{};
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Formula mode and the template frame

TEST_F(FormulaCommandTest, TemplateInTextIsOneGroupThatOneUndoRemoves)
{
    Build({u"abc"});
    PlaceCaret(0, 1);
    // With the caret before b, the new formula goes between a and b, and the caret moves into the
    // fraction.
    ASSERT_TRUE(view.OnCommand(kFraction));
    EXPECT_EQ(Describe(Part(0)), "c:a math[frac |] c:b c:c |");
    EXPECT_TRUE(view.GetCaret().CaretNode()->GetEditParent()->IsKind(EditKind::kFrac));
    EXPECT_EQ(document.groups.size(), 1u);
    EXPECT_TRUE(document.modified);

    // The whole insertion is one undo group, so a single undo removes the formula and a single
    // redo rebuilds it.
    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Describe(Part(0)), "c:a c:b c:c |");
    view.OnCommand(ViewCommand::kEditRedo);
    EXPECT_EQ(Describe(Part(0)), "c:a math[frac |] c:b c:c |");
}

TEST_F(FormulaCommandTest, TemplateReplacesTheSelectionAndOneUndoRestoresIt)
{
    Build({u"abcd"});
    // Characters 1 and 2 (b and c) are selected; they are deleted and the formula takes their
    // place, all within the same single group.
    Select(0, 1, 3);
    ASSERT_TRUE(view.OnCommand(kFraction));
    EXPECT_EQ(Describe(Part(0)), "c:a math[frac |] c:d |");
    EXPECT_EQ(document.groups.size(), 1u);
    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Describe(Part(0)), "c:a c:b c:c c:d |");
}

TEST_F(FormulaCommandTest, CancelledMatrixLeavesAnEmptyFormulaThatOneUndoRemoves)
{
    Build({u"ab"});
    PlaceCaret(0, 1);
    ASSERT_TRUE(view.OnCommand(kSizedMatrix));
    // A cancelled matrix dialog still leaves the formula wrapper, empty, and that insertion counts
    // as the one group.
    EXPECT_EQ(Describe(Part(0)), "c:a math[|] c:b |");
    EXPECT_EQ(document.groups.size(), 1u);
    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Describe(Part(0)), "c:a c:b |");
}

TEST_F(FormulaCommandTest, MatrixSizeOutsideTheDialogsRangeBuildsNothing)
{
    Build({u"ab"});
    // Each size (zero rows, negative columns, 100 rows) is accepted by the fake but builds no
    // matrix, leaving the same empty formula as a cancel.
    for (auto [rows, columns] : {std::pair{0, 2}, {2, -1}, {100, 1}}) {
        tables.matrixSize = [rows, columns](int* r, int* c) {
            *r = rows;
            *c = columns;
            return true;
        };
        PlaceCaret(0, 1);
        ASSERT_TRUE(view.OnCommand(kSizedMatrix));
        EXPECT_EQ(Describe(Part(0)), "c:a math[|] c:b |");
        // Undoing after each pass returns the paragraph to "c:a c:b |" so the next size starts
        // from the same text.
        view.OnCommand(ViewCommand::kEditUndo);
    }
}

TEST_F(FormulaCommandTest, FormulaModeOnAndOffMakesTwoGroupsThatUndoAndRedo)
{
    Build({u"ab"});
    PlaceCaret(0, 1);
    // Kept so the test can check that leaving formula mode puts the caret back on the same b node.
    CEditNode* b = At(0, 1);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kMathMode));
    EXPECT_EQ(Describe(Part(0)), "c:a math[|] c:b |");
    EXPECT_EQ(view.OnUpdateCommand(ViewCommand::kMathMode).check, 1);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kMathMode));
    EXPECT_EQ(Describe(Part(0)), "c:a c:b |");
    EXPECT_EQ(view.GetCaret().CaretNode(), b);
    EXPECT_EQ(view.OnUpdateCommand(ViewCommand::kMathMode).check, 0);
    // Entering and leaving are separate groups, so the two undos below step back through them one
    // at a time.
    EXPECT_EQ(document.groups.size(), 2u);
    // Entering and leaving formula mode does not mark the paper modified.
    EXPECT_FALSE(document.modified);

    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Describe(Part(0)), "c:a math[|] c:b |");
    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Describe(Part(0)), "c:a c:b |");
    view.OnCommand(ViewCommand::kEditRedo);
    EXPECT_EQ(Describe(Part(0)), "c:a math[|] c:b |");
    view.OnCommand(ViewCommand::kEditRedo);
    EXPECT_EQ(Describe(Part(0)), "c:a c:b |");
}

TEST_F(FormulaCommandTest, FormulaModeSwapsTheTypingFontsAndInputStates)
{
    Build({u"ab"});
    PlaceCaret(0, 1);
    view.UpdateCaret(TRUE);
    // The input method is opened while the caret is in text, so the text-side state recorded on
    // entering formula mode is 1.
    view.OnImeOpenStatus(true);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kMathMode));
    // Entering formula mode stores the text state and closes the input method for the formula.
    EXPECT_EQ(view.GetImeOpenText(), 1);
    EXPECT_FALSE(view.IsImeOpen());
    view.OnChar(u'x');
    EXPECT_EQ(Describe(Part(0)), "c:a math[m:x |] c:b |");
    // Characters typed inside the formula get an italic caret font.
    EXPECT_EQ(view.GetCaret().m_logFont.lfItalic, 1);
    // Opening the input method in a formula is remembered for the next formula.
    view.OnImeOpenStatus(true);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kMathMode));
    EXPECT_EQ(view.GetImeOpenMath(), 1);
    EXPECT_TRUE(view.IsImeOpen());
    view.OnChar(u'y');
    // The y typed after leaving formula mode lands in the text after the formula, not inside it.
    EXPECT_EQ(Describe(Part(0)), "c:a math[m:x |] c:y c:b |");

    // The idle update of the command follows the caret in and out of the formula.
    view.OnImeOpenStatus(false);
    // Child 1 of the formula is its line end, after m:x, so the caret is back inside the formula
    // without any command.
    view.SetCaretNode(At(0, 1)->GetEditChild(1));
    view.UpdateCaret(TRUE);
    view.OnUpdateCommand(ViewCommand::kMathMode);
    EXPECT_TRUE(view.IsImeOpen());
    PlaceCaret(0, 0);
    view.UpdateCaret(TRUE);
    view.OnUpdateCommand(ViewCommand::kMathMode);
    EXPECT_FALSE(view.IsImeOpen());
}

// Leaving formula mode from inside a fraction leaves the whole formula, not just the fraction.
TEST_F(FormulaCommandTest, LeavingFromANestedFractionGoesAfterTheOuterFormula)
{
    Build({u"ab"});
    PlaceCaret(0, 1);
    ASSERT_TRUE(view.OnCommand(kFraction));
    view.OnChar(u'x');
    ASSERT_TRUE(view.GetCaret().CaretNode()->GetEditParent()->IsKind(EditKind::kFrac));
    ASSERT_TRUE(view.OnCommand(ViewCommand::kMathMode));
    // At(0, 2) is b, the node right after the outer formula.
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 2));
    EXPECT_EQ(Text(0), u"ab|");
}

TEST_F(FormulaCommandTest, PageBreakBlockRefusesFormulaModeAndTemplates)
{
    Build({u"ab"});
    // Fill gives the page-break block one child, its mark, which takes the caret; it is appended
    // as the last paragraph.
    auto* pageBreak = new CEditKaiPage();
    pageBreak->Fill();
    document.root->AppendChild(pageBreak);
    view.OnUpdate(UpdateHint::kAll);
    view.SetCaretNode(pageBreak->GetEditChild(0));
    // Each command, formula mode or a template id, must leave the block with its single child and
    // record no undo group.
    for (int id : {ViewCommand::kMathMode, kFraction, 237}) {
        SCOPED_TRACE(id);
        view.OnCommand(id);
        EXPECT_EQ(pageBreak->GetChildCount(), 1);
        EXPECT_TRUE(document.groups.empty());
    }
}

TEST_F(FormulaCommandTest, FormulaModeIsCheckedExactlyInAFormula)
{
    Build({u"ab"});
    // Without a caret the command is disabled.
    view.SetCaretNode(nullptr);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kMathMode).enabled);
    PlaceCaret(0, 0);
    CMD_UI_STATE state = view.OnUpdateCommand(ViewCommand::kMathMode);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.check, 0);
    // Inserting a fraction leaves the caret inside a formula, so the same query now reports check
    // 1.
    ASSERT_TRUE(view.OnCommand(kFraction));
    state = view.OnUpdateCommand(ViewCommand::kMathMode);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.check, 1);
}

// ---------------------------------------------------------------------------------------------
// Furigana

TEST_F(FormulaCommandTest, ThreeCharactersBecomeOneRubyWithOneUndo)
{
    Build({u"xabcy"});
    // Characters 1 to 3 of "xabcy" (a, b, c) are selected, so the paragraph becomes x, the ruby
    // pair, y and its line end: four children.
    Select(0, 1, 4);
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kFurigana).enabled);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kFurigana));
    ASSERT_EQ(Part(0)->GetChildCount(), 4);
    CEditNode* ruby = At(0, 1);
    ASSERT_TRUE(ruby->IsKind(EditKind::kRuby));
    EXPECT_EQ(RubyBase(ruby), u"abc|");
    CEditNode* reading = ruby->GetEditChild(CEditRuby::kReadingIndex);
    EXPECT_EQ(reading->GetChildCount(), 1);
    // The reading starts with only its line end, which takes the caret, and the selection is
    // cleared.
    EXPECT_EQ(view.GetCaret().CaretNode(), reading->GetEditChild(0));
    EXPECT_EQ(view.GetCaret().AnchorNode(), nullptr);
    // The reading's line end and the reading itself are made at half the default heights of
    // CEditCR and CEditRubyText.
    EXPECT_EQ(reading->GetEditChild(0)->m_lf->lfHeight, CEditCR().m_lf->lfHeight / 2);
    EXPECT_EQ(reading->m_lf->lfHeight, CEditRubyText().m_lf->lfHeight / 2);
    EXPECT_EQ(document.groups.size(), 1u);
    EXPECT_TRUE(document.modified);

    view.OnChar(u'k');
    EXPECT_EQ(reading->GetEditChild(0)->GetText().View(), u"k");
    // The typed k is a group of its own, so two undos are needed: one for the reading and one for
    // the ruby pair.
    view.OnCommand(ViewCommand::kEditUndo);
    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Text(0), u"xabcy|");
}

TEST_F(FormulaCommandTest, FuriganaLeavesAFormulaInTheSelectionInThePaper)
{
    Build({u"abcd"});
    PlaceCaret(0, 2);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kMathMode));
    view.OnChar(u'x');
    ASSERT_TRUE(view.OnCommand(ViewCommand::kMathMode));
    ASSERT_EQ(Describe(Part(0)), "c:a c:b math[m:x |] c:c c:d |");
    // The selection spans a, b, the formula and c; the ruby takes only the text (abc), and the
    // formula stays in the paper after the pair.
    Select(0, 0, 4);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kFurigana));
    EXPECT_EQ(Describe(Part(0)), "node math[m:x |] c:d |");
    EXPECT_EQ(RubyBase(At(0, 0)), u"abc|");
    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Describe(Part(0)), "c:a c:b math[m:x |] c:c c:d |");
}

TEST_F(FormulaCommandTest, FuriganaOnNothingCopyableDoesNothing)
{
    Build({u"ab"});
    PlaceCaret(0, 1);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kMathMode));
    view.OnChar(u'x');
    view.OnChar(u'y');
    // A selection of a formula's contents.
    CEditNode* formula = At(0, 1);
    // Selects from the formula's line end (child 2) back to x (child 0), which lies wholly inside
    // the formula.
    view.PlaceCaret(formula->GetEditChild(2), formula->GetEditChild(0));
    const size_t groups = document.groups.size();
    // The command still returns true, but it changes nothing and records no group.
    ASSERT_TRUE(view.OnCommand(ViewCommand::kFurigana));
    EXPECT_EQ(Describe(Part(0)), "c:a math[m:x m:y |] c:b |");
    EXPECT_EQ(document.groups.size(), groups);
}

TEST_F(FormulaCommandTest, RemovingFuriganaFromTheReadingAndAcrossTwoPairs)
{
    Build({u"abcdef"});
    AddRuby(0, 1, 2, u'k');
    AddRuby(0, 3, 4, u'm');  // a b|c ruby d e → indexes shift: a [bc] d e f
    // After the first pair the paragraph reads a, [bc], d, e, f, so indexes 3 and 4 are e and f,
    // and the second pair covers them.
    ASSERT_EQ(Describe(Part(0)), "c:a node c:d node |");

    // The caret in the first pair's reading.
    CEditNode* first = At(0, 1);
    view.PlaceCaret(first->GetEditChild(CEditRuby::kReadingIndex)->GetEditChild(0));
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kRemoveFurigana).enabled);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kRemoveFurigana));
    // Removing from inside the reading unwraps only that pair, restoring b and c as plain
    // characters.
    EXPECT_EQ(Describe(Part(0)), "c:a c:b c:c c:d node |");
    // The caret lands on d, the node right after the restored base.
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 3));
    view.OnCommand(ViewCommand::kEditUndo);
    ASSERT_EQ(Describe(Part(0)), "c:a node c:d node |");

    // A selection over both pairs.
    Select(0, 0, 4);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kRemoveFurigana));
    EXPECT_EQ(Text(0), u"abcdef|");
    EXPECT_EQ(view.GetCaret().AnchorNode(), nullptr);
    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Describe(Part(0)), "c:a node c:d node |");

    // Outside a ruby and without a selection there is nothing to remove.
    PlaceCaret(0, 0);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kRemoveFurigana).enabled);
}

// ---------------------------------------------------------------------------------------------
// Tables

TEST_F(FormulaCommandTest, TableInsertOpensAtTwoByTwoAndPutsTheCaretInTheFirstCell)
{
    Build({u"ab"});
    PlaceCaret(0, 1);
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kInsertTable).enabled);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertTable));
    // The size dialog is offered 2 × 2 as its starting size.
    EXPECT_EQ(tableOpened, (std::pair{2, 2}));
    auto* table = dynamic_cast<CEditTable*>(At(0, 1));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRows(), 2);
    EXPECT_EQ(table->GetColumns(), 2);
    // The caret goes to the first child of cell (0, 0), and the format command becomes available
    // inside the table.
    EXPECT_EQ(view.GetCaret().CaretNode(), table->GetCell(0, 0)->GetEditChild(0));
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kTableFormat).enabled);
    EXPECT_TRUE(document.modified);
    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Describe(Part(0)), "c:a c:b |");
}

TEST_F(FormulaCommandTest, CancelledTableKeepsTheDeletionUndoable)
{
    Build({u"abcd"});
    // b and c are selected; they are deleted before the size dialog is asked.
    Select(0, 1, 3);
    tableAnswer = false;
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertTable));
    // Cancelling keeps the deletion, which stays one undoable group.
    EXPECT_EQ(Text(0), u"ad|");
    ASSERT_EQ(document.groups.size(), 1u);
    view.OnCommand(ViewCommand::kEditUndo);
    EXPECT_EQ(Text(0), u"abcd|");

    // A size the dialog would refuse builds nothing either.
    tableAnswer = true;
    // A zero row count is accepted by the fake but builds nothing; the undo above had already
    // restored "abcd".
    tableRows = 0;
    PlaceCaret(0, 1);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertTable));
    EXPECT_EQ(Text(0), u"abcd|");
}

TEST_F(FormulaCommandTest, TableIsRefusedOnAPageBreakMarkBeforeItDeletesTheSelection)
{
    Build({u"ab", u"cd"});
    auto* pageBreak = new CEditKaiPage();
    pageBreak->Fill();
    // The block goes to index 1 of the root, between the two paragraphs; its mark is its only
    // child.
    document.root->InsertChildAt(1, pageBreak);
    view.OnUpdate(UpdateHint::kAll);
    CEditNode* mark = pageBreak->GetEditChild(0);

    // The caret on the mark, alone and with a selection reaching back into the text before it.
    for (CEditNode* anchor : {static_cast<CEditNode*>(nullptr), At(0, 1)}) {
        SCOPED_TRACE(anchor != nullptr ? "with a selection" : "without a selection");
        view.PlaceCaret(mark, anchor);
        EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kInsertTable).enabled);
        EXPECT_FALSE(view.OnCommand(ViewCommand::kInsertTable));
        // The handler itself refuses too, whoever calls it.
        view.OnInsertTable();
        // The size dialog was never opened, and the selected text before the mark is still there.
        EXPECT_EQ(tableOpened, (std::pair{0, 0}));
        EXPECT_EQ(Text(0), u"ab|");
        EXPECT_EQ(pageBreak->GetChildCount(), 1);
        EXPECT_TRUE(document.groups.empty());
        EXPECT_FALSE(document.modified);
    }
}

TEST_F(FormulaCommandTest, TableFormatAppliesToTheWholeTableAsOneGroup)
{
    Build({u"ab"});
    PlaceCaret(0, 1);
    // A 3 × 3 table; the caret is then put in the middle cell so the command acts from inside the
    // table.
    tableRows = 3;
    tableColumns = 3;
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertTable));
    auto* table = dynamic_cast<CEditTable*>(At(0, 1));
    ASSERT_NE(table, nullptr);
    view.SetCaretNode(table->GetCell(1, 1)->GetEditChild(0));
    // Clearing modified and noting the group count means only the format change is measured below.
    document.modified = false;
    const size_t groups = document.groups.size();

    formatFrame = 0;
    const int cellWidth = table->GetCell(1, 1)->BorderRecord().m_borderWidth;
    ASSERT_TRUE(view.OnCommand(ViewCommand::kTableFormat));
    // The dialog is offered the frame switched on and the current width of the caret's cell.
    EXPECT_EQ(formatOpened, (std::pair{1, cellWidth}));
    EXPECT_EQ(table->BorderRecord().m_borderStyle, 0);
    // Frame 0 sets style 0 and width 0 on the table and on every child, not only the caret's cell.
    for (int i = 0; i < table->GetChildCount(); ++i) {
        EXPECT_EQ(table->GetEditChild(i)->BorderRecord().m_borderStyle, 0);
        EXPECT_EQ(table->GetEditChild(i)->BorderRecord().m_borderWidth, 0);
    }
    EXPECT_TRUE(document.modified);
    // Formatting the whole table is a single group.
    ASSERT_EQ(document.groups.size(), groups + 1);

    view.OnCommand(ViewCommand::kEditUndo);
    // One undo restores the solid frame on every child.
    for (int i = 0; i < table->GetChildCount(); ++i)
        EXPECT_EQ(table->GetEditChild(i)->BorderRecord().m_borderStyle, CEditTable::kSolidFrame);

    // The frame back on with a width of its own.
    formatFrame = 1;
    // With the frame on and width 53, both the table and its corner cell take that width, and the
    // style goes back to solid.
    formatWidth = 53;
    ASSERT_TRUE(view.OnCommand(ViewCommand::kTableFormat));
    EXPECT_EQ(table->BorderRecord().m_borderWidth, 53);
    EXPECT_EQ(table->GetCell(2, 2)->BorderRecord().m_borderWidth, 53);
    EXPECT_EQ(table->GetCell(0, 0)->BorderRecord().m_borderStyle, CEditTable::kSolidFrame);

    PlaceCaret(0, 0);
    // With the caret outside any table, table format is disabled.
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kTableFormat).enabled);
}
