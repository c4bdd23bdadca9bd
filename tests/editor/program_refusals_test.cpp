// The running program, started as scripts/run starts it, refuses what would destroy a paper or
// never end: an export onto one of the paper's own files (a side file however reached, its lock
// file, its journal, or a link in the HTML pictures folder) ends with the export's failure code
// and changes nothing on disk, a print into one of them from the window writes nothing, the
// server of an open object is told the paper's files so that its outputs refuse them too, and a
// paper whose stylesheet calls itself twice per level or doubles a string at each level ends as
// an unreadable file does, at once.
#include "tests/editor/program_fixture.h"

#include "editor/sorel_app.h"
#include "editor/sorel_doc.h"
#include "editor/view_hookup.h"
#include "nodes/edit_object.h"
#include "nodes/edit_print.h"
#include "platform/embedding.h"
#include "printfile/paper_files.h"
#include "tests/support/embedding_server.h"
#include "view/sorel_view.h"

#include "tests/editor/fake_print_files.h"
#include "tests/editor/shell_answers.h"
#include "platform/printer.h"
#include "platform/utf8.h"
#include "platform/xml_bounds.h"

#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The first object node of the tree below node; null when there is none.
CEditObject* FirstObject(CEditNode* node)
{
    if (node == nullptr)
        return nullptr;
    if (auto* object = dynamic_cast<CEditObject*>(node))
        return object;
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (CEditObject* object = FirstObject(node->GetEditChild(i)))
            return object;
    return nullptr;
}

class ProgramRefuses : public ProgramRun {
protected:
    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    std::string DataFile(const std::string& name) const
    {
        return (fs::path(RepositoryFolder()) / "tests/data/printfile" / name).string();
    }

    // p.xml with one object, whose side file p-01.bin lies beside it.
    std::string WritePaperWithObject()
    {
        const std::string paper = Path("p.xml");
        std::string text = ReadWholeFile(DataFile("horizontal_object.xml"));
        for (size_t at = text.find("horizontal_object-01.bin"); at != std::string::npos;
             at = text.find("horizontal_object-01.bin"))
            text.replace(at, 24, "p-01.bin");
        WriteWholeFile(paper, text);
        fs::copy_file(DataFile("horizontal_object-01.bin"), Path("p-01.bin"));
        return paper;
    }
    // The entries of a folder of the test's (the test's own by default) and what they hold.
    std::vector<std::string> FolderState(const std::string& folder = ".") const { return ::FolderState(Path(folder)); }
    // Runs the program on the parameters and expects it to end with the export's failure code,
    // telling that target is a file of the paper.
    void RunRefused(const std::vector<std::string>& parameters, int exitCode, const std::string& target)
    {
        messages.clear();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Start(parameters)) << MessagesShown();
        // The run happens in the event loop; a refused one sets its failure code.
        EXPECT_TRUE(QTest::qWaitFor([this] { return Program().App().GetExitCode() != 0; }, 20000));
        const int code = Program().Finish();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, exitCode);
        const std::string refusal = target + " はこのプリントのファイルです。";
        bool said = errors.find(refusal) != std::string::npos;
        for (const std::u16string& message : messages)
            said = said || QString::fromStdU16String(message).toStdString().find(refusal) != std::string::npos;
        EXPECT_TRUE(said) << errors << MessagesShown();
    }

    // A text export of the paper ends as one of an unreadable file does, saying why, and writes
    // nothing.
    void ExpectOpenRefused(const std::string& data, const std::string& reason)
    {
        const std::string paper = Path("paper.xml");
        fs::copy_file(DataFile(data), paper);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Start({"-text", paper, Path("out.txt")}));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Program().Finish(), kExitStartFailed);
        // A run without a window says it on the error stream.
        const std::string said = errors + MessagesShown();
        EXPECT_NE(said.find("ファイルの読込に失敗しました。\n" + paper), std::string::npos) << said;
        EXPECT_NE(said.find(reason), std::string::npos) << said;
        EXPECT_NE(said.find("could not be opened"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(Path("out.txt")));
    }

    QTemporaryDir m_dir;
};

TEST_F(ProgramRefuses, AnExportOntoAFileOfThePaper)
{
    struct Option {
        const char* option;
        int exitCode;
    } const options[] = {{"-html", kExitHtmlFailed}, {"-text", kExitTextFailed}, {"/wq", kExitWordFailed}};
    const std::string paper = WritePaperWithObject();
    const std::string side = Path("p-01.bin");
    fs::create_hard_link(side, Path("hard.bin"));
    fs::create_symlink(side, Path("soft.bin"));
    // The side file spelt through the folder's own name, as a user might; links to it; and the
    // files the saves of the paper keep beside it.
    const std::string targets[] = {
        Path("../" + fs::path(m_dir.path().toStdString()).filename().string() + "/p-01.bin"),
        Path("hard.bin"),
        Path("soft.bin"),
        Path(".~lock-p.xml"),
        Path(".~journal-p.xml"),
    };
    for (const Option& o : options) {
        for (const std::string& target : targets) {
            SCOPED_TRACE(std::string(o.option) + " " + target);
            const std::vector<std::string> before = FolderState();
            RunRefused({o.option, paper, target}, o.exitCode, target);
            EXPECT_EQ(FolderState(), before) << "nothing on disk changes";
        }
    }
}

