/*
 * Records one command's changes as actions in a group that owns them. Each action can own a node
 * that is out of the tree and can give it back. TakeOut and Keep give an action its node, and
 * PutBack gives that node to a container at an index or puts it before a neighbour. Names, Refers
 * and PlacesChildOf compare addresses only, searching a block's subtree recursively.
 * InsertRecordedBefore records the insertion first and then has the action put the node in.
 */
#include "nodes/undo.h"

#include "nodes/edit_error.h"
#include "nodes/edit_node.h"

#include <utility>

CUndoAction::CUndoAction() = default;

CUndoAction::~CUndoAction() = default;

void CUndoAction::TakeOut() noexcept
{
    if (m_kept != nullptr || m_pNode == nullptr || m_pNode->GetParent() == nullptr)
        return;
    // The node is detached before the reset, so the tree no longer points at a node the action now
    // owns.
    m_pNode->Detach();
    m_kept.reset(m_pNode);
}

std::unique_ptr<CEditNode> CUndoAction::ReleaseKept() noexcept
{
    // m_pNode still points at the released node afterwards.
    return std::move(m_kept);
}

void CUndoAction::Keep(std::unique_ptr<CEditNode> node) noexcept
{
    m_kept = std::move(node);
}

std::unique_ptr<CEditNode> CUndoAction::ExchangeKept(std::unique_ptr<CEditNode> node) noexcept
{
    std::unique_ptr<CEditNode> former = std::exchange(m_kept, std::move(node));
    // m_pNode follows the node now kept; passing null leaves both null.
    m_pNode = m_kept.get();
    return former;
}

bool CUndoAction::PutBack()
{
    if (m_kept == nullptr)
        return true;
    CEditNode* node = m_kept.get();
    // A container takes precedence over a neighbour. With neither, the node gets no parent and the
    // call returns false.
    if (m_pContainer != nullptr)
        m_pContainer->InsertChildAt(m_index, node);
    else if (m_pSecondNode != nullptr)
        m_pSecondNode->InsertBefore(node);
    if (node->GetParent() == nullptr)
        return false;
    // Ownership is given up only once the tree holds the node, so on failure the action still
    // deletes it.
    m_kept.release();  // the tree owns it now
    return true;
}

namespace {

bool InSubtree(const CEditNode* node, const CEditNode* top)
{
    // Depth-first over every descendant of top, so each query costs time in proportion to the
    // block's size; top must not be null.
    if (node == nullptr)
        return false;
    if (node == top)
        return true;
    for (int i = 0; i < top->GetChildCount(); ++i) {
        if (InSubtree(node, top->GetEditChild(i)))
            return true;
    }
    return false;
}

}  // namespace

bool CUndoAction::Names(const CEditNode* block) const
{
    // A node is put back beside its neighbour only when the action has no container to put it in.
    const bool besideNeighbour = m_pContainer == nullptr && (UndoCode::IsInsertion(m_code) || UndoCode::IsRemoval(m_code));
    // Example: a kRemoveAt action with a container ignores its second node, which is then only the
    // caret hint. A kRemoveBackward action with no container counts its second node.
    return block != nullptr && (InSubtree(m_pNode, block) || InSubtree(m_pContainer, block) ||
                                (besideNeighbour && InSubtree(m_pSecondNode, block)));
}

bool CUndoAction::Refers(const CEditNode* block) const
{
    // Unlike Names, the second node counts whatever the code.
    return block != nullptr &&
           (InSubtree(m_pNode, block) || InSubtree(m_pSecondNode, block) || InSubtree(m_pContainer, block));
}

bool CUndoAction::PlacesChildOf(const CEditNode* container) const
{
    // kMoveAt has neither the insertion nor the removal flag, so it is listed apart.
    const bool structural =
        UndoCode::IsInsertion(m_code) || UndoCode::IsRemoval(m_code) || m_code == UndoCode::kMoveAt;
    if (!structural || container == nullptr)
        return false;
    // With a container only that exact parent counts; the node's current parent is not consulted.
    if (m_pContainer != nullptr)
        return m_pContainer == container;
    // Placed beside its neighbour: among the container's children when either stands there.
    return (m_pNode != nullptr && m_pNode->GetParent() == container) ||
           (m_pSecondNode != nullptr && m_pSecondNode->GetParent() == container);
}

