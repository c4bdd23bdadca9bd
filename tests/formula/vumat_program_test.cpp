// The formula editor program: each way it is started. The process starts that end at once are
// run as the program itself; the container's channel and the ".qni" file are driven in this
// process through the program's own start-up, with pipes for the channel and answers for the
// message boxes and file dialogs.
#include "tests/formula/formula_fixture.h"

#include "dialogs/kunten_combos.h"
#include "formula/window/format_bar.h"
#include "formula/window/main_frame.h"
#include "formula/window/view_window.h"
#include "formula/window/vumat_program.h"
#include "math/math_char.h"
#include "platform/embedding_protocol.h"
#include "platform/embedding_server.h"
#include "platform/printer.h"
#include "platform/utf8.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace formulatest;
using namespace Embedding;

struct PROCESS_RESULT {
    int exitCode = -1;
    QByteArray output;
};

// Runs the program to its end with its input given by `input`.
PROCESS_RESULT RunProgram(const QStringList& arguments, const std::function<void(QProcess&)>& input)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    input(process);
    process.start(QString::fromUtf8(QN_VUMAT_PROGRAM), arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

struct START_CASE {
    const char* name;
    QStringList arguments;
    bool terminalInput;  // the input is a terminal, else a pipe the test closes at once
    int exitCode;
};

class ProgramStartCase : public ::testing::TestWithParam<START_CASE> {};

TEST_P(ProgramStartCase, EndsAtOnceWithoutAWindow)
{
    const START_CASE& c = GetParam();
    int terminal = -1;
    const PROCESS_RESULT result = RunProgram(c.arguments, [&](QProcess& process) {
        if (!c.terminalInput)
            return;
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        ASSERT_EQ(grantpt(terminal), 0);
        ASSERT_EQ(unlockpt(terminal), 0);
        process.setStandardInputFile(QString::fromLocal8Bit(ptsname(terminal)));
    });
    if (terminal >= 0)
        close(terminal);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Nothing reaches the channel: no frame, no stray print.
    EXPECT_TRUE(result.output.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    VumatProgram, ProgramStartCase,
    ::testing::Values(START_CASE{"NoArgument", {}, false, 0}, START_CASE{"Automation", {"-Automation"}, false, 0},
                      START_CASE{"EmbeddingWithoutHello", {"-Embedding"}, false, 1},
                      START_CASE{"EmbeddingOnATerminal", {"-Embedding"}, true, 1}),
    [](const ::testing::TestParamInfo<START_CASE>& info) { return std::string(info.param.name); });

// The program in this process on pipes: the test is the container.
class EmbeddedProgramTest : public FormulaDocumentTest {
protected:
    void SetUp() override
    {
        FormulaDocumentTest::SetUp();
        ASSERT_EQ(pipe(m_toProgram), 0);
        ASSERT_EQ(pipe(m_fromProgram), 0);
        fcntl(m_fromProgram[0], F_SETFL, O_NONBLOCK);
        program = std::make_unique<CVumatProgram>(std::vector<std::string>{"-Embedding"}, m_toProgram[0],
                                                  m_fromProgram[1], m_dir.filePath("Vumat.ini").toStdString());
        ASSERT_TRUE(program->Start());
    }
    void TearDown() override
    {
        program.reset();
        for (int fd : {m_toProgram[0], m_toProgram[1], m_fromProgram[0], m_fromProgram[1]})
            if (fd >= 0)
                close(fd);
        FormulaDocumentTest::TearDown();
    }

    void Send(const std::vector<uint8_t>& frame) { ASSERT_EQ(write(m_toProgram[1], frame.data(), frame.size()), ssize_t(frame.size())); }
    void CloseInput()
    {
        close(m_toProgram[1]);
        m_toProgram[1] = -1;
    }

    // The frames that arrive while Qt runs, until `count` are there or the time is up.
    std::vector<FRAME> Receive(size_t count, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_frames.size() < count && timer.elapsed() < timeoutMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            uint8_t buffer[65536];
            ssize_t n;
            while ((n = read(m_fromProgram[0], buffer, sizeof buffer)) > 0)
                m_reader.Feed(std::span<const uint8_t>(buffer, size_t(n)));
            FRAME frame;
            while (m_reader.Next(&frame) == CFrameReader::Result::Frame)
                m_frames.push_back(frame);
        }
        return m_frames;
    }

    static std::vector<uint8_t> HelloNew()
    {
        HELLO_MESSAGE hello;
        hello.className = "Vumat.Document";
        hello.isNew = true;
        return EncodeHello(hello);
    }

    std::unique_ptr<CVumatProgram> program;
    std::string Path(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }

private:
    QTemporaryDir m_dir;
    int m_toProgram[2] = {-1, -1};
    int m_fromProgram[2] = {-1, -1};
    CFrameReader m_reader;
    std::vector<FRAME> m_frames;
};

TEST_F(EmbeddedProgramTest, ANewObjectAnswersItsStateAndOpensItsWindowOnTheVerb)
{
    Send(HelloNew());
    std::vector<FRAME> frames = Receive(1);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].code, kChanged);
    const auto first = DecodeState(frames[0].payload);
    ASSERT_TRUE(first.has_value());
    EXPECT_GT(first->extent.cx, 0);
    EXPECT_EQ(first->pictureKind, kSvgPicture);
    EXPECT_EQ(program->Frame(), nullptr);

    Send(EncodeDoVerb(kVerbOpen));
    Receive(2, 500);
    ASSERT_NE(program->Frame(), nullptr);
    EXPECT_TRUE(program->Frame()->isVisible());

    // Closing the window of an unchanged formula still gives the container its data.
    program->Frame()->close();
    frames = Receive(4);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[1].code, kSaved);
    EXPECT_EQ(frames.back().code, kClosed);
    const auto saved = DecodeState(frames[1].payload);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->storage, first->storage);
    EXPECT_EQ(program->Server()->GetState(), CEmbeddingServer::State::Closed);
}

