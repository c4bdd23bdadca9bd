// Printing: the application's printer settings (the paper and orientation the program asks of
// the printer, as the framework's DEVMODE holds them), a print job that draws its pages on a
// printer or into a PDF file through a device context at the printer's resolution, and the
// framework's printing protocol between a view and its print and preview commands.
#pragma once

#include "platform/win_types.h"

#include <functional>
#include <memory>
#include <string>
#include <system_error>

class CDC;

// The printer's paper codes and orientations.
namespace PrinterPaper {
constexpr int kDefault = 0;  // the driver's own paper
constexpr int kA4 = 9;       // DMPAPER_A4, 210 × 297 mm
constexpr int kB4 = 12;      // DMPAPER_B4, JIS B4, 257 × 364 mm
constexpr int kB5 = 13;      // DMPAPER_B5, JIS B5, 182 × 257 mm
}  // namespace PrinterPaper

namespace PrinterOrientation {
constexpr int kDefault = 0;
constexpr int kPortrait = 1;
constexpr int kLandscape = 2;
}  // namespace PrinterOrientation

struct PRINTER_SETTINGS {
    int paperCode = PrinterPaper::kDefault;
    int orientation = PrinterOrientation::kDefault;
    std::string printerName;  // empty: the system's default printer
    std::string outputFile;   // UTF-8 path of a PDF file to print into; empty: the printer
    int copies = 1;
};

// The application's printer settings, which the print dialog starts from.
PRINTER_SETTINGS& ApplicationPrinter();
// Writes the paper code and orientation of the application's printer settings.
void SetDevModePaper(int paperCode, int orientation);
// The physical sheet of a paper code in 1/100 mm (portrait); false for an unknown code.
bool PaperCodeSize(int paperCode, SIZE* size);

// One print job: pages drawn one after the other through its device context. A PDF file is
// written beside its target and put in place by End only when every byte of it was written, so
// that a failed print leaves any earlier file of that name as it was.
class CPrintJob {
public:
    // Starts the job on the printer or file of the settings, with the paper and orientation
    // they name; null when the printer cannot be started (none installed, file not writable),
    // with why the file could not be made in fileError when given.
    static std::unique_ptr<CPrintJob> Start(const PRINTER_SETTINGS& settings, const std::u16string& title,
                                            std::error_code* fileError = nullptr);
    // A job not ended finishes on the printer; into a file it writes nothing.
    ~CPrintJob();
    CPrintJob(const CPrintJob&) = delete;
    CPrintJob& operator=(const CPrintJob&) = delete;

    // Draws the current page, at the printer's resolution, the sheet's top-left at (0, 0).
    CDC* DC() const;
    // Ends the page and starts the next one.
    bool NewPage();
    // Finishes the document; false when the printer reported a failure or the PDF file could not
    // be written whole and put in place (FileError says why).
    bool End();
    std::error_code FileError() const;

private:
    struct Impl;
    explicit CPrintJob(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The framework's print and preview commands.
namespace PrintCommand {
constexpr int kFilePrint = 57607;
constexpr int kFilePrintDirect = 57608;
constexpr int kFilePrintPreview = 57609;
}  // namespace PrintCommand

// One print or preview run: the pages the document has, the page being drawn, the pages the
// preview shows side by side, and for printing the pages chosen and where they go.
struct CPrintInfo {
    int m_nMinPage = 1;
    int m_nMaxPage = 1;
    int m_nCurPage = 1;
    int m_nNumPreviewPages = 1;
    bool m_bPreview = false;
    bool m_bDirect = false;    // printing without the dialog, on the default printer
    int m_nFromPage = 0;       // the pages chosen in the dialog; 0: all
    int m_nToPage = 0;
    PRINTER_SETTINGS m_settings;
    // The PDF file the print dialog proposes for a print into a file (a name without folder lies
    // in the home folder); empty: the dialog's own.
    std::string m_proposedFile;
    // Why the print may not write the PDF file chosen (one of the open paper's own files), as a
    // line after the failure; empty, or no function, when it may.
    std::function<std::u16string(const std::string& file)> m_fileRefusal;
};

// The page and page count a preview reopens on after page setup from inside it.
struct PREVIEW_REOPEN_STATE {
    int reopen = 0;
    int page = 1;
    int pages = 1;
};

// A view as printing and its preview reach it.
class IPrintView {
public:
    virtual ~IPrintView() = default;
    // The sheet a page is drawn on, as it lies on the printer, in 1/100 mm; 0 × 0: nothing to print.
    virtual SIZE GetPrintSheet() const = 0;
    // Draws page m_nCurPage at the context's resolution, the sheet's top-left at (0, 0).
    virtual void OnPrint(CDC* dc, CPrintInfo* info) = 0;
    // The screen's own layout comes back after printing and after the preview.
    virtual void OnEndPrinting() {}
    virtual void OnEndPrintPreview() {}
    // Page setup from inside the preview: the page and count the next preview opens on.
    virtual void SetPreviewReopen(const PREVIEW_REOPEN_STATE&) {}
};

// The print dialog over the info's pages, starting on its printer and copies: true, with the
// printer (or PDF file), pages and copies chosen in the info, unless cancelled. The next dialog
// starts on the printer chosen.
bool RunPrintDialog(CPrintInfo* info);

// Prints the pages chosen (all by default) of the view; a printer that cannot start or fails is
// told in a box with the caption, a PDF file with its cause, and a PDF file the info refuses is
// refused before anything is written. False when not everything was printed.
bool PrintPages(IPrintView& view, CPrintInfo& info, const std::u16string& caption);