// 印刷 into a PDF file that is one of the paper's own files, chosen in the print dialog by its
// name or through a link, is refused with the exports' words before anything is written: the
// paper reads as before. A PDF file that is a link to a file of no paper is replaced, as every
// output replaces what stands at its name, and the file the link named stays.
TEST_F(ProgramRefuses, APrintIntoAFileOfThePaper)
{
    const std::string paper = WritePaperWithObject();
    fs::create_symlink(Path("p-01.bin"), Path("soft.pdf"));
    ASSERT_TRUE(Start({paper})) << MessagesShown();
    ASSERT_NE(ShowFrame(), nullptr);
    const std::string targets[] = {paper, Path("p-01.bin"), Path(".~lock-p.xml"), Path(".~journal-p.xml"),
                                   Path("soft.pdf")};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const std::vector<std::string> before = FolderState();
        ShellAnswers shell;
        shell.ChooseFile(target);
        Program().Frame()->OnCommand(PrintCommand::kFilePrint);
        ASSERT_FALSE(shell.requests.empty());
        EXPECT_EQ(shell.requests[0].kind, ShellRequestKind::Print);
        EXPECT_EQ(shell.Messages(),
                  std::vector<std::u16string>{u"印刷を開始できませんでした。\n" + Utf8ToUtf16(target) +
                                              u" はこのプリントのファイルです。"});
        EXPECT_EQ(FolderState(), before) << "nothing on disk changes";
    }
    {
        WriteWholeFile(Path("kept.pdf"), "earlier");
        fs::create_symlink(Path("kept.pdf"), Path("linked.pdf"));
        ShellAnswers shell;
        shell.ChooseFile(Path("linked.pdf"));
        Program().Frame()->OnCommand(PrintCommand::kFilePrint);
        EXPECT_TRUE(shell.Messages().empty());
        EXPECT_FALSE(fs::is_symlink(Path("linked.pdf")));
        EXPECT_EQ(ReadWholeFile(Path("linked.pdf")).substr(0, 5), "%PDF-");
        EXPECT_EQ(ReadWholeFile(Path("kept.pdf")), "earlier");
    }
    {
        ShellAnswers shell;
        EXPECT_TRUE(Program().App().GetDocument()->OpenDocumentFile(paper));
        EXPECT_TRUE(shell.Messages().empty());
    }
    EXPECT_EQ(Program().Finish(), 0);
    EXPECT_TRUE(messages.empty()) << MessagesShown();
}

