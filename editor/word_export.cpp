// The Word and Ichitaro export commands and their drivers.
#include "editor/word_export.h"

#include "base/property_records.h"
#include "editor/command_line.h"
#include "editor/sorel_doc.h"
#include "export/automation_wrappers.h"
#include "export/export_temp_files.h"
#include "export/taro_writer.h"
#include "export/word_server/word_server.h"
#include "export/word_writer.h"
#include "nodes/edit_print.h"
#include "platform/shell.h"
#include "platform/utf8.h"
#include "printfile/print_messages.h"
#include "printfile/side_file_names.h"
#include "view/render_settings.h"

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

// The item of Ichitaro's environment options that maps the keyboard as the JW word processor
// did; it is off while the export types into Ichitaro.
constexpr char16_t kJwKeyOption[] = u"JW型ｷｰ割付";
// Ichitaro's quit mode and the window state that shows the word processors maximized.
constexpr int kIchitaroQuitMode = 3;
constexpr int kWindowStateMaximized = 1;

struct EXPORT_WORDS {
    bool word;
    const char* progId;
    const char16_t* title;
    const char16_t* filter;
    const char* extension;  // without its point
    const char16_t* startFailed;
    const char16_t* progress;
    int failureCode;
    int quitMode;  // the command-line mode that quits the word processor after the export
};

const EXPORT_WORDS kWordWords{true,
                              kWordProgId,
                              SorelDocText::kSaveWordTitle,
                              SorelDocText::kWordFilter,
                              "docx",
                              SorelDocText::kWordStartFailed,
                              SorelDocText::kWordProgress,
                              10,
                              CommandLineMode::kWordQuit};
const EXPORT_WORDS kIchitaroWords{false,
                                  kIchitaroProgId,
                                  SorelDocText::kSaveIchitaroTitle,
                                  SorelDocText::kIchitaroFilter,
                                  "jtd",
                                  SorelDocText::kIchitaroStartFailed,
                                  SorelDocText::kIchitaroProgress,
                                  20,
                                  CommandLineMode::kTaroQuit};

// The writer is not there: the export cannot fill the document.
class WriterMissing : public std::runtime_error {
public:
    WriterMissing() : std::runtime_error("no document writer") {}
};

// The wait cursor and the progress window of one export, ended on every way out.
class ExportScope {
public:
    ExportScope(CSorelDocHost& host, const EXPORT_WORDS& words) : m_host(host)
    {
        m_window = host.ShowConvertProgress(SorelDocText::kApplicationTitle, words.progress);
    }
    ~ExportScope()
    {
        if (m_waiting)
            m_host.EndWaitCursor();
        m_window.reset();
    }
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;

    void BeginWait()
    {
        m_host.BeginWaitCursor();
        m_waiting = true;
    }
    IConvertProgress& Progress() { return m_window ? *m_window : m_none; }

private:
    CSorelDocHost& m_host;
    std::unique_ptr<IConvertProgress> m_window;
    NoProgress m_none;
    bool m_waiting = false;
};

// The word processors lose the name fields of a paper in columns.
bool TwoColumnsWithNameFields(const CEditPrint& root)
{
    if (root.m_geometry.columnCount <= 1)
        return false;
    for (int page = 1; page <= CEditPrint::kMaxPages; ++page)
        if (root.IsPageFlagged(page))
            return true;
    return false;
}

// Runs a step whose refusal by the word processor the driver passes over (showing the window,
// restoring an option, quitting): the export's result does not depend on it.
template <typename Step>
void Quietly(Step step)
{
    try {
        step();
    } catch (const COleDispatchException&) {
    } catch (const COleException&) {
    }
}

}  // namespace

WORD_PROCESSOR_WRITERS& WordProcessorWriters()
{
    static WORD_PROCESSOR_WRITERS writers{ExportWordDocument, ExportIchitaroDocument};
    return writers;
}

bool IsFileInUse(const std::string& path)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return errno != ENOENT;
    ::close(file);
    return false;
}

