// An undo history: one group per command, newest first, and a position that separates the groups
// Undo can take back from those Redo can make again. The open paper keeps one, and so does the
// reading-mark editor for the cell it shows. The history owns the groups; a node that a recorded
// action took out of the tree belongs to that action while it stays out. A group the history
// drops (the redo part at a push, the oldest group, groups a new order of the paper or a
// retirement leaves without meaning) parks the nodes its actions kept, and a node the paper
// deleted for good while actions named it is parked too: other groups may still name them, so
// parked nodes are deleted only when the history is cleared. No node a group names is freed
// while the history lives.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CEditNode;
class CUndoGroup;

class CUndoHistory {
public:
    // The oldest group is dropped by a push when the history holds more than this many.
    static constexpr int kMaxKeptGroups = 32768;

    CUndoHistory();
    ~CUndoHistory();
    CUndoHistory(const CUndoHistory&) = delete;
    CUndoHistory& operator=(const CUndoHistory&) = delete;

    // Takes a finished, non-empty group: drops what could be redone, then the oldest group when
    // the history is full, and puts the group at the head. Always 0.
    int PushUndo(std::unique_ptr<CUndoGroup> group);
    // The group to take back, or null at the oldest end; the history keeps it.
    CUndoGroup* GetUndoRecord();
    // The group to make again, or null when nothing was undone.
    CUndoGroup* GetRedoRecord();
    // Deletes every group, then the parked nodes; the history is empty (position −1).
    void ClearUndo();
    // Nodes that left the paper for good (the page-break blocks a part layout replaced). Every
    // action that names one of them, or a node inside one, is retired: its undo and redo change
    // nothing. A node that some action holds is parked; the others are deleted now. A group
    // whose every action is retired is dropped with every group beyond it, as ForgetPlacesIn
    // drops them.
    void RetireNodes(std::vector<std::unique_ptr<CEditNode>> nodes);
    // A value of the nodes that the action code records was set anew by a change no action
    // recorded (a part layout showed or hid question parts): an action that sets it on one of them
    // would replay a value recorded before that change, over it. Every such action is retired,
    // and a group whose every action is retired is dropped with every group beyond it, as for
    // RetireNodes.
    void RetireValuesOf(int code, const std::vector<const CEditNode*>& nodes);
    // The container's children were put in another order that no action recorded (a part layout
    // arranged the paper again): a group that puts one of them in, takes one out or moves one
    // would replay into the wrong places. The nearest such group on either side is dropped, and
    // with it every group beyond it, which only its replay could reach; the groups nearer the
    // present stay.
    void ForgetPlacesIn(const CEditNode* container);

    int GetCount() const { return static_cast<int>(m_groups.size()); }
    // −1 for an empty history; else the number of groups that Redo can make again.
    int GetPosition() const { return m_position; }
    // The group at index from the head (0 the newest), or null.
    CUndoGroup* GetAt(int index) const;
    // The nodes parked until the history is cleared.
    int GetParkedCount() const { return static_cast<int>(m_parkedNodes.size()); }

private:
    bool ReferredByAnAction(const CEditNode* node) const;
    // Deletes the group, parking the nodes its actions kept.
    void Drop(std::unique_ptr<CUndoGroup> group);
    void DropNewest();
    void DropOldest();
    // The nearest group on either side of the position that `drops` picks goes, with every group
    // beyond it: older ones on the Undo side, newer ones on the Redo side.
    void DropNearestAndBeyond(const std::function<bool(const CUndoGroup&)>& drops);
    // Parks the node; when even that fails, it is kept for good rather than freed.
    void Park(std::unique_ptr<CEditNode> node) noexcept;

    std::deque<std::unique_ptr<CUndoGroup>> m_groups;  // front: the newest
    int m_position = -1;
    std::vector<std::unique_ptr<CEditNode>> m_parkedNodes;
};
