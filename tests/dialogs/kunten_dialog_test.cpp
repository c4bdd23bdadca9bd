// The reading-mark dialog over a passage of three cells, its steps driven without an event loop:
// what each command writes back into the paper, the marks it shows and sets, and a quit.
#include "dialogs/kunten_session.h"
#include "tests/dialogs/dialog_fixture.h"

#include "base/gdi_cache.h"
#include "nodes/edit_char.h"
#include "nodes/edit_container.h"
#include "nodes/edit_kind.h"
#include "nodes/kunten_box.h"
#include "nodes/node_archive.h"
#include "nodes/undo.h"
#include "nodes/undo_replay.h"
#include "ui/char_palette.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Utf8(std::u16string_view text)
{
    // Mark texts are compared as UTF-8 std::string, so a failing check prints them readably.
    return QString::fromStdU16String(std::u16string(text)).toStdString();
}

std::string MarkOf(CEditKan* cell)
{
    // An empty result means the cell has no return mark.
    CStringW text;
    cell->GetReturnMarkText(text);
    return Utf8(text.View());
}

class KuntenDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The drawing resources and the problem-editor node classes are set up once for the suite,
        // before any cell is built.
        CreateGdiResources();
        RegisterNodeClasses(ProgramClassRegistry(), NODE_PROGRAM::ProblemEditor);
    }

    KuntenDialogTest() : paragraph(EditKind::Code(EditKind::kSentence))
    {
        // Three single-character cells followed by a CEditCR, so Cell(2) is the last cell and
        // Cell(3) is not a cell.
        for (char16_t base : {u'学', u'而', u'時'}) {
            auto* cell = new CEditKan();
            cell->BuildFromText(CStringW(std::u16string_view(&base, 1)), 0, nullptr);
            cell->LockSubBoxes(1);
            paragraph.AppendChild(cell);
        }
        paragraph.AppendChild(new CEditCR());
        map.SetVertical(1);
    }
    ~KuntenDialogTest() override { groups.clear(); }

    CEditKan* Cell(int index) { return dynamic_cast<CEditKan*>(paragraph.GetEditChild(index)); }

    std::unique_ptr<CKuntenSession> Open(int index)
    {
        // The two callbacks collect what the session hands back: each written undo group, owned
        // from then on by groups, and each cell it moves to.
        auto session = std::make_unique<CKuntenSession>(
            Cell(index), map, 370, 0, [this](std::unique_ptr<CUndoGroup> group) { groups.push_back(std::move(group)); },
            [this](CEditKan* current, bool) { steps.push_back(current); });
        // Begin shows the dialog. The tests then drive it with Step, without running an event
        // loop.
        EXPECT_TRUE(session->Begin(nullptr));
        return session;
    }

    // Chooses the item of the return-mark list, as the user does.
    static void Choose(CKuntenDlg& dialog, int listId, int index)
    {
        // The index is set first and OnSelectMark then applies it, as the list's own selection
        // notification would.
        dialog.List(listId)->setCurrentIndex(index);
        dialog.OnSelectMark(listId);
    }

    CEditContainer paragraph;
    CDisplayMap map;
    std::vector<std::unique_ptr<CUndoGroup>> groups;  // cleared before the paragraph goes
    std::vector<CEditKan*> steps;
};

}  // namespace

