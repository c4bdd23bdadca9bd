// Name-field editing on the sample paper of both writing directions, with 記名欄 ticked for pages
// 1 to 4, through the program's document and the view measured in the screen's fonts: the caret
// keys keep to the field being edited, 記名欄編集 starts in the first cell, Undo and Redo take
// the template the paper saves with the fields, the caret stands in no name field outside the
// editing, and a right click or 配点 設定... away from the field ends the editing first.
#include "tests/view/document_view_fixture.h"

#include "dialogs/name_field_dialog.h"
#include "dialogs/page_setup_sheet.h"
#include "editor/document_commands.h"
#include "editor/name_field_command.h"
#include "editor/print_file_access.h"
#include "fuzz/command_runner/command_steps.h"
#include "nodes/pagination.h"
#include "platform/gdi_qt.h"
#include "platform/shell.h"
#include "platform/utf8.h"
#include "tests/printfile/printfile_fixture.h"

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace viewtest;

namespace {

// The window around the view: a screen's client, measuring in the screen's real fonts.
class ScreenHost : public TestHost {
public:
    ScreenHost() { client = SIZE{900, 640}; }
    CDC* GetMeasuringDC() override { return m_screen.get(); }

private:
    std::unique_ptr<CDC> m_screen = CreateQtScreenDC();
};

// The letters of a node's characters, in paper order.
std::u16string Letters(const CEditNode* node)
{
    std::u16string letters;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const CEditNode* child = node->GetEditChild(i);
        if (child->HasKindFlags(EditKind::kCharacter) && !child->HasKindFlags(EditKind::kLineBreak))
            letters += child->GetText().View();
        letters += Letters(child);
    }
    return letters;
}

size_t Count(const std::u16string& text, char16_t letter) { return std::count(text.begin(), text.end(), letter); }

bool IsIn(const CEditNode* node, const CEditNode* top) { return node == top || top->IsAncestorOf(node) != 0; }

// The name field that holds the node, or null.
const CEditNode* NameFieldOf(const CEditNode* node)
{
    for (; node != nullptr; node = node->GetEditParent())
        if (node->IsKind(EditKind::kKimeiran))
            return node;
    return nullptr;
}

// The folder the paper's copy is opened in, which outlives the document that holds it.
struct PaperFolder {
    QTemporaryDir m_folder;
};

