// The caret never stays in a question part that is hidden: after a part layout that hides empty
// parts, after the answer display hides parts, and after an Undo or a Redo that changes a part
// that is hidden now, it stands on the nearest caret stop of a shown part with no selection, and
// what is typed next shows. Run on the vertical sample as it stood when the case was found (kept
// as test data) and on small papers of parts.
#include "tests/view/document_view_fixture.h"

#include "dialogs/answer_display_dialog.h"
#include "dialogs/page_setup_sheet.h"
#include "editor/answer_visibility.h"
#include "editor/document_commands.h"
#include "nodes/question_parts.h"
#include "platform/shell.h"
#include "printfile/print_reader.h"
#include "tests/printfile/printfile_fixture.h"

#include <functional>

using namespace viewtest;

namespace {

class HiddenPartsCaretTest : public ::testing::Test, protected ViewOnNewDocument {
protected:
    static void SetUpTestSuite()
    {
        CreateGdiResources();
        printfiletest::RegisterPaperFaces();
    }

    HiddenPartsCaretTest()
    {
        forView.view = &view;
    }
    ~HiddenPartsCaretTest() override
    {
        SetPageSetupRunner(m_formerSheet);
        SetAnswerDisplayRunner(m_formerAnswers);
    }

    CEditPrint* Root() { return doc.GetRoot(); }

    void OpenSample()
    {
        auto root = std::make_unique<CEditPrint>();
        const std::string paper = std::string(QN_TEST_DATA_DIR) + "/command_runs/observation_tables_vertical_sample.xml";
        ASSERT_TRUE(LoadXmlFile(root.get(), paper));
        doc.PutRoot(std::move(root));
        view.OnInitialUpdate();
    }

    // A paper of question parts, each given as its kind and its text ("" an empty part).
    void Build(const std::vector<std::pair<int, std::u16string>>& parts)
    {
        for (const auto& [kind, text] : parts) {
            auto* part = new CEditSentence();
            part->m_questionNumber = 1;
            part->m_partKind = kind;
            AddChars(part, text);
            AddCR(part);
            Root()->AppendChild(part);
        }
        view.OnInitialUpdate();
    }

    // The page setup with the part layout given, the rest as the sheet shows it.
    void PageSetupWithLayout(int layout)
    {
        m_formerSheet = SetPageSetupRunner([layout](CPageSetupSheet& sheet) {
            sheet.FieldPage().m_layoutIndex = layout;
            return IDOK;
        });
        ASSERT_EQ(doc.DoPageSetup(0, nullptr), IDOK);
    }

    // The answer display with every row's parts set as given (0 shown, 2 hidden).
    void AnswerDisplay(int answerField, int answer, int explanation)
    {
        m_formerAnswers = SetAnswerDisplayRunner([this, answerField, answer, explanation](CAnswerDisplayDlg& dialog) {
            std::vector<ANSWER_DISPLAY_ROW> rows = ReadAnswerDisplayRows(*Root());
            for (ANSWER_DISPLAY_ROW& row : rows) {
                row.answerField = answerField;
                row.answer = answer;
                row.explanation = explanation;
            }
            dialog.SetRows(rows.data(), static_cast<int>(rows.size()));
            return IDOK;
        });
        doc.DoAnswerVisibilityDialog(nullptr);
    }

    // The caret stands on a caret stop of a shown part, with no selection, and the view places it
    // as a paint does (a checked build stops there on a node that was not laid out).
    void ExpectCaretInAShownPart()
    {
        const CCaret& caret = view.GetCaret();
        ASSERT_NE(caret.CaretNode(), nullptr);
        CEditNode* block = BlockOf(caret.CaretNode(), Root());
        ASSERT_NE(block, nullptr) << "the caret is not in the paper";
        EXPECT_EQ(block->m_hidden, 0) << "the caret is in a hidden part";
        EXPECT_TRUE(caret.CaretNode()->IsCaretStop());
        EXPECT_EQ(caret.AnchorNode(), nullptr);
        view.UpdateCaret(FALSE);
    }

    PageSetupRunner m_formerSheet;
    AnswerDisplayRunner m_formerAnswers;
};

}  // namespace

