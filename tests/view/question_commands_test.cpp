// The question structure commands (new, deleted and moved questions, text boxes, the field-sizing
// mode, floating-frame sides) and the number-label and points commands, driven on the controller.
#include "tests/view/view_fixture.h"

#include "nodes/floating_frame.h"
#include "nodes/page_furniture.h"
#include "nodes/question_numbers.h"
#include "platform/shell.h"

using namespace viewtest;

namespace {

// Fixture whose constructor sends every shell request (the confirmation boxes) through `requests`
// and `answer`, so a test can read the text, caption and style of each box and choose the reply
// before each command; the destructor puts the former handler back.
class QuestionTest : public ViewTest {
protected:
    QuestionTest()
    {
        // The handler reads `answer` at call time, so a test that changes `answer` between
        // commands changes the reply to the next box.
        previous = SetShellHandler([this](SHELL_REQUEST& request) {
            requests.push_back(request);
            return answer;
        });
    }
    // Restoring the former handler matters because the installed lambda holds `this`; a later
    // request would otherwise reach a destroyed fixture.
    ~QuestionTest() override { SetShellHandler(previous); }

    CEditPrint* Root() { return document.root.get(); }

    // An interleaved paper of `subs.size()` major questions, question q with subs[q - 1]
    // sub-questions; each part starts with a tag character: the question's letter (A, B, ...)
    // for its major parts, its lower-case letter for its sub-questions' parts.
    void BuildPaper(const std::vector<int>& subs, int vertical = 0)
    {
        // The direction is set before any question exists and before `OnInitialUpdate`, so the
        // first layout already uses it.
        Root()->m_vertical = vertical;
        // All major questions go in first and only then their sub-questions, so
        // `InsertSubQuestion` can name each major question by its final number, 1 to
        // `subs.size()`.
        for (size_t q = 0; q < subs.size(); ++q)
            Root()->InsertQuestion(nullptr, nullptr);
        for (size_t q = 0; q < subs.size(); ++q)
            for (int j = 0; j < subs[q]; ++j)
                Root()->InsertSubQuestion(static_cast<int>(q) + 1, nullptr, nullptr);
        for (int i = 0; i < Root()->GetChildCount(); ++i) {
            auto* part = dynamic_cast<CEditSentence*>(Root()->GetEditChild(i));
            // Children without a question number (below 1) get no tag and are left as they are.
            if (part == nullptr || part->m_questionNumber < 1)
                continue;
            // Worked example: question 3's major parts get 'A' + 2 = "C"; its sub-question 2 gets
            // 'c' and then '0' + 2, giving "c2". Only single-digit sub-question numbers give a
            // digit.
            std::u16string tag(1, static_cast<char16_t>((part->m_subQuestionNumber == 0 ? u'A' : u'a') + part->m_questionNumber - 1));
            if (part->m_subQuestionNumber != 0)
                tag += static_cast<char16_t>(u'0' + part->m_subQuestionNumber);
            // Each tag character is inserted at index k, so the tag comes before the part's own
            // content in its original order. The negative `lfHeight` of -kEm asks for a character
            // height of one em, as in a LOGFONT.
            for (size_t k = 0; k < tag.size(); ++k) {
                auto* c = new CEditChar(tag[k]);
                c->m_lf.Edit()->lfHeight = -kEm;
                part->InsertChildAt(static_cast<int>(k), c);
            }
        }
        // The layout runs only after every part carries its tag, so the tags are measured with the
        // rest.
        view.OnInitialUpdate();
        UseIdentityScale();
    }

    // With `s` 0 this finds the major question's part of the given kind; otherwise it finds the
    // part of sub-question `s`.
    CEditSentence* Part(int m, int s, int kind) { return s == 0 ? Root()->FindPart(m, kind) : Root()->FindSubPart(m, s, kind); }

    // The anchor is cleared so that the caret stands alone with no selection, which is the state
    // the commands under test are given.
    void CaretIn(CEditNode* part)
    {
        view.SetCaretNode(part->GetFirstInner());
        view.SetAnchorNode(nullptr);
    }

