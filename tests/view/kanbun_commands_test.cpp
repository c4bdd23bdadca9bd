// The name field and kanbun commands of the view: the erasers on every layout mode, the
// name-field toggle with its undo, and the reading-mark command around the dialog's run.
#include "tests/view/view_fixture.h"

#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/page_furniture.h"

#include <string>

using namespace viewtest;

namespace {

// Each UTF-16 unit below 0x80 is one byte; any other unit is written as three bytes, e.g. 'ア'
// (0x30A2) gives 0xE3, 0x82, 0xA2. That is enough for the ASCII, kana and kanji compared in these
// tests.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The characters of a box before its line break; "-" when the form has no such box.
std::string BoxText(const CEditNode* box)
{
    // A box the cell's form lacks reads "-", while an emptied box reads "". This keeps "no such
    // box" apart from "box erased" in the expected strings.
    if (box == nullptr)
        return "-";
    std::u16string text;
    for (int i = 0; i < box->GetChildCount(); ++i) {
        const CEditNode* child = box->GetEditChild(i);
        // The line break is skipped so that an erased box describes as "" and not as a break
        // character.
        if (!IsLineBreak(child))
            text += child->GetText().View();
    }
    return Utf8(text);
}

// Characters go in before the box's last child, its line break, in the order given. The box must
// already hold at least that one child.
void FillKana(CEditNode* box, const std::u16string& text)
{
    for (char16_t c : text)
        box->InsertChildAt(box->GetChildCount() - 1, new CEditKanChar(c));
}

// A cell of the given form with every box it has holding a mark.
CEditKan* FilledCell(char16_t base, int mode)
{
    // The hyphen form decides which boxes exist. In form 1 the punctuation and trail boxes are
    // missing, so their setters leave nothing to read back (see full1 below).
    auto* cell = new CEditKan();
    cell->BuildFromText(CStringW(std::u16string_view(&base, 1)), mode, nullptr);
    cell->SetHyphenMode(mode);
    cell->SetLeadBracketText(u"「", nullptr);
    cell->SetReturnMarkText(u"レ", nullptr);
    cell->SetPunctuationText(u"○", nullptr);
    cell->SetTrailBracketText(u"」", nullptr);
    FillKana(cell->GetRightKanaBox(), u"ア");
    FillKana(cell->GetLeftKanaBox(), u"イ");
    cell->LockSubBoxes(1);
    return cell;
}

// All six boxes and the hyphen form fit in one string, so a single EXPECT_EQ checks the whole cell
// at once.
std::string Describe(CEditKan* cell)
{
    return "lead=" + BoxText(cell->GetLeadBracketBox()) + " right=" + BoxText(cell->GetRightKanaBox()) +
           " left=" + BoxText(cell->GetLeftKanaBox()) + " ret=" + BoxText(cell->GetReturnMarkBox()) +
           " punct=" + BoxText(cell->GetPunctuationBox()) + " trail=" + BoxText(cell->GetTrailBracketBox()) +
           " mode=" + std::to_string(cell->GetHyphenMode());
}

// The host records each window call in order, so the frame command's hide/disable/enable/show
// sequence can be compared as a list. HidePaletteBar reports barShown, so the command knows to
// show the bar again afterwards.
class KanbunHost : public TestHost {
public:
    void SetMainWindowEnabled(bool enabled) override { calls.push_back(enabled ? "enable" : "disable"); }
    bool HidePaletteBar() override
    {
        calls.push_back("hide bar");
        return barShown;
    }
    void ShowPaletteBar() override { calls.push_back("show bar"); }

    bool barShown = true;
    std::vector<std::string> calls;
};

class KanbunCommandTest : public ViewTest {
protected:
    // A vertical paragraph of three cells in the given form, before its line break.
    void BuildPassage(int mode)
    {
        // The insert index is read again for each cell, so every cell lands just before the line
        // break. The paragraph ends as 学, 而, 時 and then the break at index 3, which later tests
        // use as At(0, 3).
        Build({u""}, 1);
        for (char16_t base : {u'学', u'而', u'時'})
            At(0, 0)->GetParent()->InsertChildAt(document.root->GetEditChild(0)->GetChildCount() - 1,
                                                 FilledCell(base, mode));
        view.Relayout();
    }
    // This returns null when the child at that index is not a kanbun cell, for example the line
    // break.
    CEditKan* Cell(int index) { return dynamic_cast<CEditKan*>(At(0, index)); }
};

}  // namespace

