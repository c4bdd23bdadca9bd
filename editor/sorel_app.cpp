/*
 * Runs the problem editor's application through start-up, its file commands, help, the batch
 * exports and exit. InitInstance keeps a fixed order: it parses the command line, then sets up the
 * splash, the profile, the search library, the editor servers, the settings and recent files, the
 * document, the main frame and the first paper, and for an export run it posts one batch message.
 * The command-line mode, the exit code and the settings-loaded flag set along the way are read
 * again by ExitInstance. File commands go through ShowWhatTheDocumentMade, so the views restart
 * only when the document's contents were replaced.
 */
#include "editor/sorel_app.h"

#include "base/default_fonts.h"
#include "base/system_checks.h"
#include "editor/print_file_access.h"
#include "editor/registration.h"
#include "editor/word_export.h"
#include "export/word_server/word_server.h"
#include "math/problem_editor_start.h"
#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "platform/utf8.h"

#include <QLibrary>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The search library's file, looked up in the program's own folder only.
constexpr char kSearchLibraryFile[] = "Zovivuva.dll";
// The profile value that remembers that the missing library was reported.
constexpr char kNoticeSection[] = "Options";
// This value stays 0 until the notice has been shown, and then it becomes 1. LoadSearchLibrary
// shows the notice only while the value reads 0, so the notice appears once per profile.
constexpr char kSearchLibraryNoticeValue[] = "SearchLibraryNoticeShown";

// Shows a modal box with the framework caption and a single OK button. It is used for start-up
// failures, a missing search entry and a recent file that has gone.
void StartupMessage(const char16_t* text)
{
    ShellMessageBox(text, SorelDocText::kFrameworkCaption, MB_OK);
}

}  // namespace

// For example, a title "a.qnp" gives "a.qnp - " followed by the application title. An empty title
// gives the application title alone, with no separator.
std::u16string FrameTitle(const std::u16string& documentTitle)
{
    if (documentTitle.empty())
        return SorelDocText::kApplicationTitle;
    return documentTitle + u" - " + SorelDocText::kApplicationTitle;
}

CSorelApp::CSorelApp(IPrintFileAccess& files, CSorelAppWindows& windows, SOREL_APP_ENVIRONMENT environment)
    : m_files(files), m_windows(windows), m_environment(std::move(environment))
{
}

CSorelApp::~CSorelApp() = default;

std::string CSorelApp::ProgramFolder() const
{
    // A bare program name has an empty parent, so the current folder "./" is used. For example,
    // "/opt/t/tarsel" gives "/opt/t/".
    const std::string folder = fs::path(m_environment.programPath).parent_path().string();
    return folder.empty() ? std::string("./") : folder + "/";
}

// Keeps only the first entry point found, in the order SearchProc20, SearchProc2, SearchProc, so
// at most one of the three pointers is non-null.
void CSorelApp::LoadSearchLibrary()
{
    m_searchLibrary = std::make_unique<QLibrary>(QString::fromStdString(ProgramFolder() + kSearchLibraryFile));
    if (!m_searchLibrary->load()) {
        // Dropping the object on a failed load keeps m_searchLibrary null, so ExitInstance has
        // nothing to unload.
        m_searchLibrary.reset();
        // On Linux the library is normally absent: the user is told once per installation, by a
        // notice that start-up does not wait on. An export run, which never searches, says
        // nothing, so a script reads only its export's messages; the notice waits for a window.
        if (CommandLineMode::IsExport(m_commandLineMode))
            return;
        // m_profile must already exist here: InitInstance creates it just before this call.
        if (m_profile->GetProfileInt(kNoticeSection, kSearchLibraryNoticeValue, 0) == 0) {
            ShellNotice(SorelAppText::kSearchLibraryMissing, SorelDocText::kFrameworkCaption, MB_OK);
            m_profile->WriteProfileInt(kNoticeSection, kSearchLibraryNoticeValue, 1);
            // The flag is flushed at once, so the mark is kept even if the program later ends
            // without saving its settings.
            m_profile->Flush();
        }
        return;
    }
    // resolve gives null for a symbol the library does not export, and the next name is then
    // tried.
    if (auto entry = m_searchLibrary->resolve("SearchProc20"))
        m_searchProc20 = reinterpret_cast<void*>(entry);
    else if (auto entry2 = m_searchLibrary->resolve("SearchProc2"))
        m_searchProc2 = reinterpret_cast<void*>(entry2);
    else if (auto entry3 = m_searchLibrary->resolve("SearchProc"))
        m_searchProc = reinterpret_cast<void*>(entry3);
    else
        StartupMessage(SorelAppText::kSearchEntryMissing);
}

