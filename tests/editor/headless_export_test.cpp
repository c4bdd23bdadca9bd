// The command-line exports of the program itself, started as scripts/run starts it but the way a
// script over SSH or a scheduled job would: with no display and no Qt platform named. Each run
// writes its export, ends with exit code 0 and prints nothing, so a script reads only the
// program's own messages.
#include "tests/editor/export_process.h"

#include "tests/editor/fake_print_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct EXPORT_RUN {
    const char* name;
    const char* option;
    const char* output;
    int failureCode;
};

class HeadlessExport : public ::testing::TestWithParam<EXPORT_RUN> {};

std::string DataFile(const char* path) { return (fs::path(RepositoryFolder()) / "tests/data" / path).string(); }

// The paper p.xml in the folder, with its object's side file p-01.bin beside it.
void WritePaperWithObject(const std::string& folder)
{
    std::string paper = ReadWholeFile(DataFile("printfile/horizontal_object.xml"));
    const std::string former = "horizontal_object-01.bin";
    ASSERT_NE(paper.find(former), std::string::npos);
    paper.replace(paper.find(former), former.size(), "p-01.bin");
    WriteWholeFile(folder + "/p.xml", paper);
    fs::copy_file(DataFile("printfile/horizontal_object-01.bin"), folder + "/p-01.bin");
}

}  // namespace

TEST_P(HeadlessExport, WritesItsFileAndPrintsNothing)
{
    const EXPORT_RUN& run = GetParam();
    QTemporaryDir folder;
    const std::string input = folder.filePath("paper.xml").toStdString();
    const std::string output = folder.filePath(run.output).toStdString();
    fs::copy_file(DataFile("printfile/horizontal_one_column.xml"), input);

    const EXPORT_PROCESS process = RunExportProcess(run.option, input, output);
    ASSERT_TRUE(process.ended) << "the export did not end";
    EXPECT_EQ(process.status, QProcess::NormalExit);
    EXPECT_EQ(process.exitCode, 0) << process.errors.toStdString();
    EXPECT_TRUE(process.errors.isEmpty()) << process.errors.toStdString();
    EXPECT_TRUE(process.printed.isEmpty()) << process.printed.toStdString();
    ASSERT_TRUE(fs::exists(output));
    EXPECT_GT(fs::file_size(output), 0u);
    if (std::string(run.option) == "-text") {
        EXPECT_EQ(ReadWholeFile(output), ReadWholeFile(DataFile("export/horizontal_one_column.txt")));
    }
}

// Into a folder that does not exist, each run ends with its failure code and names the folder on
// the error stream, and makes nothing.
TEST_P(HeadlessExport, IntoAMissingFolderEndsWithItsCodeAndNamesTheFolder)
{
    const EXPORT_RUN& run = GetParam();
    QTemporaryDir folder;
    const std::string input = folder.filePath("paper.xml").toStdString();
    const std::string missing = folder.filePath("missing").toStdString();
    fs::copy_file(DataFile("printfile/horizontal_one_column.xml"), input);

    const EXPORT_PROCESS process = RunExportProcess(run.option, input, missing + "/" + run.output);
    ASSERT_TRUE(process.ended) << "the export did not end";
    EXPECT_EQ(process.exitCode, run.failureCode);
    const std::string errors = process.errors.toStdString();
    EXPECT_NE(errors.find("フォルダー " + missing + " が見つかりません。"), std::string::npos) << errors;
    EXPECT_TRUE(process.printed.isEmpty()) << process.printed.toStdString();
    EXPECT_FALSE(fs::exists(missing));
}

INSTANTIATE_TEST_SUITE_P(WithoutADisplay, HeadlessExport,
                         ::testing::Values(EXPORT_RUN{"Text", "-text", "paper.txt", 40},
                                           EXPORT_RUN{"Html", "-html", "paper.htm", 30},
                                           EXPORT_RUN{"Word", "-wq", "paper.docx", 10}),
                         [](const ::testing::TestParamInfo<EXPORT_RUN>& info) { return std::string(info.param.name); });

// A paper named through a symbolic link to its print file reads its side files from that file's
// folder: the HTML page shows the object's picture, and the run prints nothing.
TEST(HeadlessExportThroughALink, FindsTheSideFilesBesideTheFileTheLinkNames)
{
    QTemporaryDir folder;
    const std::string real = folder.filePath("real").toStdString();
    const std::string desk = folder.filePath("desk").toStdString();
    fs::create_directory(real);
    fs::create_directory(desk);
    WritePaperWithObject(real);
    fs::create_symlink("../real/p.xml", desk + "/p.xml");

    const std::string output = folder.filePath("p.htm").toStdString();
    const EXPORT_PROCESS process = RunExportProcess("-html", desk + "/p.xml", output);
    ASSERT_TRUE(process.ended) << "the export did not end";
    EXPECT_EQ(process.exitCode, 0) << process.errors.toStdString();
    EXPECT_TRUE(process.errors.isEmpty()) << process.errors.toStdString();
    // The picture of the object, which an object left as a frame would not have.
    EXPECT_TRUE(fs::is_regular_file(folder.filePath("p.files/p-01o.png").toStdString()));
}

// A script's run reads the paper and writes only its output, whichever export it makes: the
// paper's folder (its print file, its object's side file, and no lock file or other hidden file)
// is as it was, byte for byte, so that a window that has the paper open finds it as it read it.
TEST(HeadlessExportOfAPaper, NeverWritesThePaper)
{
    QTemporaryDir folder;
    const std::string papers = folder.filePath("papers").toStdString();
    const std::string outputs = folder.filePath("outputs").toStdString();
    fs::create_directory(papers);
    fs::create_directory(outputs);
    WritePaperWithObject(papers);
    const std::vector<std::string> before = FolderState(papers);

    for (const auto& [option, output] : {std::pair{"-text", "p.txt"}, std::pair{"-html", "p.htm"},
                                         std::pair{"-w", "p.docx"}, std::pair{"-wq", "q.docx"}}) {
        SCOPED_TRACE(option);
        const EXPORT_PROCESS process = RunExportProcess(option, papers + "/p.xml", outputs + "/" + output);
        ASSERT_TRUE(process.ended) << "the export did not end";
        EXPECT_EQ(process.exitCode, 0) << process.errors.toStdString();
        EXPECT_TRUE(fs::exists(outputs + "/" + output));
        EXPECT_EQ(FolderState(papers), before);
    }
}