TEST_F(KuntenDialogTest, CloseWritesTheEditedCellBackAsOneGroup)
{
    CEditKan* original = Cell(1);
    auto session = Open(1);
    CKuntenDlg& dialog = *session->Dialog();
    EXPECT_TRUE(dialog.isVisible());
    Choose(dialog, CKuntenDlg::kReturnMarkList, 1);  // "レ"
    // The mark is set only in the dialog's copy. Step returns true to go on, nothing is written
    // yet and the paper's cell is still unmarked.
    EXPECT_TRUE(session->Step());
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(MarkOf(original), "");

    Click(&dialog, IDOK);
    EXPECT_EQ(dialog.m_command, KuntenCommand::kClose);
    // After a close, Step returns false and writes the cell back as one group of two steps:
    // removal of the old cell at index 1, then insertion of the new one at index 1, with Cell(2)
    // as the insert's second node.
    EXPECT_FALSE(session->Step());
    ASSERT_EQ(groups.size(), 1u);
    const CUndoGroup& group = *groups[0];
    ASSERT_EQ(group.GetCount(), 2);
    EXPECT_EQ(group.GetAt(0)->m_code, UndoCode::kRemoveAt);
    EXPECT_EQ(group.GetAt(0)->m_pNode, original);
    EXPECT_EQ(group.GetAt(0)->m_index, 1);
    EXPECT_EQ(group.GetAt(1)->m_code, UndoCode::kInsertAt);
    EXPECT_EQ(group.GetAt(1)->m_index, 1);
    CEditKan* written = Cell(1);
    EXPECT_NE(written, original);
    EXPECT_EQ(group.GetAt(1)->m_pNode, written);
    EXPECT_EQ(group.GetAt(1)->m_pSecondNode, Cell(2));
    EXPECT_EQ(MarkOf(written), Utf8(u"レ"));
    EXPECT_EQ(steps.back(), written);
    // The written cell is the paper's again: no caret stops inside its boxes.
    EXPECT_FALSE(written->GetReturnMarkBox()->GetEditChild(0)->IsCaretStop());
    // Undo in the paper puts the old cell back.
    ReplayUndoGroup(*groups[0], UndoDirection::Undo);
    EXPECT_EQ(Cell(1), original);
    // End releases the dialog, after which Dialog() returns null.
    session->End();
    EXPECT_EQ(session->Dialog(), nullptr);
}

TEST_F(KuntenDialogTest, CancelAfterNextKeepsTheCellsAlreadyWritten)
{
    auto session = Open(0);
    CKuntenDlg& dialog = *session->Dialog();
    Choose(dialog, CKuntenDlg::kReturnMarkList, 2);  // "一"
    // Next writes the current cell at once, as its own group, and moves the session to Cell(1).
    Click(&dialog, KuntenCommand::kNextChar);
    EXPECT_TRUE(session->Step());
    EXPECT_EQ(dialog.m_command, KuntenCommand::kNone);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(MarkOf(Cell(0)), Utf8(u"一"));
    EXPECT_EQ(session->CurrentCell(), Cell(1));
    // The editor shows the next cell, with an empty history.
    EXPECT_EQ(dialog.List(CKuntenDlg::kReturnMarkList)->currentIndex(), 0);
    EXPECT_EQ(dialog.Editor().History().GetCount(), 0);

    Choose(dialog, CKuntenDlg::kReturnMarkList, 3);  // "二"
    // Cancel drops only the mark being edited. The group already written stays, so Cell(0) keeps
    // "一" and Cell(1) stays unmarked.
    dialog.reject();
    EXPECT_EQ(dialog.m_command, KuntenCommand::kCancel);
    EXPECT_FALSE(session->Step());
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(MarkOf(Cell(0)), Utf8(u"一"));
    EXPECT_EQ(MarkOf(Cell(1)), "");
}

TEST_F(KuntenDialogTest, PreviousOnTheFirstCellChangesNothing)
{
    CEditKan* first = Cell(0);
    auto session = Open(0);
    CKuntenDlg& dialog = *session->Dialog();
    // Previous on the first cell writes no group, keeps the same cell and resets the command,
    // while the editor still holds a cell.
    Click(&dialog, KuntenCommand::kPrevChar);
    EXPECT_TRUE(session->Step());
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(Cell(0), first);
    EXPECT_EQ(session->CurrentCell(), first);
    EXPECT_EQ(dialog.m_command, KuntenCommand::kNone);
    EXPECT_NE(dialog.Editor().GetCurrentCell(), nullptr);
    // "次の文字↓" on the last cell changes nothing either.
    auto last = std::make_unique<CKuntenSession>(Cell(2), map, 370, 0,
                                                 [this](std::unique_ptr<CUndoGroup> g) { groups.push_back(std::move(g)); },
                                                 nullptr);
    // This session has no step callback, and Begin and Step work without one.
    ASSERT_TRUE(last->Begin(nullptr));
    Click(last->Dialog(), KuntenCommand::kNextChar);
    EXPECT_TRUE(last->Step());
    EXPECT_TRUE(groups.empty());
}

