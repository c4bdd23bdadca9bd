// The clipboard commands: Copy, Cut and Paste of node lists between views, the plain copies that
// other programs read, Select All, every row of the paste conversion, text and pictures from
// other programs, and hostile clipboard data.
#include "tests/printfile/printfile_fixture.h"
#include "tests/view/qt_view_helpers.h"
#include "tests/view/view_fixture.h"
#include "tests/support/stream_bytes.h"

#include "fuzz/command_runner/paper_tree.h"

#include "math/formula.h"
#include "math/math_char.h"
#include "math/math_templates.h"
#include "nodes/edit_object.h"
#include "nodes/edit_table.h"
#include "nodes/floating_frame.h"
#include "nodes/in_text_answer.h"
#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/node_archive.h"
#include "nodes/page_furniture.h"
#include "nodes/picture_node.h"
#include "nodes/ruby.h"
#include "platform/clipboard.h"
#include "platform/embedding.h"
#include "platform/image_files.h"
#include "printfile/print_reader.h"
#include "printfile/print_writer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <functional>

using namespace viewtest;

namespace {

using NodeList = std::vector<std::unique_ptr<CEditNode>>;

// Builds a formula with its default slots, then inserts one formula character per code unit at
// positions 0, 1, 2 and so on, so the characters come before whatever CreateDefaultSlots left in
// it. For u"q" the q sits at child 0 and the slot end at child 1, which is where inFormula places
// the caret. The caller owns the returned node until it is put into a tree.
CEditMath* NewFormula(std::u16string_view text)
{
    auto* formula = new CEditMath();
    formula->CreateDefaultSlots(0);
    int at = 0;
    for (char16_t c : text)
        formula->InsertChildAt(at++, new CEditMathChar(c));
    return formula;
}

// Forwards the arguments by value to std::make_unique<T> and returns the node as a CEditNode, so
// that any node kind can be pushed into a NodeList, as in Make<CEditChar>(u'a').
template <typename T, typename... Args>
std::unique_ptr<CEditNode> Make(Args... args)
{
    return std::make_unique<T>(args...);
}

// A box with the kanbun flag, as the reading-mark boxes of a kanbun cell are.
CEditNode* NewKanbunBox(std::u16string_view text)
{
    // The kanbun characters come first, then the closing CEditKanCR. With empty text the box holds
    // only that CEditKanCR as child 0, and that is where inKanbun puts the caret.
    auto* box = new CEditKunten();
    for (char16_t c : text)
        box->AppendChild(new CEditKanChar(c));
    box->AppendChild(new CEditKanCR());
    return box;
}

// Clears the system clipboard in the constructor so that no test sees data left by an earlier one.
// Part(i) is the root's i-th child, the part that Build made from the i-th string.
class ClipboardTest : public ViewTest {
protected:
    ClipboardTest() { QGuiApplication::clipboard()->clear(); }
    CEditNode* Part(int i) { return document.root->GetEditChild(i); }
};

}  // namespace

// Bolds only the b, then copies a and b, so the paste into the second view can show that
// formatting travels with each node.
TEST_F(ClipboardTest, CopyInOneViewPastesTheTreeAndItsFormatsInAnother)
{
    Build({u"abc"});
    At(0, 1)->SetBold(1, nullptr);
    Select(0, 0, 2);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kEditCopy));
    // Only the node format: other programs find nothing to paste.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The clipboard must hold exactly one format: the MIME type mapped from the registered
    // node-list format name, and no text.
    EXPECT_EQ(data->formats(), QStringList{QString::fromStdString(ClipboardFormatMimeType(
                                   RegisterClipboardFormat(kNodeListClipboardFormatName)))});
    EXPECT_FALSE(data->hasText());

    // A second document with its own host, settings and view, wired up in the same order the
    // fixture uses: the document's view pointer first, then OnInitialUpdate.
    TestDocument other;
    TestHost otherHost;
    VIEW_SETTINGS otherSettings;
    CEditViewController second(other, otherHost, otherSettings);
    other.view = &second;
    auto* part = new CEditSentence();
    AddChars(part, u"xy");
    AddCR(part);
    other.root->AppendChild(part);
    second.OnInitialUpdate();
    // The caret on y, so the pasted a and b land between x and y.
    second.SetCaretNode(part->GetEditChild(1));
    ASSERT_TRUE(second.OnCommand(ViewCommand::kEditPaste));
    EXPECT_EQ(Describe(part), "c:x c:a c:b c:y |");
    EXPECT_NE(part->GetEditChild(1), At(0, 0)) << "new nodes";
    // Child 2 is the pasted b and child 1 the pasted a. Only the b carries the copied bold weight.
    EXPECT_EQ(part->GetEditChild(2)->m_lf->lfWeight, At(0, 1)->m_lf->lfWeight);
    EXPECT_NE(part->GetEditChild(1)->m_lf->lfWeight, At(0, 1)->m_lf->lfWeight) << "the bold one stays bold, alone";
    // After the paste the caret stands on the first node after the pasted ones, here y at index 3.
    EXPECT_EQ(second.GetCaret().CaretNode(), part->GetEditChild(3));
    EXPECT_TRUE(other.modified);

    second.OnEditUndo();
    EXPECT_EQ(Describe(part), "c:x c:y |");
    second.OnEditRedo();
    EXPECT_EQ(Describe(part), "c:x c:a c:b c:y |");
    // Empties the second document's undo groups before it and its view go out of scope.
    other.groups.clear();
}

