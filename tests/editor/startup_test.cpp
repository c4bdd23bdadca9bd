// Start-up and exit: each command-line form gives its open, batch or error path and exit code;
// settings are written back only when they were read; the search library is found only in the
// program's folder.
#include "editor/sorel_app.h"

#include "tests/editor/fake_print_files.h"
#include "tests/editor/shell_answers.h"

#include "export/automation_wrappers.h"
#include "nodes/edit_print.h"
#include "tests/support/recording_server.h"
#include "platform/profile.h"
#include "platform/utf8.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Stands in for the windowing layer. Every window call is stored as a short string in the order it
// came, so a test can compare the whole start-up sequence at once. Posted messages and the last
// frame title are kept apart from the calls, and frameCreates lets a test make frame creation
// fail.
class RecordingWindows : public CSorelAppWindows {
public:
    void ShowSplash() override { calls.push_back("splash"); }
    void DestroySplash() override { calls.push_back("destroy splash"); }
    bool CreateMainFrame() override
    {
        calls.push_back("create frame");
        return frameCreates;
    }
    // The show value is part of the string: plain starts expect "show 1", a stored Maximized
    // setting expects "show 3", and export runs expect "show 0".
    void ShowMainFrame(int show) override { calls.push_back("show " + std::to_string(show)); }
    void PostToMainFrame(unsigned message) override { posted.push_back(message); }
    void SetFrameTitle(const std::u16string& title) override { this->title = title; }

    bool frameCreates = true;
    std::u16string title;
    std::vector<std::string> calls;
    std::vector<unsigned> posted;
};

// Each test gets its own temporary folder. The class registry file, the settings file and the
// program path all point into it, so no test reads what another wrote.
class StartupTest : public ::testing::Test {
protected:
    StartupTest()
    {
        CClassRegistry::UseFile(Path("classes.ini"));
        // The program path decides where the help file and the search library are looked for. With
        // "bin/Tarsel" that folder is bin, which is why bin is created here.
        m_environment.programPath = Path("bin/Tarsel");
        m_environment.profilePath = Path("Tarsel.ini");
        fs::create_directories(Path("bin"));
    }
    // Resets the registry file so the registry no longer points into this test's temporary folder
    // once that folder is removed.
    ~StartupTest() override { CClassRegistry::UseFile(""); }

    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    // Writes the smallest content the tests treat as a readable paper and returns its full path.
    // Calling it again with the same name rewrites the file, which lets a loop start each pass
    // from a fresh input.
    std::string Paper(const std::string& name)
    {
        WriteWholeFile(Path(name), "QNPRINT\npaper\n\n");
        return Path(name);
    }
    // True when the call string appears anywhere in the recorded calls, whatever its position.
    bool Has(const std::string& call) const
    {
        return std::find(m_windows.calls.begin(), m_windows.calls.end(), call) != m_windows.calls.end();
    }

    // Declared first, so it is destroyed last, after the members that may still refer to files
    // inside it.
    QTemporaryDir m_dir;
    SOREL_APP_ENVIRONMENT m_environment;
    // Shared by tests that never look at exports. Tests that check the exported list build their
    // own instance for each run.
    FakePrintFiles m_files;
    RecordingWindows m_windows;
    ShellAnswers m_shell;
};

}  // namespace