TEST_F(EmbeddedProgramTest, OpeningAConvertedFormulaStopsWritingItsStoredSize)
{
    HELLO_MESSAGE hello;
    hello.className = "Vumat.Document";
    Send(EncodeHello(hello));
    Send(EncodeLoad(Bytes(Fragment(" id=\"converted1\" width=\"30mm\" height=\"10mm\"", EmptyFormulaBlock()))));
    std::vector<FRAME> frames = Receive(1);
    ASSERT_EQ(frames.size(), 1u);
    const auto loaded = DecodeState(frames[0].payload);
    ASSERT_TRUE(loaded.has_value());
    const std::string before(loaded->storage.begin(), loaded->storage.end());
    EXPECT_NE(before.find("width=\""), std::string::npos) << before;

    Send(EncodeDoVerb(kVerbPrimary));
    Receive(2, 500);
    ASSERT_NE(program->Frame(), nullptr);
    Send(EncodeClose(true));
    frames = Receive(3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].code, kSaved);
    EXPECT_EQ(frames[2].code, kClosed);
    const auto saved = DecodeState(frames[1].payload);
    ASSERT_TRUE(saved.has_value());
    const std::string after(saved->storage.begin(), saved->storage.end());
    EXPECT_EQ(after.find("width="), std::string::npos) << after;
    EXPECT_EQ(after.find("height="), std::string::npos) << after;
    EXPECT_EQ(program->Server()->GetState(), CEmbeddingServer::State::Closed);
}

TEST_F(EmbeddedProgramTest, AClosedPipeBeforeHelloEndsWithoutAWindow)
{
    CloseInput();
    Receive(1, 500);
    EXPECT_EQ(program->ExitCode(), VumatExit::kNoContainer);
    EXPECT_EQ(program->Frame(), nullptr);
}

