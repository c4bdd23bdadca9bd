// The program's document as the editing view reaches it, for the view tests and the command runs
// that drive the view over a real document: the paper, its history, its modified flag and the
// views to update.
#pragma once

#include "editor/sorel_doc.h"
#include "view/edit_view_controller.h"

#include <memory>
#include <utility>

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