// The switch sets mode: k1 gives 1, w gives 2, t gives 4, html gives 16 and text gives 32, and a q
// suffix adds 8 (w gives 2, wq gives 10; t gives 4, tq gives 12). The two names after a switch
// fill the input and the output; anything that is not an exact switch counts as a file name.
TEST(CommandLine, SwitchesAndFilesFromATable)
{
    struct Case {
        std::vector<std::string> parameters;
        int mode;
        const char* file;
        const char* word;
        const char* taro;
        const char* page = "";  // the HTML or text output
    } const cases[] = {
        {{}, 0, "", "", ""},
        {{"/home/t/a.qns"}, 0, "/home/t/a.qns", "", ""},
        {{"/k1", "a.qns"}, 1, "a.qns", "", ""},
        {{"-k1", "a.qns"}, 1, "a.qns", "", ""},
        {{"/w", "in.qns", "out.doc"}, 2, "in.qns", "out.doc", ""},
        {{"-wq", "in.qns", "out.doc"}, 10, "in.qns", "out.doc", ""},
        {{"/t", "in.qns", "out.jtd"}, 4, "in.qns", "", "out.jtd"},
        {{"/tq", "in.qns", "out.jtd"}, 12, "in.qns", "", "out.jtd"},
        {{"in.qns", "/w", "out.doc"}, 2, "in.qns", "", ""},    // the switch resets the counter
        {{"/W", "in.qns", "out.doc"}, 0, "/W", "", ""},         // case-sensitive: a file name
        {{"/w", "/t", "in.qns", "out"}, 4, "in.qns", "", "out"},  // the last switch wins
        {{"/w", "in.qns", "out.doc", "extra"}, 2, "in.qns", "out.doc", ""},
        {{"-x", "a"}, 0, "-x", "", ""},
        {{"-html", "in.qns", "out.htm"}, 16, "in.qns", "", "", "out.htm"},
        {{"/text", "in.qns", "out.txt"}, 32, "in.qns", "", "", "out.txt"},
        {{"-HTML", "a"}, 0, "-HTML", "", ""},
    };
    // Each row is parsed by a fresh object, and its first parameter labels any failure.
    for (const Case& c : cases) {
        CSorelCommandLineInfo info;
        info.ParseCommandLine(c.parameters);
        const std::string label = c.parameters.empty() ? "(none)" : c.parameters[0];
        EXPECT_EQ(info.mode, c.mode) << label;
        EXPECT_EQ(info.fileName, c.file) << label;
        // A non-empty file name asks for an open, and an empty one for a new paper.
        EXPECT_EQ(info.shellCommand, *c.file ? CSorelCommandLineInfo::FileOpen : CSorelCommandLineInfo::FileNew) << label;
        EXPECT_EQ(info.wordOutput, c.word) << label;
        EXPECT_EQ(info.taroOutput, c.taro) << label;
        // No row sets both page outputs, so their concatenation equals the one expected value, or
        // is empty.
        EXPECT_EQ(info.htmlOutput + info.textOutput, c.page) << label;
    }
}

// Shows the full interactive order: the splash comes before the frame is created and is destroyed
// only after the frame is shown.
TEST_F(StartupTest, WithoutParametersANewPaperIsShown)
{
    CSorelApp app(m_files, m_windows, m_environment);
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(m_windows.calls, (std::vector<std::string>{"splash", "create frame", "show 1", "destroy splash"}));
    EXPECT_TRUE(m_windows.posted.empty());
    EXPECT_EQ(app.GetDocument()->GetTitle(), u"無題");
    // The frame shows the paper's name before the application title.
    EXPECT_EQ(m_windows.title, u"無題 - Lumetra　生物 - 問題作成エディタ");
    // The help path is the program path with ".CHM" appended, in the program's folder.
    EXPECT_EQ(app.HelpFilePath(), Path("bin/Tarsel.CHM"));
    // No search library beside the program: said by a notice that start-up does not wait on.
    EXPECT_EQ(m_shell.Messages(), std::vector<std::u16string>{u"再検索用ＤＬＬが見つかりません。"});
    // The missing-library notice is the first shell request and is modeless.
    EXPECT_TRUE(m_shell.requests.at(0).modeless);
    EXPECT_EQ(app.ExitInstance(), 0);

    // The registrations and the settings were written.
    std::string value;
    // An empty value name reads the default value of the ".qns" key, so true means the extension
    // was registered during start-up.
    EXPECT_TRUE(CClassRegistry::Instance().QueryValue(".qns", "", &value));
    // The settings are read back from the file after exit. The -1 defaults tell a missing key
    // apart from a stored 0.
    CProfile profile(m_environment.profilePath);
    EXPECT_EQ(profile.GetProfileInt("Options", "WritingMode", -1), 0);
    EXPECT_EQ(profile.GetProfileInt("Settings", "Zoom", -1), 100);
}

