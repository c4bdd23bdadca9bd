#include "platform/printer.h"

#include "platform/gdi_qt.h"
#include "platform/pdf_deflate.h"
#include "platform/shell.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <optional>

namespace {

constexpr char16_t kPrintFailed[] = u"印刷を開始できませんでした。";
constexpr char16_t kPrintCaption[] = u"印刷";

// The Qt page size of a paper code: A4, and the JIS B sizes that the codes name (not ISO B).
bool PageSizeOf(int paperCode, QPageSize::PageSizeId* id)
{
    switch (paperCode) {
    case PrinterPaper::kA4: *id = QPageSize::A4; return true;
    case PrinterPaper::kB4: *id = QPageSize::JisB4; return true;
    case PrinterPaper::kB5: *id = QPageSize::JisB5; return true;
    default: return false;
    }
}

}  // namespace

PRINTER_SETTINGS& ApplicationPrinter()
{
    static PRINTER_SETTINGS settings;
    return settings;
}

void SetDevModePaper(int paperCode, int orientation)
{
    ApplicationPrinter().paperCode = paperCode;
    ApplicationPrinter().orientation = orientation;
}

bool PaperCodeSize(int paperCode, SIZE* size)
{
    QPageSize::PageSizeId id{};
    if (!PageSizeOf(paperCode, &id))
        return false;
    const QSizeF mm = QPageSize(id).size(QPageSize::Millimeter);
    *size = SIZE{qRound(mm.width() * 100), qRound(mm.height() * 100)};
    return true;
}

struct CPrintJob::Impl {
    // Qt's engine deflates the pages it writes, for a file or a printer, at the job's level.
    std::optional<PdfDeflateScope> deflateLevel{std::in_place};
    QPrinter printer{QPrinter::HighResolution};
    std::unique_ptr<CQtDC> dc;
};

CPrintJob::CPrintJob(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CPrintJob::~CPrintJob() { End(); }

std::unique_ptr<CPrintJob> CPrintJob::Start(const PRINTER_SETTINGS& settings, const std::u16string& title)
{
    auto impl = std::make_unique<Impl>();
    QPrinter& printer = impl->printer;
    if (!settings.outputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(settings.outputFile));
    } else {
        if (!settings.printerName.empty())
            printer.setPrinterName(QString::fromStdString(settings.printerName));
        // Without an installed printer Qt falls back to a PDF without a file: nothing to print on.
        if (printer.outputFormat() != QPrinter::NativeFormat || !printer.isValid())
            return nullptr;
    }
    printer.setDocName(QString::fromStdU16String(title));
    printer.setCopyCount(std::max(settings.copies, 1));
    printer.setFullPage(true);
    QPageLayout layout = printer.pageLayout();
    QPageSize::PageSizeId id{};
    if (PageSizeOf(settings.paperCode, &id))
        layout.setPageSize(QPageSize(id));
    if (settings.orientation == PrinterOrientation::kPortrait)
        layout.setOrientation(QPageLayout::Portrait);
    else if (settings.orientation == PrinterOrientation::kLandscape)
        layout.setOrientation(QPageLayout::Landscape);
    layout.setMargins(QMarginsF());
    printer.setPageLayout(layout);
    impl->dc = CQtDC::ForPrinter(&printer);
    if (!impl->dc->IsActive())
        return nullptr;
    return std::unique_ptr<CPrintJob>(new CPrintJob(std::move(impl)));
}

CDC* CPrintJob::DC() const { return m_impl->dc.get(); }

bool CPrintJob::NewPage() { return m_impl->dc && m_impl->dc->NewPage(); }

bool CPrintJob::End()
{
    if (!m_impl->dc)
        return false;
    m_impl->dc->End();
    m_impl->dc.reset();
    m_impl->deflateLevel.reset();
    return m_impl->printer.printerState() != QPrinter::Error && m_impl->printer.printerState() != QPrinter::Aborted;
}

bool RunPrintDialog(CPrintInfo* info)
{
    SHELL_REQUEST request;
    request.title = kPrintCaption;
    request.minPage = info->m_nMinPage;
    request.maxPage = info->m_nMaxPage;
    request.printerName = info->m_settings.printerName;
    request.copies = info->m_settings.copies;
    if (!ShellPrintDialog(request))
        return false;
    info->m_settings.printerName = request.printerName;
    info->m_settings.outputFile = request.file;
    info->m_settings.copies = std::max(request.copies, 1);
    info->m_nFromPage = request.fromPage;
    info->m_nToPage = request.toPage;
    ApplicationPrinter().printerName = request.printerName;
    return true;
}

bool PrintPages(IPrintView& view, CPrintInfo& info, const std::u16string& caption)
{
    const int first = info.m_nFromPage > 0 ? std::clamp(info.m_nFromPage, info.m_nMinPage, info.m_nMaxPage) : info.m_nMinPage;
    const int last = info.m_nToPage > 0 ? std::clamp(info.m_nToPage, first, info.m_nMaxPage) : info.m_nMaxPage;
    std::unique_ptr<CPrintJob> job = CPrintJob::Start(info.m_settings, std::u16string());
    if (!job) {
        ShellMessageBox(kPrintFailed, caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    bool printed = true;
    for (int page = first; page <= last && printed; ++page) {
        if (page > first && !job->NewPage()) {
            printed = false;
            break;
        }
        info.m_nCurPage = page;
        view.OnPrint(job->DC(), &info);
    }
    printed = job->End() && printed;
    view.OnEndPrinting();
    if (!printed)
        ShellMessageBox(kPrintFailed, caption, MB_OK | MB_ICONEXCLAMATION);
    return printed;
}