TEST_F(KuntenDialogTest, AMinchoMarkTakesTheBaseFaceAndAGaijiMarkKeepsItsOwn)
{
    const std::string mincho = kKuntenMinchoFace;
    const std::string gaiji = kKuntenGaijiFace;
    const std::string gothic = "@\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // "@ＭＳ ゴシック"
    const struct {
        std::string baseFace;
        std::string boxFace;  // the face of the box's first node
        int item;             // of the return-mark list: 1 "レ" G, 2 "一" M
        std::string expected;
    } cases[] = {
        {gothic, mincho, 2, gothic},  // the base character's face
        {gaiji, gothic, 2, gothic},   // a gaiji base: the box's own face
        {gaiji, gaiji, 2, mincho},    // both gaiji: the item's face
        {gothic, mincho, 1, gaiji},   // a gaiji item always keeps its face
    };
    for (const auto& c : cases) {
        auto session = Open(0);
        CKuntenDlg& dialog = *session->Dialog();
        CEditKan* cell = dialog.Editor().GetCurrentCell();
        // Both the base face and the face of the box's first node are set before the mark is
        // chosen, because the expected face depends on each.
        CEditNode* base = cell->GetBaseBox()->GetEditChild(0);
        ASSERT_TRUE(base->SetFaceName(c.baseFace.c_str(), nullptr));
        CEditNode* box = cell->GetReturnMarkBox();
        ASSERT_TRUE(box->GetEditChild(0)->SetFaceName(c.boxFace.c_str(), nullptr));
        Choose(dialog, CKuntenDlg::kReturnMarkList, c.item);
        const CEditNode* mark = box->GetEditChild(0);
        // A chosen mark replaces the line break that stands for an empty box. Item 0 puts the line
        // break back, as the check below shows.
        ASSERT_FALSE(IsLineBreak(mark));
        EXPECT_EQ(std::string(mark->m_lf->lfFaceName), c.expected) << c.item;
        // The caret goes to the box.
        EXPECT_EQ(dialog.Editor().Caret().CaretNode(), box->GetFirstInner());
        // The empty item empties the box again.
        Choose(dialog, CKuntenDlg::kReturnMarkList, 0);
        EXPECT_TRUE(IsLineBreak(box->GetEditChild(0)));
    }
}

TEST_F(KuntenDialogTest, AMarkInTheGaijiFaceSelectsTheGaijiItem)
{
    LOGFONTA gaijiFont{};
    ASSERT_TRUE(FindInstalledFont(kKuntenGaijiFace, &gaijiFont));
    // Only the trailing bracket is given the gaiji font. Its list opens on item 3, while the
    // leading bracket, set with no font, opens on item 1.
    Cell(0)->SetTrailBracketText(u"」", &gaijiFont);
    Cell(0)->SetLeadBracketText(u"「", nullptr);
    Cell(0)->SetPunctuationText(u"※", nullptr);
    auto session = Open(0);
    CKuntenDlg& dialog = *session->Dialog();
    EXPECT_EQ(dialog.List(CKuntenDlg::kTrailBracketList)->currentIndex(), 3);
    EXPECT_EQ(dialog.List(CKuntenDlg::kLeadBracketList)->currentIndex(), 1);
    // A mark that is not in the list leaves the list at item 0.
    EXPECT_EQ(dialog.List(CKuntenDlg::kPunctuationList)->currentIndex(), 0);  // no such item
    EXPECT_EQ(dialog.List(CKuntenDlg::kReturnMarkList)->count(), 16);
    EXPECT_EQ(dialog.List(CKuntenDlg::kHyphenReturnMarkList)->count(), 9);
}

