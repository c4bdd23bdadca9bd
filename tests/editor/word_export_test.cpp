// The Word and Ichitaro exports against a recording automation server: the calls the drivers
// make in each command-line mode, their failures and exit codes, the keyboard option of
// Ichitaro, and the commands' file dialog with the file-in-use choice.
#include "editor/sorel_doc.h"
#include "editor/word_export.h"

#include "tests/editor/fake_print_files.h"
#include "tests/editor/shell_answers.h"

#include "editor/command_line.h"
#include "export/automation_wrappers.h"
#include "export/export_temp_files.h"
#include "export/taro_writer.h"
#include "export/word_writer.h"
#include "nodes/edit_print.h"
#include "platform/utf8.h"
#include "tests/support/recording_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ExportHost : public CSorelDocHost {
public:
    int GetCommandLineMode() const override { return mode; }
    void SetExitCode(int code) override { exitCode = code; }
    void BeginWaitCursor() override { ++waits; }
    void EndWaitCursor() override { --waits; }
    // Each call records its caption and takes the next scripted answer. Once the answers run out
    // it returns IDCANCEL, so a retry loop always ends.
    int FileInUseDialog(const std::u16string& caption) override
    {
        inUseCaptions.push_back(caption);
        if (inUseAnswers.empty())
            return IDCANCEL;
        const int answer = inUseAnswers.front();
        inUseAnswers.pop_front();
        return answer;
    }

    int mode = 0;
    int exitCode = 0;
    // Begin adds one and End takes one away, so any value other than 0 after an export means
    // unbalanced wait cursor calls.
    int waits = 0;
    std::deque<int> inUseAnswers;
    std::vector<std::u16string> inUseCaptions;
};

// Test writers that type one paragraph into the new document.
class TypingWriters {
public:
    // Saves the installed writers and puts in ones that type a single question line. The
    // destructor puts the saved ones back, even when an assertion leaves the test early.
    TypingWriters()
    {
        m_former = WordProcessorWriters();
        WordProcessorWriters().word = [](CEditPrint&, CWordDispatch& document, XML_BUILD_CONTEXT&, const RENDER_OPTIONS&, IConvertProgress&) {
            document.InvokeHelper(document.LookUp(u"TypeText"), DISPATCH_METHOD, VT_EMPTY, {VARIANT::String(u"問一")});
            document.InvokeHelper(document.LookUp(u"TypeParagraph"), DISPATCH_METHOD, VT_EMPTY, {});
        };
        WordProcessorWriters().ichitaro = [](CEditPrint&, CTaroDispatch& library, XML_BUILD_CONTEXT&, const RENDER_OPTIONS&, IConvertProgress&) {
            library.InvokeHelper(library.LookUp(u"Insert"), DISPATCH_METHOD, VT_VARIANT, {VARIANT::String(u"問一")});
            library.InvokeHelper(library.LookUp(u"InsertReturn"), DISPATCH_METHOD, VT_VARIANT,
                                 {VARIANT::Long(1), VARIANT::Long(0)});
        };
    }
    ~TypingWriters() { WordProcessorWriters() = m_former; }

private:
    WORD_PROCESSOR_WRITERS m_former;
};

class WordExportTest : public ::testing::Test {
protected:
    // Each test starts from a new, empty document. m_doc is declared after m_files and m_host, so
    // both exist before it is built.
    WordExportTest() : m_doc(m_files, m_host) { EXPECT_TRUE(m_doc.OnFileNew()); }
    // A server whose members hand out the objects the drivers use on, with the keyboard option on.
    static std::shared_ptr<CRecordingServer> NewServer()
    {
        // Each listed member hands back a new recorded object. Its number in the transcript
        // follows the order of creation: the application is 1, and the first object it returns is
        // 2.
        auto server = std::make_shared<CRecordingServer>();
        for (const char* member : {"Documents", "Add", "TaroLibrary", "GetOptionEnvironment"})
            server->ReturnsObject(member);
        // Item returning 1 reads as the keyboard option being on, so the Ichitaro driver turns it
        // off for the export and back on afterwards.
        server->Returns("Item", VARIANT::Long(1));
        return server;
    }
    ~WordExportTest() override
    {
        // Checked on every test, whatever happened: the waits must be balanced and the last server
        // must have no automation object still alive.
        EXPECT_EQ(m_host.waits, 0);
        EXPECT_EQ(m_server->LiveObjects(), 0) << "an automation object was not released";
    }
    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    // While the returned object lives, the ProgID resolves to m_server's factory. Releasing it
    // removes the server again.
    std::unique_ptr<CAutomationRegistration> Register(const char* progId)
    {
        return std::make_unique<CAutomationRegistration>(progId, m_server->Factory());
    }

