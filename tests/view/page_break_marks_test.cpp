// The page-break marks of the sample papers (as they stood when these cases were found, kept as test
// data), through the view and the document. A part layout
// deletes every page-break block, the teacher's own 改ページ too, and records no undo: the carets
// leave the blocks first, for the nearest caret stop, and a block that an undo or redo record
// names stays with the history, the record's Undo or Redo then changing nothing in the paper.
// The commands that would put something on a mark, whose block is saved empty, are disabled
// there and their handlers refuse it.
#include "tests/view/document_view_fixture.h"

#include "dialogs/page_setup_sheet.h"
#include "editor/document_commands.h"
#include "nodes/page_furniture.h"
#include "nodes/question_parts.h"
#include "platform/shell.h"
#include "printfile/print_reader.h"
#include "printfile/print_writer.h"
#include "tests/printfile/printfile_fixture.h"
#include "tests/view/qt_view_helpers.h"

#include <functional>
#include <sstream>
#include <string>

using namespace viewtest;

namespace {

const char kSample[] = "observation_tables_sample.xml";
const char kVerticalSample[] = "observation_tables_vertical_sample.xml";

// The tree as text (kinds, texts and hidden flags), each parent link checked on the way.
void TreeInto(const CEditNode* node, int depth, std::ostringstream& out)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const CEditNode* child = node->GetEditChild(i);
        EXPECT_EQ(child->GetParent(), node) << "a parent link is broken";
        out << std::string(static_cast<size_t>(depth) * 2, ' ') << std::hex << child->GetKind() << std::dec << " "
            << child->m_hidden << " " << Utf16ToUtf8(child->GetText().View()) << "\n";
        TreeInto(child, depth + 1, out);
    }
}

class PageBreakMarksTest : public ::testing::Test, protected ViewOnNewDocument {
protected:
    static void SetUpTestSuite()
    {
        CreateGdiResources();
        printfiletest::RegisterPaperFaces();
    }

    PageBreakMarksTest()
    {
        forView.view = &view;
        m_formerSheet = SetPageSetupRunner([this](CPageSetupSheet& sheet) {
            sheet.FieldPage().m_layoutIndex = m_layout;
            return IDOK;
        });
    }
    ~PageBreakMarksTest() override { SetPageSetupRunner(m_formerSheet); }

    CEditPrint* Root() { return doc.GetRoot(); }

    void Open(const char* sample)
    {
        auto root = std::make_unique<CEditPrint>();
        ASSERT_TRUE(LoadXmlFile(root.get(), std::string(QN_TEST_DATA_DIR) + "/command_runs/" + sample));
        doc.ClearUndo();
        doc.PutRoot(std::move(root));
        view.OnInitialUpdate();
    }

    // ページ設定 → 別紙解答 with the layout chosen (0 しない, 1 パターン１, 2 パターン２) → OK.
    void PageSetup(int layout)
    {
        m_layout = layout;
        ASSERT_EQ(doc.DoPageSetup(2, nullptr), IDOK);
        ASSERT_EQ(Root()->m_partLayoutMode, layout);
        ExpectRules();
    }
    // パターン１ and back to しない: every page-break block of the paper is deleted twice over.
    void TwoLayoutChanges()
    {
        PageSetup(kBySection);
        PageSetup(kInterleaved);
    }

    std::string Tree()
    {
        std::ostringstream out;
        TreeInto(Root(), 0, out);
        return out.str();
    }

    // The page-break blocks of the paper, in order.
    std::vector<CEditNode*> Marks()
    {
        std::vector<CEditNode*> marks;
        for (int i = 0; i < Root()->GetChildCount(); ++i) {
            if (Root()->GetEditChild(i)->IsKind(EditKind::kKaiPage))
                marks.push_back(Root()->GetEditChild(i)->GetFirstInner());
        }
        return marks;
    }

    // A click on the node, as the mouse gives it: at a quarter of its width, halfway down.
    void ClickOn(CEditNode* node)
    {
        const RECT r = node->LayoutRect();
        POINT p{r.left + (r.right - r.left) / 4, (r.top + r.bottom) / 2};
        view.LogicalToDevicePoint(&p);
        view.OnLButtonDown(0, p);
        view.OnLButtonUp(0, p);
    }

