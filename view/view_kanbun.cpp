// The name field and the kanbun commands: name-field editing on and off, the reading-mark dialog
// over a kanbun cell, and the erasers that empty the satellite boxes of kanbun cells.
#include "view/edit_view_controller.h"

#include "nodes/edit_kind.h"
#include "nodes/edit_print.h"
#include "nodes/kanbun_cell.h"
#include "nodes/kunten_box.h"
#include "nodes/undo.h"
#include "view/caret_context.h"

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kNameFieldLeft = 257;     // name-field editing ended
constexpr int kNameFieldEntered = 258;  // name-field editing started

// The satellite boxes an eraser empties.
struct ERASER {
    int id;
    bool leadBracket, rightKana, leftKana, returnMarks, punctuation, trailBracket;
};

constexpr ERASER kErasers[] = {
    {ViewCommand::kEraseRightKana, false, true, false, false, false, false},
    {ViewCommand::kEraseLeftKana, false, false, true, false, false, false},
    {ViewCommand::kEraseKanaAndReturnMarks, false, true, true, true, false, false},
    {ViewCommand::kErasePunctuation, false, false, false, false, true, false},
    {ViewCommand::kEraseReturnMarks, false, false, false, true, false, false},
    {ViewCommand::kEraseBrackets, true, false, false, false, false, true},
    {ViewCommand::kEraseAllMarks, true, true, true, true, true, true},
};

const ERASER* FindEraser(int id)
{
    for (const ERASER& eraser : kErasers) {
        if (eraser.id == id)
            return &eraser;
    }
    return nullptr;
}

CEditKan* CellAround(CEditNode* node)
{
    if (node == nullptr)
        return nullptr;
    return dynamic_cast<CEditKan*>(node->FindAncestorOfType(static_cast<int>(EditKind::kKan), 1));
}

// Every child of the box but its closing line break leaves it, each removal recorded with the
// neighbour the caret goes to; the line break stays last.
void EmptyBox(CEditNode* box, CEditNode* neighbour, CUndoGroup* group)
{
    if (box == nullptr)
        return;
    while (box->GetChildCount() > 1) {
        CEditNode* child = box->GetEditChild(0);
        if (child == nullptr)
            return;
        CUndoAction* action = group->RecordNodeEx(UndoCode::kRemoveAt, child, neighbour, 0, box, 0, 0);
        if (action == nullptr)
            return;
        action->TakeOut();
    }
    // A box without its line break (never built so) keeps its single child.
    if (box->GetChildCount() == 1 && !IsLineBreak(box->GetEditChild(0))) {
        CEditNode* child = box->GetEditChild(0);
        if (CUndoAction* action = group->RecordNodeEx(UndoCode::kRemoveAt, child, neighbour, 0, box, 0, 0))
            action->TakeOut();
    }
    box->MarkDirty();
}

}  // namespace

int CEditViewController::s_kuntenPaletteShown = 0;

bool CEditViewController::UpdateKanbunCommand(int id, CMD_UI_STATE* state) const
{
    if (id == ViewCommand::kNameFieldEdit) {
        state->enabled = true;
        return true;
    }
    if (id == ViewCommand::kKuntenFrame) {
        state->enabled = m_surface.DisplayMap().IsVertical() && m_surface.Caret().CaretNode() != nullptr;
        return true;
    }
    if (FindEraser(id) == nullptr)
        return false;
    if (m_surface.Caret().CaretNode() == nullptr)
        state->enabled = false;
    else if (m_surface.Caret().AnchorNode() != nullptr)
        state->enabled = m_surface.Caret().AnchorNode()->IsKind(EditKind::kKan);
    else
        state->enabled = CellAround(m_surface.Caret().CaretNode()) != nullptr;
    return true;
}