bool CSorelDoc::OnUpdateSaveWord() const { return IsAutomationServerRegistered(kWordProgId); }

bool CSorelDoc::OnUpdateSaveIchitaro() const { return IsAutomationServerRegistered(kIchitaroProgId); }

void CSorelDoc::ExportMessage(const std::u16string& text, unsigned style) const
{
    if (m_host.GetCommandLineMode() & (CommandLineMode::kWord | CommandLineMode::kTaro)) {
        const std::string line = "Tarsel: " + Utf16ToUtf8(text) + "\n";
        std::fputs(line.c_str(), stderr);
        return;
    }
    ShellMessageBox(text, SorelDocText::kApplicationTitle, style);
}

std::string CSorelDoc::AskExportTarget(bool word)
{
    const EXPORT_WORDS& words = word ? kWordWords : kIchitaroWords;
    std::string proposed = ProposedName(words.extension);
    for (;;) {
        SHELL_REQUEST dialog;
        dialog.kind = ShellRequestKind::SaveFile;
        dialog.title = words.title;
        dialog.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        dialog.defaultExtension = words.extension;
        dialog.file = proposed;
        dialog.filters = {{words.filter, std::string("*.") + words.extension}, {SorelDocText::kAllFiles, "*.*"}};
        if (!ShellFileDialog(dialog))
            return {};
        // A file in use, read-only or the paper's own counts as in use until the user gives up,
        // chooses another name or frees it and tries again.
        int choice = kFileInUseRetry;
        while (choice == kFileInUseRetry) {
            if (ExportTargetRefusal(dialog.file).empty() && !IsFileInUse(dialog.file))
                return dialog.file;
            choice = m_host.FileInUseDialog(SorelDocText::kApplicationTitle);
        }
        if (choice == IDCANCEL)
            return {};
        proposed = dialog.file;  // rename: the dialog again
    }
}