    // The command's handler without asking its menu state, as a caller that does not ask runs it.
    void RunHandler(int id)
    {
        using Runner = bool (CEditViewController::*)(int);
        for (Runner run : {&CEditViewController::RunCoreCommand, &CEditViewController::RunFormattingCommand,
                           &CEditViewController::RunQuestionCommand, &CEditViewController::RunFormulaCommand,
                           &CEditViewController::RunObjectCommand}) {
            if ((view.*run)(id))
                return;
        }
        ADD_FAILURE() << "no handler runs " << id;
    }

    // The rules that every step keeps: the caret on a laid-out caret stop of a shown block of the
    // paper (or in the name field being edited), the selection's fixed end likewise, the caret
    // saved by name-field editing in the paper, and the view painted whole.
    void ExpectRules()
    {
        const CCaret& caret = view.GetCaret();
        ASSERT_NE(caret.CaretNode(), nullptr);
        const bool inNameField = view.GetViewMode() == ViewMode::kNameField &&
                                 view.GetNameField()->IsAncestorOf(caret.CaretNode());
        if (!inNameField)
            ExpectOnAShownStop(caret.CaretNode(), "the caret");
        if (caret.AnchorNode() != nullptr && !inNameField)
            ExpectOnAShownStop(caret.AnchorNode(), "the anchor");
        if (view.GetViewMode() == ViewMode::kNameField)
            ExpectOnAShownStop(view.GetSavedCaret().CaretNode(), "the saved caret");
        view.UpdateCaret(FALSE);
        CRecordingDC dc;
        EXPECT_TRUE(view.PaintInto(&dc, RECT{0, 0, 20000, 15000}));
        Tree();
    }
    void ExpectOnAShownStop(CEditNode* node, const char* what)
    {
        CEditNode* block = BlockOf(node, Root());
        ASSERT_NE(block, nullptr) << what << " is not in the paper";
        EXPECT_EQ(block->m_hidden, 0) << what << " is in a hidden block";
        EXPECT_TRUE(node->IsCaretStop()) << what;
    }

    int m_layout = kInterleaved;
    PageSetupRunner m_formerSheet;
};

class PageBreakMarksOnBothSamples : public PageBreakMarksTest, public ::testing::WithParamInterface<const char*> {
};

}  // namespace

// 改ページ; the two layout changes; 元に戻す and やり直し: the inserted block is gone, so neither
// changes the paper.
TEST_P(PageBreakMarksOnBothSamples, UndoAndRedoOfAnInsertedPageBreakTheLayoutDeletedChangeNothing)
{
    Open(GetParam());
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
    ASSERT_EQ(Marks().size(), 1u);
    TwoLayoutChanges();
    ASSERT_TRUE(Marks().empty());
    const std::string arranged = Tree();

    view.OnEditUndo();
    EXPECT_EQ(Tree(), arranged);
    ExpectRules();
    view.OnEditRedo();
    EXPECT_EQ(Tree(), arranged);
    ExpectRules();
}

// 改ページ; a click on its mark; 改ページ削除; 元に戻す; the two layout changes; やり直し and
// 元に戻す change nothing.
TEST_P(PageBreakMarksOnBothSamples, RedoOfADeletedPageBreakTheLayoutDeletedAgainChangesNothing)
{
    Open(GetParam());
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
    ClickOn(Marks().at(0));
    ASSERT_EQ(view.GetCaret().CaretNode(), Marks().at(0));
    ASSERT_TRUE(view.OnCommand(ViewCommand::kDeletePageBreak));
    ASSERT_TRUE(Marks().empty());
    view.OnEditUndo();
    ASSERT_EQ(Marks().size(), 1u);
    TwoLayoutChanges();
    const std::string arranged = Tree();

    view.OnEditRedo();
    EXPECT_EQ(Tree(), arranged);
    ExpectRules();
    view.OnEditUndo();
    view.OnEditUndo();
    EXPECT_EQ(Tree(), arranged);
    ExpectRules();
}

INSTANTIATE_TEST_SUITE_P(Samples, PageBreakMarksOnBothSamples,
                         ::testing::Values(kSample, kVerticalSample),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? "Horizontal" : "Vertical";
                         });

