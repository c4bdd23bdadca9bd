// The document of the program with the editing view around it, for the document's commands
// that change the paper and are undone through the view: a document without files, a host whose
// active view is the controller, and the document as the view reaches it; and a new paper made
// through the print-file library, as the teacher meets it.
#pragma once

#include "tests/support/document_for_view.h"
#include "tests/view/view_fixture.h"

#include "editor/print_file_access.h"
#include "editor/sorel_doc.h"
#include "nodes/edit_kind.h"
#include "nodes/pagination.h"

#include <memory>
#include <string>

namespace viewtest {

// A new paper is an empty root; nothing else is read or written.
class NoFiles : public IPrintFileAccess {
public:
    bool LoadNewTemplate(CEditPrint*, bool) override { return true; }
    bool LoadXmlFile(CEditPrint*, const std::string&, const std::string&) override { return false; }
    bool WritePrintFile(CEditPrint*, const std::string&, PAPER_SAVE_STAMPS*) override { return false; }
    bool PackFilesToCabinet(const std::vector<std::string>&, const std::string&, const std::string&,
                            PAPER_SAVE_STAMPS*) override
    {
        return false;
    }
    bool ExtractCabinet(const std::string&, const std::string&, std::string*, std::error_code&) override
    {
        return false;
    }
    PAGE_EXPORT_RESULT ExportHtml(CEditPrint*, const std::string&) override { return {}; }
    PAGE_EXPORT_RESULT ExportText(CEditPrint*, const std::string&) override { return {}; }
};

// A new paper of the document with the editing view around it, the view the host's active one.
struct ViewOnNewDocument {
    ViewOnNewDocument() { docHost.view = &view; }

    NoFiles files;
    DocHostForView docHost;
    CSorelDoc doc{files, docHost};
    bool made = doc.OnNewDocument();
    DocumentForView forView{doc};
    TestHost host;
    VIEW_SETTINGS settings;
    CEditViewController view{forView, host, settings};
};

// The program's document, reading and writing real print files, with the editing view around it
// in the window stand-in given, the view the document's active one.
template <class Host>
struct ViewOnProgramDocument {
    ViewOnProgramDocument()
    {
        docHost.view = &view;
        forView.view = &view;
    }

    std::unique_ptr<IPrintFileAccess> files = CreatePrintFileAccess();
    DocHostForView docHost;
    CSorelDoc doc{*files, docHost};
    DocumentForView forView{doc};
    Host host;
    VIEW_SETTINGS settings;
    CEditViewController view{forView, host, settings};
};

// 新規作成 as the program makes it, from the empty-paper template through the print-file
// library, with the editing view around the document; the view is the host's active one.
class NewPaperView : protected ViewOnProgramDocument<TestHost> {
public:
    // A new paper; one of vertical writing comes from the new paper's vertical template.
    bool MakePaper(bool vertical)
    {
        if (!doc.OnNewDocument())
            return false;
        if (vertical) {
            auto root = std::make_unique<CEditPrint>();
            if (!files->LoadNewTemplate(root.get(), true))
                return false;
            doc.PutRoot(std::move(root));
        }
        view.OnInitialUpdate();
        return doc.GetRoot()->m_vertical == (vertical ? 1 : 0);
    }

    // A click a little inside the part's top left corner, as the teacher clicks into it, scrolled
    // to first where the part stands further down the paper.
    void ClickInto(CEditNode* part)
    {
        doc.GetRoot()->Pagination().PlaceWholePaper();
        POINT p{part->m_rcLayout.left + 100, part->m_rcLayout.top + 100};
        view.ScrollToPoint(p);
        view.LogicalToDevicePoint(&p);
        view.OnLButtonDown(0, p);
        view.OnLButtonUp(0, p);
    }

    void Type(const std::u16string& text)
    {
        for (char16_t unit : text)
            view.OnChar(unit);
    }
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
