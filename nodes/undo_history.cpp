#include "nodes/undo_history.h"

#include "nodes/edit_node.h"
#include "nodes/undo.h"

#include <algorithm>
#include <exception>
#include <new>

CUndoHistory::CUndoHistory() = default;

CUndoHistory::~CUndoHistory() { ClearUndo(); }

CUndoGroup* CUndoHistory::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_groups[static_cast<size_t>(index)].get();
}

void CUndoHistory::Park(std::unique_ptr<CEditNode> node) noexcept
{
    if (node == nullptr)
        return;
    try {
        m_parkedNodes.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
        node.release();
    }
}

void CUndoHistory::Drop(std::unique_ptr<CUndoGroup> group)
{
    for (int i = 0; group != nullptr && i < group->GetCount(); ++i)
        Park(group->GetAt(i)->ReleaseKept());
}

void CUndoHistory::DropNewest()
{
    std::unique_ptr<CUndoGroup> group = std::move(m_groups.front());
    m_groups.pop_front();
    Drop(std::move(group));
}

void CUndoHistory::DropOldest()
{
    std::unique_ptr<CUndoGroup> group = std::move(m_groups.back());
    m_groups.pop_back();
    Drop(std::move(group));
}

int CUndoHistory::PushUndo(std::unique_ptr<CUndoGroup> group)
{
    if (!group)
        return 0;
    try {
        // The groups that were undone can no longer be redone once a new change is made.
        while (m_position > 0 && !m_groups.empty()) {
            DropNewest();
            --m_position;
        }
        if (GetCount() - 1 > kMaxKeptGroups - 1)
            DropOldest();
        m_groups.push_front(std::move(group));
        m_position = 0;
    } catch (const std::exception&) {
        // A failed push leaves the history as it stands; the group dies with its nodes.
    }
    return 0;
}

CUndoGroup* CUndoHistory::GetUndoRecord()
{
    if (m_groups.empty() || m_position > GetCount() - 1)
        return nullptr;
    const int index = m_position;
    m_position = index + 1;
    return GetAt(index);
}

CUndoGroup* CUndoHistory::GetRedoRecord()
{
    if (m_position <= 0)
        return nullptr;
    --m_position;
    return GetAt(m_position);
}

void CUndoHistory::ClearUndo()
{
    // Newest first, as the groups were recorded on top of one another.
    while (!m_groups.empty())
        m_groups.pop_front();
    m_position = -1;
    // A parked node that hangs in a tree again is the tree's.
    for (std::unique_ptr<CEditNode>& node : m_parkedNodes) {
        if (node->GetParent() != nullptr)
            node.release();
    }
    m_parkedNodes.clear();
}

namespace {

// A group of which nothing is left to replay would make Undo or Redo a step that changes nothing;
// the groups beyond it only its replay could reach.
bool IsWhollyRetired(const CUndoGroup& group)
{
    for (int i = 0; i < group.GetCount(); ++i) {
        if (!group.GetAt(i)->IsRetired())
            return false;
    }
    return group.GetCount() > 0;
}

}  // namespace

bool CUndoHistory::ReferredByAnAction(const CEditNode* node) const
{
    for (const std::unique_ptr<CUndoGroup>& group : m_groups) {
        for (int i = 0; i < group->GetCount(); ++i) {
            if (group->GetAt(i)->Refers(node))
                return true;
        }
    }
    return false;
}

void CUndoHistory::RetireNodes(std::vector<std::unique_ptr<CEditNode>> nodes)
{
    for (std::unique_ptr<CEditNode>& node : nodes) {
        if (!ReferredByAnAction(node.get()))
            continue;
        for (const std::unique_ptr<CUndoGroup>& group : m_groups) {
            for (int i = 0; i < group->GetCount(); ++i) {
                if (group->GetAt(i)->Names(node.get()))
                    group->GetAt(i)->Retire();
            }
        }
        Park(std::move(node));
    }
    DropNearestAndBeyond(IsWhollyRetired);
}

void CUndoHistory::RetireValuesOf(int code, const std::vector<const CEditNode*>& nodes)
{
    if (nodes.empty())
        return;
    for (const std::unique_ptr<CUndoGroup>& group : m_groups) {
        for (int i = 0; i < group->GetCount(); ++i) {
            CUndoAction* action = group->GetAt(i);
            if (action->m_code == code && std::find(nodes.begin(), nodes.end(), action->m_pNode) != nodes.end())
                action->Retire();
        }
    }
    DropNearestAndBeyond(IsWhollyRetired);
}

void CUndoHistory::DropNearestAndBeyond(const std::function<bool(const CUndoGroup&)>& drops)
{
    // What Undo reaches, newest first: the oldest groups go first, as when the history is full.
    for (int i = std::max(m_position, 0); i < GetCount(); ++i) {
        if (drops(*m_groups[static_cast<size_t>(i)])) {
            while (GetCount() > i)
                DropOldest();
            break;
        }
    }
    // What Redo reaches, the next first: the newest groups go first, as when a push drops them.
    for (int i = m_position - 1; i >= 0; --i) {
        if (drops(*m_groups[static_cast<size_t>(i)])) {
            for (int dropped = 0; dropped <= i; ++dropped)
                DropNewest();
            m_position -= i + 1;
            break;
        }
    }
    if (m_groups.empty())
        m_position = -1;
}

void CUndoHistory::ForgetPlacesIn(const CEditNode* container)
{
    DropNearestAndBeyond([container](const CUndoGroup& group) {
        for (int i = 0; i < group.GetCount(); ++i) {
            if (group.GetAt(i)->PlacesChildOf(container))
                return true;
        }
        return false;
    });
}