    // The caret's part as tag, numbers and kind: "C:3.0/2".
    std::string CaretPlace()
    {
        // "none" and "not in a part" make a missing caret or a caret outside a question part show
        // up as a failed string comparison, with no null dereference.
        CEditNode* node = view.GetCaret().CaretNode();
        if (node == nullptr)
            return "none";
        auto* part = dynamic_cast<CEditSentence*>(node->GetEditParent());
        if (part == nullptr)
            return "not in a part";
        return Describe(part);
    }

    // The tag is read from the leading character children and stops at the first child of another
    // kind. For example, tag C, question 3, sub 0 and kind 2 give "C:3.0/2". The cast to char
    // works because `BuildPaper` only writes ASCII tags.
    static std::string Describe(const CEditSentence* part)
    {
        std::string tag;
        for (int i = 0; i < part->GetChildCount() && part->GetEditChild(i)->IsKind(EditKind::kChar); ++i)
            tag += static_cast<char>(part->GetEditChild(i)->GetText().View()[0]);
        return tag + ":" + std::to_string(part->m_questionNumber) + "." + std::to_string(part->m_subQuestionNumber) + "/" +
               std::to_string(part->m_partKind);
    }

    // The question texts of the paper in document order, by tag and numbers.
    std::string Texts()
    {
        // Only the question-text part of each question and each text box (kGai) are listed, so
        // every question shows once however many parts it has. The tags travel with their parts
        // while the numbers are current, which shows both moves and renumbering.
        std::string out;
        for (int i = 0; i < Root()->GetChildCount(); ++i) {
            CEditNode* child = Root()->GetEditChild(i);
            if (child->IsKind(EditKind::kGai)) {
                out += out.empty() ? "box" : " box";
                continue;
            }
            auto* part = dynamic_cast<CEditSentence*>(child);
            if (part == nullptr || part->m_partKind != PART_QUESTION)
                continue;
            if (!out.empty())
                out += ' ';
            // Everything from '/' on is cut off, so the part kind is left out of the listing.
            out += Describe(part).substr(0, Describe(part).find('/'));
        }
        return out;
    }

    // Counts the nodes of dynamic type T in the subtree, including `node` itself, by recursion
    // over the edit children.
    template <class T>
    int CountOf(CEditNode* node)
    {
        int count = dynamic_cast<T*>(node) != nullptr ? 1 : 0;
        for (int i = 0; i < node->GetChildCount(); ++i)
            count += CountOf<T>(node->GetEditChild(i));
        return count;
    }