TEST_F(KanbunCommandTest, ErasersEmptyTheirBoxesInEachFormAndUndoPutsThemBack)
{
    // These are the untouched cells in each form. Form 1 has no punctuation or trail box.
    const std::string full0 = "lead=「 right=ア left=イ ret=レ punct=○ trail=」 mode=0";
    const std::string full1 = "lead=「 right=ア left=イ ret=レ punct=- trail=- mode=1";
    // In form 1, erasing punctuation finds no box, so that case expects full1 unchanged and no
    // undo group. Erasing all marks also returns the cell to form 0.
    const struct {
        int id;
        int mode;
        std::string after;
    } cases[] = {
        {ViewCommand::kEraseRightKana, 0, "lead=「 right= left=イ ret=レ punct=○ trail=」 mode=0"},
        {ViewCommand::kEraseLeftKana, 0, "lead=「 right=ア left= ret=レ punct=○ trail=」 mode=0"},
        {ViewCommand::kEraseKanaAndReturnMarks, 0, "lead=「 right= left= ret= punct=○ trail=」 mode=0"},
        {ViewCommand::kErasePunctuation, 0, "lead=「 right=ア left=イ ret=レ punct= trail=」 mode=0"},
        {ViewCommand::kEraseReturnMarks, 0, "lead=「 right=ア left=イ ret= punct=○ trail=」 mode=0"},
        {ViewCommand::kEraseBrackets, 0, "lead= right=ア left=イ ret=レ punct=○ trail= mode=0"},
        {ViewCommand::kEraseAllMarks, 0, "lead= right= left= ret= punct= trail= mode=0"},
        {ViewCommand::kEraseRightKana, 1, "lead=「 right= left=イ ret=レ punct=- trail=- mode=1"},
        {ViewCommand::kEraseLeftKana, 1, "lead=「 right=ア left= ret=レ punct=- trail=- mode=1"},
        {ViewCommand::kEraseKanaAndReturnMarks, 1, "lead=「 right= left= ret= punct=- trail=- mode=1"},
        {ViewCommand::kErasePunctuation, 1, full1},
        {ViewCommand::kEraseReturnMarks, 1, "lead=「 right=ア left=イ ret= punct=- trail=- mode=1"},
        {ViewCommand::kEraseBrackets, 1, "lead= right=ア left=イ ret=レ punct=- trail=- mode=1"},
        {ViewCommand::kEraseAllMarks, 1, "lead= right= left= ret= punct= trail= mode=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " mode " + std::to_string(c.mode));
        // Each case starts from a fresh paragraph and an empty history. Otherwise the group count
        // and Undo would see the previous case's steps.
        document.groups.clear();
        document.undone = 0;
        // Parts are removed until GetEditChild(0) returns null, which leaves the root empty before
        // BuildPassage.
        while (CEditNode* part = document.root->GetEditChild(0)) {
            part->Detach();
            delete part;
        }
        BuildPassage(c.mode);
        CEditKan* cell = Cell(1);
        const std::string before = Describe(cell);
        ASSERT_EQ(before, c.mode == 0 ? full0 : full1);
        // The caret sits in the middle cell, so the checks on cells 0 and 2 show the eraser
        // touches only the caret's cell.
        view.SetCaretNode(cell->GetBaseBox()->GetFirstInner());
        ASSERT_TRUE(view.OnUpdateCommand(c.id).enabled);
        ASSERT_TRUE(view.OnCommand(c.id));
        EXPECT_EQ(Describe(cell), c.after);
        // The neighbours keep their marks.
        EXPECT_EQ(Describe(Cell(0)), before);
        EXPECT_EQ(Describe(Cell(2)), before);
        // One group when anything was emptied, none otherwise.
        EXPECT_EQ(document.groups.size(), c.after == before ? 0u : 1u);
        EXPECT_TRUE(document.modified);
        // Undo has to restore every mark, and Redo has to reapply exactly the same erase.
        view.OnEditUndo();
        EXPECT_EQ(Describe(cell), before);
        view.OnEditRedo();
        EXPECT_EQ(Describe(cell), c.after);
    }
}

TEST_F(KanbunCommandTest, ErasersWorkOnEverySelectedCellAndNeedACell)
{
    BuildPassage(0);
    // The caret is at cell 2 and the anchor at cell 0. The erase covers cells 0 and 1, but not the
    // caret's own cell. It records one group of two entries and clears the selection.
    view.PlaceCaret(Cell(2), Cell(0));
    ASSERT_TRUE(view.OnCommand(ViewCommand::kEraseReturnMarks));
    EXPECT_EQ(BoxText(Cell(0)->GetReturnMarkBox()), "");
    EXPECT_EQ(BoxText(Cell(1)->GetReturnMarkBox()), "");
    EXPECT_EQ(BoxText(Cell(2)->GetReturnMarkBox()), "レ");
    EXPECT_EQ(view.GetCaret().AnchorNode(), nullptr);
    ASSERT_EQ(document.groups.size(), 1u);
    EXPECT_EQ(document.groups[0]->GetCount(), 2);

    // An empty box a second time records nothing.
    view.PlaceCaret(Cell(0)->GetBaseBox()->GetFirstInner());
    // The command still reports success, but an already empty box adds no group.
    ASSERT_TRUE(view.OnCommand(ViewCommand::kEraseReturnMarks));
    EXPECT_EQ(document.groups.size(), 1u);

    // Outside a cell (the paragraph's line break) and without a caret the erasers are disabled.
    view.SetCaretNode(At(0, 3));
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kEraseAllMarks).enabled);
    view.SetCaretNode(nullptr);
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kEraseAllMarks).enabled);
    // With an anchor, the anchor itself must be a cell.
    view.PlaceCaret(At(0, 3), Cell(2));
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kEraseAllMarks).enabled);
    view.SetAnchorNode(At(0, 3));
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kEraseAllMarks).enabled);
}

