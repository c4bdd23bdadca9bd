// The formula view's mouse selection, clipboard and undo: drags levelled across template
// levels, Shift+drag, right clicks; copies and pastes between formulas and with the problem
// editor's node format, pasted text and its faces, bad clipboard data; one undo and redo per
// recorded code.
#include "tests/formula/vumat_commands_fixture.h"

#include "base/gdi_cache.h"
#include "math/math_char.h"
#include "nodes/edit_object.h"
#include "nodes/node_archive.h"
#include "nodes/undo.h"
#include "surface/clipboard_paste.h"
#include "surface/formula_paste.h"

#include <memory>
#include "platform/clipboard.h"


using namespace formulatest;

namespace {

// Adds mouse helpers: node points in device coordinates, a four-step drag and access to the
// formula's children.
class VumatMouseTest : public VumatCommandsTest {
protected:
    // A client point inside the node: at a quarter of its width from the left (the caret goes
    // before it) or from the right (after it), half-way down.
    POINT At(const CEditNode* node, bool rightPart = false) const
    {
        // The layout rectangle is logical, while the mouse handlers take device points. For left 0
        // and right 40, quarter is 10, giving x 10, or x 30 with rightPart.
        const RECT& r = node->m_rcLayout;
        const int quarter = (r.right - r.left) / 4;
        POINT p{rightPart ? r.right - quarter : r.left + quarter, (r.top + r.bottom) / 2};
        view.LogicalToDevicePoint(&p);
        return p;
    }
    // The midpoint move gives the view motion between press and release; every event carries the
    // same Shift state.
    void Drag(POINT from, POINT to, bool shift = false)
    {
        view.OnLButtonDown(from, shift);
        view.OnMouseMove(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, shift);
        view.OnMouseMove(to, shift);
        view.OnLButtonUp(to, shift);
    }
    CEditNode* Child(int i) const { return Formula()->GetEditChild(i); }
};

TEST_F(VumatMouseTest, DragAcrossTemplateLevelsSelectsWholeNodes)
{
    // a, a fraction holding x over y, b
    Type(u"a");
    // Command 180 inserts a template whose first slot takes x, as fraction->GetEditChild(0) below
    // reads it.
    view.OnCommand(180);
    Type(u"x");
    // Moving the caret onto the formula's last child leaves the template, so b is typed at the
    // formula's own level.
    view.Caret().SetCaretNode(Formula()->GetEditChild(Formula()->GetChildCount() - 1));
    Type(u"b");
    CEditNode* fraction = Child(1);
    CEditNode* x = fraction->GetEditChild(0);

    // The drag starts inside the template and ends on b, so the anchor is raised to the whole
    // template node.
    Drag(At(x), At(Child(2)));

    EXPECT_EQ(view.GetCaret().AnchorNode(), fraction);
    EXPECT_EQ(view.GetCaret().CaretNode(), Child(2));
}

TEST_F(VumatMouseTest, ShiftDragStartsFromThePreviousAnchorPoint)
{
    Type(u"abcd");
    Drag(At(Child(0)), At(Child(1)));
    ASSERT_EQ(view.GetCaret().AnchorNode(), Child(0));
    // With Shift the anchor stays on Child(0) from the first drag instead of moving to where this
    // drag starts.
    Drag(At(Child(2)), At(Child(3)), true);
    EXPECT_EQ(view.GetCaret().AnchorNode(), Child(0));
    EXPECT_EQ(view.GetCaret().CaretNode(), Child(3));
    // Without Shift the drag starts where it starts.
    Drag(At(Child(2)), At(Child(3)));
    EXPECT_EQ(view.GetCaret().AnchorNode(), Child(2));
}

TEST_F(VumatMouseTest, ClickPlacesTheCaretAndClearsTheSelection)
{
    Type(u"abc");
    Select(Formula(), 0, 1);
    const POINT rightOfB = At(Child(1), true);
    view.OnLButtonDown(rightOfB, false);
    view.OnLButtonUp(rightOfB, false);
    // A click without a drag leaves no anchor.
    EXPECT_EQ(view.GetCaret().AnchorNode(), nullptr);
    // The right half of b puts the caret before c.
    EXPECT_EQ(view.GetCaret().CaretNode(), Child(2));
}

TEST_F(VumatMouseTest, RightClickOnTheSelectionKeepsItElsewhereMovesTheCaret)
{
    Type(u"abcd");
    Select(Formula(), 0, 1);
    // A right click inside the selection keeps the anchor where it was.
    view.OnRButtonDown(At(Child(0)));
    EXPECT_EQ(view.GetCaret().AnchorNode(), Child(0));
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].first, 316);
    EXPECT_EQ(host.menus[0].second.x, At(Child(0)).x + 1000);

    // A click outside the selection clears it and moves the caret, and a menu is shown either way.
    view.OnRButtonDown(At(Child(3)));
    EXPECT_EQ(view.GetCaret().AnchorNode(), nullptr);
    EXPECT_EQ(view.GetCaret().CaretNode(), Child(3));
    EXPECT_EQ(host.menus.size(), 2u);
}