bool CSorelApp::InitInstance(const std::vector<std::string>& parameters)
{
    // These are reset first, so any early return leaves ExitInstance reporting a failed start
    // (exit code 1).
    m_started = false;
    m_showCommand = SW_SHOWNORMAL;
    // tzset makes the C library take up the TZ value just set, so every later local-time
    // conversion in this process uses it instead of the system's zone.
    setenv("TZ", "JST-9", 1);
    tzset();

    // Returning here comes before the profile and the settings exist, so ExitInstance writes
    // nothing back.
    if (!IsSupportedWindowsVersion()) {
        StartupMessage(SorelAppText::kUnsupportedSystem);
        return false;
    }

    m_commandLine = CSorelCommandLineInfo();
    m_commandLine.ParseCommandLine(parameters);
    m_commandLineMode = m_commandLine.mode;
    // An export run never shows the splash, whatever the command line asked for.
    if (CommandLineMode::IsExport(m_commandLineMode))
        m_commandLine.showSplash = false;
    if (m_commandLine.showSplash)
        m_windows.ShowSplash();

    m_helpFilePath = ProgramFolder() + "Tarsel.CHM";
    // The profile must be created before LoadSearchLibrary, which reads and writes its notice
    // flag.
    m_profile = std::make_unique<CProfile>(m_environment.profilePath);
    LoadSearchLibrary();
    StartProblemEditorModel();

    CClassRegistry& registry = CClassRegistry::Instance();
    RegisterFigureEditorServer(registry, ProgramFolder());
    RegisterFormulaEditorServer(registry, ProgramFolder());

    m_recentFiles.ReadList(*m_profile);
    LoadSettings(*m_profile, &m_settings, &CDefaultFontTable::Instance(), m_environment.screenWidth,
                 m_environment.screenHeight);
    // This flag is set only after LoadSettings, and it gates the settings write in ExitInstance.
    m_settingsLoaded = true;
    if (m_settings.maximized)
        m_showCommand = SW_SHOWMAXIMIZED;

    m_document = std::make_unique<CSorelDoc>(m_files, *this);
    RegisterDocumentShellKeys(registry, m_environment.programPath, WideToCp932(SorelDocText::kApplicationTitle),
                              true);
    registry.Flush();

    // The || short-circuits: ProcessShellCommand runs only once the frame exists. The splash is
    // taken down on either failure.
    if (!m_windows.CreateMainFrame() || !ProcessShellCommand()) {
        m_windows.DestroySplash();
        return false;
    }

    // The opened paper loses its path and is marked changed, so a later Save goes through the Save
    // As dialog instead of writing over the file opened. The mode then falls back to ordinary.
    if (m_commandLineMode == CommandLineMode::kOpenCopy) {
        m_document->ClearPathName();
        m_document->SetTitle(SorelDocText::kUntitled);
        m_document->SetModifiedFlag(true);
        m_commandLineMode = CommandLineMode::kOrdinary;
    }

    // A word processor counts as installed while an automation server answers its ProgID; Word's
    // is our own unless another server was registered first.
    m_wordServer = RegisterWordServer([this](const std::string& path) { m_document->ShowWordDocument(path); });
    // This is checked after our own server has been registered, so the answer also counts that
    // server.
    m_wordInstalled = IsAutomationServerRegistered(kWordProgId);
    m_taroInstalled = IsAutomationServerRegistered(kIchitaroProgId);

    // An export run keeps the main frame hidden.
    if (CommandLineMode::IsExport(m_commandLineMode))
        m_showCommand = SW_HIDE;
    m_windows.ShowMainFrame(m_showCommand);
    m_windows.DestroySplash();

    // The mode is a bit set, but only one batch message is posted. Ichitaro wins over Word, Word
    // over HTML, and HTML over text.
    if (m_commandLineMode & CommandLineMode::kTaro)
        m_windows.PostToMainFrame(WM_BATCH_TARO);
    else if (m_commandLineMode & CommandLineMode::kWord)
        m_windows.PostToMainFrame(WM_BATCH_WORD);
    else if (m_commandLineMode & CommandLineMode::kHtml)
        m_windows.PostToMainFrame(WM_BATCH_HTML);
    else if (m_commandLineMode & CommandLineMode::kText)
        m_windows.PostToMainFrame(WM_BATCH_TEXT);
    m_started = true;
    return true;
}

// Opens the named paper or makes a new one. A failed open writes the name to stderr and returns
// false, which ends start-up.
bool CSorelApp::ProcessShellCommand()
{
    if (m_commandLine.shellCommand == CSorelCommandLineInfo::FileOpen) {
        if (m_document->OpenDocumentFile(m_commandLine.fileName)) {
            m_windows.InitialUpdateViews();
            return true;
        }
        const std::string message = "Tarsel: " + m_commandLine.fileName + ": the paper could not be opened\n";
        std::fputs(message.c_str(), stderr);
        return false;
    }
    const bool made = m_document->OnFileNew();
    if (made)
        m_windows.InitialUpdateViews();
    return made;
}

int CSorelApp::ExitInstance()
{
    if (m_searchLibrary) {
        m_searchLibrary->unload();
        m_searchLibrary.reset();
    }
    // These pointers pointed into the library just unloaded, so they are cleared together.
    m_searchProc20 = m_searchProc2 = m_searchProc = nullptr;
    // Settings that were never loaded are never written over the user's own.
    if (m_settingsLoaded && m_profile) {
        m_recentFiles.WriteList(*m_profile);
        SaveSettings(*m_profile, m_settings, CDefaultFontTable::Instance());
    }
    // A code already recorded wins even after a finished start; for example, a failed Word export
    // returns 10. With no recorded code, a finished start gives 0 and an unfinished one gives 1.
    if (m_exitCode != 0)
        return m_exitCode;
    return m_started ? 0 : kExitStartFailed;
}