TEST_F(KanbunCommandTest, NameFieldToggleIsTwoGroupsThatUndoBackToEachMode)
{
    // Two paragraphs split by a page break give two pages. Both are flagged to carry a name field,
    // with one holder each in the layer.
    Build({u"abc", u"d"});
    // Two pages with a name field; the second page's is edited.
    auto* pageBreak = new CEditKaiPage();
    pageBreak->Fill();
    document.root->GetEditChild(1)->InsertBefore(pageBreak);
    document.root->SetPageFlagged(1, true);
    document.root->SetPageFlagged(2, true);
    CEditNode* layer = document.root->GetNameFieldLayer();
    layer->AppendChild(new CEditKimeiran());
    auto* field = new CEditKimeiran();
    AddCR(field);
    layer->AppendChild(field);
    PlaceCaret(0, 1);
    view.SetNameFieldEdit(field);
    EXPECT_TRUE(view.OnUpdateCommand(ViewCommand::kNameFieldEdit).enabled);

    // Entering name-field mode saves the text caret for the return trip and records the first of
    // two groups.
    ASSERT_TRUE(view.OnCommand(ViewCommand::kNameFieldEdit));
    EXPECT_EQ(view.GetViewMode(), ViewMode::kNameField);
    EXPECT_EQ(view.GetSavedCaret().CaretNode(), At(0, 1));
    view.SetCaretNode(nullptr);  // the caret goes into the name field
    // The character goes straight into the field and not through a command. Only the leaving step
    // is expected to spread it.
    field->InsertChildAt(0, new CEditChar(u'名'));
    ASSERT_TRUE(view.OnCommand(ViewCommand::kNameFieldEdit));
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(view.GetNameField(), nullptr);
    EXPECT_EQ(view.GetCaret().CaretNode(), At(0, 1));
    EXPECT_EQ(document.groups.size(), 2u);
    // Leaving copied the edit to every page and to the template the paper saves.
    ASSERT_EQ(layer->GetChildCount(), 2);
    // Each page's holder and the template must be a copy holding '名' plus its line break, and none
    // of them may be the edited field itself.
    for (CEditNode* holder : {layer->GetEditChild(0), layer->GetEditChild(1), document.root->GetNameFieldTemplate()}) {
        ASSERT_NE(holder, nullptr);
        EXPECT_NE(holder, field);
        ASSERT_EQ(holder->GetChildCount(), 2);
        EXPECT_EQ(Utf8(std::u16string(holder->GetEditChild(0)->GetText().View())), "名");
    }

    // The first Undo reverses the leaving step. The edited field returns to the layer and the
    // first page's holder is empty again. The second Undo leaves name-field mode.
    view.OnEditUndo();
    EXPECT_EQ(view.GetViewMode(), ViewMode::kNameField);
    EXPECT_EQ(view.GetNameField(), field);
    EXPECT_EQ(layer->GetEditChild(1), field);
    EXPECT_EQ(layer->GetEditChild(0)->GetChildCount(), 0);
    view.OnEditUndo();
    EXPECT_EQ(view.GetViewMode(), ViewMode::kText);
    EXPECT_EQ(view.GetNameField(), nullptr);
    view.OnEditRedo();
    EXPECT_EQ(view.GetViewMode(), ViewMode::kNameField);
    EXPECT_EQ(view.GetNameField(), field);
}

