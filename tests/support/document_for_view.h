// The program's document as the editing view reaches it, and the program around the document
// as the document reaches its one editing view, for the view tests and the command runs that
// drive the view over a real document.
#pragma once

#include "editor/sorel_doc.h"
#include "view/edit_view_controller.h"

#include <memory>
#include <utility>
#include <vector>

// The paper, its history, its modified flag and the views to update.
class DocumentForView : public IViewDocument {
public:
    explicit DocumentForView(CSorelDoc& doc) : m_doc(doc) {}
    CEditPrint* GetRoot() const override { return m_doc.GetRoot(); }
    void PushUndo(std::unique_ptr<CUndoGroup> group) override { m_doc.PushUndo(std::move(group)); }
    CUndoGroup* GetUndoRecord() override { return m_doc.GetUndoRecord(); }
    CUndoGroup* GetRedoRecord() override { return m_doc.GetRedoRecord(); }
    void SetModifiedFlag(bool modified) override { m_doc.SetModifiedFlag(modified); }
    // A redo updates every view of the paper, as the program's views are.
    void UpdateAllViews(int hint) override
    {
        if (view != nullptr)
            view->OnUpdate(hint);
    }
    CEditViewController* view = nullptr;

private:
    CSorelDoc& m_doc;
};

// The program around the document: the editing view is its active view, updated (each hint
// kept), laid out, its name-field edit committed and its carets moved off the page-break blocks
// as the program's window does.
class DocHostForView : public CSorelDocHost {
public:
    void UpdateAllViews(int hint) override
    {
        hints.push_back(hint);
        if (view != nullptr)
            view->OnUpdate(hint);
    }
    bool RelayoutActiveView() override
    {
        if (view == nullptr)
            return false;
        view->Relayout();
        return true;
    }
    bool CommitPendingEdit() override { return view == nullptr || view->EndNameFieldEditing(); }
    CEditViewController* view = nullptr;
    std::vector<int> hints;
};