bool CSorelDoc::RefusesExportTarget(const std::string& path) const
{
    std::u16string refusal = MissingFolderRefusal(path);
    if (refusal.empty())
        refusal = ExportTargetRefusal(path);
    if (refusal.empty())
        return false;
    ExportMessage(std::u16string(SorelDocText::kSaveFailed) + u"\n" + refusal, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void CSorelDoc::OnFileSaveWord() { OnFileSaveWordProcessor(true); }

void CSorelDoc::OnFileSaveIchitaro() { OnFileSaveWordProcessor(false); }

void CSorelDoc::OnFileSaveWordProcessor(bool word)
{
    if (!m_root)
        return;
    if (TwoColumnsWithNameFields(*m_root))
        ExportMessage(SorelDocText::kTwoColumnNameField, MB_OK | MB_ICONINFORMATION);
    const std::string path = AskExportTarget(word);
    if (path.empty())
        return;
    if (word)
        ExportWord(path);
    else
        ExportIchitaro(path);
}

void CSorelDoc::WriteWordDocument(CEditPrint* root, CWordDispatch& document, XML_BUILD_CONTEXT& context,
                                  IConvertProgress& progress)
{
    const WordDocumentWriter& writer = WordProcessorWriters().word;
    if (!writer || !root)
        throw WriterMissing();
    writer(*root, document, context, ProblemEditorRenderOptions(), progress);
}

void CSorelDoc::WriteIchitaroDocument(CEditPrint* root, CTaroDispatch& library, XML_BUILD_CONTEXT& context,
                                      IConvertProgress& progress)
{
    const IchitaroDocumentWriter& writer = WordProcessorWriters().ichitaro;
    if (!writer || !root)
        throw WriterMissing();
    writer(*root, library, context, ProblemEditorRenderOptions(), progress);
}

// One word processor as an export drives it: started, given a new document that the paper's
// writer fills, saved, and then shown maximized or quit, also after a failure.
class IWordProcessorSession {
public:
    virtual ~IWordProcessorSession() = default;
    virtual bool Start() = 0;
    virtual void NewDocument() = 0;
    virtual void Write(CSorelDoc& paper, XML_BUILD_CONTEXT& context, IConvertProgress& progress) = 0;
    virtual void Save(const std::string& path) = 0;
    virtual void Finish(bool quit) = 0;
};

namespace {

class WordSession final : public IWordProcessorSession {
public:
    bool Start() override { return m_word.CreateDispatch(kWordProgId); }
    void NewDocument() override
    {
        m_word.SetVisible(FALSE);
        m_documents.AttachDispatch(m_word.GetDocuments());
        VARIANT templateName = VARIANT::Missing();
        VARIANT newTemplate = VARIANT::Missing();
        m_document.AttachDispatch(m_documents.AddDocument(&templateName, &newTemplate));
    }
    void Write(CSorelDoc& paper, XML_BUILD_CONTEXT& context, IConvertProgress& progress) override
    {
        paper.WriteWordDocument(paper.GetRoot(), m_document, context, progress);
    }
    void Save(const std::string& path) override
    {
        VARIANT fileName = VARIANT::String(Utf8ToUtf16(path));
        VARIANT missing[10];
        for (VARIANT& argument : missing)
            argument = VARIANT::Missing();
        m_document.SaveAs({&fileName, &missing[0], &missing[1], &missing[2], &missing[3], &missing[4], &missing[5],
                           &missing[6], &missing[7], &missing[8], &missing[9]});
    }
    void Finish(bool quit) override
    {
        if (!quit) {
            Quietly([&] { m_word.SetVisible(TRUE); });
            Quietly([&] { m_word.SetWindowState(kWindowStateMaximized); });
        }
        m_document.ReleaseDispatch();
        m_documents.ReleaseDispatch();
        if (quit)
            Quietly([&] {
                VARIANT saveChanges = VARIANT::Missing();
                VARIANT originalFormat = VARIANT::Missing();
                VARIANT routeDocument = VARIANT::Missing();
                m_word.Quit(&saveChanges, &originalFormat, &routeDocument);
            });
        m_word.ReleaseDispatch();
    }

private:
    CWordDispatch m_word;
    CWordDispatch m_documents;
    CWordDispatch m_document;
};

class IchitaroSession final : public IWordProcessorSession {
public:
    bool Start() override { return m_taro.CreateDispatch(kIchitaroProgId); }
    void NewDocument() override
    {
        m_taro.SetVisible(FALSE);
        m_library.AttachDispatch(m_taro.GetTaroLibrary());
        m_library.WarningMode(false);
        m_library.NewDocument();
        m_taro.SetVisible(FALSE);
        // The keyboard option is turned off for the export; a failure here leaves it alone.
        Quietly([&] {
            VARIANT environment = m_library.GetOptionEnvironment();
            if (!ChangeVariantType(environment, VT_DISPATCH) || !environment.pdispVal)
                return;
            m_options.AttachDispatch(environment.pdispVal);
            VARIANT value = m_options.GetItem(VARIANT::String(kJwKeyOption));
            if (!ChangeVariantType(value, VT_I4))
                return;
            m_savedKeyOption = value.lVal;
            if (m_savedKeyOption != 0) {
                m_options.SetItem(VARIANT::String(kJwKeyOption), VARIANT::Long(0));
                m_library.OptionEnvironment(VARIANT::Object(m_options.m_lpDispatch));
            }
        });
    }
    void Write(CSorelDoc& paper, XML_BUILD_CONTEXT& context, IConvertProgress& progress) override
    {
        paper.WriteIchitaroDocument(paper.GetRoot(), m_library, context, progress);
    }
    void Save(const std::string& path) override { m_library.SaveDocument(VARIANT::String(Utf8ToUtf16(path))); }
    void Finish(bool quit) override
    {
        // The keyboard option goes back to what it was, also after a failure.
        if (m_savedKeyOption != 0)
            Quietly([&] {
                m_options.SetItem(VARIANT::String(kJwKeyOption), VARIANT::Long(m_savedKeyOption));
                m_library.OptionEnvironment(VARIANT::Object(m_options.m_lpDispatch));
            });
        m_options.ReleaseDispatch();
        if (!quit) {
            Quietly([&] { m_library.WarningMode(true); });
            Quietly([&] { m_taro.SetVisible(TRUE); });
            Quietly([&] { m_taro.SetWindowState(kWindowStateMaximized); });
        }
        m_library.ReleaseDispatch();
        if (quit)
            Quietly([&] { m_taro.Quit(VARIANT::Long(kIchitaroQuitMode)); });
        m_taro.ReleaseDispatch();
    }

private:
    CTaroDispatch m_taro;
    CTaroDispatch m_library;
    CTaroDispatch m_options;
    int m_savedKeyOption = 0;
};

}  // namespace

bool CSorelDoc::ExportWord(const std::string& path)
{
    WordSession word;
    return ExportToWordProcessor(path, true, word);
}

bool CSorelDoc::ExportIchitaro(const std::string& path)
{
    IchitaroSession ichitaro;
    return ExportToWordProcessor(path, false, ichitaro);
}

bool CSorelDoc::ExportToWordProcessor(const std::string& path, bool word, IWordProcessorSession& session)
{
    const EXPORT_WORDS& words = word ? kWordWords : kIchitaroWords;
    ExportScope scope(m_host, words);
    if (!m_root || RefusesName(path, PaperWrite::WordProcessor) || RefusesExportTarget(path))
        return false;
    // A command-line run calls the driver without the command's warning, and shows no box: the
    // warning goes to the error stream.
    if ((m_host.GetCommandLineMode() & (CommandLineMode::kWord | CommandLineMode::kTaro)) &&
        TwoColumnsWithNameFields(*m_root))
        ExportMessage(SorelDocText::kTwoColumnNameField, MB_OK | MB_ICONINFORMATION);
    if (!m_host.CommitPendingEdit())
        return false;
    scope.BeginWait();
    if (!session.Start()) {
        ExportMessage(words.startFailed, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const bool quit = (m_host.GetCommandLineMode() & words.quitMode) == words.quitMode;
    bool result = false;
    try {
        session.NewDocument();
        // A writer stopped by a refused call fails the export as a failed save does, but what it
        // wrote is still saved.
        std::optional<std::u16string> writeFailure;
        try {
            XML_BUILD_CONTEXT context{};
            session.Write(*this, context, scope.Progress());
        } catch (const COleDispatchException& error) {
            writeFailure = error.m_strDescription;
        } catch (const COleException&) {
            writeFailure = std::u16string();
        }
        session.Save(path);
        if (writeFailure) {
            m_host.SetExitCode(words.failureCode);
            if (!writeFailure->empty())
                ExportMessage(*writeFailure, MB_OK | MB_ICONEXCLAMATION);
        }
        result = !writeFailure;
    } catch (const CExportFileException& failure) {
        // A file of the export's own that could not be written would leave a document without
        // the formulas or pictures it carried: nothing is saved, and the cause is told.
        m_host.SetExitCode(words.failureCode);
        ExportMessage(std::u16string(SorelDocText::kSaveFailed) + u"\n" + Utf8ToUtf16(path) + u"\n" +
                          TemporaryFolderFailureText(failure.Folder(), failure.Error()),
                      MB_OK | MB_ICONEXCLAMATION);
    } catch (const COleDispatchException& error) {
        m_host.SetExitCode(words.failureCode);
        ExportMessage(error.m_strDescription, MB_OK | MB_ICONEXCLAMATION);
    } catch (...) {
        m_host.SetExitCode(words.failureCode);
    }
    session.Finish(quit);
    return result;
}

void CSorelDoc::ShowWordDocument(const std::string& path) const
{
    if (!OpenWithDesktop(path))
        ExportMessage(SorelDocText::kWordSavedAt + Utf8ToUtf16(path), MB_OK | MB_ICONINFORMATION);
}

