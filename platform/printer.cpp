#include "platform/printer.h"

#include "platform/gdi_qt.h"
#include "platform/pdf_deflate.h"
#include "platform/safe_file.h"
#include "platform/shell.h"
#include "platform/utf8.h"

#include <QIODevice>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr char16_t kPrintFailed[] = u"印刷を開始できませんでした。";
constexpr char16_t kPrintFileFailed[] = u"印刷に失敗しました。";
constexpr char16_t kPrintCaption[] = u"印刷";

// Why a PDF file could not be made or written whole, in the words of the message that reports it.
std::u16string FileFailureCause(const std::error_code& error)
{
    switch (CauseOfSaveFailure(error)) {
    case SaveFailureCause::kNoSpace:
        return u"ディスクに十分な空き領域がありません。";
    case SaveFailureCause::kFolderNotWritable:
        return u"このファイルのフォルダーに書き込めません。";
    case SaveFailureCause::kNameTooLong:
        return u"ファイルの名前が長すぎます。";
    case SaveFailureCause::kOther:
        break;
    }
    if (error == std::errc::file_too_large)
        return u"ディスクに十分な空き領域がありません。";
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return u"指定されたフォルダーが見つかりません。";
    if (error == std::errc::is_a_directory)
        return u"同じ名前のフォルダーがあります。";
    return u"ファイルに書き込めませんでした (" + Utf8ToUtf16(error.message()) + u")。";
}

// The message for a print into the file at path that failed: what failed, its cause, the file.
std::u16string FileFailureMessage(const char16_t* failure, const std::error_code& error, const std::string& path)
{
    return std::u16string(failure) + u"\n" + FileFailureCause(error) + u"\n" + Utf8ToUtf16(path);
}

// The PDF's bytes on their way into the file that replaces the target, in blocks of 64 KiB: Qt's
// engine writes a PDF in pieces of a hundred bytes or so, each of which would otherwise be a
// system call. A write that fails fails the replacement, whatever Qt's engine does with the answer;
// Flush hands the last block to the file before the job commits it.
class PdfFileDevice : public QIODevice {
public:
    explicit PdfFileDevice(SafeFileSink& sink) : m_sink(sink)
    {
        m_block.reserve(kBlockSize);
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool Flush()
    {
        const bool written = m_sink.Write(m_block);
        m_block.clear();
        return written;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        std::string_view bytes(data, static_cast<size_t>(size));
        while (!bytes.empty()) {
            const size_t room = std::min(bytes.size(), kBlockSize - m_block.size());
            m_block.append(bytes.substr(0, room));
            bytes.remove_prefix(room);
            if (m_block.size() == kBlockSize && !Flush())
                return -1;
        }
        return size;
    }

private:
    static constexpr size_t kBlockSize = 64 * 1024;
    SafeFileSink& m_sink;
    std::string m_block;
};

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
    // A PDF file: the file that replaces the target, and the writer that draws into it with the
    // printer's settings.
    std::unique_ptr<FileReplacement> file;
    std::unique_ptr<PdfFileDevice> fileDevice;
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<CQtDC> dc;
    std::error_code fileError;

    // A PDF writer into the file that will replace path, set up as the printer is.
    bool StartFile(const std::string& path)
    {
        file = std::make_unique<FileReplacement>(path);
        if ((fileError = file->Error()))
            return false;
        fileDevice = std::make_unique<PdfFileDevice>(file->Sink());
        pdf = std::make_unique<QPdfWriter>(fileDevice.get());
        pdf->setPdfVersion(printer.pdfVersion());
        pdf->setResolution(printer.resolution());
        pdf->setTitle(printer.docName());
        pdf->setCreator(printer.creator());
        pdf->setPageLayout(printer.pageLayout());
        return true;
    }
};

CPrintJob::CPrintJob(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CPrintJob::~CPrintJob()
{
    if (m_impl->pdf == nullptr)
        End();
}

std::unique_ptr<CPrintJob> CPrintJob::Start(const PRINTER_SETTINGS& settings, const std::u16string& title,
                                            std::error_code* fileError)
{
    auto impl = std::make_unique<Impl>();
    QPrinter& printer = impl->printer;
    if (!settings.outputFile.empty()) {
        // The printer holds the PDF's settings; the PDF writer draws with them.
        printer.setOutputFormat(QPrinter::PdfFormat);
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
    if (!settings.outputFile.empty()) {
        if (!impl->StartFile(settings.outputFile)) {
            if (fileError != nullptr)
                *fileError = impl->fileError;
            return nullptr;
        }
        impl->dc = CQtDC::ForPrinter(impl->pdf.get());
    } else {
        impl->dc = CQtDC::ForPrinter(&printer);
    }
    if (!impl->dc->IsActive()) {
        if (fileError != nullptr)
            *fileError = impl->file ? impl->file->Error() : std::error_code();
        return nullptr;
    }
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
    if (m_impl->file) {
        m_impl->fileDevice->Flush();
        m_impl->fileError = m_impl->file->Commit();
        return !m_impl->fileError;
    }
    return m_impl->printer.printerState() != QPrinter::Error && m_impl->printer.printerState() != QPrinter::Aborted;
}

std::error_code CPrintJob::FileError() const { return m_impl->fileError; }

bool RunPrintDialog(CPrintInfo* info)
{
    SHELL_REQUEST request;
    request.title = kPrintCaption;
    request.minPage = info->m_nMinPage;
    request.maxPage = info->m_nMaxPage;
    request.printerName = info->m_settings.printerName;
    request.copies = info->m_settings.copies;
    request.file = info->m_proposedFile;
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
    const std::string& file = info.m_settings.outputFile;
    if (!file.empty() && info.m_fileRefusal) {
        if (const std::u16string refusal = info.m_fileRefusal(file); !refusal.empty()) {
            ShellMessageBox(std::u16string(kPrintFailed) + u"\n" + refusal, caption, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    std::error_code startError;
    std::unique_ptr<CPrintJob> job = CPrintJob::Start(info.m_settings, std::u16string(), &startError);
    if (!job) {
        ShellMessageBox(startError ? FileFailureMessage(kPrintFailed, startError, file) : kPrintFailed, caption,
                        MB_OK | MB_ICONEXCLAMATION);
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
    // A print cut short never puts its PDF in place: the job, not ended, writes no file.
    printed = printed && job->End();
    view.OnEndPrinting();
    if (job->FileError())
        ShellMessageBox(FileFailureMessage(kPrintFileFailed, job->FileError(), file), caption,
                        MB_OK | MB_ICONEXCLAMATION);
    else if (!printed)
        ShellMessageBox(file.empty() ? kPrintFailed : kPrintFileFailed, caption, MB_OK | MB_ICONEXCLAMATION);
    return printed;
}
