// The document of the program with the editing view around it, for the document's commands
// that change the paper and are undone through the view: a document without files, a host whose
// active view is the controller, and the document as the view reaches it.
#pragma once

#include "tests/view/view_fixture.h"

#include "editor/print_file_access.h"
#include "editor/sorel_doc.h"
#include "nodes/edit_kind.h"

namespace viewtest {

// A new paper is an empty root; nothing else is read or written.
class NoFiles : public IPrintFileAccess {
public:
    bool LoadNewTemplate(CEditPrint*, bool) override { return true; }
    bool LoadXmlFile(CEditPrint*, const std::string&) override { return false; }
    bool WritePrintFile(CEditPrint*, const std::string&) override { return false; }
    bool PackFilesToCabinet(const std::vector<std::string>&, const std::string&, const std::string&) override
    {
        return false;
    }
    bool ExtractCabinet(const std::string&, const std::string&, std::string*) override { return false; }
    bool ExportHtml(CEditPrint*, const std::string&) override { return false; }
    bool ExportText(CEditPrint*, const std::string&) override { return false; }
};

// The program around the document: the editing view is its active view.
class ViewDocHost : public CSorelDocHost {
public:
    bool RelayoutActiveView() override
    {
        if (view == nullptr)
            return false;
        view->Relayout();
        return true;
    }
    void UpdateAllViews(int hint) override
    {
        hints.push_back(hint);
        if (view != nullptr)
            view->OnUpdate(hint);
    }
    void BeforeArrangingParts() override
    {
        if (view != nullptr)
            view->LeaveBlocksArrangingRemoves();
    }
    CEditViewController* view = nullptr;
    std::vector<int> hints;
};

// The document as the view reaches it.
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

// A new paper of the document with the editing view around it, the view the host's active one.
struct ViewOnNewDocument {
    ViewOnNewDocument() { docHost.view = &view; }

    NoFiles files;
    ViewDocHost docHost;
    CSorelDoc doc{files, docHost};
    bool made = doc.OnNewDocument();
    DocumentForView forView{doc};
    TestHost host;
    VIEW_SETTINGS settings;
    CEditViewController view{forView, host, settings};
};

// The child of the root that holds the node, or null when the node is not in the paper's blocks.
inline CEditNode* BlockOf(CEditNode* node, CEditPrint* root)
{
    for (; node != nullptr; node = node->GetEditParent()) {
        if (node->GetEditParent() == root)
            return node;
    }
    return nullptr;
}

class NameField : public CEditSentence {
public:
    NameField() : CEditSentence(EditKind::Code(EditKind::kKimeiran))
    {
        AddChars(this, u"name");
        AddCR(this);
    }
};

}  // namespace viewtest