TEST_F(KuntenDialogTest, TheHyphenFormSwapsTheListsAndTheCellsBoxes)
{
    auto session = Open(0);
    CKuntenDlg& dialog = *session->Dialog();
    auto shown = [&dialog](int id) { return dialog.List(id)->isVisibleTo(&dialog); };
    EXPECT_TRUE(shown(CKuntenDlg::kTrailBracketList));
    EXPECT_FALSE(shown(CKuntenDlg::kHyphenReturnMarkList));
    // The hyphen form hides the bracket, punctuation and return-mark lists, shows the hyphen list,
    // and removes the cell's trailing bracket and punctuation boxes.
    Click(&dialog, CKuntenDlg::kWithHyphen);
    EXPECT_EQ(dialog.m_hyphenStyle, 1);
    EXPECT_FALSE(shown(CKuntenDlg::kTrailBracketList));
    EXPECT_FALSE(shown(CKuntenDlg::kPunctuationList));
    EXPECT_FALSE(shown(CKuntenDlg::kReturnMarkList));
    EXPECT_TRUE(shown(CKuntenDlg::kHyphenReturnMarkList));
    CEditKan* cell = dialog.Editor().GetCurrentCell();
    EXPECT_EQ(cell->GetHyphenMode(), 1);
    EXPECT_EQ(cell->GetTrailBracketBox(), nullptr);
    EXPECT_EQ(cell->GetPunctuationBox(), nullptr);
    // Not undoable in the editor.
    EXPECT_EQ(dialog.Editor().History().GetCount(), 0);
}

TEST_F(KuntenDialogTest, ManualSizesGoToTheBoxesWithoutAnUndoStep)
{
    auto session = Open(0);
    CKuntenDlg& dialog = *session->Dialog();
    CEditKan* cell = dialog.Editor().GetCurrentCell();
    // With the caret in the right kana box, the size dialog opens with that field focused.
    dialog.Editor().Caret().SetCaretNode(cell->GetRightKanaBox()->GetEditChild(0));
    int focus = -1;
    // The hook receives the size dialog's data. It notes the focused field, sets three sizes and
    // returns 1, which the dialog takes as confirmation.
    dialog.runSizeDialog = [&focus](CFontSizeDlg& sizes) {
        focus = sizes.m_focusField;
        sizes.m_baseSize = 742;
        sizes.m_leftKanaSize = 212;
        sizes.m_rightKanaSize = 194;
        return 1;
    };
    dialog.OnFontSize();
    EXPECT_EQ(focus, CFontSizeDlg::kFocusRightKana);
    // Only the magnitude of each lfHeight is compared.
    EXPECT_EQ(std::abs(cell->GetBaseBox()->GetEditChild(0)->m_lf->lfHeight), 742);
    EXPECT_EQ(std::abs(cell->GetLeftKanaBox()->GetEditChild(0)->m_lf->lfHeight), 212);
    EXPECT_EQ(std::abs(cell->GetRightKanaBox()->GetEditChild(0)->m_lf->lfHeight), 194);
    EXPECT_EQ(dialog.Editor().GetDisplayMap().m_zoom, 250);
    // The size change adds no step to the editor's history.
    EXPECT_EQ(dialog.Editor().History().GetCount(), 0);
}

