// Printing and print preview of the formula: one page, the print dialog through the shell, the
// formula drawn at its size on the printer's sheet through the same node drawing as the screen.
#include "formula/vumat_view.h"

#include "formula/math_sentence.h"
#include "formula/vumat_doc.h"
#include "nodes/edit_node.h"
#include "platform/gdi.h"
#include "platform/shell.h"

#include <utility>

namespace {

// The sheet a printer that keeps its own paper is shown with.
constexpr SIZE kDefaultSheet{21000, 29700};

}  // namespace

bool CVumatView::OnPreparePrinting(CPrintInfo* info)
{
    if (Root() == nullptr || info == nullptr)
        return false;
    // One formula, one page.
    info->m_nMinPage = 1;
    info->m_nMaxPage = 1;
    info->m_nCurPage = 1;
    info->m_nNumPreviewPages = 1;
    info->m_settings = ApplicationPrinter();
    info->m_settings.outputFile.clear();
    info->m_fileRefusal = [this](const std::string& file) { return m_document.PrintRefusal(file); };
    return info->m_bPreview || info->m_bDirect || RunPrintDialog(info);
}

SIZE CVumatView::GetPrintSheet() const
{
    if (Root() == nullptr)
        return SIZE{0, 0};
    const PRINTER_SETTINGS& printer = ApplicationPrinter();
    SIZE sheet = kDefaultSheet;
    PaperCodeSize(printer.paperCode, &sheet);
    if (printer.orientation == PrinterOrientation::kLandscape)
        std::swap(sheet.cx, sheet.cy);
    return sheet;
}

void CVumatView::OnPrint(CDC* dc, CPrintInfo* info)
{
    CEditMathSentence* root = Root();
    if (root == nullptr || dc == nullptr || info == nullptr)
        return;
    // At the device's resolution and 100 %: the formula keeps its size in 1/100 mm whatever the
    // zoom of the window, its top-left the margin in from the sheet's corner.
    CDisplayMap map = m_surface.DisplayMap();
    map.SetVertical(0);
    map.SetOrigin(-kPrintMargin, -kPrintMargin);
    map.SetResolution(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY), 100);
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowOrg(0, 0);
    // A printing context gets neither the selection nor the frame of the caret's template.
    LAYOUT_CONTEXT context;
    context.options = m_document.RenderOptions();
    root->Draw(dc, &map, &context);
}

void CVumatView::OnEndPrintPreview() { InvalidateAll(); }