// Select(0, 1, 3) takes b and c. The cut leaves "ad" and records exactly one undo group.
TEST_F(ClipboardTest, CutRemovesTheSelectionAsOneStep)
{
    Build({u"abcd"});
    Select(0, 1, 3);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kEditCut));
    EXPECT_EQ(Text(0), u"ad|");
    EXPECT_TRUE(ClipboardHasNodeList());
    EXPECT_EQ(document.groups.size(), 1u);
    view.OnEditUndo();
    EXPECT_EQ(Text(0), u"abcd|");
    view.OnEditRedo();
    EXPECT_EQ(Text(0), u"ad|");
    // Paste puts the cut nodes back.
    view.OnEditPaste();
    EXPECT_EQ(Text(0), u"abcd|");
}

// After the insert the part holds a(0), CR(1), b(2), c(3) and its closing CR(4). Hiding c and
// selecting 0 to 4 gives "a\r\nb": the line break becomes CR LF and the hidden c is left out.
TEST_F(ClipboardTest, PlainTextCopyGivesCrLfAndLeavesOutHiddenNodes)
{
    Build({u"abc"});
    At(0, 1)->InsertBefore(new CEditCR());  // a | b c |
    At(0, 3)->m_hidden = 1;
    Select(0, 0, 4);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kPlainTextCopy));
    std::u16string text;
    ASSERT_TRUE(GetClipboardUnicodeText(text));
    EXPECT_EQ(text, u"a\r\nb");
}

// The cell goes before c, so the part reads a(0) b(1) cell(2) c(3) CR(4). Selecting the whole part
// anchors at a and puts the caret on that closing CR.
TEST_F(ClipboardTest, SelectAllTakesTheQuestionPartAroundTheCaret)
{
    Build({u"abc"});
    auto* box = new CEditGai();
    AddChars(box, u"de");
    AddCR(box);
    document.root->AppendChild(box);
    auto* cell = new CEditCell();
    AddChars(cell, u"f");
    AddCR(cell);
    At(0, 2)->InsertBefore(cell);  // a b cell c |

    const struct {
        const char* where;
        CEditNode* caret;
        CEditNode* anchor;  // null: nothing selected
        CEditNode* last;
    } cases[] = {
        {"in a question part", At(0, 1), At(0, 0), At(0, 4)},
        {"in a cell, the part around it", cell->GetEditChild(0), At(0, 0), At(0, 4)},
        {"in a text box, nothing", box->GetEditChild(0), nullptr, box->GetEditChild(0)},
    };
    // Each case places the caret, runs Select All, and checks where the anchor and caret end up.
    // In the text box the caret stays where it was and nothing becomes selected.
    for (const auto& c : cases) {
        view.PlaceCaret(c.caret);
        ASSERT_TRUE(view.OnCommand(ViewCommand::kSelectAll)) << c.where;
        EXPECT_EQ(view.GetCaret().AnchorNode(), c.anchor) << c.where;
        EXPECT_EQ(view.GetCaret().CaretNode(), c.last) << c.where;
    }
    // With no caret at all, Select All is reported as disabled.
    view.SetCaretNode(nullptr);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kSelectAll).enabled);
}

