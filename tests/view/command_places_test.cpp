// Every editing command that inserts or wraps nodes, run at every kind of caret place of one
// paper, in both writing directions: each either is refused (disabled, or the paper unchanged)
// or gives, after save and reopen, the same tree as the one on screen.
#include "tests/printfile/printfile_fixture.h"
#include "tests/view/qt_view_helpers.h"
#include "tests/view/view_fixture.h"

#include "math/formula.h"
#include "math/formula_family.h"
#include "math/math_char.h"
#include "nodes/edit_kind.h"
#include "nodes/kanbun_cell.h"
#include "nodes/node_archive.h"
#include "nodes/page_furniture.h"
#include "platform/clipboard.h"
#include "platform/shell.h"
#include "printfile/print_reader.h"
#include "printfile/print_writer.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <sstream>
#include <string>

using namespace viewtest;
using printfiletest::DataPath;
using printfiletest::DescribePaper;
using printfiletest::TempFolder;

namespace {

// The records the description leaves out that the commands set: underline, strike, border and
// numbering of every node, one line each, in paper order.
void RecordsInto(const CEditNode* node, int depth, std::string& out)
{
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const CEditNode* child = node->GetEditChild(i);
        if (const auto* label = dynamic_cast<const CEditHaiten*>(child); label != nullptr && label->m_hidden == 2)
            continue;
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + "u" + std::to_string(child->CharacterRecord().m_underlineStyle) +
               "/" + std::to_string(child->CharacterRecord().m_underlineWidth) + " s" +
               std::to_string(child->CharacterRecord().m_lineThroughStyle) + " r" +
               std::to_string(child->BorderRecord().m_borderStyle) + " n" + std::to_string(child->Numbering().m_renbanType) + "\n";
        RecordsInto(child, depth + 1, out);
    }
}

// The tree as text, without what the reader derives rather than reads: the page count (the
// layout's), the hidden points label every question's first part gets, and the part kind of text
// boxes and page-break blocks, taken from their place in the file.
std::string Tree(CEditPrint& root)
{
    std::istringstream lines(DescribePaper(root));
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("pages ")) {
            line.erase(0, line.find("name fields"));
        } else if (line.find("0x100f points") != std::string::npos && line.ends_with(" hidden 2")) {
            continue;
        } else if (line.find("0x2000100e part") != std::string::npos || line.find("0x20001010 part") != std::string::npos) {
            const size_t kind = line.find(" kind ");
            line.erase(kind, line.find(" hidden") - kind);
        }
        text += line + "\n";
    }
    RecordsInto(&root, 0, text);
    return text;
}

// Every face of the paper turned to the writing direction, as a paper of one direction has them.
void FacesForDirection(CEditNode* node, bool vertical)
{
    const char* face = node->m_lf->lfFaceName;
    if (face[0] != '\0' && (face[0] == '@') != vertical) {
        std::string turned = vertical ? "@" + std::string(face) : std::string(face + 1);
        CopyFaceName(node->m_lf.Edit()->lfFaceName, turned);
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        FacesForDirection(node->GetEditChild(i), vertical);
}

// "" when the two descriptions agree, else their first differing lines.
std::string Difference(const std::string& shown, const std::string& reopened)
{
    if (shown == reopened)
        return {};
    std::istringstream a(shown), b(reopened);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB)
            return "differs";
        if (lineA != lineB || moreA != moreB)
            return "line " + std::to_string(line) + ":\n  shown    " + (moreA ? lineA : "(end)") + "\n  reopened " +
                   (moreB ? lineB : "(end)");
    }
}

CEditNode* First(CEditNode* under, uint32_t kind)
{
    return under != nullptr ? CEditNode::FromNode(under->FindDescendantOfType(EditKind::Code(kind))) : nullptr;
}

// The first child of the node that has the kind, or null.
CEditNode* ChildOfKind(CEditNode* parent, uint32_t kind)
{
    for (int i = 0; parent != nullptr && i < parent->GetChildCount(); ++i)
        if (parent->GetEditChild(i)->IsKind(kind))
            return parent->GetEditChild(i);
    return nullptr;
}