TEST_F(EmbeddedProgramTest, ABrokenPipeOffersAnUndeliveredChange)
{
    Send(HelloNew());
    ASSERT_EQ(Receive(1).size(), 1u);
    Send(EncodeDoVerb(kVerbShow));
    Receive(2, 500);
    ASSERT_NE(program->Frame(), nullptr);
    // A change that no frame carried yet.
    CEditNode* formula = program->Document().GetRoot()->GetEditChild(0);
    auto character = std::make_unique<CEditMathChar>(u'y');
    ASSERT_GE(formula->InsertChildAt(formula->GetChildCount() - 1, character.get()), 0);
    character.release();
    program->Document().LayoutRoot();
    CloseInput();
    Receive(2, 1000);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(u"保存しますか"), std::u16string::npos);
    EXPECT_EQ(program->ExitCode(), VumatExit::kOk);
}

// The formula editor serving an object of a paper writes none of its outputs onto the paper's
// files as its container tells them: its print and its copy into the paper's print file, a side
// file, the lock file, the journal or a temporary of its saves, by any name or link that leads
// there, are refused with the problem editor's words before anything is written, while a print or
// a copy elsewhere still writes. Once the container says that the paper was saved under another
// name, the refusal follows the paper to its new files.
TEST_F(EmbeddedProgramTest, NoOutputLandsOnTheFilesOfThePaperThatHoldsTheObject)
{
    namespace fs = std::filesystem;
    std::vector<SHELL_REQUEST> boxes;
    std::string target;
    SetShellHandler([&](SHELL_REQUEST& request) {
        if (request.kind == ShellRequestKind::Print || request.kind == ShellRequestKind::SaveFile) {
            request.file = target;
            return IDOK;
        }
        boxes.push_back(request);
        return IDOK;
    });
    fs::create_directories(Path("desk"));
    const std::string desk = Path("desk");
    auto put = [](const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    put(desk + "/p.xml", "<print/>");
    put(desk + "/p-02.bin", "QNOBJ");
    put(desk + "/q.xml", "<print/>");
    fs::create_symlink(desk + "/p.xml", desk + "/soft.pdf");
    fs::create_hard_link(desk + "/p-02.bin", desk + "/hard.pdf");
    const PAPER_FILES paper{{desk + "/p.xml", desk + "/p-02.bin"}, {desk + "/p.xml"}};

    HELLO_MESSAGE hello;
    hello.className = "Vumat.Document";
    Send(EncodeHello(hello));
    Send(EncodeLoad(Bytes(Fragment("", EmptyFormulaBlock()))));
    Send(EncodePaper(paper));
    Send(EncodeDoVerb(kVerbOpen));
    ASSERT_EQ(Receive(1).size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->Frame() != nullptr; }, 5000));
    EXPECT_EQ(program->Document().ContainerPaper(), paper);

    const std::vector<std::string> refused = {desk + "/p.xml",
                                              desk + "/../desk/p-02.bin",
                                              desk + "/.~lock-p.xml",
                                              desk + "/.~journal-p.xml",
                                              desk + "/.~tmp+p.xml.0123456789abcdef",
                                              desk + "/soft.pdf",
                                              desk + "/hard.pdf"};
    const struct {
        unsigned command;
        std::u16string failure;
    } outputs[] = {{PrintCommand::kFilePrint, u"印刷を開始できませんでした。\n"},
                   {VumatCmd::kFileSaveCopyAs, u"ファイルに書き込めませんでした。\n"}};
    const std::vector<std::string> before = FolderState(desk);
    for (const auto& output : outputs) {
        for (const std::string& name : refused) {
            SCOPED_TRACE(std::to_string(output.command) + " " + name);
            target = name;
            boxes.clear();
            program->Frame()->OnCommand(output.command);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, output.failure + Utf8ToUtf16(name) + u" はこのプリントのファイルです。");
            EXPECT_EQ(FolderState(desk), before) << "nothing on disk changes";
        }
    }
    // Elsewhere both write.
    target = desk + "/out.pdf";
    boxes.clear();
    program->Frame()->OnCommand(PrintCommand::kFilePrint);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadTestFile(target).substr(0, 5), "%PDF-");
    target = desk + "/copy.qni";
    program->Frame()->OnCommand(VumatCmd::kFileSaveCopyAs);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(ReadTestFile(target).find("<fo:root"), std::string::npos);

    // The paper saved as q.xml: its new print file is refused, the former one is no paper's now.
    Send(EncodePaper(PAPER_FILES{{desk + "/q.xml"}, {desk + "/q.xml"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->Document().ContainerPaper().files.size() == 1; }, 5000));
    target = desk + "/q.xml";
    program->Frame()->OnCommand(PrintCommand::kFilePrint);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"印刷を開始できませんでした。\n" + Utf8ToUtf16(target) + u" はこのプリントのファイルです。");
    EXPECT_EQ(ReadTestFile(target), "<print/>");
    boxes.clear();
    target = desk + "/p.xml";
    program->Frame()->OnCommand(PrintCommand::kFilePrint);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadTestFile(target).substr(0, 5), "%PDF-");
    EXPECT_EQ(program->Server()->GetState(), CEmbeddingServer::State::Running);
}