// 改ページ; Left twice puts the caret on its mark; the two layout changes take it to the nearest
// stop; あ typed there shows, and 元に戻す takes it back out.
TEST_F(PageBreakMarksTest, TypingAfterTheLayoutDeletedTheCaretsMarkGoesIntoAShownPart)
{
    Open(kSample);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
    view.OnKeyDown(ViewKey::kLeft, false);
    view.OnKeyDown(ViewKey::kLeft, false);
    ASSERT_EQ(view.GetCaret().CaretNode(), Marks().at(0));
    TwoLayoutChanges();
    const std::string arranged = Tree();

    view.OnChar(u'あ');
    ExpectRules();
    CEditNode* typed = CEditNode::FromNode(view.GetCaret().CaretNode()->GetPrevSibling());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetText().View(), u"あ");
    view.OnEditUndo();
    EXPECT_EQ(Tree(), arranged);
    ExpectRules();
    view.OnEditUndo();
    EXPECT_EQ(Tree(), arranged);
    ExpectRules();
}

// The caret on a mark, a selection anchored on one, a mark the layout itself made, and the caret
// that name-field editing saved on a mark: the layout change leaves none of them on a block it
// deleted, and typing afterwards goes into the paper.
TEST_F(PageBreakMarksTest, TheLayoutTakesTheCaretTheAnchorAndTheSavedCaretOffTheMarksItDeletes)
{
    struct Case {
        const char* name;
        std::function<void()> place;
        int layout;
    };
    const Case cases[] = {
        {"the caret clicked on a mark",
         [this] {
             ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
             ClickOn(Marks().at(0));
             ASSERT_EQ(view.GetCaret().CaretNode(), Marks().at(0));
         },
         kBySection},
        {"a selection anchored on a mark",
         [this] {
             ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
             ClickOn(Marks().at(0));
             view.OnKeyDown(ViewKey::kRight, true);
             view.OnKeyDown(ViewKey::kRight, true);
             ASSERT_EQ(view.GetCaret().AnchorNode(), Marks().at(0));
         },
         kBySection},
        {"a mark the layout made",
         [this] {
             PageSetup(kBySection);
             ASSERT_FALSE(Marks().empty());
             ClickOn(Marks().back());
             ASSERT_EQ(view.GetCaret().CaretNode(), Marks().back());
             PageSetup(kAnswersPaired);
         },
         kInterleaved},
        {"the caret saved by name-field editing",
         [this] {
             auto* field = new NameField();
             Root()->GetNameFieldLayer()->AppendChild(field);
             Root()->SetPageFlagged(1, true);
             ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
             ClickOn(Marks().at(0));
             ASSERT_EQ(view.GetCaret().CaretNode(), Marks().at(0));
             view.SetNameFieldEdit(field, view.GetCaret());
             ASSERT_TRUE(view.OnCommand(ViewCommand::kNameFieldEdit));
             ASSERT_EQ(view.GetViewMode(), ViewMode::kNameField);
             ASSERT_EQ(view.GetSavedCaret().CaretNode(), Marks().at(0));
         },
         kBySection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kSample);
        c.place();
        PageSetup(c.layout);
        if (view.GetViewMode() == ViewMode::kNameField) {
            ASSERT_TRUE(view.OnCommand(ViewCommand::kNameFieldEdit));
            ExpectRules();
        }
        view.OnChar(u'あ');
        ExpectRules();
        view.OnEditUndo();
        ExpectRules();
        view.OnEditUndo();
        ExpectRules();
    }
}

// On a 改ページ mark, with the caret on it or the mark selected, nothing typed goes in, neither a
// key, Enter, a composition nor a palette character: its block keeps only the mark, where the
// typing would neither show nor be saved. The paper saved then reopens as it did before.
TEST_F(PageBreakMarksTest, TypingOnAMarkChangesNothingAndTheSaveKeepsThePaper)
{
    Open(kSample);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
    const printfiletest::TempFolder folder;
    const auto reopened = [&](const char* name) {
        const std::string path = folder.File(name);
        EXPECT_TRUE(SavePrintFile(Root(), path));
        CEditPrint paper;
        EXPECT_TRUE(LoadXmlFile(&paper, path));
        std::ostringstream out;
        TreeInto(&paper, 0, out);
        return out.str();
    };
    const std::string savedBefore = reopened("before.xml");
    ClickOn(Marks().at(0));
    ASSERT_EQ(view.GetCaret().CaretNode(), Marks().at(0));
    const std::string before = Tree();
    const int groups = doc.History().GetCount();

    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "the mark selected" : "the caret on the mark");
        if (selected)
            view.PlaceCaret(Marks().at(0), Marks().at(0));
        view.OnChar(u'あ');
        view.OnChar(u'\r');
        view.OnImeComposition(u"漢字");
        view.OnPaletteChar(u'※', nullptr);
        ExpectRules();
        EXPECT_EQ(Tree(), before);
    }
    EXPECT_EQ(doc.History().GetCount(), groups);
    EXPECT_EQ(reopened("after.xml"), savedBefore);
}