    // By default every confirmation is accepted; a test sets IDNO to refuse.
    int answer = IDYES;
    std::vector<SHELL_REQUEST> requests;
    ShellHandler previous;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Deleting

TEST_F(QuestionTest, DeletingMajorQuestionAsksThenPutsCaretIntoSameKindOfPartOfNextQuestion)
{
    // Five major questions with no sub-questions; the caret goes into question 3's answer field, a
    // part of kind 2.
    BuildPaper({0, 0, 0, 0, 0});
    CaretIn(Part(3, 0, PART_ANSWER_FIELD));

    // Refusing the box must leave the paper as it was and unmodified.
    answer = IDNO;
    EXPECT_TRUE(view.OnCommand(ViewCommand::kDeleteLargeQuestion));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, u"選択された問題を削除すると、この問題の小問も全て削除されます。\n\nよろしいですか？");
    EXPECT_EQ(requests[0].caption, u"削除確認");
    EXPECT_EQ(requests[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(Texts(), "A:1.0 B:2.0 C:3.0 D:4.0 E:5.0");
    EXPECT_FALSE(document.modified);

    answer = IDYES;
    const int relayouts = view.GetRelayoutCount();
    EXPECT_TRUE(view.OnCommand(ViewCommand::kDeleteLargeQuestion));
    // Question C is removed, and D and E are renumbered 3 and 4 while keeping their tags. The
    // caret moves to the new question 3 in a part of the kind it had, 2.
    EXPECT_EQ(Texts(), "A:1.0 B:2.0 D:3.0 E:4.0");
    EXPECT_EQ(CaretPlace(), "D:3.0/2");
    EXPECT_TRUE(document.modified);
    EXPECT_GT(view.GetRelayoutCount(), relayouts);

    // One Undo brings back the question and every number.
    ASSERT_EQ(document.groups.size(), 1u);
    // The deletion and the renumbering form one undo group, so a single undo restores both.
    view.OnEditUndo();
    EXPECT_EQ(Texts(), "A:1.0 B:2.0 C:3.0 D:4.0 E:5.0");
}

TEST_F(QuestionTest, DeletingLastMajorQuestionFallsBackToEarlierOne)
{
    // Question 3 has no next question, so the caret falls back to question 2's part of the same
    // kind, 3.
    BuildPaper({0, 0, 0});
    CaretIn(Part(3, 0, PART_ANSWER));
    view.OnCommand(ViewCommand::kDeleteLargeQuestion);
    EXPECT_EQ(CaretPlace(), "B:2.0/3");
}

TEST_F(QuestionTest, TheOnlyMajorQuestionIsNeitherDeletedNorAskedAbout)
{
    // A lone question with two sub-questions: the command does nothing, shows no box and records
    // no undo group.
    BuildPaper({2});
    CaretIn(Part(1, 0, PART_QUESTION));
    view.OnCommand(ViewCommand::kDeleteLargeQuestion);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(Texts(), "A:1.0 a1:1.1 a2:1.2");
    EXPECT_TRUE(document.groups.empty());
}

TEST_F(QuestionTest, DeletingSubQuestions)
{
    // Question 1 has three sub-questions and question 2 has none.
    BuildPaper({3, 0});
    // Delete-major is disabled in a sub-question, delete-minor in a major question.
    CaretIn(Part(1, 0, PART_ANSWER));
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kDeleteLargeQuestion).enabled);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kDeleteSmallQuestion).enabled);

    // The middle one: the caret goes into the same kind of part of the one now numbered 2.
    CaretIn(Part(1, 2, PART_ANSWER));
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kDeleteLargeQuestion).enabled);
    EXPECT_TRUE(view.OnCommand(ViewCommand::kDeleteSmallQuestion));
    EXPECT_EQ(requests.back().text, u"選択された小問を削除します。\n\nよろしいですか？");
    EXPECT_EQ(requests.back().caption, u"削除確認");
    // a2 is deleted and a3 becomes 1.2. The caret lands in a3's part of kind 3, the kind it came
    // from.
    EXPECT_EQ(Texts(), "A:1.0 a1:1.1 a3:1.2 B:2.0");
    EXPECT_EQ(CaretPlace(), "a3:1.2/3");

    // The last ones: no lower limit; the caret ends in the major question's part of its kind.
    view.OnCommand(ViewCommand::kDeleteSmallQuestion);
    // Deleting the last sub-question moves the caret back to the one before it.
    EXPECT_EQ(CaretPlace(), "a1:1.1/3");
    view.OnCommand(ViewCommand::kDeleteSmallQuestion);
    EXPECT_EQ(Texts(), "A:1.0 B:2.0");
    // With no sub-question left, the caret goes to the major question's own part of the same kind.
    EXPECT_EQ(CaretPlace(), "A:1.0/3");
    EXPECT_TRUE(document.modified);
}

TEST_F(QuestionTest, CaretGoesToFirstQuestionPartWhenNoPartIsFound)
{
    BuildPaper({0, 1});
    // Question 2 has no answer of its own, so deleting its sub-question's answer finds none.
    CEditSentence* answerPart = Part(2, 0, PART_ANSWER);
    // Question 2's answer part is removed and freed, so when its sub-question's answer is deleted
    // there is no part of that kind to move to.
    Root()->RemoveChild(answerPart);
    delete answerPart;
    CaretIn(Part(2, 1, PART_ANSWER));
    const int relayouts = view.GetRelayoutCount();
    view.OnCommand(ViewCommand::kDeleteSmallQuestion);
    EXPECT_EQ(Texts(), "A:1.0 B:2.0");
    // The fallback is the first question-text part of the paper (kind 1), at its first inner node.
    EXPECT_EQ(CaretPlace(), "A:1.0/1");
    EXPECT_EQ(view.GetCaret().CaretNode(), Part(1, 0, PART_QUESTION)->GetFirstInner());
    EXPECT_TRUE(document.modified);
    EXPECT_GT(view.GetRelayoutCount(), relayouts);
}

