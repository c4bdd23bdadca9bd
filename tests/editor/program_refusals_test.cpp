// The running program, started as scripts/run starts it, refuses what would destroy a paper or
// never end: an export onto one of the paper's own side files ends with the export's failure
// code and leaves the file as it was, and a paper whose stylesheet calls itself twice per level
// or doubles a string at each level ends as an unreadable file does, at once.
#include "tests/editor/program_fixture.h"

#include "editor/sorel_app.h"
#include "editor/sorel_doc.h"

#include "tests/editor/fake_print_files.h"
#include "platform/xml_bounds.h"

#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ProgramRefuses : public ProgramRun {
protected:
    std::string Path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    std::string DataFile(const std::string& name) const
    {
        return (fs::path(RepositoryFolder()) / "tests/data/printfile" / name).string();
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

TEST_F(ProgramRefuses, AnExportOntoASideFileOfThePaper)
{
    struct Case {
        const char* option;
        int exitCode;
    } const cases[] = {{"-html", kExitHtmlFailed}, {"-text", kExitTextFailed}, {"/wq", kExitWordFailed}};
    const std::string paper = Path("p.xml");
    const std::string side = Path("p-01.bin");
    std::string text = ReadWholeFile(DataFile("horizontal_object.xml"));
    for (size_t at = text.find("horizontal_object-01.bin"); at != std::string::npos; at = text.find("horizontal_object-01.bin"))
        text.replace(at, 24, "p-01.bin");
    WriteWholeFile(paper, text);
    fs::copy_file(DataFile("horizontal_object-01.bin"), side);
    const std::string sideBytes = ReadWholeFile(side);
    // The target spelt through the folder's own name, as a user might.
    const std::string target = Path("../" + fs::path(m_dir.path().toStdString()).filename().string() + "/p-01.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        messages.clear();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Start({c.option, paper, target})) << MessagesShown();
        // The run happens in the event loop; a refused one sets its failure code.
        EXPECT_TRUE(QTest::qWaitFor([this] { return Program().App().GetExitCode() != 0; }, 20000));
        const int code = Program().Finish();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.exitCode);
        const std::string refusal = target + " はこのプリントのファイルです。";
        bool said = errors.find(refusal) != std::string::npos;
        for (const std::u16string& message : messages)
            said = said || QString::fromStdU16String(message).toStdString().find(refusal) != std::string::npos;
        EXPECT_TRUE(said) << errors << MessagesShown();
        EXPECT_TRUE(ReadWholeFile(side) == sideBytes) << "the side file was written over";
        EXPECT_TRUE(fs::exists(paper));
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