// The inner scope ends the writing CProfile before the application opens the same file.
TEST_F(StartupTest, TheMaximizedSettingMaximizesTheWindow)
{
    {
        CProfile profile(m_environment.profilePath);
        profile.WriteProfileInt("Options", "Maximized", 1);
    }
    CSorelApp app(m_files, m_windows, m_environment);
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_TRUE(Has("show 3"));
    app.ExitInstance();
}

// The paper handed over with -k1 is loaded as a modified document with no path, is kept off the
// recent-file list and is then deleted. The reported command-line mode is 0 after start, although
// parsing -k1 alone gives 1.
TEST_F(StartupTest, K1OpensAnUntitledModifiedCopyAndDeletesTheFile)
{
    const std::string paper = Paper("handed.qnp");
    CSorelApp app(m_files, m_windows, m_environment);
    ASSERT_TRUE(app.InitInstance({"-k1", paper}));
    CSorelDoc* doc = app.GetDocument();
    EXPECT_EQ(doc->GetTitle(), u"無題");
    EXPECT_EQ(m_windows.title, u"無題 - Lumetra　生物 - 問題作成エディタ");
    EXPECT_TRUE(doc->GetPathName().empty());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(app.GetCommandLineMode(), 0);
    EXPECT_EQ(app.RecentFiles().GetSize(), 0);
    EXPECT_FALSE(fs::exists(paper));
    app.ExitInstance();
}

TEST_F(StartupTest, AnOpenedPaperNamesTheFrame)
{
    const std::string paper = Paper("biology.qnp");
    CSorelApp app(m_files, m_windows, m_environment);
    ASSERT_TRUE(app.InitInstance({paper}));
    EXPECT_EQ(m_windows.title, u"biology.qnp - Lumetra　生物 - 問題作成エディタ");
    // Starting a new paper puts the untitled name back in front of the frame title.
    app.OnFileNew();
    EXPECT_EQ(m_windows.title, u"無題 - Lumetra　生物 - 問題作成エディタ");
    app.ExitInstance();
}

// All runs share one settings path and one shell recorder. After two export runs that raise
// nothing, three plain starts still produce a single notice, so only the first plain start shows
// it.
TEST_F(StartupTest, TheMissingSearchLibraryIsReportedOncePerInstallation)
{
    // An export run, which never searches, does not report it and does not count as telling the
    // user.
    for (const char* sw : {"/w", "-text"}) {
        // A fresh window recorder for each run keeps the recorded calls of one run out of the
        // next.
        RecordingWindows windows;
        CSorelApp app(m_files, windows, m_environment);
        ASSERT_TRUE(app.InitInstance({sw, Paper("in.qnp"), Path("out.doc")})) << sw;
        app.ExitInstance();
        EXPECT_TRUE(m_shell.Messages().empty()) << sw;
    }
    for (int start = 0; start < 3; ++start) {
        RecordingWindows windows;
        CSorelApp app(m_files, windows, m_environment);
        ASSERT_TRUE(app.InitInstance({}));
        app.ExitInstance();
    }
    EXPECT_EQ(m_shell.Messages(), std::vector<std::u16string>{u"再検索用ＤＬＬが見つかりません。"});
}

// An export run skips the splash, keeps its frame hidden with "show 0" and posts one batch message
// instead of exporting during start-up. Unlike -k1, it leaves the input file in place.
TEST_F(StartupTest, ExportRunsStayHiddenAndPostTheirMessage)
{
    struct Case {
        const char* sw;
        unsigned message;
    } const cases[] = {{"/w", WM_BATCH_WORD}, {"/wq", WM_BATCH_WORD}, {"-t", WM_BATCH_TARO}, {"/tq", WM_BATCH_TARO}};
    for (const Case& c : cases) {
        RecordingWindows windows;
        CSorelApp app(m_files, windows, m_environment);
        ASSERT_TRUE(app.InitInstance({c.sw, Paper("in.qnp"), Path("out.doc")})) << c.sw;
        EXPECT_EQ(windows.calls, (std::vector<std::string>{"create frame", "show 0", "destroy splash"})) << c.sw;
        EXPECT_EQ(windows.posted, std::vector<unsigned>{c.message}) << c.sw;
        EXPECT_TRUE(fs::exists(Path("in.qnp")));
        app.ExitInstance();
    }
}