TEST_F(ClipboardTest, PasteTurnsEachNodeIntoWhatThePlaceHolds)
{
    // Where the caret stands: in a plain part, in a formula, in a kanbun box, in a text box.
    using Place = std::function<CEditNode*()>;
    // Each Place rebuilds the document from scratch and returns the node the caret is to stand on.
    const Place inPart = [this] {
        Build({u"z"});
        return At(0, 0);
    };
    const Place inFormula = [this] {
        Build({u"z"});
        CEditMath* formula = NewFormula(u"q");
        At(0, 0)->InsertBefore(formula);
        return formula->GetEditChild(1);  // its slot end
    };
    const Place inKanbun = [this] {
        Build({u"z"});
        CEditNode* box = NewKanbunBox(u"");
        At(0, 0)->InsertBefore(box);
        return box->GetEditChild(0);
    };
    const Place inTextBox = [this] {
        Build({});
        auto* box = new CEditGai();
        AddChars(box, u"z");
        AddCR(box);
        document.root->AppendChild(box);
        return box->GetEditChild(0);
    };
    // A container holding "z" and its line break, in a question part, the caret on "z".
    const auto inContainer = [this](CEditNode* container) {
        Build({});
        auto* part = new CEditSentence();
        AddChars(container, u"z");
        AddCR(container);
        part->AppendChild(container);
        AddCR(part);
        document.root->AppendChild(part);
        return container->GetEditChild(0);
    };
    // Captured by copy, so each Place carries its own copy of inContainer and builds a fresh
    // container each time it is called.
    const Place inFrame = [=] { return inContainer(new CEditFloat()); };
    const Place inCell = [=] { return inContainer(new CEditCell()); };
    const Place inRubyReading = [=] { return inContainer(new CEditRubyText()); };
    auto kanbunCell = [] {
        auto cell = std::make_unique<CEditKan>();
        return std::unique_ptr<CEditNode>(std::move(cell));
    };
    auto picture = [] {
        auto node = std::make_unique<CEditGraphic>();
        node->m_width = 100;
        node->m_height = 100;
        return std::unique_ptr<CEditNode>(std::move(node));
    };
    auto formulaOf = [](std::u16string_view text) { return std::unique_ptr<CEditNode>(NewFormula(text)); };
    // A frame around a picture, "a" and a frame of its own.
    auto frame = [&] {
        auto outer = std::make_unique<CEditFloat>();
        outer->AppendChild(picture().release());
        outer->AppendChild(new CEditCR());
        outer->AppendChild(new CEditChar(u'a'));
        auto inner = std::make_unique<CEditFloat>();
        inner->AppendChild(picture().release());
        inner->AppendChild(new CEditCR());
        outer->AppendChild(inner.release());
        outer->AppendChild(new CEditCR());
        return std::unique_ptr<CEditNode>(std::move(outer));
    };

    // The expected text describes the caret's container, which is taken before the paste (see the
    // loop). A paste that reshapes the container is therefore judged on the node the caret started
    // in.
    struct Case {
        const char* row;
        Place place;
        std::function<NodeList()> nodes;
        std::string expected;  // the caret's container afterwards
    };
    // Each row pastes a list into one place. For example, a, picture, b pasted into a plain part
    // before z gives "c:a | float[picture c:b |] | c:z |": a line break after a, a frame holding
    // the picture together with the b that followed it, then a line break before z.
    const Case cases[] = {
        {"formula: a formula gives its contents without slot ends", inFormula,
         [&] { NodeList l; l.push_back(formulaOf(u"xy")); return l; }, "m:q m:x m:y |"},
        {"formula: another formula node goes in", inFormula,
         [&] { NodeList l; l.push_back(Make<CEditFrac>()); return l; }, "m:q frac |"},
        {"formula: characters become formula characters, line breaks drop", inFormula,
         [&] { NodeList l; l.push_back(Make<CEditChar>(u'a')); l.push_back(Make<CEditCR>()); l.push_back(Make<CEditKanChar>(u'b')); return l; },
         "m:q m:a m:b |"},
        {"formula: other nodes drop", inFormula,
         [&] { NodeList l; l.push_back(Make<CEditSentence>()); return l; }, "m:q |"},
        {"kanbun: kanbun characters go in, others are copied, line breaks and boxes drop", inKanbun,
         [&] { NodeList l; l.push_back(Make<CEditKanChar>(u'k')); l.push_back(Make<CEditChar>(u'a')); l.push_back(Make<CEditMathChar>(u'x'));
               l.push_back(Make<CEditCR>()); l.push_back(formulaOf(u"y")); return l; },
         "k:k k:a k:x |"},
        {"text: formula characters become characters", inPart,
         [&] { NodeList l; l.push_back(Make<CEditMathChar>(u'x')); return l; }, "c:x c:z |"},
        {"text: a formula stays a formula", inPart,
         [&] { NodeList l; l.push_back(formulaOf(u"x")); return l; }, "math[m:x |] c:z |"},
        {"text: another formula node gets a whole formula around it", inPart,
         [&] { NodeList l; l.push_back(Make<CEditFrac>()); return l; }, "math[frac |] c:z |"},
        {"text: kanbun characters become characters", inPart,
         [&] { NodeList l; l.push_back(Make<CEditKanChar>(u'k')); return l; }, "c:k c:z |"},
        {"text: a kanbun cell goes into a question part", inPart,
         [&] { NodeList l; l.push_back(kanbunCell()); return l; }, "kan c:z |"},
        {"text: a kanbun cell drops elsewhere", inTextBox,
         [&] { NodeList l; l.push_back(kanbunCell()); return l; }, "c:z |"},
        {"text: other kanbun nodes drop", inPart,
         [&] { NodeList l; l.push_back(Make<CEditKanCR>()); l.push_back(std::unique_ptr<CEditNode>(NewKanbunBox(u"k"))); return l; },
         "c:z |"},
        {"text: a picture gets a frame on its own line", inPart,
         [&] { NodeList l; l.push_back(Make<CEditChar>(u'a')); l.push_back(picture()); l.push_back(Make<CEditChar>(u'b')); return l; },
         "c:a | float[picture c:b |] | c:z |"},
        {"text: a picture outside a question part stops the paste", inTextBox,
         [&] { NodeList l; l.push_back(Make<CEditChar>(u'a')); l.push_back(picture()); l.push_back(Make<CEditChar>(u'b')); return l; },
         "c:a c:z |"},
        {"text: a frame goes into a question part as it is", inPart,
         [&] { NodeList l; l.push_back(frame()); return l; }, "float[picture | c:a float[picture |] |] c:z |"},
        {"text: a frame in a frame gives its content, pictures in the line", inFrame,
         [&] { NodeList l; l.push_back(frame()); return l; }, "picture | c:a picture | | c:z |"},
        {"text: a frame in a table's cell gives its content", inCell,
         [&] { NodeList l; l.push_back(frame()); return l; }, "picture | c:a picture | | c:z |"},
        {"text: a frame in a ruby's reading gives its content without line breaks", inRubyReading,
         [&] { NodeList l; l.push_back(frame()); return l; }, "picture c:a picture c:z |"},
        {"text: anything else goes in", inPart,
         [&] { NodeList l; l.push_back(Make<CEditChar>(u'a')); l.push_back(Make<CEditCR>()); return l; }, "c:a | c:z |"},
    };
    // Clears the undo record and the tree before each row, so that rows cannot affect one another.
    for (const Case& c : cases) {
        document.groups.clear();
        document.undone = 0;
        document.root->DeleteAllChildren();
        CEditNode* caret = c.place();
        view.SetCaretNode(caret);
        CEditNode* container = caret->GetEditParent();
        NodeList nodes = c.nodes();
        // A local group gathers the paste's steps. The row checks only the resulting tree.
        CUndoGroup group;
        view.PasteNodes(nodes, &group);
        EXPECT_EQ(Describe(container), c.expected) << c.row;
    }
}

