// Page breaks and underline numbering: a page-break block put in front of the question part at
// the caret or taken away, and numbered underlines (①②③, (１)(２)(３) …) given to a selected run,
// set through the numbering dialog or taken off again.
#include "view/edit_view_controller.h"

#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/edit_print.h"
#include "nodes/page_furniture.h"
#include "nodes/undo.h"
#include "nodes/underline_numbering.h"
#include "surface/format_commands.h"
#include "view/caret_context.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// The dialog result that counts as acceptance. It is the same value as the Windows IDOK.
constexpr int kIdOk = 1;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Page breaks

void CEditViewController::OnInsertPageBreak()
{
    // This needs both a root and a caret node. Without either nothing happens.
    CEditPrint* root = Root();
    CEditNode* node = CaretNode();
    if (root == nullptr || node == nullptr)
        return;
    // The block stands among the root's children, in front of the question part that holds the
    // caret there.
    CQNXMLNode* part = node->FindAncestorOfType(EditKind::Code(EditKind::kSentence), 1);
    // The search climbs from question part to question part until it reaches one that is a direct
    // child of the root. From a part nested inside another, the search goes on from the inner
    // part's parent to the outer part. A chain that never reaches the root leaves part null, and
    // nothing is inserted.
    while (part != nullptr && part->GetParent() != root)
        part = part->GetParent() != nullptr ? part->GetParent()->FindAncestorOfType(EditKind::Code(EditKind::kSentence), 1) : nullptr;
    if (part == nullptr)
        return;
    // The block takes the part's index in the root, which moves the part one place later.
    const int index = part->GetIndexInParent();
    auto block = std::make_unique<CEditKaiPage>();
    block->Fill(PaperVertical());
    // The block belongs to no question part; the caret stays where it is.
    constexpr COMMAND_CLOSE kClose{.markPart = false, .layout = CommandLayout::PaperAndScrollBars};
    RunCommand(m_commandEditor, kClose, [&](CUndoGroup* group) {
        // Ownership passes to the undo record before PutBack puts the block into the root. A
        // failed insert throws, so RunCommand sees the command fail.
        CUndoAction* action = group->RecordNodeEx(UndoCode::kInsertAt, block.get(), node, index, root, 0, 0);
        if (action == nullptr)
            throw std::bad_alloc();
        action->Keep(std::move(block));
        if (!action->PutBack())
            throw std::runtime_error("the page break could not be inserted");
    });
}

void CEditViewController::OnDeletePageBreak()
{
    CEditNode* node = CaretNode();
    // With no page-break ancestor, or a block without a parent, nothing happens.
    CEditNode* block = node != nullptr ? CEditNode::FromNode(node->FindAncestorOfType(EditKind::Code(EditKind::kKaiPage), 1)) : nullptr;
    CEditNode* parent = block != nullptr ? block->GetEditParent() : nullptr;
    if (parent == nullptr)
        return;
    const int index = block->GetIndexInParent();
    // The next sibling is taken first. The previous one is used only when the block is the last
    // child.
    CEditNode* neighbour = CEditNode::FromNode(block->GetNextSibling());
    if (neighbour == nullptr)
        neighbour = CEditNode::FromNode(block->GetPrevSibling());
    CEditNode* newCaret = neighbour != nullptr ? neighbour->GetFirstInner() : nullptr;
    // The caret needs a place to go: a paper of one page break keeps it.
    if (newCaret == nullptr)
        return;
    m_surface.Caret().ClearSelection();
    // A removal that cannot be recorded changes nothing and ends the command.
    constexpr COMMAND_CLOSE kClose{.failure = CommandFailure::Abandon, .marks = CloseWhen::Always, .markPart = false,
                                   .redraw = CloseWhen::Always, .layout = CommandLayout::PaperAndScrollBars,
                                   .caret = CommandCaret::PlaceTakingFormat};
    RunCommand(
        m_commandEditor, kClose,
        [&](CUndoGroup* group) {
            // The new caret node is recorded as the neighbour, and TakeOut moves the block out of
            // the root and into the record's keeping.
            CUndoAction* action = group->RecordNodeEx(UndoCode::kRemoveAt, block, newCaret, index, parent, 0, 0);
            if (action == nullptr)
                throw std::bad_alloc();
            action->TakeOut();
        },
        [&] { m_surface.Caret().PlaceAt(newCaret, m_surface.Caret().CaretAfter()); });
}

// ---------------------------------------------------------------------------------------------
// Underline numbering

INumberingDefaults& CEditViewController::NumberingDefaults()
{
    // Defaults given from outside win. Otherwise one own set is made on first use and kept for
    // every later call.
    if (m_numberingDefaults != nullptr)
        return *m_numberingDefaults;
    if (!m_ownNumberingDefaults)
        m_ownNumberingDefaults = std::make_unique<CNumberingDefaults>();
    return *m_ownNumberingDefaults;
}