bool CEditViewController::RunKanbunCommand(int id)
{
    if (id == ViewCommand::kNameFieldEdit) {
        OnEditNameField();
        return true;
    }
    if (id == ViewCommand::kKuntenFrame) {
        OnShowKuntenFrame();
        return true;
    }
    if (FindEraser(id) != nullptr) {
        OnEraseKunten(id);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Name field

void CEditViewController::OnEditNameField()
{
    // Leaving ends the edit as a click outside the field does: every page's name field and the
    // template the paper saves become copies of the edited one, else the edit would stay on one
    // page and be lost on saving.
    if (m_nViewMode == ViewMode::kNameField) {
        m_nameFieldClick.reset();
        CommitNameFieldEdit();
        return;
    }
    // Entering the field is a step of its own that changes no node: the paper is not marked
    // modified. The caret goes into the field and types in its format.
    const std::optional<POINT> click = std::exchange(m_nameFieldClick, std::nullopt);
    constexpr COMMAND_CLOSE kEnter{.marks = CloseWhen::Never, .markPart = false, .publish = false,
                                   .layout = CommandLayout::PaperAndScrollBars,
                                   .caret = CommandCaret::PlaceTakingFormat};
    RunCommand(m_commandEditor, kEnter, [&](CUndoGroup* group) {
        if (m_pNameField == nullptr)
            return false;
        m_surface.Caret().ClearSelection();
        m_surface.SavedCaret().TakeFrom(m_surface.Caret());
        CEditNode* textCaretNode = CaretNode();
        const int previous = m_nViewMode;
        m_nViewMode = ViewMode::kNameField;
        // A field the caret cannot stand in is not edited.
        if (!PutCaretIntoNameField(click)) {
            m_nViewMode = previous;
            m_surface.Caret().TakeFrom(m_surface.SavedCaret());
            return false;
        }
        // The text's caret is the one Undo and Redo of this step put back.
        group->RecordNode(kNameFieldEntered, m_pNameField, textCaretNode, previous, 0);
        return true;
    });
}

bool CEditViewController::PutCaretIntoNameField(std::optional<POINT> click)
{
    if (m_pNameField == nullptr)
        return false;
    m_surface.Caret().ClearSelection();
    int after = 0;
    CEditNode* hit = click ? m_pNameField->HitTest(click->x, click->y, &after) : nullptr;
    if (hit != nullptr && m_surface.Caret().PlaceAt(hit, after)) {
        m_surface.SettleClick(false);
        if (IsCaretInEditedNameField())
            return true;
    }
    // A table stands in its line as one stop: what is typed there would go before it, outside
    // every cell. The caret goes into the field's first cell, as a click there puts it.
    CEditNode* first = FirstStopInCells(m_pNameField);
    if (first == nullptr)
        first = m_pNameField->FirstCaretStop();
    if (first != nullptr)
        m_surface.Caret().PlaceAt(first);
    return IsCaretInEditedNameField();
}

void CEditViewController::KeepCaretInItsMode(const CARET_POSITION& former, bool entered)
{
    CEditPrint* root = Root();
    if (root == nullptr)
        return;
    auto standsInText = [this](const CARET_POSITION& caret) {
        return IsInText(caret.caretNode) && (caret.anchorNode == nullptr || IsInText(caret.anchorNode));
    };
    // The text's caret: the caret as the replay left it, else as it stood before, else the
    // paper's first stop.
    auto putIntoText = [&]() {
        if (standsInText(m_surface.Caret().Position()))
            return;
        if (standsInText(former))
            m_surface.Caret().Restore(former);
        else
            m_surface.Caret().PlaceAt(root);
    };
    if (m_nViewMode != ViewMode::kNameField) {
        putIntoText();
        return;
    }
    if (IsCaretInEditedNameField())
        return;
    if (entered) {
        putIntoText();
        m_surface.SavedCaret().TakeFrom(m_surface.Caret());
    }
    if (PutCaretIntoNameField(std::nullopt))
        return;
    // A field the caret cannot stand in is edited no more; it stays as it is, copied to no page.
    LeaveNameFieldMode();
    putIntoText();
}

bool CEditViewController::ReturnToSavedTextCaret()
{
    CEditPrint* root = Root();
    const CCaret& saved = m_surface.SavedCaret();
    if (root == nullptr || !IsInText(saved.CaretNode()))
        return false;
    m_surface.Caret().TakeFrom(saved);
    if (m_surface.Caret().AnchorNode() != nullptr && !IsInText(m_surface.Caret().AnchorNode()))
        m_surface.Caret().ClearSelection();
    KeepCaretInShownBlocks(m_surface.Caret(), root);
    m_surface.Caret().KeepOnStops();
    return IsInText(CaretNode());
}

// ---------------------------------------------------------------------------------------------
// Reading-mark dialog

void CEditViewController::PlaceCaretAfterCell(CEditNode* cell)
{
    if (cell == nullptr)
        return;
    CEditNode* next = CEditNode::FromNode(cell->GetNextSibling());
    m_surface.Caret().PlaceAt(next != nullptr ? next : cell);
}

void CEditViewController::OnShowKuntenFrame()
{
    if (!m_surface.DisplayMap().IsVertical() || CaretNode() == nullptr)
        return;
    m_surface.Caret().ClearSelection();
    CEditKan* cell = CellAround(CaretNode());
    if (cell == nullptr || m_kuntenFrame == nullptr)
        return;
    CEditNode* box = cell->GetBaseBox();
    CEditNode* base = box != nullptr ? box->GetFirstInner() : nullptr;
    if (base == nullptr)
        return;

    const bool barHidden = m_host.HidePaletteBar();
    KUNTEN_FRAME_RUN run;
    run.cell = cell;
    run.baseHeight = std::abs(base->m_lf->lfHeight);
    run.displayMap = m_surface.DisplayMap();
    run.paletteShown = s_kuntenPaletteShown;
    run.pushUndo = [this](std::unique_ptr<CUndoGroup> group) {
        CloseCommand(m_commandEditor, CommandCloses::kRecordOnly, std::move(group), false);
    };
    run.afterStep = [this](CEditKan* current, bool repaint) {
        PlaceCaretAfterCell(current);
        if (repaint)
            OnUpdate(UpdateHint::kAll);
    };
    m_host.SetMainWindowEnabled(false);
    m_kuntenFrame->RunKuntenFrame(run);
    m_host.SetMainWindowEnabled(true);
    s_kuntenPaletteShown = run.paletteShown;
    PlaceCaretAfterCell(run.cell);

    if (barHidden)
        m_host.ShowPaletteBar();
    // The paper counts as changed even when the dialog changed nothing.
    FinishCommand(m_commandEditor, CommandCloses::kStructureChange, true);
}

// ---------------------------------------------------------------------------------------------
// Erasers

void CEditViewController::OnEraseKunten(int id)
{
    const ERASER* eraser = FindEraser(id);
    CEditNode* caretNode = CaretNode();
    if (eraser == nullptr || caretNode == nullptr)
        return;
    CEditNode* parent = nullptr;
    int first = 0;
    int last = 0;
    if (m_surface.Caret().AnchorNode() != nullptr) {
        if (!CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last))
            return;
        m_surface.Caret().ClearSelection();
        parent = caretNode->GetEditParent();
    } else {
        CEditKan* cell = CellAround(caretNode);
        if (cell == nullptr)
            return;
        parent = cell->GetEditParent();
        if (parent == nullptr)
            return;
        first = last = parent->IndexOfChild(cell);
    }
    if (parent == nullptr || first < 0)
        return;
    std::vector<CEditKan*> cells;
    for (int i = first; i <= last; ++i) {
        if (auto* cell = dynamic_cast<CEditKan*>(parent->GetEditChild(i)))
            cells.push_back(cell);
    }
    CEditNode* after = parent->GetEditChild(last + 1);
    CEditNode* neighbour = after != nullptr ? after : parent;

    RunCommand(m_commandEditor, CommandCloses::kStructureChange, [&](CUndoGroup* group) {
        for (CEditKan* cell : cells) {
            if (eraser->leadBracket)
                EmptyBox(cell->GetLeadBracketBox(), neighbour, group);
            if (eraser->rightKana)
                EmptyBox(cell->GetRightKanaBox(), neighbour, group);
            if (eraser->leftKana)
                EmptyBox(cell->GetLeftKanaBox(), neighbour, group);
            if (eraser->returnMarks)
                EmptyBox(cell->GetReturnMarkBox(), neighbour, group);
            if (eraser->punctuation)
                EmptyBox(cell->GetPunctuationBox(), neighbour, group);
            if (eraser->trailBracket)
                EmptyBox(cell->GetTrailBracketBox(), neighbour, group);
            if (eraser->id == ViewCommand::kEraseAllMarks && cell->GetHyphenMode() == KanbunMode::kWithHyphen)
                cell->SetMode(KanbunMode::kWithoutHyphen, &m_surface.Caret(), group);
            cell->MarkDirty();
            m_surface.Caret().MoveTo(cell->GetFirstInner());
        }
    });
}