// The paper writes a frame inside a frame, a table's cell or a ruby's box as an empty element, which
// reopens as nothing: a frame pasted there gives its picture instead, and the save keeps it.
TEST_F(ClipboardTest, AFramePastedWhereThePaperSavesNoneKeepsItsPictureThroughASave)
{
    // Only the kinds are listed. Each round finds the first node of that kind in the loaded paper
    // and pastes into its first inner node.
    printfiletest::RegisterPaperFaces();
    const struct {
        const char* where;
        uint32_t kind;
    } places[] = {
        {"in a frame", EditKind::kFloat},
        {"in a table's cell", EditKind::kCell},
        {"in a ruby's reading", EditKind::kRubyText},
        {"in a ruby's base", EditKind::kRubyBase},
        {"in an in-text answer, where the frame stays", EditKind::kCyukai},
    };
    // Counts picture nodes in the whole subtree, recursively, including the node itself.
    const std::function<int(const CEditNode&)> pictures = [&](const CEditNode& node) {
        int count = node.IsKind(EditKind::kGraphic) ? 1 : 0;
        for (int i = 0; i < node.GetChildCount(); ++i)
            count += pictures(*node.GetEditChild(i));
        return count;
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        // A fresh root per place. ResetViewState and OnInitialUpdate set the view up again on the
        // new tree.
        document.root = std::make_unique<CEditPrint>();
        ASSERT_TRUE(LoadXmlFile(document.root.get(), printfiletest::DataPath("horizontal_inline_nodes.xml")));
        view.ResetViewState();
        view.OnInitialUpdate();
        CEditPrint& root = *document.root;
        CEditNode* frame = CEditNode::FromNode(root.FindDescendantOfType(EditKind::Code(EditKind::kFloat)));
        ASSERT_NE(frame, nullptr);
        // Copies the paper's first frame, with everything inside it, as a one-node list.
        ASSERT_TRUE(CopyNodesToClipboard(std::span<CEditNode* const>(&frame, 1)));
        const int before = pictures(root);
        view.PlaceCaret(CEditNode::FromNode(root.FindDescendantOfType(EditKind::Code(place.kind)))->GetFirstInner());
        view.OnEditPaste();
        // Wherever the paste lands, exactly one picture must be added: either the frame with its
        // picture, or the picture alone.
        ASSERT_EQ(pictures(root), before + 1);

        printfiletest::TempFolder folder;
        // The saved file must reopen with the same picture count, and the reopened tree must
        // differ in no way that the two descriptions record.
        ASSERT_TRUE(SavePrintFile(&root, folder.File("saved.xml")));
        CEditPrint reopened;
        ASSERT_TRUE(LoadXmlFile(&reopened, folder.File("saved.xml")));
        EXPECT_EQ(pictures(reopened), before + 1);
        EXPECT_EQ(ReopenDifference(DescribePaperTree(root, PaperSide::OnScreen), DescribePaperTree(reopened, PaperSide::Reopened)),
                  "");
    }
}