TEST_F(StartupTest, AFailedExportEndsWithItsCodeAndASuccessfulOneWithZero)
{
    struct Case {
        const char* sw;
        unsigned message;
        bool serverAndWriter;
        int exitCode;
        const char* reported;  // on the error stream
    } const cases[] = {
        {"/w", WM_BATCH_WORD, false, 10, "ワードが起動できません。"},
        {"/wq", WM_BATCH_WORD, false, 10, "ワードが起動できません。"},
        {"/t", WM_BATCH_TARO, false, 20, "一太郎が起動できません。"},
        {"/tq", WM_BATCH_TARO, false, 20, "一太郎が起動できません。"},
        {"/wq", WM_BATCH_WORD, true, 0, ""},
    };
    for (const Case& c : cases) {
        // The recording server logs each automation call. "Documents" and "Add" are set to return
        // objects so that an export can get as far as saving.
        auto server = std::make_shared<CRecordingServer>();
        server->ReturnsObject("Documents");
        server->ReturnsObject("Add");
        std::unique_ptr<CAutomationRegistration> registration;
        // The writers are global, so they are saved here and restored after each run.
        const WORD_PROCESSOR_WRITERS formerWriters = WordProcessorWriters();
        if (c.serverAndWriter) {
            registration = std::make_unique<CAutomationRegistration>(kWordProgId, server->Factory());
            // A writer that does nothing lets the export go straight on to the save and the quit
            // that the transcript is checked for.
            WordProcessorWriters().word = [](CEditPrint&, CWordDispatch&, XML_BUILD_CONTEXT&, const RENDER_OPTIONS&, IConvertProgress&) {};
        } else {
            // A Word that cannot be started, in place of the program's own server.
            registration = std::make_unique<CAutomationRegistration>(kWordProgId,
                                                                     [] { return std::shared_ptr<IDispatch>(); });
        }
        RecordingWindows windows;
        CSorelApp app(m_files, windows, m_environment);
        ASSERT_TRUE(app.InitInstance({c.sw, Paper("in.qnp"), Path("out")}));
        // Both branches register kWordProgId, so the word processor is reported as installed each
        // time. Nothing registers the other program, so the /t rows fail with 20.
        EXPECT_TRUE(app.WordInstalled());
        EXPECT_FALSE(app.TaroInstalled());
        testing::internal::CaptureStderr();
        app.RunBatchExport(c.message);
        const std::string errors = testing::internal::GetCapturedStderr();
        WordProcessorWriters() = formerWriters;
        // The code chosen by the batch run is returned by ExitInstance: 10 when the word processor
        // cannot be started, 20 for the other program, 0 on success.
        EXPECT_EQ(app.ExitInstance(), c.exitCode) << c.sw;
        EXPECT_EQ(errors.empty(), c.exitCode == 0) << errors;
        // In the successful row reported is empty, and find("") returns 0, so this check passes
        // whenever the other checks do.
        EXPECT_NE(errors.find(c.reported), std::string::npos) << errors;
        if (c.serverAndWriter) {
            const std::vector<std::string> calls = server->Transcript();
            ASSERT_GE(calls.size(), 2u);
            // The save names the requested output and is the next-to-last call; the quit with
            // three missing arguments comes last.
            EXPECT_EQ(calls[calls.size() - 2].find("3.SaveAs call(&\"" + Path("out") + "\""), 0u) << calls[calls.size() - 2];
            EXPECT_EQ(calls.back(), "1.Quit call(&missing, &missing, &missing)");
        }
    }
}

