// A name-field edit under way when the teacher asks for another paper and then takes the question
// back: 新規作成, 開く and a recent paper answered ｷｬﾝｾﾙ at the save question, and a はい whose save is
// cancelled before it writes, leave the window as it was, still in the edit with what was typed;
// 上書き保存 then saves the typing on every page's field.
#include "tests/editor/program_fixture.h"
#include "tests/editor/shell_answers.h"

#include "dialogs/name_field_dialog.h"
#include "editor/name_field_command.h"
#include "editor/print_file_access.h"
#include "editor/sorel_doc.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "view/edit_view_controller.h"
#include "view/sorel_view.h"

#include <QtTest/QTest>

#include <functional>
#include <string>

namespace {

size_t CountLetter(const CEditNode* node, char16_t letter)
{
    size_t count = 0;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const CEditNode* child = node->GetEditChild(i);
        if (child->HasKindFlags(EditKind::kCharacter) && !child->HasKindFlags(EditKind::kLineBreak)) {
            for (char16_t unit : child->GetText().View())
                count += unit == letter ? 1 : 0;
        }
        count += CountLetter(child, letter);
    }
    return count;
}

// How often the letter stands in each name field of the paper, then in its template: "1111 1".
std::string Tally(CEditPrint* root, char16_t letter)
{
    std::string tally;
    for (int i = 0; i < root->GetNameFieldLayer()->GetChildCount(); ++i)
        tally += std::to_string(CountLetter(root->GetNameFieldLayer()->GetEditChild(i), letter));
    return tally + " " + std::to_string(CountLetter(root->GetNameFieldTemplate(), letter));
}

struct TAKEN_BACK {
    const char* name;
    // Runs the command with the shell's answers queued.
    std::function<void(CSorelApp& app, ShellAnswers& shell, const std::string& otherPaper)> run;
};

class ProgramKeepsTheNameFieldEdit : public ProgramRun, public ::testing::WithParamInterface<TAKEN_BACK> {
protected:
    ProgramKeepsTheNameFieldEdit()
    {
        m_formerNameField = SetNameFieldRunner([](CNameFieldDlg& dialog) {
            for (int page = 0; page < 4 && page < dialog.Grid()->GetPageCount(); ++page)
                dialog.Grid()->SetFlag(page, 1);
            return IDOK;
        });
    }
    ~ProgramKeepsTheNameFieldEdit() override { SetNameFieldRunner(m_formerNameField); }

    CEditViewController& View() { return Program().View()->View()->Controller(); }
    CSorelDoc& Doc() { return *Program().App().GetDocument(); }
    CEditNode* FirstField() { return Doc().GetRoot()->GetNameFieldLayer()->GetEditChild(0); }

    // 記名欄 ticked for pages 1 to 4, a double click on page 1's name field, X typed.
    void EditPageOnesField()
    {
        ASSERT_NE(ShowFrame(), nullptr);
        Doc().DoNameFieldDialog(nullptr);
        ASSERT_NE(FirstField(), nullptr);
        const RECT r = FirstField()->GetFirstInner()->LayoutRect();
        POINT p{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
        View().LogicalToDevicePoint(&p);
        View().OnLButtonDblClk(0, p);
        View().OnLButtonUp(0, p);
        ASSERT_TRUE(QTest::qWaitFor([this] { return View().GetViewMode() == ViewMode::kNameField; }));
        ASSERT_EQ(View().GetNameField(), FirstField());
        View().OnChar(u'X');
        ASSERT_EQ(CountLetter(FirstField(), u'X'), 1u);
        ASSERT_TRUE(Doc().IsModified());
    }

    // The window is still in the edit of page 1's field, which holds the X; 上書き保存 (through the
    // Save As dialog for a paper without a name) writes it onto every page's field and the template.
    void ExpectTheEditGoesOnAndIsSaved(const std::string& saveAs)
    {
        EXPECT_EQ(View().GetViewMode(), ViewMode::kNameField);
        EXPECT_EQ(View().GetNameField(), FirstField());
        EXPECT_EQ(CountLetter(FirstField(), u'X'), 1u);
        const int fields = Doc().GetRoot()->GetNameFieldLayer()->GetChildCount();
        ShellAnswers shell;
        if (!saveAs.empty())
            shell.ChooseFile(saveAs);
        ASSERT_TRUE(Doc().OnFileSave()) << MessagesShown();
        CSorelDocHost quiet;
        const std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
        CSorelDoc again(*files, quiet);
        ASSERT_TRUE(again.OpenDocumentFile(Doc().GetPathName()));
        EXPECT_EQ(Tally(again.GetRoot(), u'X'), std::string(static_cast<size_t>(fields), '1') + " 1");
    }

    NameFieldRunner m_formerNameField;
};

const std::string kSample = std::string(QN_TEST_DATA_DIR) + "/command_runs/observation_tables_sample.xml";

}  // namespace