TEST_F(VumatMouseTest, SelectAllTakesTheWholeFormulaAtTheRootLevel)
{
    Type(u"ab");
    view.OnCommand(VumatCommand::kSelectAll);
    EXPECT_EQ(view.GetCaret().AnchorNode(), Formula());
    // The caret ends on the root's second child, after the formula, so the selection is taken at
    // the root level.
    EXPECT_EQ(view.GetCaret().CaretNode(), document.GetRoot()->GetEditChild(1));
}

// ---------------------------------------------------------------------------------------------
// Clipboard

class VumatClipboardTest : public VumatCommandsTest {
protected:
    // A second formula object in the same program.
    struct OTHER {
        // The document and view are set up as the main fixture's are, before any command reaches
        // them.
        OTHER()
        {
            document.OnNewDocument();
            view.OnInitialUpdate();
        }
        CVumatDoc document;
        CCommandsHostStandIn host;
        // Declared after document and host, so it is built after both.
        CVumatView view{document, host};
    };
    const CEditNode* Char(int i) const { return Formula()->GetEditChild(i); }
    // The face is read from the node's font.
    std::string Face(int i) const { return Char(i)->m_lf->lfFaceName; }
};

TEST_F(VumatClipboardTest, CopyAndPasteBetweenTwoFormulas)
{
    Type(u"a");
    // Command 184 inserts a template, which Text shows as [x].
    view.OnCommand(184);
    Type(u"x");
    view.OnCommand(VumatCommand::kSelectAll);
    view.OnCommand(VumatCommand::kEditCopy);

    // The second formula reads the same process clipboard.
    OTHER other;
    other.view.OnCommand(VumatCommand::kEditPaste);
    EXPECT_EQ(Text(dynamic_cast<CEditNode*>(other.document.GetRoot()->GetEditChild(0))), "a[x]");
    // Pasted twice: two copies, and one undo takes the second away.
    other.view.OnCommand(VumatCommand::kEditPaste);
    EXPECT_EQ(Text(other.document.GetRoot()->GetEditChild(0)), "a[x]a[x]");
    other.view.OnCommand(VumatCommand::kEditUndo);
    EXPECT_EQ(Text(other.document.GetRoot()->GetEditChild(0)), "a[x]");
}

TEST_F(VumatClipboardTest, CutRemovesAndUndoRestores)
{
    Type(u"abc");
    Select(Formula(), 1, 1);
    view.OnCommand(VumatCommand::kEditCut);
    EXPECT_EQ(FormulaText(), "ac");
    view.OnCommand(VumatCommand::kEditPaste);
    EXPECT_EQ(FormulaText(), "abc");
    // The first undo takes away the paste and the second the cut, giving abc again.
    view.OnCommand(VumatCommand::kEditUndo);
    view.OnCommand(VumatCommand::kEditUndo);
    EXPECT_EQ(FormulaText(), "abc");
}