TEST_F(StartupTest, HtmlAndTextRunsExportWithoutWindowAndTheExitCodeSaysWhetherTheyDid)
{
    struct Case {
        std::vector<std::string> parameters;
        unsigned message;
        const char* exported;  // what the print-file access was asked for, or empty
        int exitCode;
    } const cases[] = {
        {{"-html", Paper("in.qnp"), Path("out.htm")}, WM_BATCH_HTML, "html:", 0},
        {{"/text", Paper("in.qnp"), Path("out.txt")}, WM_BATCH_TEXT, "text:", 0},
        {{"-html", Paper("in.qnp")}, WM_BATCH_HTML, "", kExitHtmlFailed},  // no output named
        {{"-text", Paper("in.qnp")}, WM_BATCH_TEXT, "", kExitTextFailed},
    };
    for (const Case& c : cases) {
        RecordingWindows windows;
        FakePrintFiles files;
        CSorelApp app(files, windows, m_environment);
        ASSERT_TRUE(app.InitInstance(c.parameters));
        EXPECT_EQ(windows.posted, std::vector<unsigned>{c.message});
        EXPECT_EQ(windows.calls, (std::vector<std::string>{"create frame", "show 0", "destroy splash"}));
        testing::internal::CaptureStderr();
        app.RunBatchExport(c.message);
        const std::string errors = testing::internal::GetCapturedStderr();
        // On success the fake records the format prefix followed by the output path, for example
        // "html:" plus the path of out.htm.
        const std::string expected = *c.exported ? c.exported + c.parameters[2] : std::string();
        EXPECT_EQ(files.exported.empty() ? std::string() : files.exported.back(), expected);
        EXPECT_EQ(app.ExitInstance(), c.exitCode) << c.parameters[0];
        EXPECT_EQ(errors.empty(), c.exitCode == 0) << errors;
    }
}

TEST_F(StartupTest, ARunNeverExportsOntoItsInputOrAReadOnlyFile)
{
    auto server = std::make_shared<CRecordingServer>();
    server->ReturnsObject("Documents");
    server->ReturnsObject("Add");
    CAutomationRegistration registration(kWordProgId, server->Factory());
    const WORD_PROCESSOR_WRITERS formerWriters = WordProcessorWriters();
    WordProcessorWriters().word = [](CEditPrint&, CWordDispatch&, XML_BUILD_CONTEXT&, const RENDER_OPTIONS&, IConvertProgress&) {};
    const std::string readOnly = Path("read-only.out");
    WriteWholeFile(readOnly, "kept");
    // Mode 0444 leaves the file readable but not writable, so any export onto it would have to
    // overwrite a protected file.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    struct Case {
        const char* sw;
        unsigned message;
        int exitCode;
    } const cases[] = {
        {"-html", WM_BATCH_HTML, kExitHtmlFailed},
        {"-text", WM_BATCH_TEXT, kExitTextFailed},
        {"-wq", WM_BATCH_WORD, 10},
    };
    for (const Case& c : cases) {
        // Each format is tried twice: once with the output equal to the input, and once onto the
        // read-only file.
        for (const bool ontoInput : {true, false}) {
            SCOPED_TRACE(std::string(c.sw) + (ontoInput ? " onto the input" : " onto a read-only file"));
            const std::string input = Paper("in.qnp");
            const std::string output = ontoInput ? input : readOnly;
            RecordingWindows windows;
            FakePrintFiles files;
            CSorelApp app(files, windows, m_environment);
            ASSERT_TRUE(app.InitInstance({c.sw, input, output}));
            // Cleared after start-up, so an empty transcript later shows that the export itself
            // made no automation call at all.
            server->ClearTranscript();
            testing::internal::CaptureStderr();
            app.RunBatchExport(c.message);
            const std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_EQ(app.ExitInstance(), c.exitCode);
            EXPECT_NE(errors.find("could not be made"), std::string::npos) << errors;
            EXPECT_TRUE(files.exported.empty());
            EXPECT_TRUE(server->Transcript().empty());
            // The input and the read-only file must both keep their exact bytes after the refused
            // export.
            EXPECT_EQ(ReadWholeFile(input), "QNPRINT\npaper\n\n");
            EXPECT_EQ(ReadWholeFile(readOnly), "kept");
        }
    }
    WordProcessorWriters() = formerWriters;
}