// ---------------------------------------------------------------------------------------------
// New questions and moves

TEST_F(QuestionTest, NewQuestionsAreNumberedAndUndoable)
{
    BuildPaper({0});
    CaretIn(Part(1, 0, PART_QUESTION));
    CEditNode* caretNode = view.GetCaret().CaretNode();
    // The caret is set by the test and must stay on the same node after both insertions; each
    // command is undone separately.
    view.OnCommand(ViewCommand::kNewLargeQuestion);
    view.OnCommand(ViewCommand::kNewSmallQuestion);
    EXPECT_EQ(Root()->CountQuestions(), 2);
    EXPECT_EQ(Root()->CountSubQuestions(1), 1);
    EXPECT_EQ(view.GetCaret().CaretNode(), caretNode);
    EXPECT_TRUE(document.modified);
    view.OnEditUndo();
    view.OnEditUndo();
    EXPECT_EQ(Texts(), "A:1.0");
}

TEST_F(QuestionTest, MovesAtTheEndsDoNothing)
{
    // Question 3 has two sub-questions. Each case below tries to move past an end: the first
    // question up, the last down, the first sub-question up and the last sub-question down.
    BuildPaper({0, 0, 2});
    const struct {
        int m, s, command;
    } cases[] = {
        {1, 0, ViewCommand::kQuestionUp},
        {3, 0, ViewCommand::kQuestionDown},
        {3, 1, ViewCommand::kQuestionUp},
        {3, 2, ViewCommand::kQuestionDown},
    };
    // Each command counts as handled (it returns true) but changes nothing, records no undo group
    // and leaves the paper unmodified.
    for (const auto& c : cases) {
        CaretIn(Part(c.m, c.s, PART_ANSWER));
        EXPECT_TRUE(view.OnCommand(c.command));
        EXPECT_EQ(Texts(), "A:1.0 B:2.0 C:3.0 c1:3.1 c2:3.2") << c.m << "." << c.s;
    }
    EXPECT_TRUE(document.groups.empty());
    EXPECT_FALSE(document.modified);
}

TEST_F(QuestionTest, MovesExchangeQuestionsAndUndoPutsThemBack)
{
    BuildPaper({0, 2, 0});
    CaretIn(Part(2, 0, PART_ANSWER_FIELD));
    CEditNode* caretNode = view.GetCaret().CaretNode();
    // Question B moves up with its sub-questions, which become 1.1 and 1.2, and the caret keeps
    // its node.
    view.OnCommand(ViewCommand::kQuestionUp);
    EXPECT_EQ(Texts(), "B:1.0 b1:1.1 b2:1.2 A:2.0 C:3.0");
    EXPECT_EQ(view.GetCaret().CaretNode(), caretNode);
    EXPECT_TRUE(document.modified);

    CaretIn(Part(1, 1, PART_QUESTION));
    // A move of sub-question b1 swaps it with b2 inside question 1.
    view.OnCommand(ViewCommand::kQuestionDown);
    EXPECT_EQ(Texts(), "B:1.0 b2:1.1 b1:1.2 A:2.0 C:3.0");
    // Each move is its own undo group, so the undos below take them back in reverse order and the
    // redos apply them again.
    ASSERT_EQ(document.groups.size(), 2u);

    view.OnEditUndo();
    EXPECT_EQ(Texts(), "B:1.0 b1:1.1 b2:1.2 A:2.0 C:3.0");
    view.OnEditUndo();
    EXPECT_EQ(Texts(), "A:1.0 B:2.0 b1:2.1 b2:2.2 C:3.0");
    view.OnEditRedo();
    view.OnEditRedo();
    EXPECT_EQ(Texts(), "B:1.0 b2:1.1 b1:1.2 A:2.0 C:3.0");
}

// ---------------------------------------------------------------------------------------------
// Text boxes, field sizing and floating frames

