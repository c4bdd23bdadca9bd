// The layout is a function of the paper: whatever way a paper got where it stands, the screen's
// layout of it (every page, block, box and line, each name field) is the one the same paper gets
// saved and opened again, measured in the screen's fonts. Nodes the history kept while the letter
// spacing changed come back measured for the spacing they come back to; and a paper laid out
// again whole lays out as it did at its open.
#include "tests/view/document_view_fixture.h"
#include "tests/view/qt_view_helpers.h"

#include "dialogs/name_field_dialog.h"
#include "dialogs/page_setup_sheet.h"
#include "dialogs/spacing_dialogs.h"
#include "editor/document_commands.h"
#include "editor/name_field_command.h"
#include "nodes/edit_box.h"
#include "nodes/pagination.h"
#include "platform/gdi_qt.h"
#include "platform/shell.h"
#include "tests/printfile/printfile_fixture.h"
#include "tests/view/view_dialog_fakes.h"

#include <QTemporaryDir>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace viewtest;

namespace {

std::string RectText(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// A block's or name field's hidden flag, then each of its boxes on the pages up to lastPage with
// its page and rectangle, and each line's rectangle (where its first letter stands).
void DescribeBlock(std::vector<std::string>& lines, const std::string& name, CEditNode* node, int lastPage)
{
    lines.push_back(name + " hidden " + std::to_string(node->m_hidden));
    auto* container = dynamic_cast<CEditContainer*>(node);
    if (container == nullptr || !node->IsVisible())
        return;
    for (int b = 0; b < container->GetBoxCount(); ++b) {
        CEditBox* box = container->GetBox(b);
        if (box == nullptr || box->m_page > lastPage)
            continue;
        lines.push_back("  box " + std::to_string(b) + " page " + std::to_string(box->m_page) + " " +
                        RectText(box->m_rcLayout));
        for (int l = 0; l < box->GetLineCount(); ++l)
            lines.push_back("    line " + std::to_string(l) + " " + RectText(box->LineAt(l)->m_rcLayout));
    }
}

// The paper's layout, every block paginated and placed: its page count, then its blocks and name
// fields, those up to lastPage alone when one is given.
std::vector<std::string> DescribeLayout(CEditPrint& root, int lastPage = INT_MAX)
{
    IPagination& pagination = root.Pagination();
    pagination.PlaceWholePaper();
    std::vector<std::string> lines;
    if (lastPage == INT_MAX)
        lines.push_back("pages " + std::to_string(pagination.PageCount()));
    for (int i = 0; i < root.GetChildCount(); ++i) {
        CEditNode* block = root.GetEditChild(i);
        if (block->m_page <= lastPage)
            DescribeBlock(lines, "block " + std::to_string(i), block, lastPage);
    }
    CEditNode* layer = root.GetNameFieldLayer();
    for (int i = 0; i < layer->GetChildCount(); ++i) {
        CEditNode* nameField = layer->GetEditChild(i);
        if (nameField->m_page <= lastPage)
            DescribeBlock(lines, "name field " + std::to_string(i), nameField, lastPage);
    }
    return lines;
}

// "" when the layouts agree, else their first line that differs, after the block it belongs to.
std::string FirstDifference(const std::vector<std::string>& shown, const std::vector<std::string>& other)
{
    std::string block;
    for (size_t i = 0; i < std::max(shown.size(), other.size()); ++i) {
        const std::string a = i < shown.size() ? shown[i] : "(nothing)";
        const std::string b = i < other.size() ? other[i] : "(nothing)";
        if (a != b)
            return block + ": shown " + a + ", from nothing " + b;
        if (!a.starts_with(" "))
            block = a;
    }
    return "";
}

class LayoutFromNothing : public ::testing::Test, public ViewOnProgramDocument<ScreenHost> {
public:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }

    LayoutFromNothing()
    {
        m_formerShell = SetShellHandler([](SHELL_REQUEST&) { return IDYES; });
    }
    ~LayoutFromNothing() override { SetShellHandler(m_formerShell); }

    // A copy of the paper (a path under tests/data) opened as the program opens it, or a new paper
    // for "".
    void OpenOrMake(const std::string& paper)
    {
        ASSERT_TRUE(m_folder.isValid());
        if (paper.empty()) {
            ASSERT_TRUE(doc.OnNewDocument());
        } else {
            const std::string copy = m_folder.path().toStdString() + "/" + std::filesystem::path(paper).filename().string();
            std::filesystem::copy_file(std::string(QN_TEST_DATA_DIR) + "/" + paper, copy);
            ASSERT_TRUE(doc.OpenDocumentFile(copy));
        }
        view.OnInitialUpdate();
    }

    // The layout of the paper saved under another name and opened in another window.
    std::vector<std::string> Reopened(int lastPage = INT_MAX)
    {
        const std::string copy = m_folder.path().toStdString() + "/reopened.qnp";
        EXPECT_TRUE(doc.DoSave(copy));
        ViewOnProgramDocument<ScreenHost> again;
        EXPECT_TRUE(again.doc.OpenDocumentFile(copy));
        again.view.OnInitialUpdate();
        return DescribeLayout(*again.doc.GetRoot(), lastPage);
    }

    CEditPrint* Root() { return doc.GetRoot(); }

    // 文字間隔 with the spacing given, OK.
    void CharSpacing(int spacing)
    {
        const SpacingRunner former = SetSpacingRunner([spacing](CSpacingDlg& dialog) {
            dialog.m_spacing = spacing;
            return IDOK;
        });
        EXPECT_TRUE(doc.OnDocumentCommand(DocCommand::kCharSpacing, nullptr));
        SetSpacingRunner(former);
    }
    // 記名欄... with every page ticked, OK.
    void TickEveryPage()
    {
        const NameFieldRunner former = SetNameFieldRunner([](CNameFieldDlg& dialog) {
            for (int page = 0; page < dialog.Grid()->GetPageCount(); ++page)
                dialog.Grid()->SetFlag(page, 1);
            return IDOK;
        });
        doc.DoNameFieldDialog(nullptr);
        SetNameFieldRunner(former);
    }
    // The middle of the node as the window shows it, scrolled to first.
    POINT ClientPoint(CEditNode* node)
    {
        Root()->Pagination().PlaceWholePaper();
        const RECT r = node->LayoutRect();
        POINT p{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
        view.ScrollToPoint(p);
        view.LogicalToDevicePoint(&p);
        return p;
    }
    // ページ設定, OK with nothing changed: the whole paper laid out again.
    void PageSetupUnchanged()
    {
        const PageSetupRunner former = SetPageSetupRunner([](CPageSetupSheet&) { return IDOK; });
        EXPECT_EQ(doc.DoPageSetup(0, nullptr), IDOK);
        SetPageSetupRunner(former);
    }
    // A click into the block's first letter.
    void ClickInto(int block)
    {
        const POINT p = ClientPoint(Root()->GetEditChild(block)->GetFirstInner());
        view.OnLButtonDown(0, p);
        view.OnLButtonUp(0, p);
    }
    // A click into the paper's first question text.
    void ClickIntoFirstQuestion()
    {
        for (int i = 0; i < Root()->GetChildCount(); ++i) {
            CEditNode* block = Root()->GetEditChild(i);
            if (block->IsKind(EditKind::kSentence) && block->GetPartKind() == PART_QUESTION && block->IsVisible()) {
                const POINT p = ClientPoint(block->GetFirstInner());
                view.OnLButtonDown(0, p);
                view.OnLButtonUp(0, p);
                return;
            }
        }
        FAIL() << "no question text";
    }
    // A double click on page 1's name field, and the 記名欄編集 it posts.
    void EditFirstNameField()
    {
        const POINT p = ClientPoint(Root()->GetNameFieldLayer()->GetEditChild(0)->GetFirstInner());
        view.OnLButtonDblClk(0, p);
        view.OnLButtonUp(0, p);
        for (int posted : std::exchange(host.posted, {}))
            view.OnCommand(posted);
        ASSERT_EQ(view.GetViewMode(), ViewMode::kNameField);
    }

    QTemporaryDir m_folder;
    ShellHandler m_formerShell;
};

// What the teacher does, ending with Undo or Redo across a change of the letter spacing, and the
// pages compared with the paper reopened: those up to lastPage alone where the save changes the
// paper further on (saved during a name-field edit, the paper takes the typing on every page).
struct SPACING_WALK {
    const char* name;
    const char* paper;  // under tests/data; "" a new paper
    std::function<void(LayoutFromNothing&)> steps;
    int lastPage = INT_MAX;
};

class SpacingUndoRedo : public LayoutFromNothing, public ::testing::WithParamInterface<SPACING_WALK> {};

// 記名欄... on every page, 元に戻す, 文字間隔, やり直し: the name fields come back from the history.
void NameFieldsRedone(LayoutFromNothing& test)
{
    test.TickEveryPage();
    test.view.OnEditUndo();
    test.CharSpacing(265);
    test.view.OnEditRedo();
}

// 大問削除 of the first question, 文字間隔, 元に戻す: the question comes back from the history.
void QuestionPutBack(LayoutFromNothing& test)
{
    test.ClickIntoFirstQuestion();
    ASSERT_TRUE(test.view.OnCommand(ViewCommand::kDeleteLargeQuestion));
    test.CharSpacing(385);
    test.view.OnEditUndo();
}

// 記名欄 on every page, page 1's field edited and X typed, 文字間隔 (which commits the edit), 元に戻す
// back into the edit: the field as it stood before the commit comes back from the history.
void BackIntoNameFieldEdit(LayoutFromNothing& test)
{
    test.TickEveryPage();
    test.EditFirstNameField();
    test.view.OnChar(u'X');
    test.CharSpacing(385);
    test.view.OnEditUndo();
    ASSERT_EQ(test.view.GetViewMode(), ViewMode::kNameField);
}

TEST_P(SpacingUndoRedo, GivesThePaperAsReopened)
{
    OpenOrMake(GetParam().paper);
    GetParam().steps(*this);
    const std::vector<std::string> shown = DescribeLayout(*Root(), GetParam().lastPage);
    EXPECT_EQ(FirstDifference(shown, Reopened(GetParam().lastPage)), "");
}

// The samples the program ships.
constexpr const char* kSample = "../../samples/sample_paper.xml";
constexpr const char* kVerticalSample = "../../samples/vertical_sample.xml";

INSTANTIATE_TEST_SUITE_P(
    Walks, SpacingUndoRedo,
    ::testing::Values(SPACING_WALK{"NameFieldsRedoneOnTheSample", kSample, NameFieldsRedone},
                      SPACING_WALK{"NameFieldsRedoneOnTheVerticalSample", kVerticalSample, NameFieldsRedone},
                      SPACING_WALK{"NameFieldsRedoneOnANewPaper", "", NameFieldsRedone},
                      SPACING_WALK{"QuestionPutBackOnTheSample", kSample, QuestionPutBack},
                      SPACING_WALK{"QuestionPutBackOnTheVerticalSample", kVerticalSample, QuestionPutBack},
                      SPACING_WALK{"BackIntoNameFieldEditOnTheSample", kSample, BackIntoNameFieldEdit, 1},
                      SPACING_WALK{"BackIntoNameFieldEditOnTheVerticalSample", kVerticalSample,
                                   BackIntoNameFieldEdit, 1},
                      SPACING_WALK{"BackIntoNameFieldEditOnANewPaper", "", BackIntoNameFieldEdit, 1}),
    [](const ::testing::TestParamInfo<SPACING_WALK>& info) { return std::string(info.param.name); });

// A command that lays the paper out again whole, or a key, leaves it as the same paper opened again: a
// vertical paper left by a random run, whose questions' answer and explanation parts stand
// before their question texts, some after another question's parts, and hang under the indent
// their texts compute further on.
struct WHOLE_LAYOUT_COMMAND {
    const char* name;
    std::function<void(LayoutFromNothing&)> run;
};

class WholeLayout : public LayoutFromNothing, public ::testing::WithParamInterface<WHOLE_LAYOUT_COMMAND> {};

TEST_P(WholeLayout, GivesThePaperAsReopened)
{
    OpenOrMake("command_runs/two_layouts/two_layouts.xml");
    FakeQuestionDialogs questionDialogs;
    questionDialogs.numberFormat = [](QUESTION_NUMBER_FORMAT* format) {
        format->majorStyle = 5;
        format->minorStyle = 2;
        return true;
    };
    view.m_questionDialogs = &questionDialogs;
    GetParam().run(*this);
    const std::vector<std::string> shown = DescribeLayout(*Root());
    EXPECT_EQ(FirstDifference(shown, Reopened()), "");
    view.m_questionDialogs = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    LettersBeforeAQuestionNumber, WholeLayout,
    ::testing::Values(WHOLE_LAYOUT_COMMAND{"PageSetupUnchanged", [](LayoutFromNothing& test) { test.PageSetupUnchanged(); }},
                      WHOLE_LAYOUT_COMMAND{"CharSpacing", [](LayoutFromNothing& test) { test.CharSpacing(385); }},
                      WHOLE_LAYOUT_COMMAND{"QuestionNumberFormat",
                                           [](LayoutFromNothing& test) {
                                               EXPECT_TRUE(test.view.OnCommand(ViewCommand::kQuestionNumberFormat));
                                           }},
                      // Not a whole layout: a key typed into an explanation that stands before its
                      // question text, laid out from that block on.
                      WHOLE_LAYOUT_COMMAND{"KeyIntoAnExplanationBeforeItsText",
                                           [](LayoutFromNothing& test) {
                                               test.ClickInto(7);
                                               test.view.OnChar(u'X');
                                           }}),
    [](const ::testing::TestParamInfo<WHOLE_LAYOUT_COMMAND>& info) { return std::string(info.param.name); });

}  // namespace