// Three start forms meet an unreadable input: a missing file in a plain start, a non-paper in a
// word export, and a non-paper handed over with -k1. Each must fail start-up, report the open
// failure on the error stream and post nothing.
TEST_F(StartupTest, AnInputThatCannotBeOpenedEndsTheRunWithAnError)
{
    WriteWholeFile(Path("broken.qnp"), "not a paper");
    for (const std::vector<std::string>& parameters :
         {std::vector<std::string>{Path("missing.qnp")}, std::vector<std::string>{"/w", Path("broken.qnp"), "o"},
          std::vector<std::string>{"-k1", Path("broken.qnp")}}) {
        RecordingWindows windows;
        CSorelApp app(m_files, windows, m_environment);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.InitInstance(parameters));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("could not be opened"), std::string::npos) << parameters[0];
        EXPECT_TRUE(windows.posted.empty());
        // After a failed start, ExitInstance returns kExitStartFailed rather than 0.
        EXPECT_EQ(app.ExitInstance(), kExitStartFailed);
    }
    EXPECT_TRUE(fs::exists(Path("broken.qnp")));  // "k1" keeps a file it could not read
}

// Exiting without a start returns kExitStartFailed and must not create the settings file, since no
// settings were read.
TEST_F(StartupTest, SettingsAreSavedOnlyWhenTheyWereLoaded)
{
    CSorelApp app(m_files, m_windows, m_environment);
    EXPECT_EQ(app.ExitInstance(), kExitStartFailed);
    EXPECT_FALSE(fs::exists(m_environment.profilePath));
}

TEST_F(StartupTest, AMissingRecentFileIsReportedAndDropped)
{
    CSorelApp app(m_files, m_windows, m_environment);
    ASSERT_TRUE(app.InitInstance({}));
    // The latest addition takes index 0. After these two calls the missing gone.qnp is first and
    // kept.qnp second.
    app.RecentFiles().Add(Paper("kept.qnp"));
    app.RecentFiles().Add(Path("gone.qnp"));
    // Opening index 0 tries gone.qnp, reports that the file is missing and drops it, which moves
    // kept.qnp to index 0.
    app.OnOpenRecentFile(0);
    EXPECT_EQ(m_shell.Messages().back(), u"ファイルが見つかりません。");
    ASSERT_EQ(app.RecentFiles().GetSize(), 1);
    EXPECT_EQ(app.RecentFiles().GetAt(0), Path("kept.qnp"));
    app.OnOpenRecentFile(0);
    EXPECT_EQ(app.GetDocument()->GetPathName(), Path("kept.qnp"));
    app.ExitInstance();

    // Reads the list back from the settings file to show that the dropped entry was not saved.
    CRecentFileList stored;
    stored.ReadList(CProfile(m_environment.profilePath));
    EXPECT_EQ(stored.GetSize(), 1);
}

// A script run started in any folder puts its paper on the recent-file list by its full path,
// the file a link names, so that a window started elsewhere opens that paper.
TEST_F(StartupTest, AScriptExportListsThePaperByItsFullPath)
{
    fs::create_directories(Path("papers"));
    // canonical gives an absolute path with every link resolved, which is the form every run must
    // store.
    const std::string paper = fs::canonical(Paper("papers/p.qnp")).string();
    // Relative link targets resolve from the link's own folder: chain.qnp leads to link.qnp, which
    // leads to papers/p.qnp.
    fs::create_symlink("papers/p.qnp", Path("link.qnp"));
    fs::create_symlink("link.qnp", Path("chain.qnp"));
    const struct {
        const char* folder;  // where the run starts
        const char* input;
    } runs[] = {{"papers", "p.qnp"}, {"", "papers/p.qnp"}, {"", "chain.qnp"}, {"papers", "../link.qnp"}};
    // Puts the working folder back when the test ends, including when an ASSERT leaves the loop
    // early.
    struct WorkingFolder {
        const fs::path former = fs::current_path();
        ~WorkingFolder() { fs::current_path(former); }
    } const kept;
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.folder) + " " + run.input);
        // An empty folder makes Path return the temporary root with a trailing slash.
        fs::current_path(Path(run.folder));
        RecordingWindows windows;
        FakePrintFiles files;
        CSorelApp app(files, windows, m_environment);
        ASSERT_TRUE(app.InitInstance({"-text", run.input, "out.txt"}));
        app.RunBatchExport(WM_BATCH_TEXT);
        EXPECT_EQ(app.ExitInstance(), 0);
        CRecentFileList stored;
        stored.ReadList(CProfile(m_environment.profilePath));
        // Every run writes to the same settings file, yet the list holds one entry, so four runs
        // naming the same paper four ways leave a single full path.
        ASSERT_EQ(stored.GetSize(), 1);
        EXPECT_EQ(stored.GetAt(0), paper);
    }
}