CUndoGroup::~CUndoGroup()
{
    DropActionsAfter(0);
}

CUndoAction* CUndoGroup::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_actions[static_cast<size_t>(index)].get();
}

void CUndoGroup::DropActionsAfter(int count)
{
    // Actions are popped from the tail, so later actions and their kept nodes are deleted first. A
    // count at or above the size drops nothing, and a negative count drops all.
    while (GetCount() > count && !m_actions.empty())
        m_actions.pop_back();
}

CUndoAction* CUndoGroup::Append(std::unique_ptr<CUndoAction> action, int code, CEditNode* node)
{
    action->m_code = code;
    action->m_pNode = node;
    m_actions.push_back(std::move(action));
    // The group still owns the returned action, and the pointer stays valid until DropActionsAfter
    // or the destructor removes it.
    return m_actions.back().get();
}

CUndoAction* CUndoGroup::RecordInt(int code, CEditNode* node, int oldValue, int newValue)
{
    auto action = std::make_unique<CUndoAction>();
    action->m_oldValue = oldValue;
    action->m_newValue = newValue;
    return Append(std::move(action), code, node);
}

CUndoAction* CUndoGroup::RecordString(int code, CEditNode* node, const char* oldText, const char* newText)
{
    auto action = std::make_unique<CUndoAction>();
    // A null text is recorded as empty.
    action->m_oldString = oldText != nullptr ? oldText : "";
    action->m_newString = newText != nullptr ? newText : "";
    return Append(std::move(action), code, node);
}

CUndoAction* CUndoGroup::RecordWString(int code, CEditNode* node, const CStringW& oldText, const CStringW& newText)
{
    auto action = std::make_unique<CUndoAction>();
    action->m_oldWString = oldText;
    action->m_newWString = newText;
    return Append(std::move(action), code, node);
}

CUndoAction* CUndoGroup::RecordLogFont(int code, CEditNode* node, const LOGFONTA* oldFont, const LOGFONTA* newFont)
{
    auto action = std::make_unique<CUndoAction>();
    if (oldFont != nullptr)
        action->m_oldLogFont = *oldFont;
    if (newFont != nullptr)
        action->m_newLogFont = *newFont;
    return Append(std::move(action), code, node);
}

CUndoAction* CUndoGroup::RecordPair(int code, CEditNode* node, const SIZE* oldPair, const SIZE* newPair)
{
    auto action = std::make_unique<CUndoAction>();
    if (oldPair != nullptr)
        action->m_oldPair = *oldPair;
    if (newPair != nullptr)
        action->m_newPair = *newPair;
    return Append(std::move(action), code, node);
}

CUndoAction* CUndoGroup::RecordNode(int code, CEditNode* node, CEditNode* secondNode, int value, int object)
{
    auto action = std::make_unique<CUndoAction>();
    action->m_pSecondNode = secondNode;
    action->m_oldValue = value;
    action->m_newValue = object;
    return Append(std::move(action), code, node);
}

CUndoAction* CUndoGroup::RecordNodeEx(int code, CEditNode* node, CEditNode* secondNode, int index,
                                      CEditNode* container, int value, int object)
{
    auto action = std::make_unique<CUndoAction>();
    action->m_pSecondNode = secondNode;
    action->m_index = index;
    action->m_pContainer = container;
    action->m_oldValue = value;
    action->m_newValue = object;
    return Append(std::move(action), code, node);
}

void InsertRecordedBefore(CEditNode* before, std::unique_ptr<CEditNode> node, CUndoGroup* group)
{
    // These checks run before anything is recorded, so a bad call leaves the group unchanged.
    if (before == nullptr || before->GetParent() == nullptr || node == nullptr || group == nullptr)
        throw CEditError("nothing to insert before");
    // The record keeps the node until the tree takes it.
    CUndoAction* action = group->RecordNode(UndoCode::kInsertBefore, node.get(), before, 0, 0);
    if (action == nullptr)
        throw std::bad_alloc();
    // The action is already in the group when it takes the node. With no container, PutBack
    // inserts the node before the second node.
    action->Keep(std::move(node));
    // On refusal the action stays in the group and still keeps the node.
    if (!action->PutBack())
        throw CEditError("the node could not be inserted");
}
