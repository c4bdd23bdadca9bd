// Whole runs of the update patch in a fake installation: the check of every row before any
// write, the rewrite of outdated files with the carried copies, and each reason to stop.
#include "patch/patch_app.h"
#include "patch/patch_file.h"
#include "patch/patch_table.h"

#include "tests/patch/patch_fixture.h"
#include "tests/support/case_names.h"

#include <unistd.h>

#include <cerrno>
#include <functional>

namespace {

using PatchRun = FakeInstallation;

// Runs the callable and returns the PatchError it throws, as an int. If it returns normally the
// result is -1, which matches no expected code. Only PatchError is caught, so any other exception
// still ends the test.
int ErrorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (PatchError code) {
        return code;
    }
    return -1;
}

// Returns the modification time in whole seconds, or 0 when stat fails. A missing file therefore
// never equals a real midnight stamp.
time_t ModifiedOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mtim.tv_sec : 0;
}

// With every file already at its target version, ApplyPatches returns 1 rather than 0. Equal
// states and an unchanged listing show that nothing was opened for writing and no temporary file
// was left.
TEST_F(PatchRun, EveryFileCurrentWritesNothing)
{
    InstallCurrent();
    const auto before = StatesOfAll();
    EXPECT_EQ(ApplyPatches(), 1);
    EXPECT_EQ(StatesOfAll(), before);
    EXPECT_EQ(Listing(), QStringList({"Kiran", "Pennic", "Vumat"}));
}

// Only Vumat is below its target. The run must give it the carried bytes, its row's date and mode
// 0755, and leave the two current files byte for byte and time for time.
TEST_F(PatchRun, OnlyTheOutdatedFileIsRewrittenDatedAndThenCurrent)
{
    InstallCurrent();
    Install("Vumat", "1.10.0000");
    const FILE_STATE pennic = StateOf("Pennic"), kiran = StateOf("Kiran");

    EXPECT_EQ(ApplyPatches(), 0);
    // Its times first, before reading the file moves its access time.
    struct stat status {};
    ASSERT_EQ(::stat(PathOf("Vumat").c_str(), &status), 0);
    // Checking the calendar fields below makes sure the stamped time is really hour 0 of the 20th
    // in the local zone. Comparing with LocalMidnight alone would only show agreement with that
    // helper.
    const time_t midnight = LocalMidnight({2006, 2, 20});
    EXPECT_EQ(status.st_mtim.tv_sec, midnight);
    EXPECT_EQ(status.st_atim.tv_sec, midnight);
    // Masking with 0777 compares only the permission bits, ignoring the file-type bits of st_mode.
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    std::tm local{};
    localtime_r(&midnight, &local);
    EXPECT_EQ(local.tm_hour, 0);
    EXPECT_EQ(local.tm_mday, 20);
    EXPECT_EQ(ReadBytes(PathOf("Vumat")), ReadBytes(QN_PATCH_PAYLOAD_205));
    EXPECT_EQ(StateOf("Pennic"), pennic);
    EXPECT_EQ(StateOf("Kiran"), kiran);
    // Exactly three names means the temporary file of the rewrite ("Vumat_" in the tests below)
    // was renamed away or removed.
    EXPECT_EQ(Listing(), QStringList({"Kiran", "Pennic", "Vumat"}));

    // The carried copy reads as its row's target, so the next run finds everything current.
    EXPECT_EQ(ApplyPatches(), 1);
}

// The folder is read twice, once plain and once with a trailing slash. Row 1 must resolve to the
// same full path both times, with no doubled separator. The slashed check returns 2.
TEST_F(PatchRun, AFolderWithOrWithoutItsTrailingSlashNamesTheSameFiles)
{
    InstallCurrent();
    std::string plain, slashed;
    CheckPatchEntry(PatchTable()[1], &plain);
    SetInstallFolder(m_install + "/");
    EXPECT_EQ(CheckPatchEntry(PatchTable()[1], &slashed), 2);
    EXPECT_EQ(plain, PathOf("Vumat"));
    EXPECT_EQ(slashed, plain);
}