TEST_F(StartupTest, HelpCommandsMapToTheHelpFile)
{
    CSorelApp app(m_files, m_windows, m_environment);
    ASSERT_TRUE(app.InitInstance({}));
    // Without the help file the user is told so in one box, and no viewer is asked.
    const size_t before = m_shell.requests.size();
    app.WinHelp(57666, HELP_CONTENTS);
    ASSERT_EQ(m_shell.requests.size(), before + 1);
    EXPECT_EQ(m_shell.requests.back().kind, ShellRequestKind::MessageBox);
    // The box text is the missing-help notice, a newline, then the full help path, converted from
    // UTF-8.
    EXPECT_EQ(m_shell.requests.back().text, std::u16string(kHelpFileMissing) + u"\n" + Utf8ToUtf16(Path("bin/Tarsel.CHM")));
    EXPECT_EQ(m_shell.requests.back().caption, u"Lumetra　生物 - 問題作成エディタ");

    // Once the help file exists, each old help command is passed to the viewer as its matching
    // display command, with the same help file.
    std::ofstream(Path("bin/Tarsel.CHM")) << "help";
    const std::pair<unsigned, unsigned> cases[] = {
        {HELP_CONTENTS, HH_DISPLAY_TOC}, {HELP_HELPONHELP, HH_DISPLAY_SEARCH},
        {HELP_FINDER, HH_DISPLAY_INDEX}, {HELP_CONTEXT, HH_DISPLAY_TOPIC}};
    for (const auto& [command, expected] : cases) {
        app.WinHelp(57666, command);
        ASSERT_EQ(m_shell.requests.back().kind, ShellRequestKind::Help);
        EXPECT_EQ(m_shell.requests.back().helpCommand, expected);
        EXPECT_EQ(m_shell.requests.back().helpFile, Path("bin/Tarsel.CHM"));
    }
    app.ExitInstance();
}

TEST_F(StartupTest, TheSearchLibraryIsFoundOnlyInTheProgramFolder)
{
    // Beside the program: the first of the three entries it exports is the only one kept.
    fs::copy_file(QN_FAKE_SEARCH_LIBRARY, Path("bin/Zovivuva.dll"));
    {
        CSorelApp app(m_files, m_windows, m_environment);
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_TRUE(m_shell.Messages().empty());
        // Only the first of the three entry points is resolved; the other two stay null.
        EXPECT_NE(app.SearchProc20(), nullptr);
        EXPECT_EQ(app.SearchProc2(), nullptr);
        EXPECT_EQ(app.SearchProc(), nullptr);
        app.ExitInstance();
        // Exit releases the library, so the kept entry is null again.
        EXPECT_EQ(app.SearchProc20(), nullptr);
    }
    // In the working folder only: not looked at.
    fs::create_directories(Path("other"));
    // The program folder is moved to other while the working folder is bin, where the copied
    // library still is. The start must still report it missing, since the working folder is not
    // searched.
    m_environment.programPath = Path("other/Tarsel");
    const fs::path former = fs::current_path();
    fs::current_path(Path("bin"));
    CSorelApp app(m_files, m_windows, m_environment);
    ASSERT_TRUE(app.InitInstance({}));
    fs::current_path(former);
    EXPECT_EQ(app.SearchProc20(), nullptr);
    EXPECT_EQ(m_shell.Messages().back(), u"再検索用ＤＬＬが見つかりません。");
    app.ExitInstance();
}

TEST_F(StartupTest, AFrameThatCannotBeCreatedEndsTheStart)
{
    // CreateMainFrame now returns false, so InitInstance fails and the exit code is
    // kExitStartFailed.
    m_windows.frameCreates = false;
    CSorelApp app(m_files, m_windows, m_environment);
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(app.ExitInstance(), kExitStartFailed);
}
