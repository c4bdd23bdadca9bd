// In-text answers, page breaks and underline numbering: the places where each command is
// refused, what it makes of the paper, and exact undo and redo of each through the view's replay.
#include "tests/view/formatting_fixture.h"

#include "nodes/labelled_underline.h"
#include "nodes/page_furniture.h"

using namespace viewtest;

namespace {

// Writes a node's children as space-separated tokens. Answers, formula answers, parts and formulas
// recurse inside brackets, line breaks print as "|", and any other node prints its text with
// non-ASCII characters as '?'. For example, a part holding a, an answer with only its line break,
// b and a line break gives "a answer[|] b |".
std::string Children(const CEditNode* node)
{
    std::string out;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const CEditNode* child = node->GetEditChild(i);
        // The separator is added before the kind is looked at, so a node of an unlisted kind with
        // no text still leaves an extra space.
        if (!out.empty())
            out += ' ';
        switch (static_cast<uint32_t>(child->GetKind())) {
        case EditKind::kCyukai: out += "answer[" + Children(child) + "]"; break;
        case EditKind::kMathCyukai: out += "manswer[" + Children(child) + "]"; break;
        case EditKind::kKaiPage: out += "pagebreak"; break;
        case EditKind::kSentence: out += "part[" + Children(child) + "]"; break;
        case EditKind::kMath: out += "math[" + Children(child) + "]"; break;
        // A paragraph line break and a formula line break both print as "|", so the expected
        // strings read the same inside and outside formulas.
        case EditKind::kCR:
        case EditKind::kMathCR: out += "|"; break;
        default:
            for (char16_t c : child->GetText().View())
                out += c < 0x80 ? static_cast<char>(c) : '?';
            break;
        }
    }
    return out;
}

}  // namespace

TEST_F(FormattingTest, ShowingAndHidingAnswersChangesNoNodeNorTheModifiedFlag)
{
    Build({u"a"});
    // The option is switched on first, so the command's first press must turn it off and the
    // second press must bring it back.
    ProblemEditorRenderOptions().inTextAnswers = true;
    const std::string before = Snapshot();
    ASSERT_TRUE(view.OnCommand(ViewCommand::kViewInTextAnswers));
    EXPECT_FALSE(ProblemEditorRenderOptions().inTextAnswers);
    EXPECT_EQ(view.OnUpdateCommand(ViewCommand::kViewInTextAnswers).check, 0);
    EXPECT_EQ(Snapshot(), before);
    // Toggling the display records no undo group and leaves the document unmodified, and the
    // snapshot shows no node changed.
    EXPECT_TRUE(document.groups.empty());
    EXPECT_FALSE(document.modified);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kViewInTextAnswers));
    EXPECT_TRUE(ProblemEditorRenderOptions().inTextAnswers);
}

TEST_F(FormattingTest, ASecondAnswerPressStepsOutWithoutAChange)
{
    Build({u"ab"});
    // The caret stands on 'b', so the answer is inserted between 'a' and 'b'.
    PlaceCaret(0, 1);
    const std::string before = Snapshot();
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInTextAnswer));
    // A new answer holds only its own line break, and the caret is left on that break.
    EXPECT_EQ(Children(document.root->GetEditChild(0)), "a answer[|] b |");
    EXPECT_EQ(view.GetCaret().CaretNode()->GetEditParent(), At(0, 1));  // typing goes into the answer
    // A check of 1 reports that the caret is inside an answer, which is also what enables the
    // remove command.
    EXPECT_EQ(view.OnUpdateCommand(ViewCommand::kInTextAnswer).check, 1);
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kRemoveInTextAnswer).enabled);
    ASSERT_EQ(document.groups.size(), 1u);
    EXPECT_TRUE(document.modified);
    const std::string after = Snapshot();

    // Pressing again inside the answer only moves the caret to 'b' after it, and adds no node and
    // no undo group.
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInTextAnswer));
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 2));
    EXPECT_EQ(Snapshot(), after);
    EXPECT_EQ(document.groups.size(), 1u);
    // "before" was taken ahead of the first press, so the single group must undo to the paper
    // without the answer.
    ExpectExactUndoRedo(before, "answer");
}

TEST_F(FormattingTest, InAFormulaTheAnswerIsTheFormulaVariant)
{
    Build({u"a"});
    // The paper is now formula, a, line break; the formula's children are x and y.
    At(0, 0)->InsertBefore(NewFormula(u"xy"));
    view.SetCaretNode(At(0, 0)->GetEditChild(1));  // before y
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInTextAnswer));
    // Inside a formula the command makes the formula answer kind, placed between x and y.
    EXPECT_EQ(Children(document.root->GetEditChild(0)), "math[x manswer[|] y |] a |");
}