CEditNode* FirstQuestionText(CEditPrint& root)
{
    for (int i = 0; i < root.GetChildCount(); ++i)
        if (root.GetEditChild(i)->IsKind(EditKind::kSentence))
            return root.GetEditChild(i);
    return nullptr;
}

// Moves every child of `from` but its closing line break in front of `before`.
void MoveContent(CEditNode* from, CEditNode* before)
{
    while (from->GetChildCount() > 1) {
        CEditNode* child = from->GetEditChild(0);
        child->Detach();
        before->InsertBefore(child);
    }
}

// A caret place: the node the caret stands before, found in the opened paper. The name field
// is edited in its own mode.
struct Place {
    const char* name;
    std::function<CEditNode*(CEditPrint& root)> find;
    bool nameField = false;
};

CEditNode* Formula(CEditPrint& root) { return ChildOfKind(FirstQuestionText(root), EditKind::kMath); }

const Place kPlaces[] = {
    {"plain text", [](CEditPrint& root) { return ChildOfKind(FirstQuestionText(root), EditKind::kChar); }, false},
    {"before a formula", Formula, false},
    {"inside a formula", [](CEditPrint& root) { return ChildOfKind(Formula(root), EditKind::kMathChar); }, false},
    {"in a formula answer", [](CEditPrint& root) { return First(Formula(root), EditKind::kMathCyukai)->GetEditChild(0); }, false},
    {"in a text answer", [](CEditPrint& root) { return First(&root, EditKind::kCyukai)->GetEditChild(0); }, false},
    {"in a table cell", [](CEditPrint& root) { return First(&root, EditKind::kCell)->GetFirstInner(); }, false},
    {"in a ruby base", [](CEditPrint& root) { return First(&root, EditKind::kRubyBase)->GetEditChild(0); }, false},
    {"in a ruby reading", [](CEditPrint& root) { return First(&root, EditKind::kRubyText)->GetEditChild(0); }, false},
    {"in a labelled underline", [](CEditPrint& root) { return First(&root, EditKind::kKasen)->GetEditChild(0); }, false},
    {"in a kanbun cell", [](CEditPrint& root) { return First(&root, EditKind::kKan)->GetFirstInner(); }, false},
    {"in a text box", [](CEditPrint& root) { return First(&root, EditKind::kGai)->GetFirstInner(); }, false},
    {"in a floating frame", [](CEditPrint& root) { return First(&root, EditKind::kFloat)->GetFirstInner(); }, false},
    {"before a picture", [](CEditPrint& root) { return ChildOfKind(FirstQuestionText(root), EditKind::kGraphic); }, false},
    {"on a page-break mark", [](CEditPrint& root) { return ChildOfKind(&root, EditKind::kKaiPage)->GetFirstInner(); },
     false},
    {"in the name field", [](CEditPrint& root) { return root.GetNameFieldLayer()->GetEditChild(0)->GetFirstInner(); },
     true},
};

// A command: its id, whether it works on a selection (the place's node is selected), and what
// goes on the clipboard before it.
struct Command {
    const char* name;
    int id;
    bool selects = false;
    std::function<void(CEditPrint& root)> clipboard;
};

void CopyNodes(std::initializer_list<CEditNode*> nodes)
{
    const std::vector<CEditNode*> list(nodes);
    ASSERT_TRUE(CopyNodesToClipboard(list));
}