    QTemporaryDir m_dir;
    FakePrintFiles m_files;
    ExportHost m_host;
    ShellAnswers m_shell;
    CSorelDoc m_doc;
    std::shared_ptr<CRecordingServer> m_server = NewServer();
};

using Lines = std::vector<std::string>;

TEST_F(WordExportTest, EachCommandLineModeMakesTheWordProcessorsCallSequence)
{
    TypingWriters writers;
    // Ten missing optional arguments follow the file name in every SaveAs call.
    const std::string missing10 =
        "&missing, &missing, &missing, &missing, &missing, &missing, &missing, &missing, &missing, &missing";
    // The transcript reads "object.member kind(args)". Add is called on object 2, which Documents
    // returned, and the typing goes to object 3, which Add returned.
    const Lines wordStart = {"1.Visible put(false)", "1.Documents get()", "2.Add call(&missing, &missing)",
                             "3.TypeText call(\"問一\")", "3.TypeParagraph call()"};
    // The option object (3) is read, set to 0, and applied with OptionEnvironment(#3) before any
    // text is inserted.
    const Lines taroStart = {"1.Visible put(false)",
                             "1.TaroLibrary get()",
                             "2.WarningMode call(false)",
                             "2.NewDocument call()",
                             "1.Visible put(false)",
                             "2.GetOptionEnvironment call()",
                             "3.Item get(\"JW型ｷｰ割付\")",
                             "3.Item put(\"JW型ｷｰ割付\", 0)",
                             "2.OptionEnvironment call(#3)",
                             "2.Insert call(\"問一\")",
                             "2.InsertReturn call(1, 0)"};
    struct Case {
        int mode;
        Lines tail;
    };
    const std::string out = Path("out");
    const Case cases[] = {
        {CommandLineMode::kWord,
         {"3.SaveAs call(&\"" + out + "\", " + missing10 + ")", "1.Visible put(true)", "1.WindowState put(1)"}},
        {CommandLineMode::kWordQuit,
         {"3.SaveAs call(&\"" + out + "\", " + missing10 + ")", "1.Quit call(&missing, &missing, &missing)"}},
        {CommandLineMode::kTaro,
         {"2.SaveDocument call(\"" + out + "\")", "3.Item put(\"JW型ｷｰ割付\", 1)", "2.OptionEnvironment call(#3)",
          "2.WarningMode call(true)", "1.Visible put(true)", "1.WindowState put(1)"}},
        {CommandLineMode::kTaroQuit,
         {"2.SaveDocument call(\"" + out + "\")", "3.Item put(\"JW型ｷｰ割付\", 1)", "2.OptionEnvironment call(#3)",
          "1.Quit call(3)"}},
    };
    for (const Case& c : cases) {
        // Both Word modes have the kWord bit set and the Ichitaro modes do not, so one test sorts
        // every case.
        const bool word = (c.mode & CommandLineMode::kWord) != 0;
        // A new server per case keeps each transcript to that mode's calls.
        m_server = NewServer();
        auto registration = Register(word ? kWordProgId : kIchitaroProgId);
        m_host.mode = c.mode;
        EXPECT_TRUE(word ? m_doc.ExportWord(out) : m_doc.ExportIchitaro(out)) << c.mode;
        Lines expected = word ? wordStart : taroStart;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        // The interactive modes end by showing the program (Visible true, WindowState 1). The quit
        // modes end with Quit. Ichitaro restores the option to 1 in both.
        EXPECT_EQ(m_server->Transcript(), expected) << c.mode;
        EXPECT_EQ(m_host.exitCode, 0);
        EXPECT_TRUE(m_shell.requests.empty());
    }
}