// A picture or an object pasted into a plain paragraph gets a floating frame, recorded in the
// paste's own group after the selection the paste replaced: one Undo takes the whole paste back,
// and Undo and Redo as far as they go give back exactly the paragraph before and after the paste.
// The line below is "abc", a picture or an object standing in the line, "de", selected whole,
// copied and pasted over itself, as Home, Shift+End, Copy and Paste do it.
TEST_F(ClipboardTest, APasteOverAPictureOrAnObjectUndoesAndRedoesToTheParagraphBeforeAndAfterIt)
{
    // One factory per paragraph: a 300 by 200 picture for paragraph 0, and an embedded object with
    // a class name, extent and storage bytes for paragraph 1.
    const std::function<std::unique_ptr<CEditNode>()> inLine[] = {
        [] {
            auto picture = std::make_unique<CEditGraphic>();
            picture->m_width = 300;
            picture->m_height = 200;
            return picture;
        },
        [] {
            auto object = std::make_unique<CEditObject>();
            auto item = std::make_unique<COleClientItem>();
            Embedding::OBJECT_RECORD record;
            record.className = "Vumat.Document";
            record.state.extent = SIZE{300, 200};
            record.state.storage = {1, 2, 3};
            item->SetRecord(record);
            object->SetClientItem(std::move(item));
            object->m_width = 300;
            object->m_height = 200;
            return std::unique_ptr<CEditNode>(std::move(object));
        },
    };
    Build({u"abcde", u"abcde"});
    for (int paragraph = 0; paragraph < 2; ++paragraph) {
        document.groups.clear();
        document.undone = 0;
        // The node is inserted before index 3, so the line reads a b c, the node, d e: six nodes,
        // all of which Select(paragraph, 0, 6) takes. This insert is made directly and records no
        // undo group.
        At(paragraph, 3)->InsertBefore(inLine[paragraph]().release());
        view.Relayout();
        const std::string before = Describe(Part(paragraph));
        SCOPED_TRACE(before);
        Select(paragraph, 0, 6);
        view.OnEditCopy();
        view.OnEditPaste();
        const std::string after = Describe(Part(paragraph));
        ASSERT_NE(after.find("float["), std::string::npos);
        // Only the paste is in the undo record, so a second Undo and a second Redo find nothing
        // more to do. Running two of each checks that going as far as the record allows still
        // lands exactly on the paragraph before and after the paste.
        for (int i = 0; i < 2; ++i)
            view.OnEditUndo();
        EXPECT_EQ(Describe(Part(paragraph)), before);
        for (int i = 0; i < 2; ++i)
            view.OnEditRedo();
        EXPECT_EQ(Describe(Part(paragraph)), after);
        EXPECT_EQ(document.groups.size(), 1u) << "the frame in a group of its own";
    }
}