TEST_F(FormattingTest, ParenthesesWrapTheSelectionIntoAnAnswerUndoneInOneStep)
{
    Build({u"zABCw"});
    // The selection covers A, B and C at indices 1 to 3.
    Select(0, 1, 4);
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kParenConvert).enabled);
    const std::string before = Snapshot();
    ASSERT_TRUE(view.OnCommand(ViewCommand::kParenConvert));
    // The parentheses stand outside the new answer, and the three characters move inside it ahead
    // of the answer's line break.
    EXPECT_EQ(Children(document.root->GetEditChild(0)), "z ( answer[A B C |] ) w |");
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 2)->GetEditChild(0));
    ASSERT_EQ(document.groups.size(), 1u);
    ExpectExactUndoRedo(before, "parentheses");
    // This extra undo returns straight to the plain text, which shows that the wrap and the
    // parentheses form one group.
    view.OnEditUndo();
    EXPECT_EQ(Text(0), u"zABCw|");
}

TEST_F(FormattingTest, ParenthesesAreRefusedAcrossALineBreakAndInsideAnAnswer)
{
    Build({u"abcd"});
    CEditNode* part = document.root->GetEditChild(0);
    // The part now reads a b | c d |, with the break at index 2.
    part->InsertChildAt(2, new CEditCR());  // a b | c d |
    Select(0, 1, 4);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kParenConvert).enabled);
    EXPECT_FALSE(view.OnCommand(ViewCommand::kParenConvert));
    Select(0, 0, 2);
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kParenConvert).enabled);

    auto* answer = new CEditCyukai();
    AddChars(answer, u"xy");
    answer->AddLineBreak(0);
    part->InsertChildAt(0, answer);
    // The selection runs from x to y inside an answer, where a wrap is refused although no line
    // break lies between them.
    view.PlaceCaret(answer->GetEditChild(1), answer->GetEditChild(0));
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kParenConvert).enabled);
    // None of the refused attempts records an undo group.
    EXPECT_TRUE(document.groups.empty());
}

TEST_F(FormattingTest, DissolvingAnAnswerKeepsAllItsContent)
{
    // Each case builds an answer before 'b' with the given content, then dissolves it from its
    // first child.
    const struct {
        const char* name;
        std::u16string inside;
        bool innerBreak;
        std::string expected;
    } cases[] = {
        {"empty answer", u"", false, "a b |"},
        {"plain answer", u"xy", false, "a x y b |"},
        {"a line break inside", u"xy", true, "a x | y b |"},
    };
    for (const auto& c : cases) {
        // The paper is reset each round, so the group count checked below starts from zero.
        ResetPaper();
        Build({u"ab"});
        auto* answer = new CEditCyukai();
        AddChars(answer, c.inside);
        if (c.innerBreak)
            answer->InsertChildAt(1, new CEditCR());
        answer->AddLineBreak(0);
        At(0, 1)->InsertBefore(answer);
        view.SetCaretNode(answer->GetEditChild(0));
        const std::string before = Snapshot();
        ASSERT_TRUE(view.OnCommand(ViewCommand::kRemoveInTextAnswer)) << c.name;
        // Only the answer's closing line break goes; an inner break stays, so "xy" with a break
        // dissolves to "a x | y b |".
        EXPECT_EQ(Children(document.root->GetEditChild(0)), c.expected) << c.name;
        EXPECT_EQ(view.GetCaret().CaretNode()->GetText().View(), u"b") << c.name;
        ASSERT_EQ(document.groups.size(), 1u) << c.name;
        EXPECT_TRUE(document.modified) << c.name;
        ExpectExactUndoRedo(before, c.name);
    }
    // On 'a', outside every answer, dissolving is not offered.
    PlaceCaret(0, 0);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kRemoveInTextAnswer).enabled);
}

// --- page breaks