TEST_F(VumatClipboardTest, FormulasTravelBetweenTheEditors)
{
    // A formula copied from the problem editor's paper pastes as its content.
    auto paper = std::make_unique<CEditMath>();
    // p and q go into two of the slots, and pasting joins the slot contents into pq.
    paper->CreateDefaultSlots(1);
    paper->GetEditChild(0)->InsertBefore(new CEditMathChar(u'p'));
    paper->GetEditChild(1)->InsertBefore(new CEditMathChar(u'q'));
    CEditNode* copied[] = {paper.get()};
    ASSERT_TRUE(CopyNodesToClipboard(copied));
    view.OnCommand(VumatCommand::kEditPaste);
    EXPECT_EQ(FormulaText(), "pq");

    // What the formula editor copies reads back with the problem editor's classes, and its
    // characters become text there.
    view.OnCommand(VumatCommand::kSelectAll);
    view.OnCommand(VumatCommand::kEditCopy);
    PASTED_CLIPBOARD pasted = ReadClipboardForPaste(&ProblemEditorNodeClasses());
    ASSERT_EQ(pasted.nodes.size(), 1u);
    // A copy of several characters comes back as a formula node, and one character alone as a text
    // character.
    std::unique_ptr<CEditNode> formula = FormulaNodeForText(std::move(pasted.nodes[0]));
    ASSERT_NE(formula, nullptr);
    EXPECT_TRUE(formula->IsKind(EditKind::kMath));
    EXPECT_EQ(Text(formula.get()), "pq");
    // A formula character alone becomes a text character there.
    Select(Formula(), 0, 0);
    view.OnCommand(VumatCommand::kEditCopy);
    pasted = ReadClipboardForPaste(&ProblemEditorNodeClasses());
    ASSERT_EQ(pasted.nodes.size(), 1u);
    std::unique_ptr<CEditNode> text = FormulaNodeForText(std::move(pasted.nodes[0]));
    ASSERT_NE(text, nullptr);
    // Cast so the kind compares with the constant's type.
    EXPECT_EQ(static_cast<uint32_t>(text->GetKind()), EditKind::kChar);
    EXPECT_EQ(text->GetText(), CStringW(u"p"));
}

TEST_F(VumatClipboardTest, PastedTextTakesTheFacesOfItsCharacters)
{
    const CDefaultFontTable& fonts = CDefaultFontTable::Instance();
    LOGFONTA half{}, digit{}, text{};
    fonts.GetHankakuFont(&half, 0);
    fonts.GetMathNumericFont(&digit);
    fonts.GetDefaultFont(&text, 0);
    // Half-width letters, a digit and a kana character each take their own default face, and the
    // whole paste makes a single history entry.
    ASSERT_TRUE(SetClipboardUnicodeText(u"ab1あ"));
    view.OnCommand(VumatCommand::kEditPaste);
    ASSERT_EQ(FormulaText(), "ab1あ");
    EXPECT_EQ(Face(0), half.lfFaceName);
    EXPECT_EQ(Face(1), half.lfFaceName);
    EXPECT_EQ(Face(2), digit.lfFaceName);
    EXPECT_EQ(Face(3), text.lfFaceName);
    EXPECT_EQ(document.History().GetCount(), 1);
}

TEST_F(VumatClipboardTest, PastedTextKeepsPairsAndDropsLoneHalvesAndControls)
{
    // The string literals are split so that the hex escapes end at \xD800 and \xDC00 rather than
    // swallowing the next letter; the lone surrogates and the tab are dropped, while the surrogate
    // pair for U+2000B is kept.
    ASSERT_TRUE(SetClipboardUnicodeText(std::u16string(u"a\xD800" u"b\xDC00" u"c\t\U0002000B")));
    view.OnCommand(VumatCommand::kEditPaste);
    EXPECT_EQ(FormulaText(), "abc\U0002000B");
}

TEST_F(VumatClipboardTest, LongTextPastesWhole)
{
    ASSERT_TRUE(SetClipboardUnicodeText(std::u16string(100000, u'x')));
    view.OnCommand(VumatCommand::kEditPaste);
    // The 100000 pasted characters plus the formula's one existing child give 100001, and a single
    // undo takes all of them away.
    EXPECT_EQ(Formula()->GetChildCount(), 100001);
    view.OnCommand(VumatCommand::kEditUndo);
    EXPECT_EQ(Formula()->GetChildCount(), 1);
}