const Command kCommands[] = {
    {"in-text answer", ViewCommand::kInTextAnswer, false, {}},
    {"parentheses conversion", ViewCommand::kParenConvert, true, {}},
    {"furigana", ViewCommand::kFurigana, true, {}},
    {"underline numbering", ViewCommand::kInsertUnderlineNumber, true, {}},
    {"table", ViewCommand::kInsertTable, false, {}},
    {"picture in the line", ViewCommand::kInsertImageInline, false, {}},
    {"picture in a frame", ViewCommand::kInsertImage, false, {}},
    {"formula mode", ViewCommand::kMathMode, false, {}},
    {"formula template", 159, false, {}},
    {"page break", ViewCommand::kInsertPageBreak, false, {}},
    {"text box", ViewCommand::kInsertTextBox, false, {}},
    {"major question number", ViewCommand::kInsertLargeNumber, false, {}},
    {"sub-question number", ViewCommand::kInsertSmallNumber, false, {}},
    {"new major question", ViewCommand::kNewLargeQuestion, false, {}},
    {"new sub-question", ViewCommand::kNewSmallQuestion, false, {}},
    {"paste of text and a formula", ViewCommand::kEditPaste, false,
     [](CEditPrint& root) { CopyNodes({ChildOfKind(FirstQuestionText(root), EditKind::kChar), Formula(root)}); }},
    {"paste of a ruby pair and an answer", ViewCommand::kEditPaste, false,
     [](CEditPrint& root) { CopyNodes({First(&root, EditKind::kRuby), First(&root, EditKind::kCyukai)}); }},
    {"paste of a table and a kanbun cell", ViewCommand::kEditPaste, false,
     [](CEditPrint& root) { CopyNodes({First(&root, EditKind::kTable), First(&root, EditKind::kKan)}); }},
    {"paste of a picture node", ViewCommand::kEditPaste, false,
     [](CEditPrint& root) { CopyNodes({ChildOfKind(FirstQuestionText(root), EditKind::kGraphic)}); }},
    {"paste of Unicode text", ViewCommand::kEditPaste, false,
     [](CEditPrint&) { PutOnClipboard("text/plain;charset=utf-8", QByteArray("x\ny")); }},
    {"paste of Shift_JIS text", ViewCommand::kEditPaste, false,
     [](CEditPrint&) { PutOnClipboard("text/plain;charset=Shift_JIS", QByteArray("\x82\xa0", 2)); }},
    {"paste of a picture from another program", ViewCommand::kEditPaste, false,
     [](CEditPrint&) { PutOnClipboard("image/png", SolidPng(3, 2, Qt::blue)); }},
};

class CommandPlacesTest : public ViewTest, public ::testing::WithParamInterface<int> {
protected:
    CommandPlacesTest()
    {
        m_formerShell = SetShellHandler([](SHELL_REQUEST& request) {
            if (request.kind == ShellRequestKind::OpenFile)
                request.file = DataPath("inline-01.png");
            return request.kind == ShellRequestKind::MessageBox ? IDYES : IDOK;
        });
        view.m_tableDialogs = &m_tables;
        m_tables.tableSize = [](int* rows, int* columns) {
            *rows = 2;
            *columns = 2;
            return true;
        };
    }
    ~CommandPlacesTest() override { SetShellHandler(m_formerShell); }

    // One paper with every kind of place: the name field and text box of one sample, the
    // inline nodes of another, a formula with an answer in it and a page break after the first
    // question's text (the caret of a paper just opened stays off its mark), in the direction
    // asked for, saved once so that each row starts from a paper as it is opened.
    void MakePaper(int vertical)
    {
        printfiletest::RegisterPaperFaces();
        // Typing makes formula and kanbun characters from the start, as in the program.
        RegisterFormulaFamily();
        RegisterKanbunFamily();
        CEditPrint paper;
        ASSERT_TRUE(LoadXmlFile(&paper, DataPath("vertical_two_columns.xml")));
        CEditPrint inlineNodes;
        ASSERT_TRUE(LoadXmlFile(&inlineNodes, DataPath("horizontal_inline_nodes.xml")));
        CEditPrint formulas;
        ASSERT_TRUE(LoadXmlFile(&formulas, DataPath("horizontal_formula.xml")));

        CEditNode* text = FirstQuestionText(paper);
        ASSERT_NE(text, nullptr);
        CEditNode* end = text->GetEditChild(text->GetChildCount() - 1);
        CEditNode* formula = First(&formulas, EditKind::kMath);
        ASSERT_NE(formula, nullptr);
        formula->Detach();
        auto* answer = new CEditMathCyukai();
        answer->AppendChild(new CEditMathChar(u'a'));
        answer->AddLineBreak();
        formula->InsertChildAt(0, answer);
        end->InsertBefore(formula);
        MoveContent(FirstQuestionText(inlineNodes), end);
        auto* pageBreak = new CEditKaiPage();
        pageBreak->Fill(vertical);
        paper.InsertChildAt(paper.IndexOfChild(text) + 1, pageBreak);
        paper.m_vertical = vertical;
        FacesForDirection(&paper, vertical != 0);
        FacesForDirection(paper.GetNameFieldLayer(), vertical != 0);
        if (paper.GetNameFieldTemplate() != nullptr)
            FacesForDirection(paper.GetNameFieldTemplate(), vertical != 0);
        ASSERT_TRUE(SavePrintFile(&paper, m_folder.File("paper.xml")));
    }