// The program on a ".qni" file.
class FileProgramTest : public FormulaDocumentTest {
protected:
    void SetUp() override
    {
        FormulaDocumentTest::SetUp();
        SetShellHandler([this](SHELL_REQUEST& request) {
            messages.push_back(request.text);
            if (request.kind == ShellRequestKind::SaveFile) {
                request.file = copyTarget;
                return IDOK;
            }
            return answer;
        });
    }
    void TearDown() override
    {
        program.reset();
        FormulaDocumentTest::TearDown();
    }
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    void Start(const std::string& file)
    {
        program = std::make_unique<CVumatProgram>(std::vector<std::string>{file}, 0, -1, Path("Vumat.ini"));
        ASSERT_TRUE(program->Start()) << program->ExitCode() << " " << messages.size();
    }
    static std::string Read(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }

    std::unique_ptr<CVumatProgram> program;
    std::string copyTarget;
    int answer = IDOK;

private:
    QTemporaryDir m_dir;
};

TEST_F(FileProgramTest, UpdateReplacesTheFileAndTheCopyGoesElsewhere)
{
    const std::string path = Path("formula.qni");
    Write(path, Fragment(" width=\"30mm\" height=\"10mm\"", EmptyFormulaBlock()));
    Start(path);
    ASSERT_NE(program->Frame(), nullptr);
    EXPECT_TRUE(program->Frame()->isVisible());
    EXPECT_TRUE(program->Frame()->windowTitle().startsWith("formula.qni"));
    EXPECT_EQ(program->Document().m_storedWidth, 3000);

    CEditNode* formula = program->Document().GetRoot()->GetEditChild(0);
    auto character = std::make_unique<CEditMathChar>(u'q');
    ASSERT_GE(formula->InsertChildAt(formula->GetChildCount() - 1, character.get()), 0);
    character.release();
    program->Document().SetModifiedFlag(TRUE);
    program->Frame()->OnCommand(VumatCmd::kFileUpdate);
    const std::string written = Read(path);
    EXPECT_NE(written.find(">q</mi>"), std::string::npos);
    EXPECT_NE(written.find("width=\"30mm\""), std::string::npos);
    EXPECT_FALSE(program->Document().IsModified());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QString::fromStdString(Path(""))).entryList(QDir::Files).size(), 1);

    copyTarget = Path("copy.qni");
    program->Frame()->OnCommand(VumatCmd::kFileSaveCopyAs);
    EXPECT_EQ(Read(copyTarget), written);
}