// The sample with every part shown; a character typed into an empty explanation part of a minor
// question and taken back; a part layout that hides empty parts; Undo puts the character back into
// the hidden part; what is typed then goes into a shown part.
TEST_F(HiddenPartsCaretTest, APartLayoutThatHidesTheCaretsPartAndAnUndoIntoItLeaveTheCaretShown)
{
    ASSERT_TRUE(made);
    OpenSample();
    CEditSentence* empty = nullptr;
    for (int i = 0; i < Root()->GetChildCount(); ++i) {
        CEditSentence* part = AsQuestionPart(Root()->GetEditChild(i));
        if (part == nullptr)
            continue;
        part->m_hidden = 0;
        if (empty == nullptr && part->m_partKind == PART_EXPLANATION && part->m_subQuestionNumber != 0 &&
            !part->HasContent())
            empty = part;
    }
    ASSERT_NE(empty, nullptr);
    Root()->SetDirtyAll(1);
    view.OnUpdate(UpdateHint::kAll);
    view.PlaceCaret(empty->GetEditChild(empty->GetChildCount() - 1));
    view.OnChar(u'解');
    view.OnChar(8);
    ASSERT_FALSE(empty->HasContent());

    PageSetupWithLayout(kBySection);
    ASSERT_EQ(empty->m_hidden, 2);
    ExpectCaretInAShownPart();

    view.OnEditUndo();
    EXPECT_TRUE(empty->HasContent());
    EXPECT_EQ(empty->m_hidden, 2);
    ExpectCaretInAShownPart();

    CEditNode* block = BlockOf(view.GetCaret().CaretNode(), Root());
    view.OnChar(u'見');
    EXPECT_EQ(BlockOf(view.GetCaret().CaretNode(), Root()), block);
    EXPECT_EQ(empty->GetChildCount(), 2);  // 解 and its line break, nothing more
}

// The answer display hides the part of the caret and of a selection's fixed end; Undo shows the
// part again and Redo hides it again with the caret in it.
TEST_F(HiddenPartsCaretTest, TheAnswerDisplayAndItsRedoMoveTheCaretToTheNearestShownPart)
{
    ASSERT_TRUE(made);
    Build({{PART_QUESTION, u"abc"}, {PART_ANSWER_FIELD, u"de"}, {PART_ANSWER, u"fg"}, {PART_EXPLANATION, u"hi"}});
    CEditNode* question = Root()->GetEditChild(0);
    CEditNode* answer = Root()->GetEditChild(2);

    // The caret in the explanation, the selection from the answer: every part but the question
    // goes, and the caret ends the question's text.
    view.PlaceCaret(Root()->GetEditChild(3)->GetEditChild(1), answer->GetEditChild(1));
    AnswerDisplay(2, 2, 2);
    ASSERT_EQ(answer->m_hidden, 2);
    ExpectCaretInAShownPart();
    EXPECT_EQ(view.GetCaret().CaretNode(), question->GetEditChild(3));

    // Undo shows the parts again; the caret goes into the answer, and Redo hides it once more.
    view.OnEditUndo();
    ASSERT_EQ(answer->m_hidden, 0);
    view.PlaceCaret(answer->GetEditChild(0));
    view.OnEditRedo();
    ASSERT_EQ(answer->m_hidden, 2);
    ExpectCaretInAShownPart();
    EXPECT_EQ(view.GetCaret().CaretNode(), question->GetEditChild(3));
}

// A selection whose fixed end lies in a part that goes is cleared, the caret staying where it is.
TEST_F(HiddenPartsCaretTest, ASelectionReachingIntoAHiddenPartIsCleared)
{
    ASSERT_TRUE(made);
    Build({{PART_QUESTION, u"abc"}, {PART_ANSWER, u"fg"}});
    CEditNode* caretNode = Root()->GetEditChild(0)->GetEditChild(1);
    view.PlaceCaret(caretNode, Root()->GetEditChild(1)->GetEditChild(1));
    AnswerDisplay(0, 2, 0);
    EXPECT_EQ(view.GetCaret().CaretNode(), caretNode);
    ExpectCaretInAShownPart();
}
