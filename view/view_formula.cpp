// Formula input and templates, furigana and tables: the routing of the family's commands, formula
// mode and the frame that every formula template runs around its own building.
#include "view/edit_view_controller.h"

#include "math/formula.h"
#include "math/formula_templates.h"
#include "nodes/edit_error.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/undo.h"
#include "view/caret_context.h"


#include <new>

namespace {

bool InFormula(const CEditNode* node)
{
    const CEditNode* parent = node != nullptr ? node->GetEditParent() : nullptr;
    return parent != nullptr && parent->HasKindFlags(EditKind::kFormula);
}

// The formula around the caret that stands in no formula itself.
CEditNode* OutermostFormula(CEditNode* node)
{
    CEditNode* current = node->GetEditParent();
    while (current != nullptr && current->GetEditParent() != nullptr &&
           current->GetEditParent()->HasKindFlags(EditKind::kFormula))
        current = current->GetEditParent();
    return current;
}

bool IsEmptyFormula(const CEditNode* formula)
{
    return formula->GetChildCount() == 1 && formula->GetEditChild(0)->HasKindFlags(EditKind::kLineBreak);
}

}  // namespace

bool CEditViewController::UpdateFormulaCommand(int id, CMD_UI_STATE* state) const
{
    CEditNode* node = m_surface.Caret().CaretNode();
    switch (id) {
    case ViewCommand::kMathMode: {
        state->enabled = CaretContextAllows(m_surface.Caret(), CaretContext::FormulaInput);
        if (node == nullptr)
            break;
        state->check = InFormula(node) ? 1 : 0;
        // Run at every idle update while the formula toolbar shows, this keeps the input method's
        // open state with the one remembered for where the caret stands.
        const bool formulaCaret = EditKind::Has(static_cast<EDIT_NODE_KIND>(m_surface.Caret().m_caretKind), EditKind::kFormula);
        const_cast<CEditViewController*>(this)->SetImeOpen(formulaCaret ? m_bImeOpenMath : m_bImeOpenText);
        break;
    }
    case ViewCommand::kFurigana:
        state->enabled = m_surface.Caret().AnchorNode() != nullptr;
        break;
    case ViewCommand::kRemoveFurigana:
        state->enabled = node != nullptr && (m_surface.Caret().AnchorNode() != nullptr || IsInsideKind(node, EditKind::kRuby));
        break;
    case ViewCommand::kInsertTable:
        state->enabled = CaretContextAllows(m_surface.Caret(), CaretContext::InlineBlock);
        break;
    case ViewCommand::kTableFormat:
        state->enabled = node != nullptr && IsInsideKind(node, EditKind::kCell) && IsInsideKind(node, EditKind::kTable);
        break;
    default:
        if (!IsFormulaTemplateCommand(id))
            return false;
        // Enabled wherever formula mode is, as they build a formula at the caret.
        state->enabled = CaretContextAllows(m_surface.Caret(), CaretContext::FormulaInput);
        break;
    }
    return true;
}

