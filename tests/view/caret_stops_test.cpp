// The caret and the anchor stand on caret stops of shown parts after every command: a drag
// between two text boxes, two cells of a table or a ruby's base and reading, leaving a formula
// before a question's hidden points label, a deletion or a drag beside that label, and an undo
// that takes the caret into another paragraph leave them on stops, and what is typed next goes
// into a part or a cell, never beside them.
#include "tests/view/view_fixture.h"

#include "math/formula.h"
#include "math/math_char.h"
#include "nodes/edit_table.h"
#include "nodes/page_furniture.h"
#include "nodes/ruby.h"

#include <functional>

using namespace viewtest;

namespace {

class CaretStopsTest : public ViewTest {
protected:
    // A client point inside the node: at num/den of its width, halfway down.
    POINT ClientPoint(CEditNode* node, int num = 1, int den = 4)
    {
        const RECT& r = node->LayoutRect();
        POINT p{r.left + (r.right - r.left) * num / den, (r.top + r.bottom) / 2};
        view.LogicalToDevicePoint(&p);
        return p;
    }
    void Drag(POINT from, POINT to)
    {
        view.OnLButtonDown(0, from);
        view.OnMouseMove(0, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
        view.OnMouseMove(0, to);
        view.OnLButtonUp(0, to);
    }
    void Relayout() { view.OnUpdate(UpdateHint::kAll); }

    CEditNode* AddTextBox(std::u16string_view text)
    {
        auto* box = new CEditGai();
        AddChars(box, text);
        AddCR(box);
        document.root->AppendChild(box);
        return box;
    }
    // A question's hidden points label, as the reader gives a part without points.
    static CEditNode* HiddenPointsLabel()
    {
        auto* label = new CEditHaiten();
        label->m_hidden = 2;
        label->m_caretStop = 0;
        return label;
    }

    // The rules every command keeps: the caret and the anchor on caret stops, the anchor among the
    // caret node's siblings, no character directly under the root or a table; and the view shows
    // the caret where the layout placed it (a checked build stops on a node not laid out).
    void ExpectRulesHold()
    {
        const CCaret& caret = view.GetCaret();
        ASSERT_NE(caret.CaretNode(), nullptr);
        EXPECT_TRUE(caret.CaretNode()->IsCaretStop()) << "the caret stands on a node that is no caret stop";
        if (caret.AnchorNode() != nullptr) {
            EXPECT_TRUE(caret.AnchorNode()->IsCaretStop()) << "the anchor stands on a node that is no caret stop";
            EXPECT_EQ(caret.AnchorNode()->GetParent(), caret.CaretNode()->GetParent()) << "the anchor is elsewhere";
        }
        std::vector<CEditNode*> containers{document.root.get()};
        while (!containers.empty()) {
            CEditNode* container = containers.back();
            containers.pop_back();
            for (int i = 0; i < container->GetChildCount(); ++i) {
                CEditNode* child = container->GetEditChild(i);
                EXPECT_FALSE(child->HasKindFlags(EditKind::kCharacter) &&
                             (container == document.root.get() || container->IsKind(EditKind::kTable)))
                    << "a character stands outside every part or cell";
                containers.push_back(child);
            }
        }
        view.UpdateCaret(FALSE);
    }
};

}  // namespace

// A drag from one text box into another: as out of a question part, the selection never reaches
// beyond the box it began in and keeps its last end there; what is typed replaces it in that box,
// and both boxes stay.
TEST_F(CaretStopsTest, ADragFromOneTextBoxIntoAnotherStaysInTheFirst)
{
    Build({u"abc"});
    CEditNode* first = AddTextBox(u"de");
    CEditNode* second = AddTextBox(u"fg");
    Relayout();
    Drag(ClientPoint(first->GetEditChild(0)), ClientPoint(second->GetEditChild(1)));
    ExpectRulesHold();
    EXPECT_EQ(view.GetCaret().CaretNode()->GetEditParent(), first);
    view.OnChar(u'x');
    ExpectRulesHold();
    ASSERT_EQ(document.root->GetChildCount(), 3);
    EXPECT_EQ(Text(1), u"xe|");
    EXPECT_EQ(Text(2), u"fg|");
}

// A drag from one cell into another selects the table whole, as a drag into a formula selects
// the formula: what is typed then replaces the table, and Undo brings it back with its cells.
TEST_F(CaretStopsTest, ADragAcrossTwoCellsSelectsTheTableWhole)
{
    Build({u"ab"});
    auto* table = new CEditTable();
    table->Create(2, 2, 0);
    for (int i = 0; i < 4; ++i) {
        CEditNode* cell = table->GetEditChild(i);
        cell->DeleteAllChildren();
        AddChars(cell, std::u16string(1, static_cast<char16_t>(u'p' + i)));
        AddCR(cell);
    }
    At(0, 1)->InsertBefore(table);
    Relayout();
    Drag(ClientPoint(table->GetEditChild(0)->GetEditChild(0)), ClientPoint(table->GetEditChild(1)->GetEditChild(0)));
    ExpectRulesHold();
    EXPECT_EQ(view.GetCaret().AnchorNode(), table);
    EXPECT_EQ(view.GetCaret().CaretNode(), table);

    view.OnChar(u'x');
    ExpectRulesHold();
    EXPECT_EQ(Text(0), u"axb|");
    view.OnEditUndo();
    view.OnEditUndo();
    ASSERT_EQ(At(0, 1), table);
    EXPECT_EQ(table->GetChildCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(table->GetEditChild(i)->IsKind(EditKind::kCell));
}

// A drag from a ruby's base onto its reading: the boxes are no caret stops, the ruby is selected
// whole, and what is typed replaces it.
TEST_F(CaretStopsTest, ADragFromARubysBaseOntoItsReadingSelectsTheRubyWhole)
{
    Build({u"ab"});
    auto* ruby = new CEditRuby();
    auto* base = new CEditRubyBase();
    AddChars(base, u"漢");
    AddCR(base);
    auto* reading = new CEditRubyText();
    AddChars(reading, u"かん");
    AddCR(reading);
    ruby->AppendChild(base);
    ruby->AppendChild(reading);
    At(0, 1)->InsertBefore(ruby);  // a, ruby, b, line break
    Relayout();
    Drag(ClientPoint(base->GetEditChild(0)), ClientPoint(reading->GetEditChild(1)));
    ExpectRulesHold();
    EXPECT_EQ(view.GetCaret().AnchorNode(), ruby);
    EXPECT_EQ(view.GetCaret().CaretNode(), ruby);

    view.OnChar(u'x');
    ExpectRulesHold();
    EXPECT_EQ(Text(0), u"axb|");
}

// Formula mode ends behind the formula; a formula that ends its part's text is followed by the
// question's hidden points label, which is no caret stop: the caret stands after it, before the
// line break, and what is typed goes there.
TEST_F(CaretStopsTest, LeavingAFormulaBeforeAHiddenPointsLabelStopsAfterTheLabel)
{
    Build({u"ab"});
    auto* formula = new CEditMath();
    formula->CreateDefaultSlots(0);
    formula->InsertChildAt(0, new CEditMathChar(u'y'));
    At(0, 2)->InsertBefore(formula);  // a, b, formula, line break
    CEditNode* label = HiddenPointsLabel();
    At(0, 3)->InsertBefore(label);  // a, b, formula, label, line break
    Relayout();
    view.PlaceCaret(formula->GetFirstSlotEnd());
    view.OnUpdate(UpdateHint::kAll);
    ASSERT_TRUE(view.OnCommand(ViewCommand::kMathMode));
    ExpectRulesHold();
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 4));
    view.OnChar(u'x');
    ExpectRulesHold();
    EXPECT_EQ(At(0, 3), label);
    EXPECT_EQ(At(0, 4)->GetText().View(), u"x");
}