TEST_F(ClipboardTest, PasteIntoAnInTextAnswerTakesOnlyTheAnswersContent)
{
    // The target answer holds x and its line break and stands before b. The copied answer stands
    // before a in the same part.
    Build({u"ab"});
    auto* answer = new CEditCyukai();
    AddChars(answer, u"x");
    answer->AddLineBreak(0);
    At(0, 1)->InsertBefore(answer);
    // The copied answer holds a character, a nested answer and its line break.
    auto* copied = new CEditCyukai();
    AddChars(copied, u"p");
    auto* nested = new CEditCyukai();
    AddChars(nested, u"n");
    copied->AppendChild(nested);
    copied->AddLineBreak(0);
    At(0, 0)->InsertBefore(copied);
    CEditNode* copiedNode = copied;
    ASSERT_TRUE(CopyNodesToClipboard(std::span<CEditNode* const>(&copiedNode, 1)));

    // The caret on the answer's line break. Of the copied answer only p goes in; its nested answer
    // and line break drop.
    view.SetCaretNode(answer->GetEditChild(1));
    view.OnEditPaste();
    EXPECT_EQ(Describe(answer), "c:x c:p |");

    // Text copied across a line break gives its characters alone: an answer is one line, and a
    // further one would be neither drawn nor printed.
    CEditSentence lines;
    // These lines live in a local part outside the document and are used only as the source of the
    // copy.
    AddChars(&lines, u"q");
    AddCR(&lines);
    AddChars(&lines, u"r");
    CEditNode* const copiedLines[] = {lines.GetEditChild(0), lines.GetEditChild(1), lines.GetEditChild(2)};
    ASSERT_TRUE(CopyNodesToClipboard(std::span<CEditNode* const>(copiedLines)));
    // The caret on the line break after p. The pasted q and r arrive without the line break
    // between them.
    view.SetCaretNode(answer->GetEditChild(2));
    view.OnEditPaste();
    EXPECT_EQ(Describe(answer), "c:x c:p c:q c:r |");
}

// Each case rebuilds "z", puts raw bytes on the clipboard under the given type, pastes before z,
// and expects one undo group for the whole paste.
TEST_F(ClipboardTest, TextFromOtherProgramsPastesCharacterByCharacter)
{
    Build({u"z"});
    const struct {
        const char* what;
        QString type;
        QByteArray bytes;
        std::u16string expected;
    } cases[] = {
        {"Unicode text", "text/plain;charset=utf-8", QByteArray("ab"), u"abz|"},
        {"text stops at the first zero", "text/plain", QByteArray("cd\0ef", 5), u"cdz|"},
        {"Shift_JIS text is read as code page 932", "text/plain;charset=Shift_JIS", QByteArray("\x82\xa0\x5c", 3), u"あ\\z|"},
        {"Windows-31J is code page 932 too", "text/plain; charset=windows-31j", QByteArray("\x87\x40", 2), u"①z|"},
        {"line breaks split the line, other control characters drop", "text/plain", QByteArray("a\r\nb\tc\x01\nd"), u"a|bc|dz|"},
    };
    for (const auto& c : cases) {
        document.root->DeleteAllChildren();
        document.groups.clear();
        document.undone = 0;
        Build({u"z"});
        PutOnClipboard(c.type, c.bytes);
        view.OnEditPaste();
        EXPECT_EQ(Text(0), c.expected) << c.what;
        EXPECT_EQ(document.groups.size(), 1u) << c.what;
    }
}