TEST_F(QuestionTest, TextBoxGoesBeforeTheQuestionTextAndIsDeleted)
{
    BuildPaper({0, 0});
    CaretIn(Part(2, 0, PART_EXPLANATION));
    // Field deletion is only offered while the caret is inside a text box.
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kFieldDelete).enabled);
    view.OnCommand(ViewCommand::kInsertTextBox);
    EXPECT_EQ(Texts(), "A:1.0 box B:2.0");
    // In this two-question paper the box lands at child 4, before question 2's text, and the caret
    // moves into it.
    CEditNode* box = Root()->GetEditChild(4);
    ASSERT_TRUE(box->IsKind(EditKind::kGai));
    EXPECT_EQ(view.GetCaret().CaretNode(), box->GetFirstInner());
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kFieldDelete).enabled);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kInsertTextBox).enabled);

    // Deleted: the caret goes into the block after it.
    view.OnCommand(ViewCommand::kFieldDelete);
    EXPECT_EQ(Texts(), "A:1.0 B:2.0");
    // After the box is deleted, the caret goes into the block that followed it, question B's text
    // (kind 1).
    EXPECT_EQ(CaretPlace(), "B:2.0/1");
    view.OnEditUndo();
    EXPECT_EQ(Texts(), "A:1.0 box B:2.0");
}

TEST_F(QuestionTest, DeletingTheLastTextBoxPutsTheCaretIntoTheBlockBefore)
{
    // The box is appended after every part and given a line break, so it has an inner node for the
    // caret.
    BuildPaper({0});
    auto* box = new CEditGai();
    box->AddLineBreak(0);
    Root()->AppendChild(box);
    view.SetCaretNode(box->GetFirstInner());
    view.OnCommand(ViewCommand::kFieldDelete);
    EXPECT_EQ(Texts(), "A:1.0");
    // With no block after the box, the caret goes back to question 1's last part, of kind 4.
    EXPECT_EQ(CaretPlace(), "A:1.0/4");
    EXPECT_TRUE(document.modified);
}

TEST_F(QuestionTest, FieldSizeModeTogglesBack)
{
    BuildPaper({0});
    CaretIn(Part(1, 0, PART_ANSWER_FIELD));
    CEditNode* field = Part(1, 0, PART_ANSWER_FIELD);
    // Field-size mode makes the caret's part the current field and the only selected one. Toggling
    // again returns to text mode and clears both.
    view.OnCommand(ViewCommand::kFieldSize);
    EXPECT_EQ(view.GetViewMode(), ViewMode::kFieldSize);
    EXPECT_EQ(view.GetCurrentField(), field);
    EXPECT_EQ(view.GetSelectedFields(), std::vector<CEditNode*>{field});
    EXPECT_EQ(view.OnUpdateCommand(ViewCommand::kFieldSize).check, 1);
    view.OnCommand(ViewCommand::kFieldSize);
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(view.GetCurrentField(), nullptr);
    EXPECT_TRUE(view.GetSelectedFields().empty());
}

// Fields being sized that a change hides (here as the answer display hides them) leave the sizing,
// which ends with its current field; the paint after each change draws the trackers left.
TEST_F(QuestionTest, FieldSizingLetsGoOfTheFieldsAChangeHides)
{
    BuildPaper({0});
    CEditSentence* text = Part(1, 0, PART_QUESTION);
    CEditSentence* field = Part(1, 0, PART_ANSWER_FIELD);
    CEditSentence* answer = Part(1, 0, PART_ANSWER);
    CaretIn(text);
    view.OnCommand(ViewCommand::kFieldSize);
    // Three fields are selected, with the answer field as the current one.
    view.SetFieldSelection(field, {text, field, answer});
    // Each hide marks the part hidden and dirty, pushes a full update and paints, so that the
    // paint draws only the trackers left. An ASSERT failure returns only from the lambda.
    const auto hide = [this](CEditNode* part) {
        part->m_hidden = 1;
        part->MarkDirty();
        view.OnUpdate(UpdateHint::kAll);
        ASSERT_TRUE(view.Paint(RECT{0, 0, host.client.cx, host.client.cy}));
    };
    // Hiding a field that is not the current one only drops it from the selection; sizing goes on.
    hide(answer);
    EXPECT_EQ(view.GetViewMode(), ViewMode::kFieldSize);
    EXPECT_EQ(view.GetCurrentField(), field);
    EXPECT_EQ(view.GetSelectedFields(), (std::vector<CEditNode*>{text, field}));
    // Hiding the current field ends field sizing completely.
    hide(field);
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(view.GetCurrentField(), nullptr);
    EXPECT_TRUE(view.GetSelectedFields().empty());
}

