// The program as scripts/run starts it opens every paper of the repository's test data and
// samples into its window, with no message on the way.
#include "tests/editor/program_fixture.h"
#include "tests/support/case_names.h"

#include "editor/print_file_access.h"
#include "editor/sorel_doc.h"
#include "nodes/edit_print.h"
#include "printfile/print_messages.h"

#include "tests/editor/fake_print_files.h"
#include "tests/editor/shell_answers.h"

#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsPaper(const fs::path& file)
{
    const std::string extension = file.extension().string();
    return extension == ".xml" || extension == ".qnp" || extension == ".qns";
}

// The papers of the given folders, relative to the repository, in a stable order.
std::vector<std::string> PapersIn(std::initializer_list<const char*> folders)
{
    std::vector<std::string> papers;
    const fs::path repository = RepositoryFolder();
    for (const char* folder : folders)
        for (const auto& entry : fs::directory_iterator(repository / folder))
            if (entry.is_regular_file() && IsPaper(entry.path()))
                papers.push_back(fs::relative(entry.path(), repository).string());
    std::sort(papers.begin(), papers.end());
    return papers;
}

// Named by the paper's path in the repository: tests_data_printfile_vertical_two_columns.
std::string PaperCaseName(const ::testing::TestParamInfo<std::string>& info)
{
    return CaseNameFrom(fs::path(info.param).replace_extension().string());
}

class ProgramOpensPaper : public ProgramRun, public ::testing::WithParamInterface<std::string> {};

}  // namespace

TEST_P(ProgramOpensPaper, WithoutAMessage)
{
    // scripts/run hands the program the paper's absolute path.
    const std::string paper = (fs::path(RepositoryFolder()) / GetParam()).string();
    ASSERT_TRUE(Start({paper})) << MessagesShown();
    CSorelDoc* doc = Program().App().GetDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetRoot(), nullptr);
    EXPECT_EQ(doc->GetPathName(), paper);
    EXPECT_GT(doc->GetRoot()->GetChildCount(), 0);
    ASSERT_NE(Program().Frame(), nullptr);
    EXPECT_TRUE(Program().Frame()->isVisible());
    // The search library cannot exist here; any other message is a fault.
    std::erase(messages, std::u16string(SorelAppText::kSearchLibraryMissing));
    EXPECT_TRUE(messages.empty()) << MessagesShown();
    EXPECT_EQ(Program().Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Repository, ProgramOpensPaper,
                         ::testing::ValuesIn(PapersIn({"tests/data/printfile", "samples"})), PaperCaseName);

// A paper from elsewhere, holding an element the program does not know as a part of its flow and
// one of another namespace inside a block, opens through 開く... with what the program knows and
// one message that says the rest is neither shown nor kept by a save.
// The message names the paper by the file opened, a package too (not the print file inside it),
// so that with two papers open it says which one it is about.
TEST_F(ProgramRun, OpensAPaperWithUnknownElementsSayingSoOnceAndNamingIt)
{
    QTemporaryDir folder;
    const std::string plain = CopyOfFile(
        (fs::path(RepositoryFolder()) / "tests/data/printfile/crafted/unknown_elements.xml").string(), "期末テスト.xml");
    const std::string packageFolder = folder.path().toStdString() + "/";
    ASSERT_TRUE(CreatePrintFileAccess()->PackFilesToCabinet({plain}, packageFolder, "二学期 期末.qns"));
    ASSERT_TRUE(Start({})) << MessagesShown();
    for (const auto& [paper, name] : {std::pair{plain, std::u16string(u"期末テスト.xml")},
                                      std::pair{packageFolder + "二学期 期末.qns", std::u16string(u"二学期 期末.qns")}}) {
        SCOPED_TRACE(paper);
        ShellAnswers shell;
        shell.ChooseFile(paper);
        Program().App().OnFileOpen();
        CSorelDoc* doc = Program().App().GetDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc->GetRoot(), nullptr);
        EXPECT_EQ(doc->GetPathName(), paper);
        CStringW text;
        doc->GetRoot()->GetSubtreeText(text);
        const std::u16string shown(text.View());
        EXPECT_NE(shown.find(u"読める問題文"), std::u16string::npos);
        EXPECT_EQ(shown.find(u"脚注の文"), std::u16string::npos);
        EXPECT_EQ(shown.find(u"図の文字"), std::u16string::npos);
        EXPECT_EQ(shell.Messages(), std::vector<std::u16string>{name + u"\n" + PrintFileText::kContentNotShown});
    }
    EXPECT_EQ(Program().Finish(), 0);
}

namespace {

class ProgramExportsText : public ProgramRun, public ::testing::WithParamInterface<std::string> {};

std::string DataFile(const char* folder, const std::string& name)
{
    return (fs::path(RepositoryFolder()) / "tests/data" / folder / name).string();
}

}  // namespace

// "Tarsel -text" on a copy of the paper writes the text written by hand in code page 932 from
// what the paper holds, and ends with exit code 0.
TEST_P(ProgramExportsText, ByteForByte)
{
    QTemporaryDir dir;
    const std::string input = dir.path().toStdString() + "/" + GetParam();
    const std::string output = dir.path().toStdString() + "/out.txt";
    fs::copy_file(DataFile("printfile", GetParam()), input);
    ASSERT_TRUE(Start({"-text", input, output})) << MessagesShown();
    // The run happens in the event loop, which writes the whole file in one step.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(output), 20000);
    EXPECT_EQ(Program().Finish(), 0);
    EXPECT_EQ(ReadWholeFile(output), ReadWholeFile(DataFile("export", fs::path(GetParam()).replace_extension(".txt"))));
}

INSTANTIATE_TEST_SUITE_P(SamplePapers, ProgramExportsText,
                         ::testing::Values("vertical_two_columns.xml", "horizontal_one_column.xml",
                                           "horizontal_formula.xml"),
                         PaperCaseName);