class NameFieldEditing : public ::testing::TestWithParam<const char*>,
                         protected PaperFolder,
                         protected ViewOnProgramDocument<ScreenHost> {
protected:
    static void SetUpTestSuite() { printfiletest::RegisterPaperFaces(); }

    NameFieldEditing()
    {
        view.m_questionDialogs = &questionDialogs;
        view.m_formattingDialogs = &formattingDialogs;
        view.m_tableDialogs = &tableDialogs;
        m_formerShell = SetShellHandler([this](SHELL_REQUEST& request) {
            messages.push_back(request.text);
            return IDOK;
        });
        m_formerNameField = SetNameFieldRunner([](CNameFieldDlg& dialog) {
            for (int page = 0; page < 4 && page < dialog.Grid()->GetPageCount(); ++page)
                dialog.Grid()->SetFlag(page, 1);
            return IDOK;
        });
    }
    ~NameFieldEditing() override
    {
        SetShellHandler(m_formerShell);
        SetNameFieldRunner(m_formerNameField);
        SetPageSetupRunner(m_formerSheet);
    }

    // A copy of the sample opened as the program opens it, 記名欄 ticked for pages 1 to 4.
    void Open()
    {
        ASSERT_TRUE(m_folder.isValid());
        const std::string source = std::string(QN_TEST_DATA_DIR) + "/command_runs/" + GetParam();
        m_paper = m_folder.path().toStdString() + "/" + GetParam();
        std::filesystem::copy_file(source, m_paper);
        ASSERT_TRUE(doc.OpenDocumentFile(m_paper));
        view.OnInitialUpdate();
        doc.DoNameFieldDialog(nullptr);
        ASSERT_GE(Root()->Pagination().PageCount(), 4);
        ASSERT_EQ(Layer()->GetChildCount(), 4);
        ASSERT_TRUE(messages.empty());
    }

    CEditPrint* Root() { return doc.GetRoot(); }
    CEditNode* Layer() { return Root()->GetNameFieldLayer(); }
    CEditNode* Field(int page) { return Layer()->GetEditChild(page - 1); }
    bool Vertical() { return Root()->m_vertical != 0; }

    POINT ClientPoint(CEditNode* node)
    {
        const RECT r = node->LayoutRect();
        POINT p{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
        view.LogicalToDevicePoint(&p);
        return p;
    }
    // A point of the page's name field off its table, where no node is: the field's own menu.
    POINT BesideTheTable(int page)
    {
        const RECT r = Field(page)->LayoutRect();
        POINT p{r.left + 100, r.bottom - 100};
        view.LogicalToDevicePoint(&p);
        return p;
    }
    void Click(POINT p)
    {
        view.OnLButtonDown(0, p);
        view.OnLButtonUp(0, p);
    }
    // 記名欄編集 from the page's name field's context menu.
    void EditFromMenu(int page)
    {
        host.menus.clear();
        view.OnRButtonDown(0, BesideTheTable(page));
        ASSERT_EQ(host.menus, std::vector<int>{ContextMenu::kNameField});
        ASSERT_TRUE(view.OnCommand(ViewCommand::kNameFieldEdit));
        ASSERT_EQ(view.GetViewMode(), ViewMode::kNameField);
        ASSERT_EQ(view.GetNameField(), Field(page));
    }
    void Type(const std::u16string& text)
    {
        for (char16_t unit : text)
            view.OnChar(unit);
    }
    // The question text the runs click into: the first shown plain question part's first line.
    CEditNode* QuestionText()
    {
        for (int i = 0; i < Root()->GetChildCount(); ++i) {
            CEditNode* part = Root()->GetEditChild(i);
            if (part->IsKind(EditKind::kSentence) && part->IsVisible() && part->GetFirstInner() != nullptr)
                return part->GetFirstInner();
        }
        return nullptr;
    }
    // How often the letter stands in each name field of the paper, then in its template: "1111 1".
    std::string Tally(CEditPrint* root, char16_t letter)
    {
        std::string tally;
        for (int i = 0; i < root->GetNameFieldLayer()->GetChildCount(); ++i)
            tally += std::to_string(Count(Letters(root->GetNameFieldLayer()->GetEditChild(i)), letter));
        return tally + " " + std::to_string(Count(Letters(root->GetNameFieldTemplate()), letter));
    }
    // The tally of the paper saved and read back as another window of the program reads it.
    std::string SavedTally(char16_t letter)
    {
        EXPECT_TRUE(doc.OnFileSave());
        CSorelDocHost quiet;
        CSorelDoc again(*files, quiet);
        EXPECT_TRUE(again.OpenDocumentFile(m_paper));
        return again.GetRoot() != nullptr ? Tally(again.GetRoot(), letter) : std::string();
    }
    void ExpectCaretInItsMode()
    {
        const CCaret& caret = view.GetCaret();
        for (const CEditNode* end : {caret.CaretNode(), caret.AnchorNode()}) {
            if (end == nullptr)
                continue;
            if (view.GetViewMode() == ViewMode::kNameField)
                EXPECT_TRUE(IsIn(end, view.GetNameField())) << "an end outside the field being edited";
            else
                EXPECT_EQ(NameFieldOf(end), nullptr) << "an end in a name field outside name-field editing";
        }
    }

    std::string m_paper;
    FakeQuestionDialogs questionDialogs;
    FakeFormattingDialogs formattingDialogs;
    FakeTableDialogs tableDialogs;
    std::vector<std::u16string> messages;
    ShellHandler m_formerShell;
    NameFieldRunner m_formerNameField;
    PageSetupRunner m_formerSheet = SetPageSetupRunner(nullptr);
};

}  // namespace