TEST_F(WordExportTest, WithoutAServerTheCommandsAreDisabledAndTheStartFailureIsReported)
{
    // With no server registered under either ProgID, both update handlers report the commands as
    // disabled.
    EXPECT_FALSE(m_doc.OnUpdateSaveWord());
    EXPECT_FALSE(m_doc.OnUpdateSaveIchitaro());
    {
        auto registration = Register(kWordProgId);
        EXPECT_TRUE(m_doc.OnUpdateSaveWord());
        EXPECT_FALSE(m_doc.OnUpdateSaveIchitaro());
    }
    // Interactively the message is a box captioned with the application title.
    EXPECT_FALSE(m_doc.ExportWord(Path("a.doc")));
    // The registration above has ended, so Word cannot start either. Each failure shows one
    // message box through the shell.
    EXPECT_FALSE(m_doc.ExportIchitaro(Path("a.jtd")));
    ASSERT_EQ(m_shell.requests.size(), 2u);
    EXPECT_EQ(m_shell.requests[0].text, u"ワードが起動できません。");
    EXPECT_EQ(m_shell.requests[1].text, u"一太郎が起動できません。");
    EXPECT_EQ(m_shell.requests[0].caption, u"Lumetra　生物 - 問題作成エディタ");
    EXPECT_EQ(m_shell.requests[0].style, MB_OK | MB_ICONEXCLAMATION);
    // A command-line run waits on no box: the text goes to the error stream.
    m_host.mode = CommandLineMode::kWordQuit;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_doc.ExportWord(Path("a.doc")));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("ワードが起動できません。"), std::string::npos) << errors;
    EXPECT_EQ(m_shell.requests.size(), 2u);
    EXPECT_FALSE(fs::exists(Path("a.doc")));
}

TEST_F(WordExportTest, AFailedExportSetsItsExitCodeAndSavesNothing)
{
    struct Case {
        const char* name;
        bool word;
        bool writer;           // the document writer is there
        const char* failing;   // the call the server fails, with a description
        bool box;              // the description is shown
    };
    const Case cases[] = {
        {"word without writer", true, false, nullptr, false},
        {"ichitaro without writer", false, false, nullptr, false},
        {"word save refused", true, true, "SaveAs", true},
        {"ichitaro save refused", false, true, "SaveDocument", true},
        {"word document refused", true, true, "Add", true},
        {"ichitaro library refused", false, true, "TaroLibrary", true},
    };
    // Each case saves the writers and puts them back at the end of the iteration, so a case that
    // clears them does not affect the next.
    for (const Case& c : cases) {
        std::unique_ptr<TypingWriters> writers;
        const WORD_PROCESSOR_WRITERS former = WordProcessorWriters();
        if (c.writer)
            writers = std::make_unique<TypingWriters>();
        else
            WordProcessorWriters() = WORD_PROCESSOR_WRITERS();
        auto server = NewServer();
        // The refused call carries a description. The cases with a box expect exactly that text as
        // the only message.
        if (c.failing)
            server->Fails(c.failing, u"保存できません。");
        CAutomationRegistration registration(c.word ? kWordProgId : kIchitaroProgId, server->Factory());
        m_host.exitCode = 0;
        m_shell.requests.clear();
        const std::string out = Path("out");
        EXPECT_FALSE(c.word ? m_doc.ExportWord(out) : m_doc.ExportIchitaro(out)) << c.name;
        // The exit code identifies the word processor: 10 for Word, 20 for Ichitaro.
        EXPECT_EQ(m_host.exitCode, c.word ? 10 : 20) << c.name;
        EXPECT_EQ(m_shell.Messages(), c.box ? std::vector<std::u16string>{u"保存できません。"}
                                            : std::vector<std::u16string>{})
            << c.name;
        bool saved = false;
        for (const std::string& line : server->Transcript())
            saved = saved || (line.find("SaveAs") != std::string::npos && !c.failing) ||
                    (line.find("SaveDocument") != std::string::npos && !c.failing);
        EXPECT_FALSE(saved) << c.name;
        // Interactively the word processor stays up for the user, also after a failure.
        EXPECT_EQ(server->Transcript().back(), "1.WindowState put(1)") << c.name;
        EXPECT_EQ(server->LiveObjects(), 0) << c.name;
        writers.reset();
        WordProcessorWriters() = former;
    }
}