// The caret a name-field edit saved stays behind once the edit is left; a node it held that the
// history then frees is not read by the layout's moving of the carets.
TEST_F(PageBreakMarksTest, TheLayoutLeavesTheCaretOfANameFieldEditAlreadyLeftAlone)
{
    Open(kSample);
    auto* field = new NameField();
    Root()->GetNameFieldLayer()->AppendChild(field);
    Root()->SetPageFlagged(1, true);
    view.OnChar(u'あ');
    view.OnKeyDown(ViewKey::kLeft, false);
    view.SetNameFieldEdit(field);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kNameFieldEdit));
    ASSERT_TRUE(view.OnCommand(ViewCommand::kNameFieldEdit));
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    // The leaving, the entering and the typing undone; new typing frees the typed character.
    for (int i = 0; i < 3; ++i)
        view.OnEditUndo();
    ASSERT_EQ(view.GetViewMode(), ViewMode::kText);
    view.OnChar(u'い');
    ExpectRules();
    PageSetup(kBySection);
    view.OnChar(u'う');
    ExpectRules();
}

// Every command that does nothing on a 改ページ mark is disabled there by its menu state, and its
// handler, called all the same, changes nothing, also with the mark itself selected (a selection
// never reaches from the mark into the text); in a question part each is enabled.
TEST_F(PageBreakMarksTest, CommandsThatDoNothingOnAMarkAreDisabledThere)
{
    struct Command {
        const char* name;
        int id;
    };
    const Command commands[] = {
        {"paste", ViewCommand::kEditPaste},
        {"picture in the line", ViewCommand::kInsertImageInline},
        {"picture in a frame", ViewCommand::kInsertImage},
        {"figure in the line", ViewCommand::kInsertFigureInline},
        {"figure in a frame", ViewCommand::kInsertFigure},
        {"object in the line", ViewCommand::kInsertObjectInline},
        {"object in a frame", ViewCommand::kInsertObject},
        {"table", ViewCommand::kInsertTable},
        {"formula mode", ViewCommand::kMathMode},
        {"first formula template", 159},
        {"last formula template", 432},
        {"in-text answer", ViewCommand::kInTextAnswer},
        {"new sub-question", ViewCommand::kNewSmallQuestion},
        // The alignments would change only the mark's own line break, which is saved without it.
        {"centre", ViewCommand::kAlignCenter},
        {"right", ViewCommand::kAlignRight},
        {"justify", ViewCommand::kJustify},
        {"distribute", ViewCommand::kDistribute},
        {"bullets", ViewCommand::kBullets},
    };
    ShellHandler formerShell = SetShellHandler([](SHELL_REQUEST& request) {
        if (request.kind == ShellRequestKind::OpenFile)
            request.file = printfiletest::DataPath("inline-01.png");
        return request.kind == ShellRequestKind::MessageBox ? IDYES : IDOK;
    });
    FakeTableDialogs tables;
    tables.tableSize = [](int* rows, int* columns) { return *rows = 2, *columns = 2, true; };
    tables.matrixSize = tables.tableSize;
    view.m_tableDialogs = &tables;
    for (const Command& command : commands) {
        for (const bool withSelection : {false, true}) {
            SCOPED_TRACE(std::string(command.name) + (withSelection ? " with a selection" : ""));
            Open(kSample);
            ASSERT_TRUE(view.OnCommand(ViewCommand::kInsertPageBreak));
            EXPECT_TRUE(view.OnUpdateCommand(command.id).enabled) << "in a question part";
            PutOnClipboard("text/plain;charset=utf-8", QByteArray("x"));
            ClickOn(Marks().at(0));
            if (withSelection)
                view.PlaceCaret(Marks().at(0), Marks().at(0));
            ASSERT_EQ(view.GetCaret().CaretNode(), Marks().at(0));
            ASSERT_EQ(view.GetCaret().AnchorNode() != nullptr, withSelection);
            const std::string before = Tree();
            const int groups = doc.History().GetCount();

            EXPECT_FALSE(view.OnUpdateCommand(command.id).enabled) << "on the mark";
            RunHandler(command.id);
            EXPECT_EQ(Tree(), before);
            EXPECT_EQ(doc.History().GetCount(), groups);
            EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
        }
    }
    view.m_tableDialogs = nullptr;
    SetShellHandler(formerShell);
}