TEST_F(QuestionTest, FloatingFrameSides)
{
    // Both directions run on a fresh paper, with the undo groups and the modified flag reset.
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical);
        document.groups.clear();
        document.root = std::make_unique<CEditPrint>();
        document.modified = false;
        BuildPaper({0}, vertical);
        CEditSentence* part = Part(1, 0, PART_QUESTION);
        auto* frame = new CEditFloat();
        // The frame starts on side 2, which the commands call right (or down on a vertical paper).
        frame->SetFloatSide(2);
        frame->AppendChild(new CEditCR());
        part->InsertChildAt(0, frame);
        view.SetCaretNode(frame->GetEditChild(0));
        view.SetAnchorNode(nullptr);

        const CMD_UI_STATE left = view.OnUpdateCommand(ViewCommand::kFieldLeft);
        EXPECT_TRUE(left.enabled);
        EXPECT_EQ(left.text, vertical ? u"上に" : u"左に");
        EXPECT_EQ(view.OnUpdateCommand(ViewCommand::kFieldRight).text, vertical ? u"下に" : u"右に");

        // Right is a no-op on side 2. Moving left sets side 1 and marks the paper modified, yet
        // records no undo group.
        view.OnCommand(ViewCommand::kFieldRight);
        EXPECT_FALSE(document.modified);  // already right
        view.OnCommand(ViewCommand::kFieldLeft);
        EXPECT_EQ(frame->GetFloatSide(), 1);
        EXPECT_TRUE(document.modified);
        EXPECT_TRUE(document.groups.empty());
        // The caret is cleared before the next round replaces the root, so the view does not keep
        // a node of the freed paper.
        view.SetCaretNode(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Number labels

TEST_F(QuestionTest, NumberLabelsTakeTheDirectionsDefaultThenTheFirstLabelsStyle)
{
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical);
        document.groups.clear();
        document.root = std::make_unique<CEditPrint>();
        BuildPaper({1}, vertical);
        CaretIn(Part(1, 1, PART_QUESTION));
        // Large number labels are not offered in a sub-question part.
        EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kInsertLargeNumber).enabled);
        EXPECT_TRUE(view.OnCommand(ViewCommand::kInsertSmallNumber));
        auto* minor = dynamic_cast<CEditMonno*>(Part(1, 1, PART_QUESTION)->GetEditChild(0));
        ASSERT_NE(minor, nullptr);
        // The first small label gets the direction's default style: 1 horizontal, 3 vertical.
        EXPECT_EQ(minor->GetStyle(), vertical ? 3 : 1);

        CaretIn(Part(1, 0, PART_QUESTION));
        EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kInsertSmallNumber).enabled);
        CEditNode* before = view.GetCaret().CaretNode();
        EXPECT_TRUE(view.OnCommand(ViewCommand::kInsertLargeNumber));
        auto* major = dynamic_cast<CEditDmonno*>(Part(1, 0, PART_QUESTION)->GetEditChild(0));
        ASSERT_NE(major, nullptr);
        // The first large label's default is 0 horizontal and 2 vertical, and inserting it leaves
        // the caret on its node.
        EXPECT_EQ(major->GetStyle(), vertical ? 2 : 0);
        EXPECT_EQ(view.GetCaret().CaretNode(), before);

        // Once every large label has style 5, a new one takes the first label's style. It is read
        // at child 1 because the earlier label still holds child 0.
        Root()->SetAllDmonnoStyle(5);
        view.OnCommand(ViewCommand::kInsertLargeNumber);
        EXPECT_EQ(dynamic_cast<CEditDmonno*>(Part(1, 0, PART_QUESTION)->GetEditChild(1))->GetStyle(), 5);
        // Three undo groups, one for each label command; `SetAllDmonnoStyle`, called directly,
        // adds none.
        EXPECT_EQ(document.groups.size(), 3u);
        view.SetCaretNode(nullptr);
    }
}