TEST_F(WordExportTest, AWriterStoppedByARefusedCallFailsTheExportButWhatItWroteIsSaved)
{
    WordProcessorWriters().word = [](CEditPrint&, CWordDispatch& document, XML_BUILD_CONTEXT&, const RENDER_OPTIONS&, IConvertProgress&) {
        document.InvokeHelper(document.LookUp(u"TypeText"), DISPATCH_METHOD, VT_EMPTY, {VARIANT::String(u"問一")});
        document.InvokeHelper(document.LookUp(u"TypeParagraph"), DISPATCH_METHOD, VT_EMPTY, {});
    };
    struct Case {
        HRESULT status;
        std::vector<std::u16string> messages;
    } const cases[] = {{DISP_E_EXCEPTION, {u"段落を追加できません。"}}, {E_FAIL, {}}};
    for (const Case& c : cases) {
        m_server = NewServer();
        // In the DISP_E_EXCEPTION case the refusal carries a description and is shown. In the
        // E_FAIL case it has none and no message appears.
        m_server->Fails("TypeParagraph", c.status == DISP_E_EXCEPTION ? u"段落を追加できません。" : u"", 0, E_FAIL);
        auto registration = Register(kWordProgId);
        m_host.exitCode = 0;
        m_shell.requests.clear();
        EXPECT_FALSE(m_doc.ExportWord(Path("out.doc")));
        EXPECT_EQ(m_host.exitCode, 10);
        EXPECT_EQ(m_shell.Messages(), c.messages);
        const Lines transcript = m_server->Transcript();
        ASSERT_GE(transcript.size(), 5u);
        EXPECT_EQ(transcript[3], "3.TypeText call(\"問一\")");
        EXPECT_EQ(transcript[4], "3.TypeParagraph call()");
        // The SaveAs right after the refused TypeParagraph shows that the document was still saved
        // with its text.
        EXPECT_EQ(transcript[5].rfind("3.SaveAs call(", 0), 0u) << transcript[5];
    }
    // Puts the program's own Word and Ichitaro writers back.
    WordProcessorWriters() = WORD_PROCESSOR_WRITERS{ExportWordDocument, ExportIchitaroDocument};
}

// A writer that cannot write a file of the export's own (a formula's fragment file, a picture for
// Ichitaro) fails the export with its code and the cause, and the document is never saved: a
// document without its formulas is no export.
TEST_F(WordExportTest, AWriterThatCannotWriteAFileOfItsOwnFailsTheExportSavesNothingAndSaysWhy)
{
    const std::string temp = Path("temp");
    const WORD_PROCESSOR_WRITERS former = WordProcessorWriters();
    WordProcessorWriters().word = [&](CEditPrint&, CWordDispatch& document, XML_BUILD_CONTEXT&, const RENDER_OPTIONS&,
                                      IConvertProgress&) {
        document.InvokeHelper(document.LookUp(u"TypeText"), DISPATCH_METHOD, VT_EMPTY, {VARIANT::String(u"問一")});
        // The thrown exception carries the folder and a system error code, and the export turns
        // both into its message.
        throw CExportFileException(temp, std::make_error_code(std::errc::no_space_on_device));
    };
    WordProcessorWriters().ichitaro = [&](CEditPrint&, CTaroDispatch& library, XML_BUILD_CONTEXT&,
                                          const RENDER_OPTIONS&, IConvertProgress&) {
        library.InvokeHelper(library.LookUp(u"Insert"), DISPATCH_METHOD, VT_VARIANT, {VARIANT::String(u"問一")});
        throw CExportFileException(temp, std::make_error_code(std::errc::permission_denied));
    };
    const struct {
        bool word;
        const char16_t* cause;
    } cases[] = {{true, u"ディスクに十分な空き領域がありません。"}, {false, u"このフォルダーに書き込む権限がありません。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word ? "word" : "ichitaro");
        m_server = NewServer();
        auto registration = Register(c.word ? kWordProgId : kIchitaroProgId);
        m_host.exitCode = 0;
        m_shell.requests.clear();
        const std::string out = Path("out");
        EXPECT_FALSE(c.word ? m_doc.ExportWord(out) : m_doc.ExportIchitaro(out));
        EXPECT_EQ(m_host.exitCode, c.word ? 10 : 20);
        // The message gives the failed target, the temporary folder, and the cause text for the
        // error code: no_space_on_device and permission_denied each map to their own line.
        EXPECT_EQ(m_shell.Messages(), std::vector<std::u16string>{u"ファイルの保存に失敗しました。\n" + Utf8ToUtf16(out) +
                                                                  u"\n一時フォルダー " + Utf8ToUtf16(temp) +
                                                                  u" にファイルを書き込めません。\n" + c.cause});
        // No save call may appear in either transcript.
        for (const std::string& line : m_server->Transcript())
            EXPECT_TRUE(line.find("SaveAs") == std::string::npos && line.find("SaveDocument") == std::string::npos)
                << line;
    }
    WordProcessorWriters() = former;
}

TEST_F(WordExportTest, AnIchitaroWriterStoppedByARefusedCallFailsTheExportButItsTextIsSavedAndTheOptionRestored)
{
    TypingWriters writers;
    struct Case {
        HRESULT status;
        std::vector<std::u16string> messages;
    } const cases[] = {{DISP_E_EXCEPTION, {u"改行できません。"}}, {E_FAIL, {}}};
    for (const Case& c : cases) {
        m_server = NewServer();
        m_server->Fails("InsertReturn", c.status == DISP_E_EXCEPTION ? u"改行できません。" : u"", 0, E_FAIL);
        auto registration = Register(kIchitaroProgId);
        m_host.exitCode = 0;
        // In the quit mode the messages go to stderr. The tail shows that the inserted text was
        // still saved, the option restored to 1, and Ichitaro quit.
        m_host.mode = CommandLineMode::kTaroQuit;
        m_shell.requests.clear();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(m_doc.ExportIchitaro(Path("out.jtd")));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m_host.exitCode, 20);
        for (const std::u16string& message : c.messages)
            EXPECT_NE(errors.find(Utf16ToUtf8(message)), std::string::npos) << errors;
        const Lines transcript = m_server->Transcript();
        const Lines tail = {"2.Insert call(\"問一\")", "2.InsertReturn call(1, 0)",
                            "2.SaveDocument call(\"" + Path("out.jtd") + "\")", "3.Item put(\"JW型ｷｰ割付\", 1)",
                            "2.OptionEnvironment call(#3)", "1.Quit call(3)"};
        ASSERT_GE(transcript.size(), tail.size());
        EXPECT_EQ(Lines(transcript.end() - static_cast<long>(tail.size()), transcript.end()), tail);
    }
}