TEST_F(FormattingTest, APageBreakStandsBeforeThePartOfTheCaret)
{
    Build({u"question", u"answer"});
    // The caret is in the second part, so the break goes between the two parts as a new root
    // child.
    PlaceCaret(1, 2);
    CEditNode* caret = view.GetCaret().CaretNode();
    const std::string before = Snapshot();
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
    ASSERT_EQ(document.root->GetChildCount(), 3);
    EXPECT_TRUE(document.root->GetEditChild(1)->IsKind(EditKind::kKaiPage));
    // The inserted block is not empty.
    EXPECT_GT(document.root->GetEditChild(1)->GetChildCount(), 0);  // filled
    EXPECT_EQ(view.GetCaret().CaretNode(), caret);  // the caret does not move
    ASSERT_EQ(document.groups.size(), 1u);
    EXPECT_TRUE(document.modified);
    ExpectExactUndoRedo(before, "page break");

    // Inside the block: it is removed, the caret goes to the part after it.
    view.SetCaretNode(document.root->GetEditChild(1)->GetFirstInner());
    // With the caret inside the block, insertion is refused and only deletion is offered.
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kInsertPageBreak).enabled);
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kDeletePageBreak).enabled);
    const std::string withBreak = Snapshot();
    ASSERT_TRUE(view.OnCommand(ViewCommand::kDeletePageBreak));
    EXPECT_EQ(document.root->GetChildCount(), 2);
    // After the block goes, At(1, 0) is the first character of the part that followed it.
    EXPECT_EQ(view.GetCaret().CaretNode(), At(1, 0));
    ExpectExactUndoRedo(withBreak, "page break removed");
}

TEST_F(FormattingTest, PageBreakCommandsAreRefusedOutsideTheirPlaces)
{
    Build({u"a"});
    auto* box = new CEditGai();
    AddChars(box, u"z");
    AddCR(box);
    document.root->AppendChild(box);
    // The caret is inside the text box appended as root child 1, where neither page break command
    // applies.
    PlaceCaret(1, 0);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kInsertPageBreak).enabled);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kDeletePageBreak).enabled);
    EXPECT_FALSE(view.OnCommand(ViewCommand::kInsertPageBreak));
    PlaceCaret(0, 0);
    // A plain part with no page break before it gives nothing to delete.
    EXPECT_FALSE(view.OnCommand(ViewCommand::kDeletePageBreak));
    // With no caret at all, insertion is not offered either.
    view.SetCaretNode(nullptr);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kInsertPageBreak).enabled);
    EXPECT_TRUE(document.groups.empty());
    EXPECT_FALSE(document.modified);
}

// --- underline numbering

TEST_F(FormattingTest, NumberingIsRefusedWhereTheRunCannotBeNumbered)
{
    using Place = std::function<void()>;
    // Builds a paper with a container holding x, y, z and a line break before 'a', then selects
    // from x to z inside the container.
    auto inContainer = [this](CEditNode* container) {
        Build({u"a"});
        AddChars(container, u"xyz");
        AddCR(container);
        At(0, 0)->InsertBefore(container);
        view.PlaceCaret(container->GetEditChild(2), container->GetEditChild(0));
    };
    // Each case places a selection; "enabled" says whether numbering may be applied there.
    const struct {
        const char* name;
        Place place;
        bool enabled;
    } cases[] = {
        {"plain text", [&] { Build({u"abc"}); Select(0, 0, 2); }, true},
        {"ending with a paragraph's line break",
         [&] {
             Build({u"abcd"});
             document.root->GetEditChild(0)->InsertChildAt(2, new CEditCR());
             // The selection a, b and the break at index 2 ends on the paragraph's line break,
             // which is allowed.
             Select(0, 0, 3);
         },
         true},
        {"a line break inside",
         [&] {
             Build({u"abcd"});
             document.root->GetEditChild(0)->InsertChildAt(2, new CEditCR());
             // Indices 0 to 3 run past the break onto 'c', so the run holds a line break inside
             // it.
             Select(0, 0, 4);
         },
         false},
        {"only a line break at the start", [&] { Build({u""}); Select(0, 0, 0); }, false},
        {"no selection", [&] { Build({u"abc"}); PlaceCaret(0, 1); }, false},
        {"in-text answer", [&] { inContainer(new CEditCyukai()); }, false},
        {"labelled underline", [&] { inContainer(new CEditKasen()); }, false},
        {"formula",
         [&] {
             Build({u"a"});
             CEditMath* formula = NewFormula(u"xyz");
             At(0, 0)->InsertBefore(formula);
             view.PlaceCaret(formula->GetEditChild(2), formula->GetEditChild(0));
         },
         false},
        {"text box",
         [&] {
             Build({u"a"});
             auto* box = new CEditGai();
             AddChars(box, u"xyz");
             AddCR(box);
             document.root->AppendChild(box);
             Select(1, 0, 2);
         },
         false},
        {"name field",
         [&] {
             Build({u"a"});
             auto* field = new CEditKimeiran();
             AddChars(field, u"xyz");
             AddCR(field);
             document.root->AppendChild(field);
             Select(1, 0, 2);
         },
         false},
    };
    for (const auto& c : cases) {
        // Resetting first makes each case's group count start from zero.
        ResetPaper();
        c.place();
        EXPECT_EQ(view.OnUpdateCommand(ViewCommand::kInsertUnderlineNumber).enabled, c.enabled) << c.name;
        EXPECT_EQ(view.OnUpdateCommand(ViewCommand::kUnderlineNumberSettingsContext).enabled, c.enabled) << c.name;
        // The plain settings command stays enabled in every case, since OK there can still change
        // the defaults, as the dialog test shows.
        EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kUnderlineNumberSettings).enabled) << c.name;
        EXPECT_EQ(view.OnCommand(ViewCommand::kInsertUnderlineNumber), c.enabled) << c.name;
        // Exactly one undo group is recorded when numbering succeeds, and none when it is refused.
        EXPECT_EQ(document.groups.size(), c.enabled ? 1u : 0u) << c.name;
    }
}