TEST_F(FileProgramTest, TextThatIsNoFormulaGivesTheMessageAndAnEmptyFormula)
{
    const std::string path = Path("broken.qni");
    Write(path, "<fo:root><unclosed>");
    Start(path);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(u"XML Parsing Error"), std::u16string::npos);
    EXPECT_EQ(Children(program->Document().GetRoot()), "math cr");
    // The file stays as it was until the user updates it.
    EXPECT_EQ(Read(path), "<fo:root><unclosed>");
}

TEST_F(FileProgramTest, AFileThatCannotBeReadIsToldAndEndsTheProgram)
{
    // A file larger than any formula's data, without taking the disk space.
    const std::string large = Path("large.qni");
    Write(large, "<");
    std::filesystem::resize_file(large, CVumatDoc::kMaxObjectData + 1);
    // A device that never ends is not read at all.
    for (const std::string& path : {Path(""), std::string("/dev/zero"), large}) {
        SCOPED_TRACE(path);
        messages.clear();
        program = std::make_unique<CVumatProgram>(std::vector<std::string>{path}, 0, -1, Path("Vumat.ini"));
        EXPECT_FALSE(program->Start());
        EXPECT_EQ(program->ExitCode(), VumatExit::kUnreadableFile);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(u"読み込めません"), std::u16string::npos);
        EXPECT_EQ(program->Frame(), nullptr);
    }
}

TEST_F(FileProgramTest, ClosingWithChangesAsksAndCancelKeepsTheWindow)
{
    const std::string path = Path("new.qni");
    Start(path);
    program->Document().SetModifiedFlag(TRUE);
    answer = IDCANCEL;
    EXPECT_FALSE(program->Frame()->close());
    EXPECT_TRUE(program->Frame()->isVisible());
    answer = IDYES;
    EXPECT_TRUE(program->Frame()->close());
    EXPECT_NE(Read(path).find("<fo:root"), std::string::npos);
}

}  // namespace

namespace {

// The characters of the formula's first line, in order.
std::u16string FormulaText(CVumatDoc& document)
{
    std::u16string text;
    std::function<void(const CEditNode*)> walk = [&](const CEditNode* node) {
        for (int i = 0; node != nullptr && i < node->GetChildCount(); ++i) {
            const CEditNode* child = node->GetEditChild(i);
            if (const auto* character = dynamic_cast<const CEditMathChar*>(child))
                text += character->GetText().View();
            walk(child);
        }
    };
    walk(document.GetRoot());
    return text;
}

}  // namespace

TEST_F(FileProgramTest, KeysCommitsAndPaletteCharactersReachTheFormulaThroughTheWindow)
{
    const std::string path = Path("typed.qni");
    Start(path);
    CVumatViewWindow* view = program->ViewWindow();
    ASSERT_NE(view, nullptr);
    program->Frame()->resize(640, 360);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program->Frame()));
    view->setFocus();
    QApplication::processEvents();

    QTest::keyClicks(view, "x^2+1");
    EXPECT_EQ(FormulaText(program->Document()), u"x^2+1");
    EXPECT_TRUE(program->Document().IsModified());

    // The input method's commit arrives as one string.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf16(u"ａｂｃ"));
    QApplication::sendEvent(view, &commit);
    EXPECT_EQ(FormulaText(program->Document()), u"x^2+1ａｂｃ");

    // A palette character goes through the frame to the view.
    LOGFONTA font{};
    std::strcpy(font.lfFaceName, "Orvellan Gaiji");
    program->Frame()->OnPaletteChar(u'α', font);
    EXPECT_EQ(FormulaText(program->Document()).size(), 9u);

    // The idle pass shows the caret's format in the font bar's boxes.
    program->Frame()->OnIdleUpdate();
    EXPECT_EQ(program->Frame()->FormatBar()->SizeCombo()->currentText(), "10.5");
    view->repaint();
    const QImage shot = view->grab().toImage();
    // Something besides the white paper was drawn: the formula's characters.
    bool inked = false;
    for (int y = 0; y < shot.height() && !inked; ++y)
        for (int x = 0; x < shot.width() && !inked; ++x)
            inked = qGray(shot.pixel(x, y)) < 128;
    EXPECT_TRUE(inked);
    const QByteArray keep = qgetenv("QN_TEST_OUTPUT_DIR");
    if (!keep.isEmpty())
        program->Frame()->grab().save(QDir(QString::fromLocal8Bit(keep)).filePath("vumat_window.png"));
}