// From page 2's field, at its first and at its last caret stop, every key that would leave it,
// with or without Shift, leaves the caret and the anchor where they stood: what is typed next goes
// into page 2's field and, the editing ended by a click outside, onto every page.
TEST_P(NameFieldEditing, TheCaretKeysKeepToTheFieldBeingEdited)
{
    Open();
    EditFromMenu(2);
    CEditNode* field = Field(2);
    const int before = Vertical() ? ViewKey::kRight : ViewKey::kLeft;
    const int after = Vertical() ? ViewKey::kLeft : ViewKey::kRight;
    const struct {
        CEditNode* from;
        std::vector<int> keys;
    } ends[] = {{field->FirstCaretStop(), {before, ViewKey::kUp}}, {field->LastCaretStop(), {after, ViewKey::kDown}}};
    for (const auto& end : ends) {
        ASSERT_NE(end.from, nullptr);
        for (int key : end.keys) {
            for (bool shift : {false, true}) {
                SCOPED_TRACE("key " + std::to_string(key) + (shift ? " with Shift" : ""));
                view.PlaceCaret(end.from);
                view.OnKeyDown(key, shift);
                EXPECT_EQ(view.GetCaret().CaretNode(), end.from);
                const CEditNode* anchor = view.GetCaret().AnchorNode();
                EXPECT_TRUE(anchor == nullptr || anchor == end.from);
            }
        }
    }
    // Down and on past the field's last line: each key keeps to the field.
    view.PlaceCaret(field->FirstCaretStop());
    for (int i = 0; i < 16; ++i) {
        view.OnKeyDown(i % 4 == 0 ? after : ViewKey::kDown, false);
        ASSERT_TRUE(IsIn(view.GetCaret().CaretNode(), field)) << "after key " << i;
    }
    Type(u"Q");
    EXPECT_EQ(Tally(Root(), u'Q'), "0100 0");
    Click(ClientPoint(QuestionText()));
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(Tally(Root(), u'Q'), "1111 1");
}

// 記名欄編集 from the field's menu puts the caret on the first caret stop inside the first cell,
// as a click there does: what is typed goes into that cell on every page, not onto a line of its
// own above the table.
TEST_P(NameFieldEditing, NameFieldEditingFromTheMenuStartsInTheFirstCell)
{
    Open();
    EditFromMenu(1);
    CEditNode* table = Field(1)->FirstCaretStop();
    ASSERT_TRUE(table->IsKind(EditKind::kTable));
    CEditNode* firstCell = table->GetEditChild(0);
    EXPECT_EQ(view.GetCaret().CaretNode(), firstCell->FirstCaretStop());
    Type(u"Z");
    Click(ClientPoint(QuestionText()));
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    for (int i = 0; i < Layer()->GetChildCount(); ++i) {
        CEditNode* copy = Layer()->GetEditChild(i);
        ASSERT_TRUE(copy->GetEditChild(0)->IsKind(EditKind::kTable)) << "field " << i + 1;
        EXPECT_EQ(Letters(copy->GetEditChild(0)->GetEditChild(0)).substr(0, 1), u"Z") << "field " << i + 1;
    }
}

// Typing into a name field and a click outside, then 元に戻す until the fields are as before: the
// paper saves them as shown, its template too; やり直し brings the typing back into the save.
TEST_P(NameFieldEditing, UndoAndRedoTakeTheSavedTemplateWithTheFields)
{
    Open();
    EditFromMenu(1);
    Type(u"X");
    Click(ClientPoint(QuestionText()));
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    ASSERT_EQ(Tally(Root(), u'X'), "1111 1");

    for (int i = 0; i < 3; ++i)
        view.OnEditUndo();
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(Tally(Root(), u'X'), "0000 0");
    EXPECT_EQ(SavedTally(u'X'), "0000 0");

    for (int i = 0; i < 3; ++i)
        view.OnEditRedo();
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(Tally(Root(), u'X'), "1111 1");
    EXPECT_EQ(SavedTally(u'X'), "1111 1");
    EXPECT_TRUE(messages.empty());
}

