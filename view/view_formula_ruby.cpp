// Furigana and tables: ruby pairs made from the selected characters and turned back into them, a
// new table at the caret and the frame lines of the table at the caret.
#include "view/edit_view_controller.h"

#include "math/formula_family.h"
#include "nodes/edit_char.h"
#include "nodes/edit_error.h"
#include "nodes/edit_kind.h"
#include "nodes/edit_node.h"
#include "nodes/edit_table.h"
#include "nodes/node_archive.h"
#include "nodes/ruby.h"
#include "nodes/undo.h"
#include "platform/archive.h"
#include "view/caret_context.h"

#include <new>
#include <span>
#include <typeinfo>

namespace {

// The walk of the ruby base passes over what belongs to a formula, a page-break block or a
// kanbun cell: such children stay in the paper beside the new pair.
bool PassedOver(CEditNode* child)
{
    return IsInsideKind(child, EditKind::kMath) || IsInsideKind(child, EditKind::kKaiPage) ||
           IsInsideKind(child, EditKind::kKan);
}

bool IsPlainCharWithText(const CEditNode* child)
{
    return child->IsKind(EditKind::kChar) && !child->GetText().IsEmpty();
}

template <typename T>
std::unique_ptr<T> HalfHeight(std::unique_ptr<T> node)
{
    node->m_lf.Edit()->lfHeight /= 2;
    return node;
}

CEditNode* Ancestor(CEditNode* node, uint32_t kind)
{
    return node != nullptr ? CEditNode::FromNode(node->FindAncestorOfType(EditKind::Code(kind), 1)) : nullptr;
}

// Sizes the dialogs refuse build nothing here either.
bool IsTableSize(int rows, int columns)
{
    return rows >= 1 && rows <= 99 && columns >= 1 && columns <= 99;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Furigana

void CEditViewController::OnFurigana()
{
    CEditNode* node = CaretNode();
    int first = 0;
    int last = 0;
    if (node == nullptr || m_surface.Caret().AnchorNode() == nullptr || !CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last))
        return;
    CEditNode* parent = node->GetEditParent();
    if (parent == nullptr)
        return;
    CEditNode* following = parent->GetEditChild(last + 1);
    if (following == nullptr)
        following = parent;

    auto base = std::make_unique<CEditRubyBase>();
    std::vector<CEditNode*> taken;
    for (int i = first; i <= last; ++i) {
        CEditNode* child = parent->GetEditChild(i);
        if (child == nullptr)
            break;
        if (PassedOver(child))
            continue;
        if (!IsPlainCharWithText(child))
            break;
        auto copy = std::make_unique<CEditChar>(CStringW(), PaperVertical());
        copy->CopyFrom(static_cast<const CEditChar*>(child));
        if (base->AppendChild(copy.get()) < 0)
            return;
        copy.release();
        taken.push_back(child);
    }
    if (taken.empty())
        return;
    if (base->AppendChild(new CEditCR(PaperVertical())) < 0)
        return;

    auto reading = HalfHeight(std::make_unique<CEditRubyText>());
    auto readingEnd = HalfHeight(std::make_unique<CEditCR>(PaperVertical()));
    CEditNode* caretTarget = readingEnd.get();
    reading->AppendChild(readingEnd.release());
    auto ruby = std::make_unique<CEditRuby>();
    ruby->AppendChild(base.release());
    ruby->AppendChild(reading.release());

    // Exactly the characters copied leave the paper; the pair takes the place of the first.
    const int start = parent->IndexOfChild(taken.front());
    RunCommand(m_commandEditor, CommandCloses::kStructureChange, [&](CUndoGroup* group) {
        for (CEditNode* child : taken) {
            CUndoAction* action =
                group->RecordNodeEx(UndoCode::kRemoveAt, child, following, parent->IndexOfChild(child), parent, 0, 0);
            if (action == nullptr)
                throw std::bad_alloc();
            action->TakeOut();
        }
        CUndoAction* action = group->RecordNodeEx(UndoCode::kInsertAt, ruby.get(), following, start, parent, 0, 0);
        if (action == nullptr)
            throw std::bad_alloc();
        action->Keep(std::move(ruby));
        if (!action->PutBack())
            throw CEditError("the ruby pair could not be inserted");
        m_surface.Caret().PlaceAt(caretTarget, m_surface.Caret().CaretAfter());
    });
}

namespace {

// A character of a ruby's base as it goes back into the text: a plain character as a copy of its
// attributes in the paper's direction, a question number or another kind of character whole,
// through the node archive, so that it keeps what it is and is saved as it shows.
std::unique_ptr<CEditNode> PlainCopyOf(const CEditChar& character, int vertical)
{
    if (typeid(character) != typeid(CEditChar)) {
        CEditNode* node = const_cast<CEditChar*>(&character);
        std::vector<std::unique_ptr<CEditNode>> copies =
            NodeListFromBytes(NodeListToBytes(std::span<CEditNode* const>(&node, 1)), &ProblemEditorNodeClasses());
        if (copies.size() != 1)
            throw CArchiveException(CArchiveException::genericException);
        return std::move(copies.front());
    }
    auto copy = std::make_unique<CEditChar>(CStringW(), vertical);
    copy->CopyFrom(&character);
    return copy;
}

}  // namespace

void CEditViewController::OnRemoveFurigana()
{
    CEditNode* node = CaretNode();
    if (node == nullptr)
        return;
    std::vector<CEditNode*> pairs;
    CEditNode* parent = nullptr;
    if (m_surface.Caret().AnchorNode() != nullptr) {
        int first = 0;
        int last = 0;
        if (!CEditNode::GetSelectionRange(&m_surface.Caret(), &first, &last))
            return;
        m_surface.Caret().ClearSelection();
        parent = node->GetEditParent();
        for (int i = first; parent != nullptr && i <= last; ++i) {
            CEditNode* child = parent->GetEditChild(i);
            if (child != nullptr && child->IsKind(EditKind::kRuby))
                pairs.push_back(child);
        }
    } else {
        CEditNode* ruby = Ancestor(node, EditKind::kRuby);
        if (ruby == nullptr)
            return;
        parent = ruby->GetEditParent();
        pairs.push_back(ruby);
    }
    if (parent == nullptr)
        return;

    RunCommand(m_commandEditor, CommandCloses::kStructureChange, [&](CUndoGroup* group) {
        for (CEditNode* ruby : pairs) {
            CEditNode* following = CEditNode::FromNode(ruby->GetNextSibling());
            if (following == nullptr)
                break;
            CUndoAction* action =
                group->RecordNodeEx(UndoCode::kRemoveAt, ruby, following, parent->IndexOfChild(ruby), parent, 0, 0);
            if (action == nullptr)
                throw std::bad_alloc();
            action->TakeOut();
            // The reading goes with the pair; the base comes back as plain characters.
            CEditNode* base = static_cast<CEditRuby*>(ruby)->GetBase();
            for (int i = 0; base != nullptr && i < base->GetChildCount(); ++i) {
                const auto* character = dynamic_cast<const CEditChar*>(base->GetEditChild(i));
                if (character == nullptr || character->HasKindFlags(EditKind::kLineBreak))
                    continue;
                InsertBeforeNode(following, PlainCopyOf(*character, PaperVertical()), group);
            }
            m_surface.Caret().MoveTo(following, m_surface.Caret().CaretAfter());
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Tables

void CEditViewController::OnInsertTable()
{
    // Refused before the selection is deleted, so a refused command changes nothing.
    if (!CaretContextAllows(m_surface.Caret(), CaretContext::InlineBlock))
        return;
    // The paper is laid out again whatever happened; it is marked modified when the table went in.
    COMMAND_CLOSE close{.marks = CloseWhen::Never, .redraw = CloseWhen::Always,
                        .layout = CommandLayout::PaperAndScrollBars, .caret = CommandCaret::PlaceTakingFormat};
    RunCommand(m_commandEditor, close, [&](CUndoGroup* group) {
        DeleteSelectionInto(group);
        int rows = 2;
        int columns = 2;
        // Cancelled or empty: the deleted selection stays deleted, and undoable.
        if (m_tableDialogs == nullptr || !m_tableDialogs->AskTableSize(&rows, &columns) || !IsTableSize(rows, columns)) {
            close.caret = CommandCaret::Keep;
            return;
        }
        auto table = std::make_unique<CEditTable>();
        table->Create(rows, columns, PaperVertical());
        CEditNode* firstCell = table->GetEditChild(0);
        CEditNode* target = firstCell != nullptr ? firstCell->GetFirstInner() : nullptr;
        InsertBeforeNode(CaretNode(), std::move(table), group);
        if (target != nullptr)
            m_surface.Caret().MoveTo(target, m_surface.Caret().CaretAfter());
        close.marks = CloseWhen::Always;
    });
}

void CEditViewController::OnTableFormat()
{
    CEditNode* cell = Ancestor(CaretNode(), EditKind::kCell);
    CEditNode* table = Ancestor(cell, EditKind::kTable);
    if (cell == nullptr || table == nullptr || m_tableDialogs == nullptr)
        return;
    int frame = cell->BorderRecord().m_borderStyle == CEditTable::kSolidFrame ? 1 : 0;
    int width = cell->BorderRecord().m_borderWidth;
    if (!m_tableDialogs->AskTableFormat(&frame, &width))
        return;
    const int style = frame != 0 ? CEditTable::kSolidFrame : 0;
    const int lineWidth = frame != 0 ? width : 0;
    // The whole table changes, recorded as one group; the part marked is the cell's.
    COMMAND_CLOSE close = CommandCloses::kFormatting;
    close.markPart = false;
    RunCommand(m_commandEditor, close, [&](CUndoGroup* group) {
        table->SetBorderStyle(style, group);
        table->SetBorderWidth(lineWidth, group);
        for (int i = 0; i < table->GetChildCount(); ++i) {
            CEditNode* child = table->GetEditChild(i);
            if (child == nullptr || !child->IsKind(EditKind::kCell))
                continue;
            child->SetBorderStyle(style, group);
            child->SetBorderWidth(lineWidth, group);
        }
    });
    cell->MarkPartModified(TRUE);
}
