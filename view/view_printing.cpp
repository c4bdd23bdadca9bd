// Printing and print preview: the printer's paper from the paper table, the print dialog, one
// page per call laid out at the sheet's top-left and drawn at the device's resolution through the
// same node drawing as the screen, and the preview's reopening after page setup.
#include "view/edit_view_controller.h"

#include "nodes/edit_print.h"
#include "nodes/pagination.h"
#include "platform/shell.h"
#include "surface/print_commands.h"
#include "view/render_settings.h"

#include <algorithm>

namespace {

// The sheets the printer is asked for, portrait, in 1/100 mm.
struct PAPER_ROW {
    int width;
    int height;
    int paperCode;
};
constexpr PAPER_ROW kPaperTable[] = {
    {18200, 25700, PrinterPaper::kB5},
    {21000, 29700, PrinterPaper::kA4},
    {25700, 36400, PrinterPaper::kB4},
};

}  // namespace

bool CEditViewController::UpdatePrintCommand(int id, CMD_UI_STATE* state) const
{
    if (!IsPrintCommand(id))
        return false;
    state->enabled = Root() != nullptr;
    return true;
}

bool CEditViewController::RunPrintCommand(int id)
{
    if (!IsPrintCommand(id))
        return false;
    // The print and the preview show every page's name field as the paper holds it: a name-field
    // edit under way goes onto every page first, as for a save. One whose commit failed goes on,
    // and nothing is printed.
    if (!EndNameFieldEditing())
        return true;
    const PRINT_COMMAND_VIEW printing{*this, [this](CPrintInfo* info) { return OnPreparePrinting(info); },
                                      [this](const CPrintInfo& info) { return m_host.ShowPrintPreview(info); },
                                      kMessageCaption};
    return ::RunPrintCommand(id, printing);
}

SIZE CEditViewController::PhysicalSheet(const CEditPrint& root)
{
    // The root keeps a vertical paper turned: its stored width runs down the sheet.
    const int width = root.m_geometry.width;
    const int height = root.m_geometry.height;
    return root.m_vertical != 0 ? SIZE{height, width} : SIZE{width, height};
}

SIZE CEditViewController::GetPrintSheet() const
{
    const CEditPrint* root = Root();
    return root != nullptr ? PhysicalSheet(*root) : SIZE{0, 0};
}

PRINTER_PAPER CEditViewController::PaperForPrinter(const CEditPrint& root)
{
    const SIZE sheet = PhysicalSheet(root);
    for (const PAPER_ROW& row : kPaperTable) {
        if (sheet.cx == row.width && sheet.cy == row.height)
            return PRINTER_PAPER{row.paperCode, PrinterOrientation::kPortrait};
        if (sheet.cx == row.height && sheet.cy == row.width)
            return PRINTER_PAPER{row.paperCode, PrinterOrientation::kLandscape};
    }
    return PRINTER_PAPER{};
}

bool CEditViewController::OnPreparePrinting(CPrintInfo* info)
{
    CEditPrint* root = Root();
    if (root == nullptr || info == nullptr)
        return false;
    const PRINTER_PAPER paper = PaperForPrinter(*root);
    SetDevModePaper(paper.paperCode, paper.orientation);
    const int pages = std::max(root->Pagination().PageCount(), 1);
    if (m_previewReopen.reopen != 0) {
        info->m_nCurPage = std::clamp(m_previewReopen.page, 1, pages);
        info->m_nNumPreviewPages = m_previewReopen.pages;
    } else {
        info->m_nNumPreviewPages = 1;
    }
    info->m_nMinPage = 1;
    info->m_nMaxPage = pages;
    info->m_settings = ApplicationPrinter();
    info->m_settings.outputFile.clear();
    info->m_proposedFile = m_document.ProposedPdfName();
    info->m_fileRefusal = [this](const std::string& file) { return m_document.OutputRefusal(file); };
    return info->m_bPreview || info->m_bDirect || RunPrintDialog(info);
}

void CEditViewController::SetPrintOrigin(CDC* dc, const CDisplayMap& map, const RECT& page)
{
    dc->SetMapMode(MM_TEXT);
    int x = 0;
    if (map.IsVertical()) {
        SIZE size{page.right - page.left, page.bottom - page.top};
        map.DocToDeviceSize(&size);  // turned: the page's height runs across the sheet
        x = -size.cx;
    }
    dc->SetWindowOrg(x, 0);
}

void CEditViewController::OnPrint(CDC* dc, CPrintInfo* info)
{
    CEditPrint* root = Root();
    if (root == nullptr || dc == nullptr || info == nullptr)
        return;
    IPagination& pagination = root->Pagination();
    pagination.Paginate(
        {.options = ProblemEditorRenderOptions(), .vertical = root->m_vertical, .printPage = info->m_nCurPage});

    // The page stands at the document's origin now; drawn at the device's resolution, 100 %.
    CDisplayMap map = m_surface.DisplayMap();
    map.SetVertical(root->m_vertical);
    map.SetOrigin(0, 0);
    map.SetResolution(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY), 100);
    // The whole sheet, as the screen draws the page: a vertical page's first column stands at
    // the sheet's right edge, not a top margin further in.
    const RECT page{0, 0, root->m_geometry.width, root->m_geometry.height};
    SetPrintOrigin(dc, map, page);

    LAYOUT_CONTEXT context;
    context.page = info->m_nCurPage;
    context.options = ProblemEditorRenderOptions();
    pagination.DrawPage(dc, &map, &context);
}

void CEditViewController::OnEndPrinting() { OnUpdate(UpdateHint::kAll); }

void CEditViewController::OnEndPrintPreview() { OnUpdate(UpdateHint::kAll); }