void CSorelApp::OnFileNew()
{
    if (m_document)
        ShowWhatTheDocumentMade([this] { m_document->OnFileNew(); });
}

void CSorelApp::ShowWhatTheDocumentMade(const std::function<void()>& command)
{
    // The views start on the paper anew only when the command emptied the one they show: a New
    // or Open refused at the save question (or a save cancelled there) leaves them as they are,
    // a name-field edit under way still going with what was typed.
    const unsigned before = m_document->ContentsGeneration();
    // DeleteContents raises the generation, so any replacement of the contents shows up as a
    // changed count.
    command();
    if (m_document->ContentsGeneration() != before)
        m_windows.InitialUpdateViews();
}

void CSorelApp::OnFileOpen()
{
    SHELL_REQUEST dialog;
    dialog.kind = ShellRequestKind::OpenFile;
    dialog.title = SorelAppText::kOpenTitle;
    dialog.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST;
    dialog.filters = {
        {u"プリントファイル(*." + Utf8ToUtf16(kDefaultExtension) + u")", std::string("*.") + kDefaultExtension},
        {SorelDocText::kAllFiles, "*.*"},
    };
    // The lambda reads dialog by reference, which works because the command runs before this
    // function returns.
    if (ShellFileDialog(dialog) && m_document)
        ShowWhatTheDocumentMade([this, &dialog] { m_document->OpenDocumentFile(dialog.file); });
}

void CSorelApp::OnOpenRecentFile(int index)
{
    // An index outside the list's range does nothing.
    if (index < 0 || index >= m_recentFiles.GetSize())
        return;
    const std::string path = m_recentFiles.GetAt(index);
    std::error_code error;
    // The error_code overload reports an unreadable path as missing instead of throwing. A missing
    // file is reported and dropped from the list.
    if (!fs::exists(path, error)) {
        StartupMessage(SorelAppText::kFileNotFound);
        m_recentFiles.Remove(index);
        return;
    }
    if (m_document)
        ShowWhatTheDocumentMade([this, &path] { m_document->OpenDocumentFile(path); });
}

void CSorelApp::WinHelp(unsigned, unsigned command)
{
    // HELP_CONTEXT, and any command not listed below, shows a topic.
    UINT helpCommand = HH_DISPLAY_TOPIC;
    switch (command) {
    case HELP_CONTENTS: helpCommand = HH_DISPLAY_TOC; break;
    case HELP_HELPONHELP: helpCommand = HH_DISPLAY_SEARCH; break;
    case HELP_FINDER: helpCommand = HH_DISPLAY_INDEX; break;
    default: break;
    }
    ShellShowHelp(m_helpFilePath, helpCommand, SorelDocText::kApplicationTitle);
}

void CSorelApp::RunBatchExport(unsigned message)
{
    // HTML and text go to RunPageExport. Word and Ichitaro each take their own output path from
    // the command line.
    if (message == WM_BATCH_HTML || message == WM_BATCH_TEXT) {
        RunPageExport(message == WM_BATCH_HTML);
        return;
    }
    const bool word = message == WM_BATCH_WORD;
    const std::string& output = word ? m_commandLine.wordOutput : m_commandLine.taroOutput;
    bool exported = false;
    try {
        if (m_document)
            exported = word ? m_document->ExportWord(output) : m_document->ExportIchitaro(output);
    } catch (...) {
        // Any exception thrown by the exporter counts as a failed export.
        exported = false;
    }
    // A failed export run ends with its own code and says so, never with success.
    if (!exported) {
        // A code already set stays, so the first failure recorded decides the exit code.
        if (m_exitCode == 0)
            m_exitCode = word ? kExitWordFailed : kExitTaroFailed;
        const std::string text = std::string("Tarsel: the ") + (word ? "Word" : "Ichitaro") + " export to \"" +
                                 output + "\" could not be made\n";
        std::fputs(text.c_str(), stderr);
    }
}

void CSorelApp::RunPageExport(bool html)
{
    const std::string& output = html ? m_commandLine.htmlOutput : m_commandLine.textOutput;
    bool exported = false;
    try {
        // An empty output path counts as a failure without calling the exporter.
        if (m_document && !output.empty())
            exported = html ? m_document->ExportHtml(output) : m_document->ExportText(output);
    } catch (...) {
        exported = false;
    }
    if (!exported) {
        // HTML failure gives 30 and text failure gives 40, but only when no earlier code was
        // recorded.
        if (m_exitCode == 0)
            m_exitCode = html ? kExitHtmlFailed : kExitTextFailed;
        const std::string text = std::string("Tarsel: the ") + (html ? "HTML" : "text") + " export to \"" + output +
                                 "\" could not be made\n";
        std::fputs(text.c_str(), stderr);
    }
}