TEST_F(QuestionTest, NumberFormatRestylesEveryLabelAndMarksThePaper)
{
    BuildPaper({1, 0});
    CaretIn(Part(2, 0, PART_QUESTION));
    view.OnCommand(ViewCommand::kInsertLargeNumber);
    // The flag is reset so that only the dialog's effect is checked.
    document.modified = false;

    QUESTION_NUMBER_FORMAT seen;
    bool accept = false;
    FakeQuestionDialogs dialogs;
    view.m_questionDialogs = &dialogs;
    // The fake dialog always writes 7 and 9. Whether they are kept depends only on its return
    // value.
    dialogs.numberFormat = [&](QUESTION_NUMBER_FORMAT* format) {
        seen = *format;
        format->majorStyle = 7;
        format->minorStyle = 9;
        return accept;
    };
    view.OnCommand(ViewCommand::kQuestionNumberFormat);
    // The dialog is given the first large label's style and the horizontal default of 1 for small
    // labels.
    EXPECT_EQ(seen.majorStyle, 0);
    EXPECT_EQ(seen.minorStyle, 1);
    EXPECT_EQ(Root()->GetFirstDmonnoStyle(), 0);
    // When the dialog is declined, its edits are thrown away and the paper stays unmodified.
    EXPECT_FALSE(document.modified);

    accept = true;
    view.OnCommand(ViewCommand::kQuestionNumberFormat);
    EXPECT_EQ(Root()->GetFirstDmonnoStyle(), 7);
    EXPECT_TRUE(document.modified);
}

// ---------------------------------------------------------------------------------------------
// Points

TEST_F(QuestionTest, DefaultPointsRows)
{
    // Five rows: question 1, its three sub-questions, then question 2.
    BuildPaper({3, 0});
    std::vector<HAITEN_ROW> rows = view.BuildPointsRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ((std::vector<int>{rows[0].question, rows[0].subQuestion, rows[0].perItem, rows[0].count, rows[0].total,
                                rows[0].subQuestions}),
              (std::vector<int>{1, 0, 3, 3, 10, 3}));
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(rows[j].subQuestion, j);
        EXPECT_EQ(rows[j].perItem, 0);
        EXPECT_EQ(rows[j].count, 1);
        EXPECT_EQ(rows[j].total, 0);  // the major total is not stored yet
    }
    EXPECT_EQ((std::vector<int>{rows[4].question, rows[4].perItem, rows[4].count, rows[4].total}),
              (std::vector<int>{2, 10, 1, 10}));

    // Once question 1's total of 10 is stored in p3, each of its sub rows shows a total of 3.
    Part(1, 0, PART_QUESTION)->m_haiten.p3 = 10;
    rows = view.BuildPointsRows();
    EXPECT_EQ(rows[1].total, 3);
    EXPECT_EQ(rows[3].total, 3);
}