// A double click into page 4's field, X, a page setup to two columns on B4 landscape that ends the
// editing, then 元に戻す twice: the view is back in text mode with the caret in the text, where
// what is typed next goes and is saved.
TEST_P(NameFieldEditing, AfterUndoTheCaretStandsInNoNameField)
{
    Open();
    const POINT onField = ClientPoint(Field(4)->GetFirstInner());
    view.OnLButtonDblClk(0, onField);
    view.OnLButtonUp(0, onField);
    ASSERT_EQ(host.posted, std::vector<int>{ViewCommand::kNameFieldEdit});
    view.OnCommand(ViewCommand::kNameFieldEdit);
    ASSERT_EQ(view.GetNameField(), Field(4));
    Type(u"X");
    SetPageSetupRunner([](CPageSetupSheet& sheet) {
        sheet.SizePage().m_paperWidth = kSheetPapers[1].height;
        sheet.SizePage().m_paperHeight = kSheetPapers[1].width;
        sheet.SizePage().m_columns = 1;
        return IDOK;
    });
    ASSERT_EQ(doc.DoPageSetup(0, nullptr), IDOK);
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    ExpectCaretInItsMode();
    for (int i = 0; i < 2; ++i) {
        view.OnEditUndo();
        ExpectCaretInItsMode();
    }
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    Type(u"ZZ");
    EXPECT_EQ(Tally(Root(), u'Z'), "0000 0");
}

// While page 1's field is edited, a right click on the question text ends the editing as a left
// click outside does, what was typed going onto every page; then it puts the caret into the text
// and opens the text's menu.
TEST_P(NameFieldEditing, ARightClickOnTheTextEndsTheEditingFirst)
{
    Open();
    EditFromMenu(1);
    Type(u"Y");
    host.menus.clear();
    CEditNode* text = QuestionText();
    view.OnRButtonDown(0, ClientPoint(text));
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    ExpectCaretInItsMode();
    EXPECT_EQ(Tally(Root(), u'Y'), "1111 1");
    EXPECT_EQ(host.menus, std::vector<int>{ContextMenu::kParagraph});
    EXPECT_EQ(view.GetCaret().CaretNode()->GetEditParent(), text->GetEditParent());
}

// 配点 設定... while page 1's field is edited ends the editing first, as a click outside does; then
// the points are set with the caret in the text.
TEST_P(NameFieldEditing, ThePointsDialogEndsTheEditingFirst)
{
    Open();
    EditFromMenu(1);
    Type(u"Y");
    int asked = 0;
    questionDialogs.points = [&asked](POINTS_DIALOG_VALUES*) { return ++asked, true; };
    ASSERT_TRUE(view.OnCommand(ViewCommand::kSetPoints));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    ExpectCaretInItsMode();
    EXPECT_EQ(Tally(Root(), u'Y'), "1111 1");
}

// Every command the runs choose, run while page 1's field is edited with the caret in its first
// cell and its dialogs answered OK, leaves the caret in the field while the editing goes on, and in
// the text once it ended.
TEST_P(NameFieldEditing, NoCommandTakesTheCaretOutOfTheFieldWhileItIsEdited)
{
    Open();
    const auto yes = [](auto*...) { return true; };
    formattingDialogs.zoom = yes;
    formattingDialogs.underlineNumbers = [](UNDERLINE_NUMBER_VALUES*) { return IDOK; };
    tableDialogs.matrixSize = yes;
    tableDialogs.tableSize = yes;
    tableDialogs.tableFormat = yes;
    questionDialogs.numberFormat = yes;
    questionDialogs.points = yes;
    for (const RUNNER_COMMAND& command : RunnerCommands()) {
        if (command.id == ViewCommand::kEditUndo || command.id == ViewCommand::kEditRedo)
            continue;
        SCOPED_TRACE(command.name);
        if (view.GetViewMode() != ViewMode::kNameField)
            EditFromMenu(1);
        view.OnCommand(command.id);
        for (int posted : std::exchange(host.posted, {}))
            view.OnCommand(posted);
        ExpectCaretInItsMode();
    }
}

INSTANTIATE_TEST_SUITE_P(BothDirections, NameFieldEditing,
                         ::testing::Values("observation_tables_sample.xml", "observation_tables_vertical_sample.xml"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("vertical") != std::string::npos ? "Vertical"
                                                                                                     : "Horizontal";
                         });
