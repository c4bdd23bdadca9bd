// Name-field editing on the sample paper of both writing directions and on a new paper, with 記名欄
// ticked for pages 1 to 4, through the program's document and the view measured in the screen's
// fonts: the caret keys keep to the cells of the field being edited, 記名欄編集 starts in the first
// cell, Undo and Redo take the template the paper saves with the fields, the caret stands in no
// name field outside the editing (a redone end of an edit included), a right click or 配点 設定...
// away from the field ends the editing first, and the view's reset never drops the typing.
#include "tests/view/document_view_fixture.h"
#include "tests/view/qt_view_helpers.h"

#include "dialogs/answer_display_dialog.h"
#include "dialogs/name_field_dialog.h"
#include "dialogs/page_setup_sheet.h"
#include "dialogs/spacing_dialogs.h"
#include "editor/answer_visibility.h"
#include "editor/document_commands.h"
#include "editor/name_field_command.h"
#include "editor/print_file_access.h"
#include "fuzz/command_runner/command_steps.h"
#include "nodes/edit_table.h"
#include "nodes/pagination.h"
#include "platform/gdi_qt.h"
#include "platform/shell.h"
#include "platform/utf8.h"
#include "tests/printfile/printfile_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace viewtest;

namespace {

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
            if (request.kind == ShellRequestKind::Print)
                request.file = printInto;
            else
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
    // 新規作成 as the program makes it, saved once under a name of its own so that 上書き保存 writes it.
    void MakeNewPaper()
    {
        ASSERT_TRUE(m_folder.isValid());
        m_paper = m_folder.path().toStdString() + "/new.qnp";
        ASSERT_TRUE(doc.OnNewDocument());
        view.OnInitialUpdate();
        ASSERT_TRUE(doc.DoSave(m_paper));
        ASSERT_TRUE(messages.empty());
    }
    // The sample named, or a new paper for an empty name, 記名欄 ticked for pages 1 to 4.
    void OpenOrMake()
    {
        if (std::string(GetParam()).empty()) {
            MakeNewPaper();
            doc.DoNameFieldDialog(nullptr);
            ASSERT_GE(Layer()->GetChildCount(), 1);
        } else {
            Open();
        }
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
            if (view.GetViewMode() == ViewMode::kNameField) {
                EXPECT_TRUE(IsIn(end, view.GetNameField())) << "an end outside the field being edited";
            } else {
                EXPECT_EQ(NameFieldOf(end), nullptr) << "an end in a name field outside name-field editing";
                EXPECT_FALSE(IsIn(end, Layer())) << "an end in the name-field layer outside name-field editing";
            }
        }
    }
    // A double click on the page's name field, and the command it posts run, as the window runs it.
    void DoubleClickField(int page)
    {
        const POINT onField = ClientPoint(Field(page)->GetFirstInner());
        view.OnLButtonDblClk(0, onField);
        view.OnLButtonUp(0, onField);
        for (int posted : std::exchange(host.posted, {}))
            view.OnCommand(posted);
        ASSERT_EQ(view.GetViewMode(), ViewMode::kNameField);
        ASSERT_EQ(view.GetNameField(), Field(page));
    }
    // 別紙解答... with the pattern given (0 none, 1 to 3), OK.
    void SeparateAnswerSheet(int layout)
    {
        SetPageSetupRunner([layout](CPageSetupSheet& sheet) {
            sheet.FieldPage().m_layoutIndex = layout;
            return IDOK;
        });
        ASSERT_EQ(doc.DoPageSetup(2, nullptr), IDOK);
    }
    // 改ページ at the caret, then the caret on the break's line.
    void BreakWithTheCaretOnIt()
    {
        ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
        CEditNode* pageBreak = nullptr;
        for (int i = 0; i < Root()->GetChildCount() && pageBreak == nullptr; ++i) {
            if (Root()->GetEditChild(i)->IsKind(EditKind::kKaiPage))
                pageBreak = Root()->GetEditChild(i);
        }
        ASSERT_NE(pageBreak, nullptr);
        view.PlaceCaret(pageBreak->FirstCaretStop());
        view.Relayout();
    }
    // Redone, the end of the edit leaves the view in text mode with the caret in the text: R typed
    // there is saved in the text, in no name field.
    void ExpectRedoneEndTypesIntoTheText()
    {
        ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
        ExpectCaretInItsMode();
        const size_t before = Count(Letters(Root()), u'R');
        Type(u"R");
        EXPECT_EQ(Count(Letters(Root()), u'R'), before + 1);
        const std::string none = Tally(Root(), u'R');
        EXPECT_EQ(none.find_first_not_of("0 "), std::string::npos) << "R in a name field: " << none;
        EXPECT_EQ(SavedTally(u'R'), none);
        CSorelDocHost quiet;
        CSorelDoc again(*files, quiet);
        ASSERT_TRUE(again.OpenDocumentFile(m_paper));
        EXPECT_EQ(Count(Letters(again.GetRoot()), u'R'), before + 1) << "R is not in the saved text";
    }

    // A name field holding what the paper cannot store (a control character): copies of it
    // cannot be read back, so its commit fails.
    static void MakeUncommittable(CEditNode* field)
    {
        CEditNode* stop = field->FirstCaretStop();
        while (stop != nullptr && stop->GetChildCount() > 0)
            stop = stop->GetEditChild(0);
        ASSERT_NE(stop, nullptr);
        stop->InsertBefore(new CEditChar(u'\x01'));
    }

    std::string m_paper;
    // The PDF file the print dialog is answered with.
    std::string printInto;
    FakeQuestionDialogs questionDialogs;
    FakeFormattingDialogs formattingDialogs;
    FakeTableDialogs tableDialogs;
    std::vector<std::u16string> messages;
    ShellHandler m_formerShell;
    NameFieldRunner m_formerNameField;
    PageSetupRunner m_formerSheet = SetPageSetupRunner(nullptr);
};