TEST(KanbunFrameCommandTest, RunsTheDialogOnTheCellInVerticalWritingOnly)
{
    CreateGdiResources();
    VIEW_SETTINGS settings;
    TestDocument document;
    KanbunHost host;
    CEditViewController view{document, host, settings};
    document.view = &view;
    document.root->m_vertical = 0;
    auto* part = new CEditSentence();
    document.root->AppendChild(part);
    // Both cells are form 0, so the caret and the dialog's result can be checked by child index:
    // cells 0 and 1, line break 2.
    part->AppendChild(FilledCell(u'学', 0));
    part->AppendChild(FilledCell(u'而', 0));
    AddCR(part);
    view.OnInitialUpdate();
    auto* first = dynamic_cast<CEditKan*>(part->GetEditChild(0));
    auto* second = dynamic_cast<CEditKan*>(part->GetEditChild(1));
    view.SetCaretNode(first->GetBaseBox()->GetFirstInner());

    std::vector<CEditKan*> opened;
    FakeKuntenFrame kunten;
    view.m_kuntenFrame = &kunten;
    // The fake dialog checks the base height and that the main window is disabled while it runs.
    // It then reports stepping to the second cell and closing with the palette shown.
    kunten.run = [&](KUNTEN_FRAME_RUN& run) {
        opened.push_back(run.cell);
        EXPECT_EQ(run.baseHeight, std::abs(first->GetBaseBox()->GetFirstInner()->m_lf->lfHeight));
        EXPECT_EQ(host.calls.back(), "disable");
        // The dialog steps to the second cell and closes there, the palette shown.
        run.afterStep(second, false);
        run.cell = second;
        run.paletteShown = 1;
    };
    // Horizontal writing: disabled.
    EXPECT_FALSE(view.OnUpdateCommand(ViewCommand::kKuntenFrame).enabled);
    EXPECT_FALSE(view.OnCommand(ViewCommand::kKuntenFrame));
    EXPECT_TRUE(opened.empty());

    // Layout is redone after switching to vertical writing, and the caret is set again before the
    // command is tried.
    document.root->m_vertical = 1;
    view.OnInitialUpdate();
    view.SetCaretNode(first->GetBaseBox()->GetFirstInner());
    ASSERT_TRUE(view.OnUpdateCommand(ViewCommand::kKuntenFrame).enabled);
    // Clearing the flag first makes the later EXPECT_TRUE prove that the command marked the paper
    // as changed.
    document.modified = false;
    ASSERT_TRUE(view.OnCommand(ViewCommand::kKuntenFrame));
    EXPECT_EQ(opened, (std::vector<CEditKan*>{first}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide bar", "disable", "enable", "show bar"}));
    EXPECT_EQ(CEditViewController::s_kuntenPaletteShown, 1);
    // The caret stands after the last cell the dialog worked on; the paper counts as changed.
    EXPECT_EQ(view.GetCaret().CaretNode(), part->GetEditChild(2));
    EXPECT_TRUE(document.modified);
    // The palette state is static and outlives this test, so it is reset for the tests that
    // follow.
    CEditViewController::s_kuntenPaletteShown = 0;
}