TEST_F(FormattingTest, NumberingAndItsRemovalUndoExactly)
{
    Build({u"abc"});
    // Selects 'a' and 'b' (indices 0 and 1); 'c' at index 2 stays outside.
    Select(0, 0, 2);
    const std::string before = Snapshot();
    // Removal is not offered before any numbering exists.
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kRemoveUnderlineNumber).enabled);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertUnderlineNumber));
    for (int i = 0; i < 2; ++i) {
        // These are the default values the command applies to each selected character.
        EXPECT_EQ(At(0, i)->Numbering().m_renbanType, 1) << i;
        EXPECT_EQ(At(0, i)->Numbering().m_renbanForce, -1) << i;
        EXPECT_EQ(At(0, i)->Numbering().m_renbanSize, 176) << i;
        EXPECT_EQ(At(0, i)->CharacterRecord().m_underlineStyle, 1) << i;
        EXPECT_EQ(At(0, i)->CharacterRecord().m_underlineWidth, 1) << i;
    }
    EXPECT_EQ(At(0, 2)->Numbering().m_renbanType, 0);
    // The command drops the selection, so the anchor is cleared.
    EXPECT_EQ(view.GetCaret().AnchorNode(), nullptr);
    ExpectExactUndoRedo(before, "numbering");

    // The selection is made again because the previous command cleared it.
    Select(0, 0, 2);
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kRemoveUnderlineNumber).enabled);
    const std::string numbered = Snapshot();
    ASSERT_TRUE(view.OnCommand(ViewCommand::kRemoveUnderlineNumber));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(At(0, i)->Numbering().m_renbanType, 0) << i;
        EXPECT_EQ(At(0, i)->CharacterRecord().m_underlineStyle, 0) << i;
        EXPECT_EQ(At(0, i)->CharacterRecord().m_underlineWidth, 0) << i;
    }
    ExpectExactUndoRedo(numbered, "numbering removed");
}