// The ends of an edit, on the samples and on a new paper (an empty name), and on a new paper alone.
class NameFieldEditEnds : public NameFieldEditing {};
class NewPaperNameFieldEditEnds : public NameFieldEditing {};
// The undos and redos across a part layout, on a paper of tests/data.
class RedoAcrossAPartLayout : public NameFieldEditing {};

}  // namespace

// From page 2's field, at the first caret stop of its first cell and at the last of its last,
// every key that would leave the cells, with or without Shift, leaves the caret and the anchor
// where they stood: never on the field's table, nor the whole table selected. What is typed next
// goes into page 2's first cell and, the editing ended by a click outside, onto every page.
TEST_P(NameFieldEditing, TheCaretKeysKeepToTheCellsOfTheFieldBeingEdited)
{
    Open();
    EditFromMenu(2);
    CEditNode* field = Field(2);
    CEditNode* table = field->FirstCaretStop();
    ASSERT_TRUE(table->IsKind(EditKind::kTable));
    CEditNode* firstStop = table->GetEditChild(0)->FirstCaretStop();
    CEditNode* lastStop = table->GetEditChild(table->GetChildCount() - 1)->LastCaretStop();
    const int before = Vertical() ? ViewKey::kRight : ViewKey::kLeft;
    const int after = Vertical() ? ViewKey::kLeft : ViewKey::kRight;
    const struct {
        CEditNode* from;
        std::vector<int> keys;
    } ends[] = {{firstStop, {before, ViewKey::kUp, ViewKey::kHome}}, {lastStop, {after, ViewKey::kDown, ViewKey::kEnd}}};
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
    // Shift+Left (Up) at the first stop, then a letter: the letter goes into the first cell, and
    // the labels of the table stay on every page.
    view.PlaceCaret(firstStop);
    view.OnKeyDown(before, true);
    Type(u"Q");
    EXPECT_EQ(Letters(table->GetEditChild(0)).substr(0, 1), u"Q");
    view.OnEditUndo();
    ASSERT_EQ(view.GetViewMode(), ViewMode::kNameField);
    // Down and on past the field's last line: each key keeps to the field's cells.
    view.PlaceCaret(firstStop);
    for (int i = 0; i < 16; ++i) {
        view.OnKeyDown(i % 4 == 0 ? after : ViewKey::kDown, false);
        ASSERT_TRUE(IsIn(view.GetCaret().CaretNode(), field)) << "after key " << i;
        ASSERT_NE(view.GetCaret().CaretNode(), table) << "after key " << i;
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

// A double click into page 4's field, X, a page setup to two columns on B4 landscape that ends the
// editing (X onto every page) and leaves the paper without page 4: 元に戻す would go back into the
// edit of a field the paper no longer shows, where X stood on that one field and not in the save.
// It is refused with its reason, X stays on every page and in the save, and once the paper has
// page 4 again the same 元に戻す goes back into the edit.
TEST_P(NameFieldEditing, AnUndoIntoTheEditOfAFieldWhosePageIsGoneIsRefusedAndSaysWhy)
{
    Open();
    DoubleClickField(4);
    Type(u"X");
    int width = 0;
    int height = 0;
    int columns = 0;
    SetPageSetupRunner([&](CPageSetupSheet& sheet) {
        width = std::exchange(sheet.SizePage().m_paperWidth, kSheetPapers[1].height);
        height = std::exchange(sheet.SizePage().m_paperHeight, kSheetPapers[1].width);
        columns = std::exchange(sheet.SizePage().m_columns, 1);
        return IDOK;
    });
    ASSERT_EQ(doc.DoPageSetup(0, nullptr), IDOK);
    ASSERT_LT(Root()->Pagination().PageCount(), 4);
    ASSERT_EQ(Tally(Root(), u'X'), "1111 1");

    view.OnEditUndo();
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    ExpectCaretInItsMode();
    EXPECT_EQ(messages, std::vector<std::u16string>{
                            u"編集していた記名欄のページが今の用紙設定ではなくなったため、元に戻す・やり直しを行いませんでした。"});
    EXPECT_EQ(Tally(Root(), u'X'), "1111 1");
    const std::string saved = SavedTally(u'X');
    EXPECT_TRUE(saved.ends_with(" 1") && saved.find('0') == std::string::npos) << saved;

    SetPageSetupRunner([&](CPageSetupSheet& sheet) {
        sheet.SizePage().m_paperWidth = width;
        sheet.SizePage().m_paperHeight = height;
        sheet.SizePage().m_columns = columns;
        return IDOK;
    });
    ASSERT_EQ(doc.DoPageSetup(0, nullptr), IDOK);
    ASSERT_GE(Root()->Pagination().PageCount(), 4);
    view.OnEditUndo();
    EXPECT_EQ(view.GetViewMode(), ViewMode::kNameField);
    EXPECT_EQ(view.GetNameField(), Field(4));
    ExpectCaretInItsMode();
    EXPECT_EQ(messages.size(), 1u);
}

// 文字間隔 and 行間隔 move the pages, so that page 4, whose field is being edited, may be one the
// paper no longer reaches: like a page setup, each ends the editing first, what was typed going
// onto every page and into the save.
TEST_P(NameFieldEditing, TheSpacingsEndTheEditingFirst)
{
    Open();
    const SpacingRunner former = SetSpacingRunner([](CSpacingDlg& dialog) {
        dialog.m_spacing = 0;
        return IDOK;
    });
    for (const unsigned command : {DocCommand::kCharSpacing, DocCommand::kLineSpacing}) {
        SCOPED_TRACE(command);
        DoubleClickField(4);
        Type(u"X");
        ASSERT_TRUE(doc.OnDocumentCommand(command, nullptr));
        EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
        ExpectCaretInItsMode();
        EXPECT_EQ(Count(Letters(Root()->GetNameFieldTemplate()), u'X'), command == DocCommand::kCharSpacing ? 1u : 2u);
    }
    SetSpacingRunner(former);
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

// The end of an edit redone: 記名欄 for pages 1 to 4 (of a new paper, its one page), 改ページ, the
// caret on the break's line, a double click on page 1's field, 別紙解答 パターン１ (it ends the edit
// and removes the break), 元に戻す (back in the edit), やり直し. The text caret the end recorded has
// left the paper: the caret goes back to the text near where it stood, never onto the name-field
// layer, and what is typed there is saved.
TEST_P(NameFieldEditEnds, RedoingTheEndOfAnEditWhoseTextCaretLeftThePaperPutsTheCaretInTheText)
{
    OpenOrMake();
    BreakWithTheCaretOnIt();
    DoubleClickField(1);
    SeparateAnswerSheet(1);
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    view.OnEditUndo();
    ASSERT_EQ(view.GetViewMode(), ViewMode::kNameField);
    ExpectCaretInItsMode();
    view.OnEditRedo();
    ExpectRedoneEndTypesIntoTheText();
}

// The same without a teacher's break: a new paper, the caret in its last part, Enter, 別紙解答
// パターン２ (its own page break), 記名欄 for its pages, 解答・解説 表示 (the caret lands on that
// break), a double click on page 1's field, パターン３, 元に戻す, やり直し.
TEST_P(NewPaperNameFieldEditEnds, RedoingTheEndOfAnEditAcrossTheAnswerSheetsOwnBreak)
{
    MakeNewPaper();
    CEditNode* last = Root()->GetEditChild(Root()->GetChildCount() - 1);
    ASSERT_NE(last->LastCaretStop(), nullptr);
    view.PlaceCaret(last->LastCaretStop());
    view.OnChar(13);
    SeparateAnswerSheet(2);
    doc.DoNameFieldDialog(nullptr);
    ASSERT_GE(Layer()->GetChildCount(), 1);
    const AnswerDisplayRunner former = SetAnswerDisplayRunner([this](CAnswerDisplayDlg& dialog) {
        std::vector<ANSWER_DISPLAY_ROW> rows = ReadAnswerDisplayRows(*Root());
        for (ANSWER_DISPLAY_ROW& row : rows)
            row.answerField = row.answer = row.explanation = 0;
        dialog.SetRows(rows.data(), static_cast<int>(rows.size()));
        return IDOK;
    });
    doc.DoAnswerVisibilityDialog(nullptr);
    SetAnswerDisplayRunner(former);
    DoubleClickField(1);
    SeparateAnswerSheet(3);
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    view.OnEditUndo();
    ASSERT_EQ(view.GetViewMode(), ViewMode::kNameField);
    view.OnEditRedo();
    ExpectRedoneEndTypesIntoTheText();
}

// A double click into page 2's field, 鶴, then 印刷... into a PDF file: the print ends the editing
// first, so that every page's field prints 鶴 as the save keeps it; the preview does the same.
TEST_P(NameFieldEditing, PrintingAndThePreviewEndTheEditingFirst)
{
    if (!HasTool("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    Open();
    DoubleClickField(2);
    Type(u"鶴");
    printInto = m_folder.path().toStdString() + "/printed.pdf";
    ASSERT_TRUE(view.OnCommand(ViewCommand::kFilePrint));
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    ExpectCaretInItsMode();
    EXPECT_TRUE(messages.empty());
    for (int page = 1; page <= 4; ++page)
        EXPECT_EQ(PdfText(QString::fromStdString(printInto), page).count(u'鶴'), 1) << "page " << page;

    DoubleClickField(3);
    Type(u"亀");
    view.OnCommand(ViewCommand::kFilePrintPreview);
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(Tally(Root(), u'亀'), "1111 1");
}

// Page 2's field holds what the paper cannot store, so that its edit cannot be committed: each
// command that would end the editing first (a page setup, a print, a save) says so and leaves the
// editing going with what was typed, and the paper as it was; the view's reset says so too.
TEST_P(NameFieldEditing, ACommitThatFailsIsToldAndTheEditingGoesOn)
{
    const std::u16string told = u"記名欄の編集を確定できませんでした。記名欄の編集を続けます。";
    Open();
    DoubleClickField(2);
    Type(u"X");
    MakeUncommittable(Field(2));
    const PAGE_SETUP_VALUES before = ReadPageSetup(*Root());
    SetPageSetupRunner([](CPageSetupSheet& sheet) {
        sheet.SizePage().m_paperWidth = kSheetPapers[1].height;
        sheet.SizePage().m_paperHeight = kSheetPapers[1].width;
        sheet.SizePage().m_columns = 1;
        return IDOK;
    });
    printInto = m_folder.path().toStdString() + "/printed.pdf";
    const std::function<bool()> commands[] = {
        [&] { return doc.DoPageSetup(0, nullptr) == IDOK; },
        [&] { return view.OnCommand(ViewCommand::kFilePrint) && std::filesystem::exists(printInto); },
        [&] { return doc.OnFileSave(); },
    };
    for (const auto& command : commands) {
        messages.clear();
        EXPECT_FALSE(command());
        // A save names what failed after its own message, in one box.
        ASSERT_FALSE(messages.empty());
        EXPECT_TRUE(messages.front().ends_with(told)) << Utf16ToUtf8(messages.front());
        EXPECT_EQ(view.GetViewMode(), ViewMode::kNameField);
        EXPECT_EQ(view.GetNameField(), Field(2));
        ExpectCaretInItsMode();
        EXPECT_EQ(Tally(Root(), u'X'), "0100 0");
    }
    const PAGE_SETUP_VALUES after = ReadPageSetup(*Root());
    EXPECT_EQ(std::make_pair(after.width, after.columns), std::make_pair(before.width, before.columns));
    messages.clear();
    view.OnInitialUpdate();
    EXPECT_EQ(messages, std::vector<std::u16string>{told});
}

// The view's reset (its initial update) during an edit ends it as a click outside does: what was
// typed goes onto every page and is saved, never dropped.
TEST_P(NameFieldEditing, TheViewsResetDuringAnEditKeepsTheTyping)
{
    Open();
    DoubleClickField(1);
    Type(u"X");
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    ExpectCaretInItsMode();
    EXPECT_EQ(Tally(Root(), u'X'), "1111 1");
    EXPECT_EQ(SavedTally(u'X'), "1111 1");
}

// A new paper whose answer field, narrowed to 20 mm, runs over four pages; 記名欄 on pages 1 to 4, a
// double click on page 4's field, X, then 別紙解答... → フィールドサイズのリセット → OK. The reset makes the
// paper one page at once: it ends the editing first, X going onto every page and into the save.
TEST_P(NewPaperNameFieldEditEnds, TheFieldSizeResetOfThePageSetupEndsTheEditingFirst)
{
    MakeNewPaper();
    CEditSentence* answerField = nullptr;
    for (int i = 0; i < Root()->GetChildCount() && answerField == nullptr; ++i) {
        auto* part = dynamic_cast<CEditSentence*>(Root()->GetEditChild(i));
        if (part != nullptr && part->m_partKind == PART_ANSWER_FIELD && part->IsVisible())
            answerField = part;
    }
    ASSERT_NE(answerField, nullptr);
    view.PlaceCaret(answerField->LastCaretStop());
    PutOnClipboard("text/plain", QString(1200, QChar(u'あ')).toUtf8());
    view.OnEditPaste();
    answerField->m_areaWidth = 2000;
    Root()->SetDirtyAll(1);
    view.OnUpdate(UpdateHint::kAll);
    ASSERT_GE(Root()->Pagination().PageCount(), 4);
    doc.DoNameFieldDialog(nullptr);
    DoubleClickField(4);
    Type(u"X");
    SetPageSetupRunner([](CPageSetupSheet& sheet) {
        sheet.FieldPage().OnResetSizes();
        return IDOK;
    });
    ASSERT_EQ(doc.DoPageSetup(2, nullptr), IDOK);
    EXPECT_EQ(answerField->m_areaWidth, 0);
    EXPECT_LT(Root()->Pagination().PageCount(), 4);
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    ExpectCaretInItsMode();
    EXPECT_EQ(Tally(Root(), u'X'), "1111 1");
    const std::string saved = SavedTally(u'X');
    EXPECT_TRUE(saved.ends_with(" 1") && saved.find('0') == std::string::npos) << saved;
}

// 記名欄... with every page ticked, 解答・解説 表示 with 問題 と 解答欄 を表示, 記名欄編集 on the last page's
// field, X, then 別紙解答 パターン３ with two columns (it ends the edit and shows the answers that have
// content, which the display had hidden); 元に戻す five times and やり直し five times. The redos give
// back the paper as it stood before the undos: the parts the layout shows, its pages, and the
// edit back into the field's page with X on every page and in the save.
TEST_P(RedoAcrossAPartLayout, GivesBackThePaperAsItWasBeforeTheUndos)
{
    ASSERT_TRUE(m_folder.isValid());
    m_paper = m_folder.path().toStdString() + "/paper.xml";
    std::filesystem::copy_file(std::string(QN_TEST_DATA_DIR) + "/" + GetParam(), m_paper);
    ASSERT_TRUE(doc.OpenDocumentFile(m_paper));
    view.OnInitialUpdate();
    SetNameFieldRunner([](CNameFieldDlg& dialog) {
        for (int page = 0; page < dialog.Grid()->GetPageCount(); ++page)
            dialog.Grid()->SetFlag(page, 1);
        return IDOK;
    });
    doc.DoNameFieldDialog(nullptr);
    const AnswerDisplayRunner former = SetAnswerDisplayRunner([this](CAnswerDisplayDlg& dialog) {
        std::vector<ANSWER_DISPLAY_ROW> rows = ReadAnswerDisplayRows(*Root());
        dialog.SetRows(rows.data(), static_cast<int>(rows.size()));
        dialog.Grid()->OnGridCreated();
        dialog.Grid()->PresetAnswerFields();
        return IDOK;
    });
    doc.DoAnswerVisibilityDialog(nullptr);
    SetAnswerDisplayRunner(former);
    const int lastPage = Root()->Pagination().PageCount();
    ASSERT_EQ(Layer()->GetChildCount(), lastPage);
    DoubleClickField(lastPage);
    Type(u"X");
    SetPageSetupRunner([](CPageSetupSheet& sheet) {
        sheet.FieldPage().m_layoutIndex = 3;
        sheet.SizePage().m_columns = 1;
        return IDOK;
    });
    ASSERT_EQ(doc.DoPageSetup(2, nullptr), IDOK);
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    auto shown = [this] {
        std::string flags;
        for (int i = 0; i < Root()->GetChildCount(); ++i)
            flags += Root()->GetEditChild(i)->m_hidden != 0 ? 'h' : 's';
        return flags + " " + std::to_string(Root()->Pagination().PageCount()) + " pages";
    };
    const std::string before = shown();
    const std::string tally = Tally(Root(), u'X');

    for (int i = 0; i < 5; ++i)
        view.OnEditUndo();
    for (int i = 0; i < 5; ++i)
        view.OnEditRedo();
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(Tally(Root(), u'X'), tally);
    EXPECT_TRUE(SavedTally(u'X').ends_with(" 1"));
}

// Page 1's field given 90 lines pasted into its first cell (the cell twice the page's height, the
// field's table one line of its first box): the caret keeps above the page's foot, after the paste,
// by the keys and by a click, and the screen draws nothing of the cell past the foot.
TEST_P(NameFieldEditing, ACellTallerThanItsPageIsNeitherDrawnNorReachedPastTheFoot)
{
    Open();
    EditFromMenu(1);
    CEditNode* field = Field(1);
    CEditNode* table = field->FirstCaretStop();
    ASSERT_TRUE(table->IsKind(EditKind::kTable));
    CEditNode* cell = table->GetEditChild(0);
    QString lines;
    for (int line = 0; line < 90; ++line)
        lines += QString::fromUtf16(u"行\n");
    QGuiApplication::clipboard()->setText(lines + QString::fromUtf16(u"欄外"));
    ASSERT_TRUE(view.OnCommand(ViewCommand::kEditPaste));
    int printableWidth = 0;
    int printableHeight = 0;
    Root()->GetPrintableSize(&printableWidth, &printableHeight);
    const int foot = field->LayoutRect().top + printableHeight;
    ASSERT_GT(cell->LayoutRect().top + static_cast<const CEditCell*>(cell)->GetRowHeight(), foot + printableHeight / 2);
    auto aboveTheFoot = [&](const CEditNode* node) { return node != nullptr && node->LayoutRect().bottom <= foot; };
    EXPECT_TRUE(aboveTheFoot(view.GetCaret().CaretNode())) << "after the paste";
    const CEditNode* outside = nullptr;
    for (int i = 0; i < cell->GetChildCount(); ++i)
        if (cell->GetEditChild(i)->GetText().View() == u"欄")
            outside = cell->GetEditChild(i);
    ASSERT_NE(outside, nullptr);
    ASSERT_FALSE(aboveTheFoot(outside));

    const int nextLine = Vertical() ? ViewKey::kLeft : ViewKey::kDown;
    view.PlaceCaret(cell->FirstCaretStop());
    for (int key = 0; key < 120; ++key) {
        view.OnKeyDown(key % 10 == 9 ? ViewKey::kEnd : nextLine, false);
        ASSERT_TRUE(aboveTheFoot(view.GetCaret().CaretNode())) << "after key " << key;
    }
    Click(ClientPoint(const_cast<CEditNode*>(outside)));
    EXPECT_TRUE(aboveTheFoot(view.GetCaret().CaretNode())) << "after a click past the foot";
    EXPECT_EQ(view.GetViewMode(), ViewMode::kNameField);

    CRecordingDC screen;
    view.OnPrepareDC(&screen);
    view.OnDraw(&screen);
    std::u16string drawn;
    for (const GdiCall& call : screen.Drawings())
        drawn += call.text;
    EXPECT_EQ(drawn.find(u"欄外"), std::u16string::npos);
    EXPECT_NE(drawn.find(u"行"), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(SamplesAndANewPaper, NameFieldEditEnds,
                         ::testing::Values("observation_tables_sample.xml", "observation_tables_vertical_sample.xml", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             return name.empty() ? std::string("NewPaper")
                                                 : name.find("vertical") != std::string::npos ? "Vertical"
                                                                                              : "Horizontal";
                         });

INSTANTIATE_TEST_SUITE_P(NewPaper, NewPaperNameFieldEditEnds, ::testing::Values(""),
                         [](const ::testing::TestParamInfo<const char*>&) { return std::string("Horizontal"); });

INSTANTIATE_TEST_SUITE_P(Papers, RedoAcrossAPartLayout,
                         ::testing::Values("printfile/crafted/points_label_in_a_later_part.xml",
                                           "command_runs/vertical_sample.xml"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("points") != std::string::npos ? "PointsLabelInALaterPart"
                                                                                                   : "VerticalSample";
                         });

INSTANTIATE_TEST_SUITE_P(BothDirections, NameFieldEditing,
                         ::testing::Values("observation_tables_sample.xml", "observation_tables_vertical_sample.xml"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("vertical") != std::string::npos ? "Vertical"
                                                                                                     : "Horizontal";
                         });