bool CEditViewController::RunFormulaCommand(int id)
{
    switch (id) {
    case ViewCommand::kMathMode: OnMathMode(); return true;
    case ViewCommand::kFurigana: OnFurigana(); return true;
    case ViewCommand::kRemoveFurigana: OnRemoveFurigana(); return true;
    case ViewCommand::kInsertTable: OnInsertTable(); return true;
    case ViewCommand::kTableFormat: OnTableFormat(); return true;
    default:
        if (!IsFormulaTemplateCommand(id))
            return false;
        OnInsertTemplate(id);
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Formula mode

void CEditViewController::OnMathMode()
{
    if (!CaretContextAllows(m_surface.Caret(), CaretContext::FormulaInput))
        return;
    CEditNode* node = CaretNode();

    if (!InFormula(node)) {
        m_lfDefault = m_surface.Caret().m_logFont;
        m_bImeOpenText = IsImeOpen();
        auto formula = std::make_unique<CEditMath>();
        formula->CreateDefaultSlots(1);
        CEditNode* slotEnd = formula->GetFirstSlotEnd();
        if (slotEnd == nullptr)
            return;
        // An empty formula is no change to save yet; one that cannot go in leaves the paper as it was.
        constexpr COMMAND_CLOSE kClose{.failure = CommandFailure::Abandon, .marks = CloseWhen::Never, .markPart = false,
                                       .publish = false, .redraw = CloseWhen::Always,
                                       .layout = CommandLayout::PaperAndScrollBars,
                                       .caret = CommandCaret::PlaceTakingFormat};
        RunCommand(
            m_commandEditor, kClose, [&](CUndoGroup* group) { InsertBeforeNode(node, std::move(formula), group); },
            [&] {
                // The selection belonged to the text the caret leaves.
                m_surface.Caret().m_logFont = m_lfMath;
                m_surface.Caret().PlaceAt(slotEnd, m_surface.Caret().CaretAfter());
                m_surface.Caret().m_caretKind = EditKind::kMathChar;
                PlaceImeWindow();
                SetImeOpen(m_bImeOpenMath);
            });
        return;
    }

    CEditNode* parent = node->GetEditParent();
    if (parent->IsKind(EditKind::kMath) && parent->GetChildCount() == 0)
        return;
    if (parent->IsKind(EditKind::kMath) && IsEmptyFormula(parent)) {
        CEditNode* next = CEditNode::FromNode(parent->GetNextSibling());
        if (next == nullptr)
            return;
        m_surface.Caret().PlaceAt(next, m_surface.Caret().CaretAfter());
        UpdateCaret(TRUE);
        RunCommand(m_commandEditor, CommandCloses::kRecordOnly, [&](CUndoGroup* group) {
            if (CUndoAction* action = group->RecordNode(UndoCode::kRemoveBackward, parent, next, 0, 0))
                action->TakeOut();
        });
        // The caret is read below from the paper without the empty formula.
        Relayout();
    }
    if (InFormula(CaretNode())) {
        CEditNode* outer = OutermostFormula(CaretNode());
        if (CEditNode* after = outer != nullptr ? CEditNode::FromNode(outer->GetNextSibling()) : nullptr) {
            m_surface.Caret().PlaceAt(after, m_surface.Caret().CaretAfter());
            UpdateCaret(TRUE);
        }
    }
    m_lfMath = m_surface.Caret().m_logFont;
    m_bImeOpenMath = IsImeOpen();
    m_surface.Caret().m_caretKind = EditKind::kChar;
    CEditNode* caretNode = CaretNode();
    CEditNode* before = CEditNode::FromNode(caretNode->GetPrevSibling());
    const bool afterCharacter = before != nullptr && before->HasKindFlags(EditKind::kCharacter) &&
                                !caretNode->HasKindFlags(EditKind::kCharacter);
    if (!afterCharacter) {
        m_surface.Caret().m_logFont = m_lfDefault;
        PlaceImeWindow();
    }
    SetImeOpen(m_bImeOpenText);
    UpdateCaret(TRUE);
    OnUpdate(UpdateHint::kAll);
}

// ---------------------------------------------------------------------------------------------
// The template frame

void CEditViewController::OnInsertTemplate(int id)
{
    if (!CaretContextAllows(m_surface.Caret(), CaretContext::FormulaInput))
        return;
    // A command abandoned part-way keeps what it changed as one undoable group; the paper is laid
    // out again whatever happened.
    constexpr COMMAND_CLOSE kClose{.redraw = CloseWhen::Always, .layout = CommandLayout::PaperAndScrollBars,
                                   .caret = CommandCaret::PlaceTakingFormat};
    RunCommand(m_commandEditor, kClose, [&](CUndoGroup* group) {
        DeleteSelectionInto(group);
        FORMULA_TEMPLATE_SETTINGS settings;
        if (m_tableDialogs != nullptr)
            settings.askSize = [this](int* rows, int* columns) { return m_tableDialogs->AskMatrixSize(rows, columns); };
        return InsertFormulaTemplate(id, &m_surface.Caret(), group, settings) != FALSE;
    });
}