// Beside the hidden points label: a Delete of the character before it, and a drag that ends on
// that character's right half and what is typed over its selection, leave the caret on the line
// break after the label.
TEST_F(CaretStopsTest, EditsBesideAHiddenPointsLabelLeaveTheCaretOnTheLineBreakAfterIt)
{
    const struct {
        const char* what;
        std::function<void()> run;
        std::u16string text;  // the part's text after, the hidden label left out
    } cases[] = {
        {"Delete of the character before the label",
         [this] {
             PlaceCaret(0, 1);
             view.OnEditClear();
         },
         u"a|"},
        {"a drag onto the right half of the character before the label, then a character typed",
         [this] {
             Drag(ClientPoint(At(0, 0)), ClientPoint(At(0, 1), 3, 4));
             ExpectRulesHold();
             view.OnChar(u'x');
         },
         u"x|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        document.root->DeleteAllChildren();
        Build({u"ab"});
        At(0, 2)->InsertBefore(HiddenPointsLabel());
        Relayout();
        c.run();
        ExpectRulesHold();
        EXPECT_EQ(view.GetCaret().CaretNode(), At(0, At(0, 0)->GetParent()->GetChildCount() - 1));
        std::u16string text;
        CEditNode* part = document.root->GetEditChild(0);
        for (int i = 0; i < part->GetChildCount(); ++i) {
            CEditNode* child = part->GetEditChild(i);
            if (child->IsVisible())
                text += child->HasKindFlags(EditKind::kLineBreak) ? std::u16string(u"|") : std::u16string(child->GetText().View());
        }
        EXPECT_EQ(text, c.text);
    }
}

// An Undo takes the caret to the neighbour of what it takes back, in another paragraph than the
// selection made since: the selection goes, and what is typed next deletes nothing.
TEST_F(CaretStopsTest, AnUndoThatTakesTheCaretIntoAnotherParagraphDropsTheSelection)
{
    Build({u"abcd", u"efgh"});
    PlaceCaret(1, 4);
    view.OnChar(u'x');
    PlaceCaret(0, 1);
    view.OnKeyDown(ViewKey::kRight, true);
    ASSERT_NE(view.GetCaret().AnchorNode(), nullptr);
    view.OnEditUndo();
    ExpectRulesHold();
    view.OnChar(u'y');
    EXPECT_EQ(Text(0), u"abcd|");
    EXPECT_EQ(Text(1), u"efghy|");
}