TEST_F(PatchRun, AnInstallFolderOfAJapaneseNameIsFoundAndPatched)
{
    // The folder name holds non-ASCII characters and a space, so the settings value and every path
    // built from it must pass those bytes through unchanged.
    m_install = (m_dir.path() + "/教材ソフト 表").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_install)));
    SetInstallFolder(m_install);
    InstallCurrent();
    Install("Vumat", "1.10.0000");
    EXPECT_EQ(ApplyPatches(), 0);
    EXPECT_EQ(ReadBytes(PathOf("Vumat")), ReadBytes(QN_PATCH_PAYLOAD_205));
    EXPECT_EQ(Listing(), QStringList({"Kiran", "Pennic", "Vumat"}));
}

// A check that fails stops the run before any write, even when other rows need replacing.
struct CHECK_FAILURE {
    // Readable case description, also the text handed to CaseNameFromWhat at instantiation.
    const char* what;
    // Breaks one row or the settings after the common setup has made two rows outdated.
    std::function<void(PatchRun&)> prepare;
    // PatchError value the run must throw.
    int code;
};

// Too-old cases throw TOO_OLD. A file with no readable version, or an install folder that does not
// exist, throws NO_VERSION. Missing, empty or relative settings throw NOT_INSTALLED. The version
// "2" shows that a version string without a separator counts as unreadable, not as 2.0.
const CHECK_FAILURE kCheckFailures[] = {
    {"a figure editor below its minimum", [](PatchRun& t) { t.Install("Kiran", "1.10.0000"); }, PATCH_ERROR_TOO_OLD},
    {"a problem editor below its minimum", [](PatchRun& t) { t.Install("Pennic", "1.99.0000"); }, PATCH_ERROR_TOO_OLD},
    {"a missing file", [](PatchRun& t) { ::unlink(t.PathOf("Kiran").c_str()); }, PATCH_ERROR_NO_VERSION},
    {"a file that is not a program", [](PatchRun& t) { t.InstallBytes("Kiran", "#!/bin/sh\n"); }, PATCH_ERROR_NO_VERSION},
    {"a program without a version note",
     [](PatchRun& t) { t.InstallBytes("Kiran", ElfFileBytes({2, false, {{7, 4, ElfNote("GNU", 3, "id")}}})); },
     PATCH_ERROR_NO_VERSION},
    {"a version without point or comma", [](PatchRun& t) { t.Install("Kiran", "2"); }, PATCH_ERROR_NO_VERSION},
    {"an install folder that does not exist", [](PatchRun& t) { t.SetInstallFolder(t.m_install + "/gone"); },
     PATCH_ERROR_NO_VERSION},
    {"no settings file", [](PatchRun& t) { QDir(t.m_dir.path() + "/system").removeRecursively(); },
     PATCH_ERROR_NOT_INSTALLED},
    {"no install folder value", [](PatchRun& t) { t.WriteSettings("OTHER=/opt\n"); }, PATCH_ERROR_NOT_INSTALLED},
    {"an empty install folder value", [](PatchRun& t) { t.WriteSettings("EDITPATH=\n"); }, PATCH_ERROR_NOT_INSTALLED},
    {"a relative install folder", [](PatchRun& t) { t.SetInstallFolder("install"); }, PATCH_ERROR_NOT_INSTALLED},
};

class PatchCheckFailure : public PatchRun, public ::testing::WithParamInterface<CHECK_FAILURE> {};

// Pennic and Vumat are made outdated first, so a write would happen if checking and writing were
// interleaved. The unchanged states after the throw prove every row is checked before the first
// write.
TEST_P(PatchCheckFailure, StopsWithItsCodeAndWritesNothing)
{
    InstallCurrent();
    Install("Pennic", "2.09.0000");
    Install("Vumat", "1.00.0000");
    GetParam().prepare(*this);
    // The snapshot is taken after prepare, so the case's own changes, such as the unlinked Kiran,
    // are part of the baseline.
    const auto before = StatesOfAll();
    const QStringList listing = Listing();
    EXPECT_EQ(ErrorOf([] { ApplyPatches(); }), GetParam().code);
    EXPECT_EQ(StatesOfAll(), before);
    EXPECT_EQ(Listing(), listing);
}

INSTANTIATE_TEST_SUITE_P(Rows, PatchCheckFailure, ::testing::ValuesIn(kCheckFailures), CaseNameFromWhat());