TEST_F(ClipboardTest, PictureFromOtherProgramsGetsAFrameAtItsActualSize)
{
    Build({u"ab"});
    // Zoom is doubled, yet the test expects the same picture size as at any other zoom.
    ChangeDisplayMap([](CDisplayMap& map) { map.SetZoom(200); });
    PutOnClipboard("image/png", SolidPng(2, 1, Qt::red));
    // The caret before b. The picture arrives in a frame on a line of its own, between line
    // breaks.
    PlaceCaret(0, 1);
    view.OnEditPaste();
    EXPECT_EQ(Describe(Part(0)), "c:a | float[picture |] | c:b |");
    const CEditNode* picture = Part(0)->GetEditChild(2)->GetEditChild(0);
    // Two by one pixels at 96 dpi, whatever the zoom.
    EXPECT_EQ(picture->m_width, 53);
    EXPECT_EQ(picture->m_height, 26);
    EXPECT_TRUE(document.modified);

    // Into a formula nothing goes.
    document.root->DeleteAllChildren();
    Build({u"z"});
    // The caret on the formula's q. The paste must leave both the formula and the modified flag
    // untouched.
    CEditMath* formula = NewFormula(u"q");
    At(0, 0)->InsertBefore(formula);
    view.SetCaretNode(formula->GetEditChild(0));
    document.modified = false;
    view.OnEditPaste();
    EXPECT_EQ(Describe(formula), "m:q |");
    EXPECT_FALSE(document.modified);
}

TEST_F(ClipboardTest, HostileClipboardDataPastesNothing)
{
    // The MIME type under which the node-list cases are offered.
    const QString nodeType =
        QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kNodeListClipboardFormatName)));
    // A node list naming a class this program lacks, from the bytes of a real one.
    CEditChar probe(u'a');
    // Serializes a real character, then finds its class name in the bytes so that one letter of it
    // can be replaced.
    CEditNode* probeNode = &probe;
    std::vector<BYTE> foreign = NodeListToBytes(std::span<CEditNode* const>(&probeNode, 1));
    const std::string name = "CEditChar";
    auto at = std::search(foreign.begin(), foreign.end(), name.begin(), name.end());
    ASSERT_NE(at, foreign.end());
    *(at + 5) = 'X';  // "CEditXhar"

    const struct {
        const char* what;
        QString type;
        QByteArray bytes;
    } cases[] = {
        {"an empty node list block", nodeType, QByteArray()},
        {"a node list of garbage", nodeType, QByteArray("\xff\xff\xff\x7f garbage", 12)},
        {"a node list with a huge count", nodeType, QByteArray("\xff\xff\x00\x00\xff\xff\xff\xff", 8)},
        {"a node list of an unknown class", nodeType,
         QByteArray(reinterpret_cast<const char*>(foreign.data()), static_cast<qsizetype>(foreign.size()))},
        {"an empty text", "text/plain", QByteArray()},
        {"a picture that does not decode", "image/png", QByteArray("\x89PNG\r\n\x1a\n broken", 16)},
        {"a bitmap header claiming a huge picture", "image/bmp", QByteArray("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\xff\xff\xff\x7f\xff\xff\xff\x7f\x01\0\x18\0", 30)},
    };
    // Every case starts from "ab" with the caret before b. The paste must leave the text, the undo
    // record and the modified flag as they were.
    for (const auto& c : cases) {
        document.root->DeleteAllChildren();
        document.groups.clear();
        document.undone = 0;
        Build({u"ab"});
        PlaceCaret(0, 1);
        document.modified = false;
        PutOnClipboard(c.type, c.bytes);
        view.OnEditPaste();
        EXPECT_EQ(Text(0), u"ab|") << c.what;
        EXPECT_TRUE(document.groups.empty()) << c.what;
        EXPECT_FALSE(document.modified) << c.what;
    }
}