TEST_F(QuestionTest, PointsAreWrittenIntoRecordsAndLabels)
{
    BuildPaper({2});
    POINTS_DIALOG_VALUES seen;
    FakeQuestionDialogs dialogs;
    view.m_questionDialogs = &dialogs;
    // All three rows get form 4. Rows 0 and 1 are shown; row 2 (sub-question 2) is hidden.
    dialogs.points = [&](POINTS_DIALOG_VALUES* values) {
        seen = *values;
        values->bracketStyle = 1;
        values->rows[0].form = 4;
        values->rows[0].shown = 1;
        values->rows[0].total = 10;
        values->rows[1].form = 4;
        values->rows[1].shown = 1;
        values->rows[1].total = 6;
        values->rows[2].form = 4;
        values->rows[2].shown = 0;
        values->rows[2].total = 4;
        return true;
    };
    view.OnCommand(ViewCommand::kSetPoints);
    // The first run shows the dialog with bracket style 0 and points not shown.
    EXPECT_EQ(seen.bracketStyle, 0);
    EXPECT_EQ(seen.showPoints, 0);
    EXPECT_TRUE(document.modified);

    CEditSentence* major = Part(1, 0, PART_QUESTION);
    EXPECT_EQ(major->m_haiten.style, 4);
    EXPECT_EQ(major->m_haiten.p3, 10);
    // Bracket style 1 puts the fence "［" into the major question's record.
    EXPECT_EQ(major->m_haiten.fence, CStringW(u"［"));
    // The label stands just before the part's first line break and copies its record.
    auto* label = dynamic_cast<CEditHaiten*>(major->GetEditChild(major->GetChildCount() - 2));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->m_info.p3, 10);
    EXPECT_EQ(label->m_hidden, 0);
    EXPECT_EQ(label->m_caretStop, 1);
    // With the total form the sub-questions keep their own visibility.
    CEditSentence* first = Part(1, 1, PART_QUESTION);
    CEditSentence* second = Part(1, 2, PART_QUESTION);
    EXPECT_EQ(first->m_haiten.visibility, 1);
    EXPECT_EQ(first->m_haiten.p3, 6);
    EXPECT_EQ(first->m_haiten.p1, 6);
    // Sub-question 1 records visibility 1, 6 in both p3 and p1, and reserved 1; sub-question 2 has
    // reserved 2.
    EXPECT_EQ(first->m_haiten.reserved, 1);
    EXPECT_EQ(second->m_haiten.visibility, 0);
    EXPECT_EQ(second->m_haiten.reserved, 2);
    auto* hidden = dynamic_cast<CEditHaiten*>(second->FindDescendantOfType(EditKind::Code(EditKind::kHaiten)));
    ASSERT_NE(hidden, nullptr);
    // The hidden row's label is marked hidden (2) and is no caret stop.
    EXPECT_EQ(hidden->m_hidden, 2);
    EXPECT_EQ(hidden->m_caretStop, 0);
    // One label per question part, all in one undo group of three entries.
    EXPECT_EQ(CountOf<CEditHaiten>(Root()), 3);
    ASSERT_EQ(document.groups.size(), 1u);
    EXPECT_EQ(document.groups[0]->GetCount(), 3);

    // Run again with another form: the labels are reused, and the sub-questions hidden.
    dialogs.points = [&](POINTS_DIALOG_VALUES* values) {
        seen = *values;
        values->rows[0].form = 2;
        values->rows[1].form = 2;
        values->rows[2].form = 2;
        return true;
    };
    view.OnCommand(ViewCommand::kSetPoints);
    // The second run shows the dialog the values the first run stored.
    EXPECT_EQ(seen.bracketStyle, 1);
    EXPECT_EQ(seen.showPoints, 1);
    EXPECT_EQ(seen.rows[1].total, 6);
    // The labels are reused, not added. With form 2 the sub-questions' visibility drops to 0, and
    // the undo list still holds one group.
    EXPECT_EQ(CountOf<CEditHaiten>(Root()), 3);
    EXPECT_EQ(first->m_haiten.visibility, 0);
    EXPECT_EQ(document.groups.size(), 1u);

    // Undoing the first run takes the labels out again.
    view.OnEditUndo();
    // Undoing that group removes all three labels.
    EXPECT_EQ(CountOf<CEditHaiten>(Root()), 0);
}

TEST_F(QuestionTest, CancelledPointsDialogChangesNothing)
{
    BuildPaper({1});
    FakeQuestionDialogs dialogs;
    view.m_questionDialogs = &dialogs;
    // The fake changes a total but returns false, so nothing may be stored, marked or recorded.
    dialogs.points = [](POINTS_DIALOG_VALUES* values) {
        values->rows[0].total = 99;
        return false;
    };
    view.OnCommand(ViewCommand::kSetPoints);
    EXPECT_EQ(Part(1, 0, PART_QUESTION)->m_haiten.p3, 0);
    EXPECT_EQ(CountOf<CEditHaiten>(Root()), 0);
    EXPECT_FALSE(document.modified);
    EXPECT_TRUE(document.groups.empty());
}
