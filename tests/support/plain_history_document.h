// The paper as the view's document with the plainest undo history, which the view tests, the
// benchmarks and the fuzz targets give the editing view: the newest group last, the `undone`
// groups at the end can be redone, and a new group drops them.
#pragma once

#include "nodes/edit_print.h"
#include "nodes/undo.h"
#include "view/edit_view_controller.h"

#include <memory>
#include <utility>
#include <vector>

class PlainHistoryDocument : public IViewDocument {
public:
    explicit PlainHistoryDocument(std::unique_ptr<CEditPrint> paper = std::make_unique<CEditPrint>())
        : root(std::move(paper))
    {
    }
    // The groups go before the paper whose nodes their actions may own or point at.
    ~PlainHistoryDocument() override { groups.clear(); }

    CEditPrint* GetRoot() const override { return root.get(); }
    void PushUndo(std::unique_ptr<CUndoGroup> group) override
    {
        groups.resize(groups.size() - undone);
        undone = 0;
        groups.push_back(std::move(group));
    }
    CUndoGroup* GetUndoRecord() override
    {
        if (undone >= groups.size())
            return nullptr;
        ++undone;
        return groups[groups.size() - undone].get();
    }
    CUndoGroup* GetRedoRecord() override { return undone > 0 ? groups[groups.size() - undone--].get() : nullptr; }
    void SetModifiedFlag(bool) override {}
    void UpdateAllViews(int) override {}

    std::unique_ptr<CEditPrint> root;
    std::vector<std::unique_ptr<CUndoGroup>> groups;
    size_t undone = 0;
};