TEST_F(VumatClipboardTest, BadNodeListsPasteNothing)
{
    // Three bad payloads: a node of a class that pastes nothing here, a valid archive cut in half,
    // and plain bytes. After each one the formula still reads k and history holds only the typing.
    const UINT format = RegisterClipboardFormat(kNodeListClipboardFormatName);
    CEditObject object;
    CEditNode* objects[] = {&object};
    const std::vector<BYTE> foreign = NodeListToBytes(objects);
    auto letter = std::make_unique<CEditMathChar>(u'z');
    CEditNode* letters[] = {letter.get()};
    std::vector<BYTE> truncated = NodeListToBytes(letters);
    truncated.resize(truncated.size() / 2);
    const std::vector<BYTE> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'};
    Type(u"k");
    // The cast gives all three pointers one type, so the braced list can deduce a single element
    // type.
    for (const std::vector<BYTE>* bytes : {&foreign, static_cast<const std::vector<BYTE>*>(&truncated), &garbage}) {
        ASSERT_TRUE(SetClipboardData(format, *bytes));
        view.OnCommand(VumatCommand::kEditPaste);
        EXPECT_EQ(FormulaText(), "k");
        EXPECT_EQ(document.History().GetCount(), 1);
    }
}

TEST_F(VumatClipboardTest, NothingIsPastedAtTheRootLevel)
{
    ASSERT_TRUE(SetClipboardUnicodeText(u"a"));
    // The caret is placed after the formula at the root level, and OnEditPaste is called directly,
    // bypassing the command.
    view.Caret().SetCaretNode(document.GetRoot()->GetEditChild(1));
    view.OnEditPaste();
    EXPECT_EQ(document.GetRoot()->GetChildCount(), 2);
    EXPECT_EQ(FormulaText(), "");
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

struct UNDO_CASE {
    const char* name;
    // Makes the change into the group on the formula's first character.
    void (*change)(CEditNode* character, CUndoGroup* group);
    // What the change touches, as text.
    std::string (*read)(const CEditMathContainer* formula);
};

const char kGothic[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

// Joins height, weight, italic and face with "/", so a change to any one of them changes the
// string.
std::string FirstFont(const CEditMathContainer* formula)
{
    const LOGFONTA& lf = formula->GetEditChild(0)->m_lf;
    return std::to_string(lf.lfHeight) + "/" + std::to_string(lf.lfWeight) + "/" + std::to_string(lf.lfItalic) +
           "/" + lf.lfFaceName;
}

// Each child's text is followed by ";", so any insertion or removal changes the string.
std::string Kinds(const CEditMathContainer* formula)
{
    std::string text;
    for (int i = 0; i < formula->GetChildCount(); ++i)
        text += Utf16ToUtf8(formula->GetEditChild(i)->GetText().View()) + ";";
    return text;
}

// Each change is made on the first character of "ab" and recorded into the given group; FontSize
// passes a SIZE whose cy is 500.
const UNDO_CASE kUndoCases[] = {
    {"FontSize", [](CEditNode* c, CUndoGroup* g) { const SIZE s{0, 500}; c->SetFontSize(&s, g); }, FirstFont},
    {"Bold", [](CEditNode* c, CUndoGroup* g) { c->SetBold(1, g); }, FirstFont},
    {"Italic", [](CEditNode* c, CUndoGroup* g) { c->SetItalic(0, g); }, FirstFont},
    {"Face", [](CEditNode* c, CUndoGroup* g) { c->SetFaceName(kGothic, g); }, FirstFont},
    {"WholeFont",
     [](CEditNode* c, CUndoGroup* g) {
         LOGFONTA lf = c->m_lf;
         lf.lfHeight = -600;
         lf.lfWeight = 700;
         c->SetLogFont(&lf, g);
     },
     FirstFont},
    {"InsertedBefore", [](CEditNode* c, CUndoGroup* g) { InsertRecordedBefore(c, std::make_unique<CEditMathChar>(u'n'), g); },
     Kinds},
    {"InsertedAtIndex",
     [](CEditNode* c, CUndoGroup* g) {
         auto node = std::make_unique<CEditMathChar>(u'n');
         // The node is recorded for insertion at index 1 of the parent; Keep hands it to the
         // action, and PutBack carries out the insertion.
         CUndoAction* action = g->RecordNodeEx(UndoCode::kInsertAt, node.get(), nullptr, 1, c->GetEditParent(), 0, 0);
         action->Keep(std::move(node));
         ASSERT_TRUE(action->PutBack());
     },
     Kinds},
    {"RemovedBefore",
     [](CEditNode* c, CUndoGroup* g) {
         // Records the removal of c with its next sibling as the neighbour, and TakeOut then
         // removes it.
         CUndoAction* action = g->RecordNode(UndoCode::kRemoveBackward, c, CEditNode::FromNode(c->GetNextSibling()), 0, 0);
         action->TakeOut();
     },
     Kinds},
    {"RemovedForward",
     [](CEditNode* c, CUndoGroup* g) {
         CUndoAction* action = g->RecordNode(UndoCode::kRemoveForward, c, CEditNode::FromNode(c->GetNextSibling()), 0, 0);
         action->TakeOut();
     },
     Kinds},
    {"RemovedAtIndex",
     [](CEditNode* c, CUndoGroup* g) {
         CUndoAction* action = g->RecordNodeEx(UndoCode::kRemoveAt, c, nullptr, 0, c->GetEditParent(), 0, 0);
         action->TakeOut();
     },
     Kinds},
};

class VumatUndoTest : public VumatCommandsTest, public ::testing::WithParamInterface<UNDO_CASE> {};

TEST_P(VumatUndoTest, UndoTakesTheChangeBackAndRedoMakesItAgain)
{
    const UNDO_CASE& c = GetParam();
    Type(u"ab");
    CEditMathContainer* formula = Formula();
    const std::string before = c.read(formula);
    auto group = std::make_unique<CUndoGroup>();
    c.change(formula->GetEditChild(0), group.get());
    const std::string after = c.read(formula);
    ASSERT_NE(after, before);
    // The group is pushed after its change is already made, so the first undo reverses it.
    document.PushUndo(std::move(group));

    view.OnCommand(VumatCommand::kEditUndo);
    EXPECT_EQ(c.read(formula), before);
    // The document still counts as modified after the undo.
    EXPECT_TRUE(document.IsModified());
    view.OnCommand(VumatCommand::kEditRedo);
    EXPECT_EQ(c.read(formula), after);
}

INSTANTIATE_TEST_SUITE_P(Codes, VumatUndoTest, ::testing::ValuesIn(kUndoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VumatCommandsTest, RedoWithNothingUndoneChangesNothing)
{
    Type(u"ab");
    // Redo with nothing undone must leave the history position where it is, and the undo
    // afterwards removes only b.
    const int position = document.History().GetPosition();
    view.OnCommand(VumatCommand::kEditRedo);
    EXPECT_EQ(FormulaText(), "ab");
    EXPECT_EQ(document.History().GetPosition(), position);
    view.OnCommand(VumatCommand::kEditUndo);
    EXPECT_EQ(FormulaText(), "a");
}

TEST_F(VumatCommandsTest, UndoOfATemplateDetachesItAndRedoPutsItBeforeTheSameNeighbour)
{
    Type(u"ab");
    // The template goes in before b.
    view.Caret().SetCaretNode(Formula()->GetEditChild(1));
    view.OnCommand(180);
    ASSERT_EQ(FormulaText(), "a[|]b");
    view.OnCommand(VumatCommand::kEditUndo);
    EXPECT_EQ(FormulaText(), "ab");
    // After the undo the caret is back on b, the neighbour that redo inserts before.
    EXPECT_EQ(view.GetCaret().CaretNode(), Formula()->GetEditChild(1));
    view.OnCommand(VumatCommand::kEditRedo);
    EXPECT_EQ(FormulaText(), "a[|]b");
}

}  // namespace