TEST_F(PatchRun, AWriteThatFailsKeepsTheRowsWrittenBeforeIt)
{
    // This build carries no figure editor: its row stops the run after the problem editor's.
    InstallCurrent();
    // Pennic and Kiran are both outdated. Pennic's row is written first; Kiran's row then finds no
    // carried copy and throws NO_RESOURCE.
    Install("Pennic", "2.09.0000");
    Install("Kiran", "1.20.0000");
    const FILE_STATE kiran = StateOf("Kiran");
    EXPECT_EQ(ErrorOf([] { ApplyPatches(); }), PATCH_ERROR_NO_RESOURCE);
    // Pennic carries its row's date, 2006-02-26, and no longer holds the 2.09 program. A failure
    // in a later row does not undo a row already written.
    EXPECT_EQ(ModifiedOf(PathOf("Pennic")), LocalMidnight({2006, 2, 26}));
    EXPECT_NE(StateOf("Pennic").bytes, ElfWithVersion("2.09.0000"));
    EXPECT_EQ(StateOf("Kiran"), kiran);
    EXPECT_EQ(Listing(), QStringList({"Kiran", "Pennic", "Vumat"}));
}

TEST_F(PatchRun, ALeftoverTemporaryFileOrLinkIsReplacedNeverFollowed)
{
    // A file outside the install folder whose content must survive both iterations.
    const std::string victim = m_dir.filePath("victim").toStdString();
    std::ofstream(victim) << "keep me";
    // The first pass leaves a stale regular file at the temporary name; the second leaves a
    // symbolic link to the outside file. Either must be replaced, not reused.
    for (const bool asLink : {false, true}) {
        InstallCurrent();
        Install("Vumat", "1.10.0000");
        const std::string temporary = PathOf("Vumat_");
        ::unlink(temporary.c_str());
        if (asLink)
            ASSERT_EQ(::symlink(victim.c_str(), temporary.c_str()), 0);
        else
            std::ofstream(temporary) << "an earlier run's leftover";
        // Streaming asLink tags any failure with the iteration that produced it.
        EXPECT_EQ(ApplyPatches(), 0) << asLink;
        EXPECT_EQ(ReadBytes(PathOf("Vumat")), ReadBytes(QN_PATCH_PAYLOAD_205)) << asLink;
        EXPECT_EQ(Listing(), QStringList({"Kiran", "Pennic", "Vumat"})) << asLink;
    }
    // The outside file keeps its bytes, so the link was never opened for writing.
    EXPECT_EQ(ReadBytes(victim), "keep me");
}

TEST_F(PatchRun, ATemporaryNameThatCannotBeMadeStopsTheRow)
{
    InstallCurrent();
    Install("Vumat", "1.10.0000");
    // A directory with a child sits at the temporary name. It is not empty, so it can be neither
    // opened as a file nor removed by rmdir, and the row stops with CANNOT_CREATE.
    QDir().mkpath(QString::fromStdString(PathOf("Vumat_") + "/inside"));
    const FILE_STATE vumat = StateOf("Vumat");
    EXPECT_EQ(ErrorOf([] { ApplyPatches(); }), PATCH_ERROR_CANNOT_CREATE);
    EXPECT_EQ(StateOf("Vumat"), vumat);
}

// The steps after writing fail: the run stops as a failure, the installed file stays as it was
// and the temporary file goes.
struct STEP_FAILURE {
    const char* what;
    // Step overrides passed to SetPatchFileSteps. Going by the lambda signatures, the first takes
    // a path and a time, the second two paths, and each returns an errno value.
    PATCH_FILE_STEPS steps;
};

// Each row makes exactly one post-write step report an errno: EBUSY for the rename, EPERM for the
// date.
const STEP_FAILURE kStepFailures[] = {
    {"the rename over the installed file", {nullptr, [](const std::string&, const std::string&) { return EBUSY; }}},
    {"setting the date", {[](const std::string&, std::time_t) { return EPERM; }, nullptr}},
};

class PatchStepFailure : public PatchRun, public ::testing::WithParamInterface<STEP_FAILURE> {};