TEST_F(FormattingTest, TheSettingsDialogNumbersTheRunAndBecomesTheDefault)
{
    // The fake dialog records the values it is shown, returns "answer" in their place, and returns
    // "result".
    std::vector<UNDERLINE_NUMBER_VALUES> shown;
    UNDERLINE_NUMBER_VALUES answer;
    int result = IDOK;
    FakeFormattingDialogs dialogs;
    view.m_formattingDialogs = &dialogs;
    dialogs.underlineNumbers = [&](UNDERLINE_NUMBER_VALUES* values) {
        shown.push_back(*values);
        *values = answer;
        return result;
    };
    Build({u"abcdef"});
    // Kana numbering with a dashed underline.
    answer.kindIndex = 2;
    answer.underlineState = 3;
    answer.face = "Times New Roman";
    answer.size = 200;
    Select(0, 0, 2);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kUnderlineNumberSettings));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].newFlag, 0);  // a chosen node without numbering
    EXPECT_EQ(shown[0].kindIndex, 0);
    EXPECT_EQ(shown[0].underlineState, 0);
    // The kind maps to one more than the index (2 to 3, later 5 to 6 and 0 to 1), and underline
    // state 3 maps to style 4.
    EXPECT_EQ(At(0, 0)->Numbering().m_renbanType, 3);
    EXPECT_EQ(At(0, 0)->CharacterRecord().m_underlineStyle, 4);
    EXPECT_STREQ(At(0, 0)->Numbering().m_renbanFace, "Times New Roman");
    // "下線連番挿入" now applies the new defaults.
    Select(0, 3, 5);
    // The insert command now uses the values last accepted in the dialog.
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertUnderlineNumber));
    EXPECT_EQ(At(0, 3)->Numbering().m_renbanType, 3);
    EXPECT_EQ(At(0, 3)->CharacterRecord().m_underlineStyle, 4);
    EXPECT_EQ(At(0, 3)->Numbering().m_renbanSize, 200);

    // The dialog on a numbered run starts from the run.
    Select(0, 0, 2);
    answer.kindIndex = 5;  // the label text: applied, the defaults stay
    answer.labelText = u"問";
    answer.underlineState = 2;
    ASSERT_TRUE(view.OnCommand(ViewCommand::kUnderlineNumberSettingsContext));
    // On a numbered run, the dialog opens with that run's values: kind 2 and state 3 from the
    // first settings.
    EXPECT_EQ(shown[1].kindIndex, 2);
    EXPECT_EQ(shown[1].underlineState, 3);
    EXPECT_EQ(At(0, 0)->Numbering().m_renbanType, 6);
    EXPECT_EQ(At(0, 0)->Numbering().m_renbanString.View(), u"問");
    // Underline state 2 becomes width 3, as the mapping table further down also shows.
    EXPECT_EQ(At(0, 0)->CharacterRecord().m_underlineWidth, 3);
    Select(0, 3, 5);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertUnderlineNumber));
    // A label kind is applied to the run but not kept as the default, so inserting still gives
    // type 3.
    EXPECT_EQ(At(0, 3)->Numbering().m_renbanType, 3);  // still the kana default

    // Cancel changes nothing; OK where the run cannot be numbered changes only the defaults.
    const std::string before = Snapshot();
    result = IDCANCEL;
    // Cancel leaves the paper as it was.
    ASSERT_TRUE(view.OnCommand(ViewCommand::kUnderlineNumberSettings));
    EXPECT_EQ(Snapshot(), before);
    result = IDOK;
    answer.kindIndex = 0;
    answer.underlineState = 0;
    PlaceCaret(0, 1);
    const size_t groups = document.groups.size();
    ASSERT_TRUE(view.OnCommand(ViewCommand::kUnderlineNumberSettings));
    // With only a caret, the dialog is shown with newFlag 1; OK changes no node and records no
    // group.
    EXPECT_EQ(shown.back().newFlag, 1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(document.groups.size(), groups);
    Select(0, 3, 5);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertUnderlineNumber));
    // The defaults still changed: kind index 0 now inserts type 1.
    EXPECT_EQ(At(0, 3)->Numbering().m_renbanType, 1);
}

TEST_F(FormattingTest, TheDialogUnderlineStateMapsBothWays)
{
    UNDERLINE_NUMBER_VALUES seen;
    int answerState = 0;
    FakeFormattingDialogs dialogs;
    view.m_formattingDialogs = &dialogs;
    dialogs.underlineNumbers = [&](UNDERLINE_NUMBER_VALUES* values) {
        seen = *values;
        values->underlineState = answerState;
        return IDOK;
    };
    // Each record's style and width must reach the dialog as this state; styles 0 and 1 share a
    // state and only the width decides it, so (0, 3) and (1, 3) both give 2.
    const struct {
        int style, width, state;
    } in[] = {{1, 1, 0}, {2, 1, 1}, {1, 3, 2}, {4, 1, 3}, {3, 1, 4}, {5, 1, 5}, {6, 1, 6}, {7, 1, 7}, {0, 0, 0}, {0, 3, 2}};
    for (const auto& c : in) {
        CKasenRenbanProperties numbering;
        // The record is given type 1 and passed with first argument 0, the same pairing used for a
        // numbered run.
        numbering.m_renbanType = 1;
        CCharacterProperties underline;
        underline.m_underlineStyle = c.style;
        underline.m_underlineWidth = c.width;
        ASSERT_EQ(view.RunUnderlineNumberDialog(0, &numbering, &underline), IDOK);
        EXPECT_EQ(seen.underlineState, c.state) << c.style << "/" << c.width;
    }
    // States 0 to 7 map back to a style and width; 8 and -1 are outside the table and fall back to
    // style 1, width 1.
    const struct {
        int state, style, width;
    } out[] = {{0, 1, 1}, {1, 2, 1}, {2, 1, 3}, {3, 4, 1}, {4, 3, 1}, {5, 5, 1}, {6, 6, 1}, {7, 7, 1}, {8, 1, 1}, {-1, 1, 1}};
    for (const auto& c : out) {
        CKasenRenbanProperties numbering;
        CCharacterProperties underline;
        answerState = c.state;
        ASSERT_EQ(view.RunUnderlineNumberDialog(1, &numbering, &underline), IDOK);
        EXPECT_EQ(underline.m_underlineStyle, c.style) << c.state;
        EXPECT_EQ(underline.m_underlineWidth, c.width) << c.state;
    }
}