// A formula file is the file its link names, as a paper's is: opened through a relative link or a
// chain of links, 更新 replaces that file and leaves every link, and the copy onto a link to
// another formula file replaces that one; nothing is written beside the links. A link that names
// no file is the name itself: 更新 puts the formula file there in its place.
TEST_F(FileProgramTest, UpdateAndCopyThroughALinkWriteTheFileItNamesAndKeepTheLinks)
{
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // in desk/: the link, what it names
        const char* opened;                                      // the name the program starts on, in desk/
        const char* written;                                     // the file 更新 replaces
    } cases[] = {
        {"a relative link", {{"f.qni", "../real/f.qni"}}, "f.qni", "real/f.qni"},
        {"a chain of links", {{"a.qni", "b.qni"}, {"b.qni", "../real/f.qni"}}, "a.qni", "real/f.qni"},
        {"a link that names no file", {{"gone.qni", "../real/gone.qni"}}, "gone.qni", "desk/gone.qni"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        fs::remove_all(Path("desk"));
        fs::remove_all(Path("real"));
        fs::create_directories(Path("desk"));
        fs::create_directories(Path("real"));
        Write(Path("real/f.qni"), Fragment("", EmptyFormulaBlock()));
        Write(Path("real/other.qni"), Fragment("", EmptyFormulaBlock()));
        for (const auto& [link, named] : c.links)
            fs::create_symlink(named, Path("desk/") + link);
        fs::create_symlink("../real/other.qni", Path("desk/other.qni"));
        const std::string opened = Path("desk/") + c.opened;
        const std::string written = Path(c.written);

        Start(opened);
        EXPECT_TRUE(program->Frame()->windowTitle().startsWith(QString::fromStdString(fs::path(written).filename())));
        QTest::keyClicks(program->ViewWindow(), "q");
        ASSERT_TRUE(program->Document().IsModified());
        program->Frame()->OnCommand(VumatCmd::kFileUpdate);
        EXPECT_TRUE(messages.empty());
        EXPECT_FALSE(program->Document().IsModified());
        EXPECT_NE(Read(written).find(">q</mi>"), std::string::npos);
        copyTarget = Path("desk/other.qni");
        program->Frame()->OnCommand(VumatCmd::kFileSaveCopyAs);
        EXPECT_EQ(messages.size(), 1u) << "the file dialog alone";
        EXPECT_NE(Read(Path("real/other.qni")).find(">q</mi>"), std::string::npos);

        // Every link stays as it was, and nothing else stands beside them.
        std::vector<std::string> beside;
        for (const fs::directory_entry& entry : fs::directory_iterator(Path("desk"))) {
            const std::string name = entry.path().filename().string();
            beside.push_back(name);
            if (Path("desk/") + name == written) {
                EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << name;
            } else {
                EXPECT_TRUE(entry.is_symlink()) << name;
            }
        }
        EXPECT_EQ(beside.size(), c.links.size() + 1);
        for (const auto& [link, named] : c.links) {
            if (Path("desk/") + link != written) {
                std::error_code error;
                EXPECT_EQ(fs::read_symlink(Path("desk/") + link, error).string(), named);
            }
        }
        EXPECT_FALSE(fs::exists(Path("real/gone.qni")));

        // Opened again through the link, the formula is the one saved.
        program.reset();
        Start(opened);
        EXPECT_EQ(FormulaText(program->Document()), u"q");
        program.reset();
    }
}