// The server of an object of the paper is told the paper's files as the object opens, and the new
// ones once the paper is saved under another name while the object is open, so that the server's
// print and copies follow the paper (what the formula editor does with them its own tests show).
TEST_F(ProgramRefuses, AnObjectsServerIsToldThePapersFilesAndTheirNewNames)
{
    const std::string paper = WritePaperWithObject();
    ASSERT_TRUE(Start({paper})) << MessagesShown();
    CSorelView* view = ShowFrame();
    ASSERT_NE(view, nullptr);
    // The paper's formula opens in the test's object server, which keeps what it is told.
    TestServerRegistration server(QN_EMBEDDING_TEST_SERVER, "Vumat.Document");
    server.KeepPapers();
    CSorelDoc& doc = *Program().App().GetDocument();
    CEditObject* object = FirstObject(doc.GetRoot());
    ASSERT_NE(object, nullptr);
    RECT at = object->LayoutRect();
    view->Controller().LogicalToDeviceRect(&at);
    const QPoint centre((at.left + at.right) / 2, (at.top + at.bottom) / 2);
    QTest::mouseClick(view, Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(TestServerRegistration::WaitFor([&] { return server.PapersReceived().size() == 1; }));
    auto holds = [](const std::vector<std::string>& names, const std::string& path) {
        return std::find(names.begin(), names.end(), fs::weakly_canonical(path).string()) != names.end();
    };
    const Embedding::PAPER_FILES opened = server.PapersReceived()[0];
    EXPECT_TRUE(holds(opened.files, paper));
    EXPECT_TRUE(holds(opened.files, Path("p-01.bin")));
    EXPECT_TRUE(holds(opened.saved, paper));

    ASSERT_TRUE(doc.DoSave(Path("q.xml")));
    // While the save runs the paper holds both names, so the server may hear of both first; the
    // last it hears is exactly the files the program's own outputs refuse.
    const CPaperFiles own = doc.PaperFiles();
    const Embedding::PAPER_FILES saved{own.Files(), own.Saved()};
    EXPECT_TRUE(holds(saved.files, Path("q-01.bin")));
    EXPECT_TRUE(holds(saved.saved, Path("q.xml")));
    EXPECT_FALSE(holds(saved.files, paper));
    ASSERT_TRUE(TestServerRegistration::WaitFor(
        [&] { return !server.PapersReceived().empty() && server.PapersReceived().back() == saved; }));
    ASSERT_NE(object->GetClientItem(), nullptr);
    EXPECT_TRUE(object->GetClientItem()->IsOpen());
    object->GetClientItem()->Close(OLECLOSE_NOSAVE);
    EXPECT_EQ(Program().Finish(), 0);
    EXPECT_TRUE(messages.empty()) << MessagesShown();
}

// A picture of the HTML export replaces the name it is written under, so a link in the pictures
// folder onto one of the paper's files is refused before anything is written.
TEST_F(ProgramRefuses, AnHtmlExportWhosePicturesFolderLinksToThePaper)
{
    const std::string paper = WritePaperWithObject();
    fs::create_directory(Path("out"));
    fs::create_directory(Path("out/x.files"));
    struct Link {
        std::string picture;
        std::string target;
        bool hard;
    } const links[] = {{Path("out/x.files/01m.png"), paper, false}, {Path("out/x.files/x-01o.png"), Path("p-01.bin"), true}};
    for (const Link& link : links) {
        SCOPED_TRACE(link.picture);
        if (link.hard)
            fs::create_hard_link(link.target, link.picture);
        else
            fs::create_symlink(link.target, link.picture);
        const std::vector<std::string> before = FolderState();
        const std::vector<std::string> beforeOut = FolderState("out/x.files");
        RunRefused({"-html", paper, Path("out/x.htm")}, kExitHtmlFailed, link.picture);
        EXPECT_EQ(FolderState(), before);
        EXPECT_EQ(FolderState("out/x.files"), beforeOut);
        EXPECT_FALSE(fs::exists(Path("out/x.htm")));
        fs::remove(link.picture);
    }
}

// Pictures that cannot be written (a regular file stands where the pictures folder goes) end the
// HTML export with its failure code and a message naming the folder, and leave no page.
TEST_F(ProgramRefuses, AnHtmlExportWhosePicturesCannotBeWritten)
{
    fs::copy_file(DataFile("horizontal_formula.xml"), Path("f.xml"));
    const std::string papers[] = {WritePaperWithObject(), Path("f.xml")};
    WriteWholeFile(Path("x.files"), "not a folder");
    for (const std::string& paper : papers) {
        SCOPED_TRACE(paper);
        messages.clear();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Start({"-html", paper, Path("x.htm")})) << MessagesShown();
        EXPECT_TRUE(QTest::qWaitFor([this] { return Program().App().GetExitCode() != 0; }, 20000));
        const int code = Program().Finish();
        const std::string said = testing::internal::GetCapturedStderr() + MessagesShown();
        EXPECT_EQ(code, kExitHtmlFailed);
        EXPECT_NE(said.find("画像フォルダ " + Path("x.files") + " に画像を書き込めませんでした。"), std::string::npos)
            << said;
        EXPECT_FALSE(fs::exists(Path("x.htm")));
        EXPECT_EQ(ReadWholeFile(Path("x.files")), "not a folder");
    }
}

TEST_F(ProgramRefuses, APaperWhoseStylesheetCallsItselfTwicePerLevel)
{
    ExpectOpenRefused("crafted/calls_itself_twice.xml", "than a paper needs");
}

TEST_F(ProgramRefuses, APaperWhoseStylesheetDoublesAStringAtEachLevel)
{
    // The program's bound on the memory a transformation may hold, a gigabyte, ends it at the 27th
    // of its 40 levels; lowered here, at the 23rd, so that the test stays quick and small. Without
    // the bound it ran for minutes until the memory was gone, and libxslt, going on without the
    // block it was refused, wrote the paper without the question's text.
    struct LoweredMemoryBound {
        const size_t former = XmlTransformBounds().bytes;
        LoweredMemoryBound() { XmlTransformBounds().bytes = size_t{64} << 20; }
        ~LoweredMemoryBound() { XmlTransformBounds().bytes = former; }
    } const lowered;
    ExpectOpenRefused("crafted/doubles_a_string.xml", "took more memory than a paper needs");
}

}  // namespace