bool CEditViewController::UnderlineNumberingAllowed() const
{
    // Numbering needs a selection and a caret context that admits it.
    if (m_surface.Caret().AnchorNode() == nullptr || !CaretContextAllows(m_surface.Caret(), CaretContext::UnderlineNumbering))
        return false;
    int first = 0;
    int last = 0;
    if (!CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last))
        return false;
    // The saved paper keeps no numbering or underline on a picture or an object.
    const CEditNode* parent = m_surface.Caret().CaretNode()->GetEditParent();
    // A single picture or object anywhere in the selected range rules the whole command out.
    for (int i = first; parent != nullptr && i <= last; ++i) {
        const CEditNode* child = parent->GetEditChild(i);
        if (child != nullptr && (child->IsKind(EditKind::kGraphic) || child->IsKind(EditKind::kObject)))
            return false;
    }
    return true;
}

// For removal, the answer is true only when some selected child is numbered, and line breaks
// inside the run are allowed. For insertion, the answer is true unless a line break other than the
// paragraph's own closing one lies in the run. With range 2..5 and a break at 5, insertion is
// allowed; with a break at 3, it is not.
bool CEditViewController::UnderlineNumberingTest(bool forRemoval) const
{
    if (!UnderlineNumberingAllowed())
        return false;
    const CEditNode* parent = m_surface.Caret().CaretNode()->GetEditParent();
    if (parent == nullptr)
        return false;
    int first = 0;
    int last = 0;
    // The result is not checked because UnderlineNumberingAllowed has just read the same range
    // successfully.
    CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last);
    bool numbered = false;
    for (int i = first; i <= last; ++i) {
        const CEditNode* child = parent->GetEditChild(i);
        if (child == nullptr)
            continue;
        if (IsLineBreak(child)) {
            // Only the paragraph's own line break may end the run.
            if (i == last && i > 0)
                continue;
            if (!forRemoval)
                return false;
        }
        // Any numbering type above kNone counts as numbered.
        if (child->Numbering().m_renbanType > RenbanType::kNone)
            numbered = true;
    }
    return forRemoval ? numbered : true;
}

void CEditViewController::InsertUnderlineNumbers(const CKasenRenbanProperties* numbering,
                                                 const CCharacterProperties* underline)
{
    // The run is numbered with the defaults, which are made on first use if none were given.
    ChangeNumbering([&](const NUMBERING_RUN& run, CUndoGroup* group) {
        NumberRun(run, numbering, underline, NumberingDefaults(), group);
    });
}

void CEditViewController::OnRemoveUnderlineNumber()
{
    // This takes the numbering off the selected run inside one structure-change command.
    ChangeNumbering([](const NUMBERING_RUN& run, CUndoGroup* group) { UnnumberRun(run, group); });
}

void CEditViewController::ChangeNumbering(const std::function<void(const NUMBERING_RUN&, CUndoGroup*)>& apply)
{
    if (!UnderlineNumberingAllowed())
        return;
    CEditNode* parent = CaretNode()->GetEditParent();
    int first = 0;
    int last = 0;
    if (parent == nullptr || !CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last))
        return;
    // The range is read before the selection is cleared, so the run still covers what was
    // selected.
    m_surface.Caret().ClearSelection();
    // The run also reaches into boxes inside the range.
    const NUMBERING_RUN run{.parent = parent, .first = first, .last = last, .scope = RunUnderlineScope::NumberingWithBoxes};
    RunCommand(m_commandEditor, CommandCloses::kStructureChange, [&](CUndoGroup* group) { apply(run, group); });
}

CEditNode* CEditViewController::UnderlineNumberSettingsNode() const
{
    if (!UnderlineNumberingAllowed())
        return nullptr;
    const CEditNode* parent = m_surface.Caret().CaretNode()->GetEditParent();
    if (parent == nullptr)
        return nullptr;
    int first = 0;
    int last = 0;
    CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last);
    // The first node is taken when it is numbered. Otherwise the last node is taken, numbered or
    // not, and it may be null.
    CEditNode* node = parent->GetEditChild(first);
    if (node == nullptr || node->Numbering().m_renbanType <= RenbanType::kNone)
        node = parent->GetEditChild(last);
    return node;
}

void CEditViewController::OnUnderlineNumberSettings()
{
    NumberingDialog dialog;
    // Without dialogs, RunNumberingSettings receives a default-constructed NumberingDialog.
    if (m_formattingDialogs != nullptr)
        dialog = [this](UNDERLINE_NUMBER_VALUES* values) { return m_formattingDialogs->EditUnderlineNumbers(values); };
    RunNumberingSettings(UnderlineNumberSettingsNode(), NumberingDefaults(), dialog,
                         [this](const CKasenRenbanProperties* numbering, const CCharacterProperties* underline) {
                             InsertUnderlineNumbers(numbering, underline);
                         });
}

int CEditViewController::RunUnderlineNumberDialog(int newFlag, CKasenRenbanProperties* numbering,
                                                  CCharacterProperties* underline)
{
    // Without dialogs this returns 0, and the numbering and underline stay as they were.
    if (m_formattingDialogs == nullptr)
        return 0;
    // The values go into the dialog and are written back only when the result is kIdOk.
    UNDERLINE_NUMBER_VALUES values = NumberingToDialog(newFlag, *numbering, *underline);
    const int result = m_formattingDialogs->EditUnderlineNumbers(&values);
    if (result == kIdOk)
        NumberingFromDialog(values, numbering, underline);
    return result;
}