TEST_F(WordExportTest, TheKeyboardOptionIsRestoredAfterAFailedWrite)
{
    const WORD_PROCESSOR_WRITERS former = WordProcessorWriters();
    WordProcessorWriters().ichitaro = [](CEditPrint&, CTaroDispatch&, XML_BUILD_CONTEXT&, const RENDER_OPTIONS&, IConvertProgress&) {
        throw COleException(E_FAIL);
    };
    auto registration = Register(kIchitaroProgId);
    // Item now reports 2, so the restore must write back 2, the value that was read, and not a
    // fixed 1.
    m_server->Returns("Item", VARIANT::Long(2));
    m_host.mode = CommandLineMode::kTaroQuit;
    EXPECT_FALSE(m_doc.ExportIchitaro(Path("out.jtd")));
    // The installed writer throws, so it is replaced right after the export, before any ASSERT can
    // leave the test with it still installed.
    WordProcessorWriters() = former;
    EXPECT_EQ(m_host.exitCode, 20);
    const Lines transcript = m_server->Transcript();
    const Lines expectedTail = {"3.Item put(\"JW型ｷｰ割付\", 2)", "2.OptionEnvironment call(#3)", "1.Quit call(3)"};
    ASSERT_GE(transcript.size(), expectedTail.size());
    EXPECT_EQ(Lines(transcript.end() - 3, transcript.end()), expectedTail);
}

TEST_F(WordExportTest, AnOptionThatIsOffOrOfTheWrongTypeIsLeftAlone)
{
    TypingWriters writers;
    auto registration = Register(kIchitaroProgId);
    // 0 reads as the option being off and a string as the wrong type. In both cases the driver
    // writes no Item value, neither before nor after the export.
    for (VARIANT value : {VARIANT::Long(0), VARIANT::String(u"x")}) {
        m_server->Returns("Item", value);
        m_server->ClearTranscript();
        m_host.mode = CommandLineMode::kTaroQuit;
        EXPECT_TRUE(m_doc.ExportIchitaro(Path("out.jtd")));
        int puts = 0;
        for (const std::string& line : m_server->Transcript())
            puts += line.find("Item put") != std::string::npos ? 1 : 0;
        EXPECT_EQ(puts, 0);
    }
}

