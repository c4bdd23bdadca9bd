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

int CUndoHistory::PushUndo(std::unique_ptr<CUndoGroup> group)
{
    if (!group)
        return 0;
    try {
        // The groups that were undone can no longer be redone once a new change is made.
        while (m_position > 0 && !m_groups.empty()) {
            m_groups.pop_front();
            --m_position;
        }
        if (GetCount() - 1 > kMaxKeptGroups - 1)
            m_groups.pop_back();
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
    m_retiredNodes.clear();
}

bool CUndoHistory::NamedByAnAction(const CEditNode* node) const
{
    for (const std::unique_ptr<CUndoGroup>& group : m_groups) {
        for (int i = 0; i < group->GetCount(); ++i) {
            if (group->GetAt(i)->Names(node))
                return true;
        }
    }
    return false;
}

void CUndoHistory::RetireNodes(std::vector<std::unique_ptr<CEditNode>> nodes)
{
    for (std::unique_ptr<CEditNode>& node : nodes) {
        if (!NamedByAnAction(node.get()))
            continue;
        for (const std::unique_ptr<CUndoGroup>& group : m_groups) {
            for (int i = 0; i < group->GetCount(); ++i) {
                if (group->GetAt(i)->Names(node.get()))
                    group->GetAt(i)->Retire();
            }
        }
        try {
            m_retiredNodes.push_back(std::move(node));
        } catch (const std::bad_alloc&) {
            // Kept for good rather than freed while an action names it.
            node.release();
        }
    }
}

void CUndoHistory::ForgetPlacesIn(const CEditNode* container)
{
    auto placesChild = [container](const CUndoGroup& group) {
        for (int i = 0; i < group.GetCount(); ++i) {
            if (group.GetAt(i)->PlacesChildOf(container))
                return true;
        }
        return false;
    };
    // What Undo reaches, newest first: the oldest groups go first, as when the history is full.
    for (int i = std::max(m_position, 0); i < GetCount(); ++i) {
        if (placesChild(*m_groups[static_cast<size_t>(i)])) {
            while (GetCount() > i)
                m_groups.pop_back();
            break;
        }
    }
    // What Redo reaches, the next first: the newest groups go first, as when a push drops them.
    for (int i = m_position - 1; i >= 0; --i) {
        if (placesChild(*m_groups[static_cast<size_t>(i)])) {
            for (int dropped = 0; dropped <= i; ++dropped)
                m_groups.pop_front();
            m_position -= i + 1;
            break;
        }
    }
    if (m_groups.empty())
        m_position = -1;
    std::erase_if(m_retiredNodes, [this](const std::unique_ptr<CEditNode>& node) { return !NamedByAnAction(node.get()); });
}
