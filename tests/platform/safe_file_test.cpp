#include "platform/safe_file.h"

#include "tests/platform/xml_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

size_t EntriesIn(const std::filesystem::path& folder)
{
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++entries;
    return entries;
}

}  // namespace

TEST(SafeFile, ReplacesTheTargetAndKeepsItsPermissions)
{
    XmlTempDir dir;
    const std::string path = dir.File("paper.xml");
    WriteBytes(path, "old content");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    EXPECT_FALSE(ReplaceFileSafely(path, std::string_view("new")));
    EXPECT_EQ(ReadBytes(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // A writer hands the content over in pieces; a new file is created the same way.
    const std::string fresh = dir.File("fresh.xml");
    EXPECT_FALSE(ReplaceFileSafely(fresh, [](SafeFileSink& sink) { return sink.Write("ab") && sink.Write("cd"); }));
    EXPECT_EQ(ReadBytes(fresh), "abcd");
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

TEST(SafeFile, ReplacesATargetWhoseNameHasTheLongestLengthAllowed)
{
    XmlTempDir dir;
    const std::string path = dir.File(std::string(251, 'n') + ".xml");
    EXPECT_FALSE(ReplaceFileSafely(path, std::string_view("first")));
    EXPECT_FALSE(ReplaceFileSafely(path, std::string_view("second")));
    EXPECT_EQ(ReadBytes(path), "second");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(SafeFile, FailureLeavesTheFormerFileAndNoTemporaryFile)
{
    XmlTempDir dir;
    const std::string path = dir.File("paper.xml");
    WriteBytes(path, "old content");

    // A writer that gives up half way.
    const std::error_code abandoned = ReplaceFileSafely(path, [](SafeFileSink& sink) {
        sink.Write("partial");
        return false;
    });
    EXPECT_EQ(abandoned, std::errc::operation_canceled);
    EXPECT_EQ(ReadBytes(path), "old content");

    // A target that a file cannot replace, and a folder that does not exist.
    const std::string folder = dir.File("folder");
    std::filesystem::create_directory(folder);
    EXPECT_TRUE(ReplaceFileSafely(folder, std::string_view("x")));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(ReplaceFileSafely(dir.File("missing/a.xml"), std::string_view("x")), std::errc::no_such_file_or_directory);

    EXPECT_EQ(EntriesIn(dir.Path()), 2u);  // paper.xml and the folder
}

namespace {

using FolderState = std::map<std::string, std::string>;

FolderState StateOf(const std::filesystem::path& folder)
{
    FolderState state;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        state[entry.path().filename().string()] = ReadBytes(entry.path().string());
    return state;
}

void CopyFolder(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(entry.path(), to / entry.path().filename());
}

// A paper of a print file and two side files, saved again with three side files: seven renames,
// two for each file that had a former one and one for the new third side file.
const FolderState kFormer = {{"paper.xml", "old"}, {"paper-01.bin", "old-1"}, {"paper-02.bin", "old-2"}};
const FolderState kSaved = {
    {"paper.xml", "new"}, {"paper-01.bin", "new-1"}, {"paper-02.bin", "new-2"}, {"paper-03.bin", "new-3"}};
constexpr int kRenames = 7;

void WriteFormer(const XmlTempDir& dir)
{
    for (const auto& [name, content] : kFormer)
        WriteBytes(dir.File(name), content);
}

std::error_code SaveGroup(const XmlTempDir& dir)
{
    FileReplacementGroup group(dir.File("paper.xml"));
    for (const char* name : {"paper-01.bin", "paper-02.bin", "paper-03.bin", "paper.xml"}) {
        std::error_code error;
        const std::string staged = group.Stage(dir.File(name), error);
        EXPECT_FALSE(error);
        EXPECT_FALSE(ReplaceFileSafely(staged, kSaved.at(name)));
    }
    return group.Commit();
}

// Installs rename steps for one test.
class StepsScope {
public:
    explicit StepsScope(FILE_REPLACEMENT_STEPS steps) : m_former(SetFileReplacementSteps(std::move(steps))) {}
    ~StepsScope() { SetFileReplacementSteps(m_former); }

private:
    FILE_REPLACEMENT_STEPS m_former;
};

int SystemRename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

TEST(FileReplacementGroup, AFailedRenameAtAnyPointPutsEveryFormerFileBack)
{
    XmlTempDir clean;
    WriteFormer(clean);
    EXPECT_FALSE(SaveGroup(clean));
    EXPECT_EQ(StateOf(clean.Path()), kSaved) << "no temporary file or journal is left";

    for (int failing = 1; failing <= kRenames; ++failing) {
        SCOPED_TRACE(failing);
        XmlTempDir dir;
        WriteFormer(dir);
        int call = 0;
        StepsScope steps({[&](const std::string& from, const std::string& to) {
            return ++call == failing ? EIO : SystemRename(from, to);
        }});
        EXPECT_EQ(SaveGroup(dir), std::errc::io_error);
        EXPECT_EQ(StateOf(dir.Path()), kFormer);
    }
}

TEST(FileReplacementGroup, AGroupACrashInterruptsIsCompletedByTheNextOpen)
{
    // The folder as a crash would leave it: before the first rename and after each one.
    XmlTempDir dir;
    WriteFormer(dir);
    std::vector<std::unique_ptr<XmlTempDir>> crashes;
    auto keepCrash = [&] {
        crashes.push_back(std::make_unique<XmlTempDir>());
        CopyFolder(dir.Path(), crashes.back()->Path() / "copy");
    };
    {
        StepsScope steps({[&](const std::string& from, const std::string& to) {
            if (crashes.empty())
                keepCrash();
            const int error = SystemRename(from, to);
            keepCrash();
            return error;
        }});
        EXPECT_FALSE(SaveGroup(dir));
    }
    ASSERT_EQ(crashes.size(), size_t(kRenames + 1));
    for (size_t i = 0; i < crashes.size(); ++i) {
        SCOPED_TRACE(i);
        const std::filesystem::path copy = crashes[i]->Path() / "copy";
        EXPECT_NE(StateOf(copy), kSaved) << "the journal is there until the group is done";
        EXPECT_TRUE(FinishInterruptedReplacement((copy / "paper.xml").string()));
        EXPECT_EQ(StateOf(copy), kSaved);
    }
}

TEST(FileReplacementGroup, ACrashWhileStagingLeavesTheFormerFilesAndNoTemporaryFile)
{
    XmlTempDir dir;
    WriteFormer(dir);
    XmlTempDir crash;
    {
        FileReplacementGroup group(dir.File("paper.xml"));
        for (const char* name : {"paper-01.bin", "paper-02.bin"}) {
            std::error_code error;
            ASSERT_FALSE(ReplaceFileSafely(group.Stage(dir.File(name), error), std::string_view("partial")));
        }
        CopyFolder(dir.Path(), crash.Path() / "copy");
    }
    EXPECT_EQ(StateOf(dir.Path()), kFormer);
    const std::filesystem::path copy = crash.Path() / "copy";
    EXPECT_GT(StateOf(copy).size(), kFormer.size());
    // A save finds the journal as an open does.
    { FileReplacementGroup next((copy / "paper.xml").string()); }
    EXPECT_EQ(StateOf(copy), kFormer);
}

TEST(FileReplacementGroup, AJournalNamingFilesOutsideItsRulesChangesNothing)
{
    auto journal = [](std::initializer_list<std::string> names) {
        std::string bytes = "QNJOURNAL1\nC";
        for (const std::string& name : names)
            bytes += name + '\0';
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a target outside the folder", journal({"../paper.xml", ".~tmp1-1", ""})},
        {"a staged file that is not temporary", journal({"paper.xml", "paper-01.bin", ""})},
        {"a former file put aside under a plain name", journal({"paper.xml", ".~tmp1-1", "paper-02.bin"})},
        {"not a journal", "garbage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlTempDir dir;
        WriteFormer(dir);
        WriteBytes(dir.File(".~tmp1-1"), "staged");
        WriteBytes(dir.File(".~journal-paper.xml"), c.bytes);
        const FolderState before = StateOf(dir.Path());
        EXPECT_FALSE(FinishInterruptedReplacement(dir.File("paper.xml")));
        EXPECT_EQ(StateOf(dir.Path()), before);
    }
}

TEST(SafeFile, AFileIsReadOnlyByItsModeBitsWhoeverAsks)
{
    XmlTempDir dir;
    const struct {
        const char* name;
        mode_t mode;
        bool readOnly;
    } cases[] = {{"r--r--r--", 0444, true}, {"r--rw-rw-", 0466, true}, {"rw-r--r--", 0644, false}, {"rw-------", 0600, false}};
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        WriteBytes(path, "x");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(IsReadOnlyFile(path), c.readOnly) << c.name;
    }
    EXPECT_FALSE(IsReadOnlyFile(dir.File("missing"))) << "a file that is not there can be made";
    EXPECT_FALSE(IsReadOnlyFile(dir.Path().string())) << "a folder is no read-only file";
}