TEST_F(WordExportTest, TheCommandProposesTheDocumentsNameAndAsksAgainOnRename)
{
    TypingWriters writers;
    auto registration = Register(kWordProgId);
    // A target that cannot be opened for writing counts as in use.
    const std::string busy = Path("busy.doc");
    // A directory at the target path cannot be opened for writing, so IsFileInUse treats it as in
    // use.
    fs::create_directory(busy);
    ASSERT_TRUE(IsFileInUse(busy));
    EXPECT_FALSE(IsFileInUse(Path("missing.doc"))) << "a file that is not there is not in use";

    // A read-only file and the paper's own file count as in use too, whoever asks.
    const std::string readOnly = Path("read-only.doc");
    WriteWholeFile(readOnly, "kept");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string paper = Path("paper.qns");
    WriteWholeFile(paper, "paper");
    // Marks paper.qns as the document's own file, which then counts as in use as a target.
    m_doc.SetPathName(paper, false);

    struct Case {
        const char* name;
        std::string target;       // the file chosen first
        std::vector<int> inUse;   // the answers of the in-use choice, then Cancel
        int dialogs;              // file dialogs shown
        size_t inUseDialogs;      // in-use choices shown
        std::string exportedTo;   // empty: no export
    };
    const std::string free = Path("free.doc");
    // With "retry" the target is still in use, so the choice appears again and the empty answer
    // queue then cancels it: two in-use choices, one dialog. "rename" goes back to the file
    // dialog, where free.doc is chosen and exported.
    const Case cases[] = {
        {"retry while it is still in use", busy, {kFileInUseRetry}, 1, 2, ""},
        {"rename", busy, {kFileInUseRename}, 2, 1, free},
        {"cancel", busy, {IDCANCEL}, 1, 1, ""},
        {"retry on a read-only file", readOnly, {kFileInUseRetry}, 1, 2, ""},
        {"retry on the paper itself", paper, {kFileInUseRetry}, 1, 2, ""},
    };
    for (const Case& c : cases) {
        m_server->ClearTranscript();
        m_shell.requests.clear();
        m_host.inUseAnswers.assign(c.inUse.begin(), c.inUse.end());
        m_host.inUseCaptions.clear();
        m_shell.ChooseFile(c.target);
        // A second file dialog needs a second scripted choice, which is queued after the first.
        if (c.dialogs == 2)
            m_shell.ChooseFile(free);
        m_doc.OnFileSaveWord();
        int dialogs = 0;
        for (const SHELL_REQUEST& request : m_shell.requests)
            dialogs += request.kind == ShellRequestKind::SaveFile ? 1 : 0;
        EXPECT_EQ(dialogs, c.dialogs) << c.name;
        EXPECT_EQ(m_host.inUseCaptions,
                  std::vector<std::u16string>(c.inUseDialogs, u"Lumetra　生物 - 問題作成エディタ")) << c.name;
        std::string savedTo;
        for (const std::string& line : m_server->Transcript())
            if (line.find("SaveAs") != std::string::npos)
                savedTo = line.substr(line.find('"') + 1, line.find('"', line.find('"') + 1) - line.find('"') - 1);
        EXPECT_EQ(savedTo, c.exportedTo) << c.name;
        if (c.dialogs == 2) {
            EXPECT_EQ(m_shell.requests[1].file, busy) << "the dialog comes back with the name chosen";
        }
    }
    // Neither the read-only file nor the paper was overwritten by any case.
    EXPECT_EQ(ReadWholeFile(readOnly), "kept");
    EXPECT_EQ(ReadWholeFile(paper), "paper");

    // The first dialog: the export's title and filter, the paper's name with the new extension.
    m_shell.requests.clear();
    m_doc.SetPathName(Path("paper.v2.qns"), false);
    m_doc.OnFileSaveIchitaro();
    ASSERT_EQ(m_shell.requests.size(), 1u);
    const SHELL_REQUEST& dialog = m_shell.requests[0];
    EXPECT_EQ(dialog.title, u"一太郎形式で保存");
    // Only the last extension is replaced: paper.v2.qns becomes paper.v2.jtd.
    EXPECT_EQ(dialog.file, Path("paper.v2.jtd"));
    EXPECT_EQ(dialog.defaultExtension, "jtd");
    ASSERT_EQ(dialog.filters.size(), 2u);
    EXPECT_EQ(dialog.filters[0].label, u"一太郎ファイル(*.jtd)");
    EXPECT_EQ(dialog.filters[0].pattern, "*.jtd");
    EXPECT_EQ(dialog.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
}

TEST_F(WordExportTest, APaperInColumnsWithNameFieldsIsWarnedAboutAndStillExported)
{
    TypingWriters writers;
    auto registration = Register(kWordProgId);
    CEditPrint* root = m_doc.GetRoot();
    root->m_geometry.columnCount = 2;
    // Two columns together with a flagged page are what trigger the warning about name fields.
    ASSERT_TRUE(root->SetPageFlagged(1, true));
    // The scripted IDOK answers the warning box. The file dialog that follows proposes the
    // untitled document's name with the .docx extension.
    m_shell.Answer(IDOK);
    m_shell.ChooseFile(Path("two.doc"));
    m_doc.OnFileSaveWord();
    ASSERT_GE(m_shell.requests.size(), 2u);
    EXPECT_EQ(m_shell.requests[0].text, u"２段組が設定されたデータを変換する場合、記名欄のデータは損なわれます。");
    EXPECT_EQ(m_shell.requests[0].style, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(m_shell.requests[1].file, "無題.docx");
    bool saved = false;
    for (const std::string& line : m_server->Transcript())
        saved = saved || line.find("SaveAs") != std::string::npos;
    EXPECT_TRUE(saved);
}

TEST_F(WordExportTest, ACommandLineRunWarnsOfLostNameFieldsOnTheErrorStream)
{
    TypingWriters writers;
    auto word = Register(kWordProgId);
    auto ichitaro = Register(kIchitaroProgId);
    CEditPrint* root = m_doc.GetRoot();
    root->m_geometry.columnCount = 2;
    ASSERT_TRUE(root->SetPageFlagged(1, true));
    // Mode 0 calls ExportWord directly and skips the interactive command, so no warning is
    // expected in that case.
    for (int mode : {CommandLineMode::kWordQuit, CommandLineMode::kTaroQuit, 0}) {
        m_host.mode = mode;
        m_shell.requests.clear();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(mode == CommandLineMode::kTaroQuit ? m_doc.ExportIchitaro(Path("two.jtd"))
                                                       : m_doc.ExportWord(Path("two.doc")));
        const std::string errors = testing::internal::GetCapturedStderr();
        const bool warned = errors.find("２段組が設定されたデータを変換する場合、記名欄のデータは損なわれます。") !=
                            std::string::npos;
        // The interactive command warns before its file dialog, not the driver.
        EXPECT_EQ(warned, mode != 0) << errors;
        // The warning never goes through the shell here, only to stderr.
        EXPECT_TRUE(m_shell.requests.empty());
    }
}

TEST_F(WordExportTest, ASavedDocumentNoProgramOpensIsReportedWithItsPlace)
{
    const std::string path = Path("paper.docx");
    // A desktop program took the file: nothing more is said.
    m_shell.Answer(IDOK);
    m_doc.ShowWordDocument(path);
    ASSERT_EQ(m_shell.requests.size(), 1u);
    EXPECT_EQ(m_shell.requests[0].kind, ShellRequestKind::OpenDocument);
    EXPECT_EQ(m_shell.requests[0].file, path);
    // None did: the user learns where the document is.
    m_shell.requests.clear();
    // IDCANCEL stands for no program opening it. A message box follows with the document's path on
    // its second line.
    m_shell.Answer(IDCANCEL);
    m_doc.ShowWordDocument(path);
    ASSERT_EQ(m_shell.requests.size(), 2u);
    EXPECT_EQ(m_shell.requests[1].kind, ShellRequestKind::MessageBox);
    EXPECT_EQ(m_shell.requests[1].text, u"Word文書を開くプログラムがありません。文書は次の場所に保存しました。\n" +
                                            Utf8ToUtf16(path));
    EXPECT_EQ(m_shell.requests[1].style, MB_OK | MB_ICONINFORMATION);
}

}  // namespace