// A paper opened, its page 1's name field edited, then the command answered ｷｬﾝｾﾙ at the save
// question: the edit goes on and 上書き保存 keeps it.
TEST_P(ProgramKeepsTheNameFieldEdit, WhenTheSaveQuestionIsCancelled)
{
    const std::string paper = CopyOfFile(kSample, "paper.xml");
    const std::string other = CopyOfFile(kSample, "other.xml");
    ASSERT_TRUE(Start({paper})) << MessagesShown();
    EditPageOnesField();
    {
        ShellAnswers shell;
        GetParam().run(Program().App(), shell, other);
        EXPECT_EQ(shell.Messages().size(), 1u) << "the save question";
    }
    EXPECT_EQ(Doc().GetPathName(), paper);
    ExpectTheEditGoesOnAndIsSaved("");
}

INSTANTIATE_TEST_SUITE_P(
    FileCommands, ProgramKeepsTheNameFieldEdit,
    ::testing::Values(TAKEN_BACK{"New",
                                 [](CSorelApp& app, ShellAnswers& shell, const std::string&) {
                                     shell.Answer(IDCANCEL);
                                     app.OnFileNew();
                                 }},
                      TAKEN_BACK{"Open",
                                 [](CSorelApp& app, ShellAnswers& shell, const std::string& other) {
                                     shell.ChooseFile(other);
                                     shell.Answer(IDCANCEL);
                                     app.OnFileOpen();
                                 }},
                      TAKEN_BACK{"RecentPaper",
                                 [](CSorelApp& app, ShellAnswers& shell, const std::string& other) {
                                     app.RecentFiles().Add(other);
                                     ASSERT_EQ(app.RecentFiles().GetAt(0), other);
                                     shell.Answer(IDCANCEL);
                                     app.OnOpenRecentFile(0);
                                 }}),
    [](const ::testing::TestParamInfo<TAKEN_BACK>& info) { return std::string(info.param.name); });

// A new paper's name field edited, 新規作成 answered はい at the save question, and the Save As
// dialog that the save of a paper without a name opens cancelled: nothing was written, and the
// edit goes on as after ｷｬﾝｾﾙ.
TEST_F(ProgramRun, ANewPapersNameFieldEditSurvivesASaveCancelledBeforeItWrites)
{
    const NameFieldRunner former = SetNameFieldRunner([](CNameFieldDlg& dialog) {
        dialog.Grid()->SetFlag(0, 1);
        return IDOK;
    });
    ASSERT_TRUE(Start({})) << MessagesShown();
    ASSERT_NE(ShowFrame(), nullptr);
    CSorelDoc& doc = *Program().App().GetDocument();
    CEditViewController& view = Program().View()->View()->Controller();
    doc.DoNameFieldDialog(nullptr);
    SetNameFieldRunner(former);
    CEditNode* field = doc.GetRoot()->GetNameFieldLayer()->GetEditChild(0);
    ASSERT_NE(field, nullptr);
    view.SetNameFieldEdit(field, view.GetCaret());
    ASSERT_TRUE(view.OnCommand(ViewCommand::kNameFieldEdit));
    ASSERT_EQ(view.GetViewMode(), ViewMode::kNameField);
    view.OnChar(u'X');
    {
        ShellAnswers shell;
        shell.Answer(IDYES);
        shell.Answer(IDCANCEL);
        Program().App().OnFileNew();
        ASSERT_EQ(shell.requests.size(), 2u);
        EXPECT_EQ(shell.requests[1].kind, ShellRequestKind::SaveFile);
    }
    EXPECT_EQ(view.GetViewMode(), ViewMode::kNameField);
    EXPECT_EQ(view.GetNameField(), field);
    EXPECT_EQ(CountLetter(field, u'X'), 1u);

    ShellAnswers shell;
    shell.ChooseFile(PaperFolder() + "/named.qnp");
    ASSERT_TRUE(doc.OnFileSave()) << MessagesShown();
    CSorelDocHost quiet;
    const std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    CSorelDoc again(*files, quiet);
    ASSERT_TRUE(again.OpenDocumentFile(doc.GetPathName()));
    EXPECT_EQ(Tally(again.GetRoot(), u'X'), "1 1");
}