TEST_P(PatchStepFailure, StopsTheRunWithCodeSevenAndTouchesNothing)
{
    InstallCurrent();
    Install("Vumat", "1.10.0000");
    const auto before = StatesOfAll();
    // The failing step is installed before InitInstance, so the run writes the temporary file and
    // only then fails.
    SetPatchFileSteps(GetParam().steps);
    CPatchApp patch;
    EXPECT_EQ(patch.InitInstance({"Ulvix"}), kPatchExitFailed);
    // Equal states and listing mean the installed Vumat is untouched and the temporary file was
    // deleted.
    EXPECT_EQ(StatesOfAll(), before);
    EXPECT_EQ(Listing(), QStringList({"Kiran", "Pennic", "Vumat"}));
    // Three boxes: the confirmation, the failure's advice box, and the stop notice.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, u"Windows 2000/XP をお使いの場合は，\n管理者権限を持つユーザーで実行してください。");
    EXPECT_EQ(boxes[2].text, u"修正プログラムは中断されました。");
}

INSTANTIATE_TEST_SUITE_P(Steps, PatchStepFailure, ::testing::ValuesIn(kStepFailures), CaseNameFromWhat());

// The first run asks with OK/Cancel and a question icon, then reports completion. A second run of
// the same object finds everything current and still exits 0, so ApplyPatches' 1 maps to exit code
// 0.
TEST_F(PatchRun, TheUserIsAskedFirstAndToldTheOutcome)
{
    InstallCurrent();
    Install("Vumat", "1.10.0000");
    CPatchApp patch;
    EXPECT_EQ(patch.InitInstance({"Ulvix"}), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"『Lumetra化学』\n\n修正プログラムを実行しますか？\n\n（この操作は元に戻せません。）");
    EXPECT_EQ(boxes[0].caption, u"確認");
    EXPECT_EQ(boxes[0].style, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(boxes[1].text, u"修正プログラムが適用されました。");
    EXPECT_EQ(boxes[1].caption, u"完了");
    EXPECT_EQ(boxes[1].style, MB_OK | MB_ICONINFORMATION);

    boxes.clear();
    EXPECT_EQ(patch.InitInstance({"Ulvix"}), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, u"既に最新のバージョンがインストールされています。\n修正プログラムを適用する必要はありません。");
    EXPECT_EQ(boxes[1].caption, u"完了");
}

TEST_F(PatchRun, CancelEndsAtOnceWithoutWriting)
{
    InstallCurrent();
    Install("Vumat", "1.10.0000");
    const auto before = StatesOfAll();
    // The fixture's message box returns this answer, so only the confirmation box appears and no
    // row is checked or written.
    answer = IDCANCEL;
    CPatchApp patch;
    EXPECT_EQ(patch.InitInstance({"Ulvix"}), kPatchExitCancelled);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(StatesOfAll(), before);
}

// An error is reported in two boxes, the specific message and then the stop notice. Both share the
// same caption and the exclamation style.
TEST_F(PatchRun, AnErrorShowsItsBoxThenTheStop)
{
    InstallCurrent();
    Install("Kiran", "1.10.0000");
    CPatchApp patch;
    EXPECT_EQ(patch.InitInstance({"Ulvix"}), kPatchExitFailed);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, u"製品のバージョンが不正です。\nこの修正プログラムは，バージョン 2.00 以上の製品が対象となります。");
    EXPECT_EQ(boxes[1].caption, u"エラー");
    EXPECT_EQ(boxes[1].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[2].caption, u"エラー");
    EXPECT_EQ(boxes[2].style, MB_OK | MB_ICONEXCLAMATION);
}

// Both "/S" and "-s" suppress every box, on success and on failure, while the run's work and exit
// code stay the same.
TEST_F(PatchRun, SilentRunsShowNothing)
{
    InstallCurrent();
    Install("Vumat", "1.10.0000");
    CPatchApp patch;
    EXPECT_EQ(patch.InitInstance({"Ulvix", "/S"}), 0);
    EXPECT_EQ(ReadBytes(PathOf("Vumat")), ReadBytes(QN_PATCH_PAYLOAD_205));
    Install("Kiran", "1.10.0000");
    EXPECT_EQ(patch.InitInstance({"Ulvix", "-s"}), kPatchExitFailed);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