    void Open()
    {
        document.groups.clear();
        document.undone = 0;
        document.root = std::make_unique<CEditPrint>();
        ASSERT_TRUE(LoadXmlFile(document.root.get(), m_folder.File("paper.xml")));
        view.ResetViewState();
        view.OnInitialUpdate();
    }

    // The paper saved into a folder of its own and opened again: both trees as text.
    void SaveAndReopen(std::string* shown, std::string* reopened)
    {
        TempFolder folder;
        ASSERT_TRUE(SavePrintFile(document.root.get(), folder.File("saved.xml")));
        *shown = Tree(*document.root);
        CEditPrint again;
        ASSERT_TRUE(LoadXmlFile(&again, folder.File("saved.xml")));
        *reopened = Tree(again);
    }

    TempFolder m_folder;
    ShellHandler m_formerShell;
    FakeTableDialogs m_tables;
};

TEST_P(CommandPlacesTest, EveryCommandAtEveryPlaceIsRefusedOrKeptBySaving)
{
    MakePaper(GetParam());
    Open();
    std::string shown;
    std::string reopened;
    SaveAndReopen(&shown, &reopened);
    ASSERT_EQ(Difference(shown, reopened), "") << "the paper itself";

    for (const Command& command : kCommands) {
        for (const Place& place : kPlaces) {
            const std::string row = std::string(command.name) + " " + place.name;
            SCOPED_TRACE(row);
            Open();
            CEditPrint& root = *document.root;
            QGuiApplication::clipboard()->clear();
            if (command.clipboard)
                command.clipboard(root);
            CEditNode* node = place.find(root);
            ASSERT_NE(node, nullptr);
            if (place.nameField) {
                view.SetNameFieldEdit(node->GetEditParent(), view.GetCaret());
                view.SetViewMode(ViewMode::kNameField);
            }
            view.PlaceCaret(node);
            if (command.selects && node->GetNextSibling() != nullptr)
                view.PlaceCaret(CEditNode::FromNode(node->GetNextSibling()), node);
            const std::string before = Tree(root);

            const bool enabled = view.OnUpdateCommand(command.id).enabled;
            view.OnCommand(command.id);
            if (place.nameField && view.GetViewMode() == ViewMode::kNameField)
                view.OnEditNameField();
            const std::string after = Tree(root);
            if (!enabled) {
                EXPECT_EQ(Difference(before, after), "") << "disabled, yet the paper changed";
                continue;
            }
            if (before == after)
                continue;
            SaveAndReopen(&shown, &reopened);
            EXPECT_EQ(Difference(shown, reopened), "") << "the save does not keep what the screen shows";
        }
    }
}

// The handlers themselves refuse on the mark, whoever calls them, before the clipboard is read or
// a selection reaching back into the text before the block is deleted.
TEST_P(CommandPlacesTest, InputsOnAPageBreakMarkChangeNothingEvenWithASelection)
{
    MakePaper(GetParam());
    for (const Command& command : kCommands) {
        std::function<void()> handler;
        if (command.id == ViewCommand::kInsertTable)
            handler = [this] { view.OnInsertTable(); };
        else if (command.id == ViewCommand::kInsertImageInline)
            handler = [this] { view.OnInsertImageInline(); };
        else if (command.id == ViewCommand::kEditPaste)
            handler = [this] { view.OnEditPaste(); };
        else
            continue;
        SCOPED_TRACE(command.name);
        Open();
        CEditPrint& root = *document.root;
        QGuiApplication::clipboard()->clear();
        if (command.clipboard)
            command.clipboard(root);
        CEditNode* mark = ChildOfKind(&root, EditKind::kKaiPage)->GetFirstInner();
        view.PlaceCaret(mark, FirstQuestionText(root)->GetFirstInner());
        const std::string before = Tree(root);
        handler();
        EXPECT_EQ(Difference(before, Tree(root)), "");
        EXPECT_TRUE(document.groups.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, CommandPlacesTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param != 0 ? "Vertical" : "Horizontal";
                         });

}  // namespace