// A node list from another program's bytes whose every character claims metrics of its own, more
// than the process's table of metrics has room left for: the paste takes the characters measured
// from their fonts, the table gains nothing from the bytes, and once the table is full, typing in
// a size never met before and painting still lay the text out.
TEST_F(ClipboardTest, PastedMetricsNeitherFillTheTableNorStopTypingAndPaintingOnceItIsFull)
{
    // Puts the metrics table's capacity back when the test ends, even if an ASSERT returns early.
    struct RestoredCapacity {
        const uint32_t former = CSharedMetrics::TableCapacity();
        ~RestoredCapacity() { CSharedMetrics::SetTableCapacity(former); }
    } const restored;
    Build({u"ab"});
    PlaceCaret(0, 1);

    // Each character in the a's font, stored as measured, so not to be measured again, with a
    // height of its own.
    constexpr int kPasted = 200;
    constexpr int32_t kMarkedHeight = 0x5A5A0000;
    std::vector<std::unique_ptr<CEditNode>> characters;
    std::vector<CEditNode*> list;
    // 200 characters sharing the a's font, each marked as already measured (m_dirty 0) and
    // carrying metrics with the marked height.
    for (int i = 0; i < kPasted; ++i) {
        characters.push_back(std::make_unique<CEditChar>(u'x'));
        characters.back()->m_lf = At(0, 0)->m_lf;
        TEXTMETRICA marked{};
        marked.tmHeight = kMarkedHeight;
        marked.tmAscent = 800;
        characters.back()->m_tm = marked;
        characters.back()->m_dirty = 0;
        list.push_back(characters.back().get());
    }
    // Each match of the marked height in the bytes is overwritten with a distinct height: marker +
    // 1, marker + 2, and so on. Because std::copy returns the position just past what it wrote,
    // the next search starts after the replaced value. Exactly 200 matches means every character
    // now claims metrics of its own.
    std::vector<BYTE> bytes = NodeListToBytes(list);
    const Bytes marker = Int32(kMarkedHeight);
    int claimed = 0;
    for (auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()); at != bytes.end();
         at = std::search(at, bytes.end(), marker.begin(), marker.end())) {
        const Bytes own = Int32(kMarkedHeight + 1 + claimed++);
        at = std::copy(own.begin(), own.end(), at);
    }
    ASSERT_EQ(claimed, kPasted);

    // Leaves room for only 100 new records, half as many as the pasted characters claim.
    CSharedMetrics::SetTableCapacity(CSharedMetrics::TableSize() + kPasted / 2);
    PutOnClipboard(QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kNodeListClipboardFormatName))),
                   QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    view.OnEditPaste();
    ASSERT_EQ(Text(0), u"a" + std::u16string(kPasted, u'x') + u"b|");
    // Every pasted x must carry the very metrics of the a, which shows the claimed metrics were
    // discarded and the characters measured from their fonts.
    for (int i = 1; i <= kPasted; ++i)
        ASSERT_EQ(At(0, i)->m_tm, At(0, 0)->m_tm) << "measured with the font it shares with the a, at " << i;

    // The table full: a size met for the first time takes the record of the nearest height held.
    CSharedMetrics::SetTableCapacity(CSharedMetrics::TableSize());
    // A caret font height never used before, so the typed y needs metrics the table does not yet
    // hold.
    ChangeCaret([](CCaret& caret) { caret.m_logFont.lfHeight = -1234; });
    EXPECT_NO_THROW(view.OnChar(u'y'));
    ASSERT_EQ(Text(0), u"a" + std::u16string(kPasted, u'x') + u"yb|");
    const CEditNode* typed = At(0, kPasted + 1);
    // The typed node's height comes from its own font, while its metrics come from a record
    // already in the table.
    EXPECT_EQ(typed->m_height, 1234) << "measured with its own font";
    EXPECT_GT(typed->m_tm->tmHeight, 0) << "a record stands in for its metrics";
    // Paints the whole paper into a recording DC of 20000 by 15000; a paint that lays the text out
    // returns true.
    CRecordingDC dc;
    dc.SetDeviceSize(20000, 15000);
    bool painted = false;
    EXPECT_NO_THROW(painted = view.PaintInto(&dc, RECT{0, 0, 20000, 15000}));
    EXPECT_TRUE(painted);
}