// The dialog's next step scales the editing window by the cell it shows, not by the paper's
// cell, which keeps the former size until the cell is written back.
TEST_F(KuntenDialogTest, ALargerBaseSizeShowsTheCellAtItsNewSizeAfterTheNextStep)
{
    auto session = Open(0);
    CKuntenDlg& dialog = *session->Dialog();
    CKuntenEditWnd* window = dialog.EditWindow();
    window->resize(200, 240);
    // Counts non-white pixels, with the alpha byte masked off, as a measure of how much of the
    // cell is drawn.
    auto ink = [window] {
        const QImage image = window->Render();
        int count = 0;
        // Inside the sunken border only.
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        return count;
    };
    const int before = ink();
    const int paperSize = Cell(0)->GetBaseBox()->GetEditChild(0)->m_lf->lfHeight;
    dialog.runSizeDialog = [](CFontSizeDlg& sizes) {
        sizes.m_baseSize = 2540;  // 72 pt
        return 1;
    };
    dialog.OnFontSize();
    // The new zoom is applied by the step, not by OnFontSize. The rendered cell must keep more
    // than half its former count of drawn pixels.
    EXPECT_TRUE(session->Step());
    EXPECT_EQ(dialog.Editor().GetDisplayMap().m_zoom, 73);
    EXPECT_GT(ink(), before / 2);
    // The paper's cell keeps its size until the cell is written back.
    EXPECT_EQ(Cell(0)->GetBaseBox()->GetEditChild(0)->m_lf->lfHeight, paperSize);
}

TEST_F(KuntenDialogTest, ClosingThePaletteUnchecksItsButtonForTheNextRun)
{
    // Unlike the other sessions this one passes 1, and the palette toggle starts checked.
    auto session = std::make_unique<CKuntenSession>(Cell(0), map, 370, 1, [](std::unique_ptr<CUndoGroup>) {}, nullptr);
    ASSERT_TRUE(session->Begin(nullptr));
    CKuntenDlg& dialog = *session->Dialog();
    auto* toggle = FindControl<QAbstractButton>(&dialog, CKuntenDlg::kPaletteButton);
    EXPECT_TRUE(toggle->isChecked());
    dialog.OnKuntenRelayout();
    EXPECT_TRUE(dialog.Palette()->isVisible());
    dialog.Palette()->reject();  // its own close box
    // The toggle is checked only after pending events have run.
    QApplication::processEvents();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(dialog.Palette()->isVisible());
    session->End();
    // PaletteShown reports 0 after End, so the next run starts with the palette hidden.
    EXPECT_EQ(session->PaletteShown(), 0);
}

TEST_F(KuntenDialogTest, AQuitDuringTheLoopEndsTheRunAndIsPassedOn)
{
    CKuntenSession session(Cell(0), map, 370, 0, [](std::unique_ptr<CUndoGroup>) {}, nullptr);
    int passed = 0;
    session.passQuitOn = [&passed] { ++passed; };
    // The quit comes from a zero-delay timer, so it is handled inside Run's own event loop.
    QTimer::singleShot(0, [&session] { session.OnQuitRequested(); });
    session.Run(nullptr);
    EXPECT_TRUE(session.QuitRequested());
    // The quit is passed on once, the dialog is released and the session no longer runs.
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(session.Dialog(), nullptr);
    EXPECT_FALSE(session.IsRunning());
}

TEST_F(KuntenDialogTest, TheLoopRunsTheStepsAfterTheDialogsEvents)
{
    CEditKan* third = Cell(2);
    bool closing = false;
    std::unique_ptr<CKuntenSession> session;
    session = std::make_unique<CKuntenSession>(
        Cell(1), map, 370, 0, [this](std::unique_ptr<CUndoGroup> group) { groups.push_back(std::move(group)); },
        [&](CEditKan* current, bool) {
            // Once the step to the next cell is taken, the user closes.
            if (current == third && !closing) {
                closing = true;
                // The close is queued rather than clicked here, so it runs after the step that
                // reported Cell(2) has finished.
                QTimer::singleShot(0, [&session] { Click(session->Dialog(), IDOK); });
            }
        });
    // The first click is queued before Run, so it lands once the loop is dispatching the dialog's
    // events.
    QTimer::singleShot(0, [&session] { Click(session->Dialog(), KuntenCommand::kNextChar); });
    session->Run(nullptr);
    EXPECT_FALSE(session->QuitRequested());
    // The cell stepped from and the cell closed on, each written back.
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_EQ(session->CurrentCell(), Cell(2));
}
