// The command-line exports of the program itself, started as scripts/run starts it but the way a
// script over SSH or a scheduled job would: with no display and no Qt platform named. Each run
// writes its export, ends with exit code 0 and prints nothing, so a script reads only the
// program's own messages.
#include "tests/editor/program_fixture.h"

#include "tests/editor/fake_print_files.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct EXPORT_RUN {
    const char* name;
    const char* option;
    const char* output;
};

class HeadlessExport : public ::testing::TestWithParam<EXPORT_RUN> {};

std::string DataFile(const char* path) { return (fs::path(RepositoryFolder()) / "tests/data" / path).string(); }

}  // namespace

TEST_P(HeadlessExport, WritesItsFileAndPrintsNothing)
{
    const EXPORT_RUN& run = GetParam();
    QTemporaryDir folder;
    QTemporaryDir config;
    QTemporaryDir home;
    const std::string input = folder.filePath("paper.xml").toStdString();
    const std::string output = folder.filePath(run.output).toStdString();
    fs::copy_file(DataFile("printfile/horizontal_one_column.xml"), input);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* unset : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(unset);
    // Settings under a folder of the test's own, not the user's.
    environment.insert("XDG_CONFIG_HOME", config.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home.path());
    process.start(QStringLiteral(QN_TARSEL_PROGRAM),
                  {run.option, QString::fromStdString(input), QString::fromStdString(output)});
    ASSERT_TRUE(process.waitForStarted(10000));
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "the export did not end";
    }
    const QByteArray errors = process.readAllStandardError();
    const QByteArray printed = process.readAllStandardOutput();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
    ASSERT_TRUE(fs::exists(output));
    EXPECT_GT(fs::file_size(output), 0u);
    if (std::string(run.option) == "-text") {
        EXPECT_EQ(ReadWholeFile(output), ReadWholeFile(DataFile("export/horizontal_one_column.txt")));
    }
}

INSTANTIATE_TEST_SUITE_P(WithoutADisplay, HeadlessExport,
                         ::testing::Values(EXPORT_RUN{"Text", "-text", "paper.txt"},
                                           EXPORT_RUN{"Html", "-html", "paper.htm"},
                                           EXPORT_RUN{"Word", "-wq", "paper.docx"}),
                         [](const ::testing::TestParamInfo<EXPORT_RUN>& info) { return std::string(info.param.name); });
