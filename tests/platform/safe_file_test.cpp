#include "platform/safe_file.h"

#include "platform/cabinet.h"
#include "platform/image_files.h"
#include "platform/utf8.h"
#include "platform/xml.h"
#include "tests/platform/xml_test_support.h"
#include "tests/support/unprivileged_child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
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

// A link standing under the target's name, symbolic or hard, is replaced and the file it leads to
// stays as it was, whether the new content is flushed to disk first or not.
TEST(SafeFile, ALinkAtTheTargetIsReplacedNeverWrittenThrough)
{
    for (const FileFlush flush : {FileFlush::kToDisk, FileFlush::kNone}) {
        XmlTempDir dir;
        const std::string paper = dir.File("paper.xml");
        WriteBytes(paper, "the paper");
        std::filesystem::create_symlink(paper, dir.File("soft.png"));
        std::filesystem::create_hard_link(paper, dir.File("hard.png"));
        for (const char* name : {"soft.png", "hard.png"}) {
            EXPECT_FALSE(ReplaceFileSafely(dir.File(name), std::string_view("picture"), flush)) << name;
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.File(name)))) << name;
            EXPECT_EQ(ReadBytes(dir.File(name)), "picture") << name;
        }
        EXPECT_EQ(ReadBytes(paper), "the paper");
        EXPECT_EQ(std::filesystem::hard_link_count(paper), 1u);
        EXPECT_EQ(EntriesIn(dir.Path()), 3u);
    }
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

    // A disk that fills part way through the content, and a replacement written piece by piece
    // that is never committed.
    size_t room = 0;
    const FileWriteStep former = SetFileWriteStep([&room](int fd, std::string_view bytes) -> long {
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const size_t n = std::min(room, bytes.size());
        room -= n;
        return ::write(fd, bytes.data(), n);
    });
    room = 4;
    EXPECT_EQ(ReplaceFileSafely(path, std::string_view("new content")), std::errc::no_space_on_device);
    room = 4;
    {
        FileReplacement replacement(path);
        EXPECT_FALSE(replacement.Sink().Write("new content"));
        EXPECT_EQ(replacement.Error(), std::errc::no_space_on_device);
        EXPECT_EQ(replacement.Commit(), std::errc::no_space_on_device);
    }
    SetFileWriteStep(former);
    {
        FileReplacement replacement(path);
        EXPECT_TRUE(replacement.Sink().Write("new content"));
    }
    EXPECT_EQ(ReadBytes(path), "old content");

    EXPECT_EQ(EntriesIn(dir.Path()), 2u);  // paper.xml and the folder
}

namespace {

// Every entry of a folder but the paper's lock file, which stays beside the paper for good: a
// regular file by its bytes, anything else by its kind.
using FolderState = std::map<std::string, std::string>;

FolderState StateOf(const std::filesystem::path& folder)
{
    FolderState state;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".~lock-", 0) == 0)
            continue;
        const auto status = std::filesystem::symlink_status(entry.path());
        if (std::filesystem::is_symlink(status))
            state[name] = "<link to " + std::filesystem::read_symlink(entry.path()).string() + ">";
        else if (std::filesystem::is_directory(status))
            state[name] = "<folder " + std::to_string(EntriesIn(entry.path())) + ">";
        else if (std::filesystem::is_regular_file(status))
            state[name] = ReadBytes(entry.path().string());
        else
            state[name] = "<special>";
    }
    return state;
}

void CopyFolder(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(entry.path(), to / entry.path().filename());
}

// A name a save of paper gives its temporaries.
std::string Temporary(const std::string& paper, unsigned number)
{
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016x", number);
    return ".~tmp-" + paper + "." + digits;
}

std::string Journal(char phase, const std::vector<std::array<std::string, 3>>& entries)
{
    std::string bytes = std::string("QNJOURNAL1\n") + phase;
    for (const auto& entry : entries)
        for (const std::string& name : entry)
            bytes += name + '\0';
    return bytes;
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

// Renames as in a folder the user cannot write.
int RefusedRename(const std::string&, const std::string&) { return EACCES; }

// A save of the paper of WriteFormer is refused for the file named, and stages nothing.
void ExpectSaveRefused(const XmlTempDir& dir, SaveRefusal refusal, const std::string& file)
{
    FileReplacementGroup group(dir.File("paper.xml"));
    EXPECT_EQ(group.Refusal(), refusal);
    EXPECT_EQ(group.RefusedFile(), file);
    std::error_code error;
    EXPECT_EQ(group.Stage(dir.File("paper-01.bin"), error), "");
    EXPECT_TRUE(error);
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

TEST(FileReplacementGroup, AGroupACrashInterruptsIsCompletedByTheNextOpenOrLeftWhenItCannotBe)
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
        const std::string paper = (copy / "paper.xml").string();
        const FolderState crashed = StateOf(copy);
        EXPECT_NE(crashed, kSaved) << "the journal is there until the group is done";
        {
            // In a folder the user cannot write, the crashed save can be neither completed nor
            // undone once a file was in place: the journal stays for a later open.
            StepsScope steps({RefusedRename});
            const InterruptedSave found = FinishInterruptedReplacement(paper);
            if (i == 0 || i == crashes.size() - 1) {
                // Nothing was in place yet, or everything was: the journal is settled all the same.
                EXPECT_EQ(found, InterruptedSave::kCarriedOut);
                EXPECT_EQ(StateOf(copy), i == 0 ? kFormer : kSaved);
                continue;
            }
            EXPECT_EQ(found, InterruptedSave::kNotCarriedOut);
            EXPECT_EQ(StateOf(copy), crashed);
            EXPECT_FALSE(PaperReading(paper).CanRead());
        }
        EXPECT_EQ(FinishInterruptedReplacement(paper), InterruptedSave::kCarriedOut);
        EXPECT_EQ(StateOf(copy), kSaved);
        EXPECT_EQ(FinishInterruptedReplacement(paper), InterruptedSave::kNone);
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

TEST(FileReplacementGroup, AJournalNamingAnythingButThePapersOwnFilesIsRefusedWhole)
{
    const std::string staged = Temporary("paper.xml", 1);
    const std::string aside = Temporary("paper.xml", 2);
    auto plantBytes = [](std::string bytes) {
        return [bytes](const std::filesystem::path& journal) { WriteBytes(journal.string(), bytes); };
    };
    auto plant = [&](std::vector<std::array<std::string, 3>> entries) {
        return plantBytes(Journal('C', entries));
    };
    std::vector<std::array<std::string, 3>> tooMany;
    for (unsigned i = 0; i <= 32768; ++i)
        tooMany.push_back({"paper-" + std::to_string(i + 10) + ".bin", Temporary("paper.xml", i + 10), ""});
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path& journal)> plant;
    } cases[] = {
        {"another file of the folder", plant({{"paper-01.bin", staged, ""}, {"other.xml", Temporary("paper.xml", 3), aside}})},
        {"a text file", plant({{"notes.txt", staged, ""}})},
        {"another paper's side file", plant({{"other-01.bin", staged, aside}})},
        {"a side file of another extension", plant({{"paper-01.xml", staged, ""}})},
        {"a target outside the folder", plant({{"../sibling/paper.xml", staged, ""}})},
        {"a staged file that is no temporary", plant({{"paper.xml", "paper-01.bin", ""}})},
        {"a former file put aside under a paper's name", plant({{"paper.xml", staged, "paper-02.bin"}})},
        {"a temporary of another paper", plant({{"paper.xml", Temporary("other.xml", 1), ""}})},
        {"a temporary of an earlier naming", plant({{"paper.xml", ".~tmp1-1", ""}})},
        {"a temporary named twice", plant({{"paper-01.bin", staged, aside}, {"paper.xml", aside, ""}})},
        {"more entries than a save writes", plant(tooMany)},
        {"more bytes than a save writes", plantBytes("QNJOURNAL1\nC" + std::string(26 << 20, 'x'))},
        {"not a journal", plantBytes("garbage")},
        {"a FIFO", [](const std::filesystem::path& journal) { ASSERT_EQ(::mkfifo(journal.c_str(), 0666), 0); }},
        {"a folder",
         [](const std::filesystem::path& journal) {
             std::filesystem::create_directory(journal);
             WriteBytes((journal / "inside").string(), "x");
         }},
        {"a link to a journal of the paper elsewhere",
         [&](const std::filesystem::path& journal) {
             const std::filesystem::path elsewhere = journal.parent_path().parent_path() / "sibling" / "journal";
             WriteBytes(elsewhere.string(), Journal('C', {{"paper.xml", staged, aside}}));
             std::filesystem::create_symlink(elsewhere, journal);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlTempDir root;
        const std::filesystem::path folder = root.Path() / "paper";
        const std::filesystem::path sibling = root.Path() / "sibling";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(sibling);
        for (const auto& [name, content] : kFormer)
            WriteBytes((folder / name).string(), content);
        for (const char* name : {"other.xml", "other-01.bin", "notes.txt", "paper-01.xml"})
            WriteBytes((folder / name).string(), name);
        WriteBytes((folder / staged).string(), "staged");
        WriteBytes((folder / aside).string(), "");
        WriteBytes((folder / Temporary("other.xml", 1)).string(), "another save's");
        WriteBytes((sibling / "paper.xml").string(), "sibling");
        c.plant(folder / ".~journal-paper.xml");
        const FolderState before = StateOf(folder);
        const FolderState siblingBefore = StateOf(sibling);

        EXPECT_EQ(FinishInterruptedReplacement((folder / "paper.xml").string()), InterruptedSave::kNotThisPapers);
        EXPECT_EQ(StateOf(folder), before);
        EXPECT_EQ(StateOf(sibling), siblingBefore);
    }
}

TEST(FileReplacementGroup, AJournalNamingAnotherSavesTemporaryLeavesThatSaveWhole)
{
    XmlTempDir dir;
    WriteFormer(dir);
    WriteBytes(dir.File("other.xml"), "other old");
    FileReplacementGroup other(dir.File("other.xml"));
    std::error_code error;
    const std::string staged = other.Stage(dir.File("other.xml"), error);
    ASSERT_FALSE(error);
    ASSERT_FALSE(ReplaceFileSafely(staged, std::string_view("other new")));
    const std::string name = std::filesystem::path(staged).filename().string();
    for (const char phase : {'S', 'C'}) {
        WriteBytes(dir.File(".~journal-paper.xml"), Journal(phase, {{"paper-01.bin", name, ""}}));
        const FolderState before = StateOf(dir.Path());
        EXPECT_EQ(FinishInterruptedReplacement(dir.File("paper.xml")), InterruptedSave::kNotThisPapers);
        EXPECT_EQ(StateOf(dir.Path()), before);
    }
    EXPECT_FALSE(other.Commit());
    EXPECT_EQ(ReadBytes(dir.File("other.xml")), "other new");
}

TEST(FileReplacementGroup, AJournalNameTakenByWhatNoSaveCanWriteRefusesTheSaveNamingIt)
{
    const struct {
        const char* name;
        std::function<void(const std::string& journal, const XmlTempDir& dir)> plant;
    } cases[] = {
        {"a FIFO", [](const std::string& journal, const XmlTempDir&) { ASSERT_EQ(::mkfifo(journal.c_str(), 0666), 0); }},
        {"a folder", [](const std::string& journal, const XmlTempDir&) { std::filesystem::create_directory(journal); }},
        {"a link to a file of the paper",
         [](const std::string& journal, const XmlTempDir& dir) {
             std::filesystem::create_symlink(dir.File("paper-02.bin"), journal);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlTempDir dir;
        WriteFormer(dir);
        const std::string journal = dir.File(".~journal-paper.xml");
        c.plant(journal, dir);
        const FolderState before = StateOf(dir.Path());
        ExpectSaveRefused(dir, SaveRefusal::kUnusableJournal, journal);
        EXPECT_EQ(StateOf(dir.Path()), before);
        // Another name in the same folder saves as ever.
        FileReplacementGroup other(dir.File("copy.xml"));
        std::error_code error;
        ASSERT_FALSE(ReplaceFileSafely(other.Stage(dir.File("copy.xml"), error), std::string_view("copy")));
        EXPECT_FALSE(other.Commit());
        EXPECT_EQ(ReadBytes(dir.File("copy.xml")), "copy");
    }
}

TEST(FileReplacementGroup, TheUndoNeverRemovesAFileItDidNotPutInPlace)
{
    // This paper's journal whose first entry's staged file never existed: the replay passes over
    // it as placed, fails at the second, and must not remove the first target as its own.
    XmlTempDir dir;
    WriteFormer(dir);
    const std::string staged = Temporary("paper.xml", 7);
    const std::string aside = Temporary("paper.xml", 8);
    WriteBytes(dir.File(staged), "new");
    WriteBytes(dir.File(aside), "");
    WriteBytes(dir.File(".~journal-paper.xml"),
               Journal('C', {{"paper-01.bin", Temporary("paper.xml", 6), ""}, {"paper.xml", staged, aside}}));
    int call = 0;
    StepsScope steps({[&](const std::string& from, const std::string& to) {
        return ++call == 2 ? EIO : SystemRename(from, to);  // the new print file's rename
    }});
    EXPECT_EQ(FinishInterruptedReplacement(dir.File("paper.xml")), InterruptedSave::kNotCarriedOut);
    EXPECT_EQ(ReadBytes(dir.File("paper-01.bin")), "old-1");
    EXPECT_EQ(ReadBytes(dir.File("paper.xml")), "old");
    EXPECT_EQ(ReadBytes(dir.File(staged)), "new");
}

TEST(FileReplacementGroup, ACrashedSaveIsCarriedOutOnlyOnceNoOpenReadsThePaper)
{
    XmlTempDir dir;
    WriteFormer(dir);
    { FileReplacementGroup made(dir.File("paper.xml")); }  // the paper's lock file
    std::optional<PaperReading> reading(std::in_place, dir.File("paper.xml"));
    ASSERT_TRUE(reading->CanRead());
    // While it reads, what a crashed save left appears beside the paper.
    const std::string staged = Temporary("paper.xml", 7);
    const std::string aside = Temporary("paper.xml", 8);
    WriteBytes(dir.File(staged), "new");
    WriteBytes(dir.File(aside), "");
    WriteBytes(dir.File(".~journal-paper.xml"), Journal('C', {{"paper.xml", staged, aside}}));
    {
        StepsScope steps({nullptr, std::chrono::milliseconds(100)});
        EXPECT_EQ(FinishInterruptedReplacement(dir.File("paper.xml")), InterruptedSave::kInUse);
        EXPECT_EQ(ReadBytes(dir.File("paper.xml")), "old");
    }
    reading.reset();
    EXPECT_EQ(FinishInterruptedReplacement(dir.File("paper.xml")), InterruptedSave::kCarriedOut);
    EXPECT_EQ(ReadBytes(dir.File("paper.xml")), "new");
}

TEST(FileReplacementGroup, ASaverWhoseStagedFileIsGoneFailsAndPutsNothingInPlace)
{
    XmlTempDir dir;
    WriteFormer(dir);
    FileReplacementGroup group(dir.File("paper.xml"));
    std::vector<std::string> staged;
    for (const char* name : {"paper-01.bin", "paper-02.bin", "paper.xml"}) {
        std::error_code error;
        staged.push_back(group.Stage(dir.File(name), error));
        ASSERT_FALSE(ReplaceFileSafely(staged.back(), std::string_view("new")));
    }
    ASSERT_EQ(::unlink(staged[1].c_str()), 0);
    std::string failedTarget;
    EXPECT_EQ(group.Commit(&failedTarget), std::errc::no_such_file_or_directory);
    EXPECT_EQ(failedTarget, dir.File("paper-02.bin"));
    EXPECT_EQ(StateOf(dir.Path()), kFormer);
}

TEST(FileReplacementGroup, AnOpenRemovesOnlyItsPapersLeftoversAndAReusedProcessIdSavesAsEver)
{
    XmlTempDir dir;
    WriteFormer(dir);
    FolderState kept = kFormer;
    // What crashed saves of other papers left, and what a process of this one's id left under
    // the names of an earlier naming, are no leftovers of this paper.
    for (const std::string& name : {Temporary("other.xml", 1), Temporary("paper.xml2", 1), std::string(".~tmp+paper.xml.0000000000000001")})
        kept[name] = "kept";
    for (int count = 0; count < 1000; ++count)
        kept[".~tmp" + std::to_string(::getpid()) + "-" + std::to_string(count)] = "";
    for (const auto& [name, content] : kept)
        WriteBytes(dir.File(name), content);
    for (unsigned i = 0; i < 5; ++i)
        WriteBytes(dir.File(Temporary("paper.xml", i)), "left over");

    EXPECT_EQ(FinishInterruptedReplacement(dir.File("paper.xml")), InterruptedSave::kNone);
    EXPECT_EQ(StateOf(dir.Path()), kept);

    // While a save of the paper runs, its temporaries are its own.
    {
        FileReplacementGroup running(dir.File("paper.xml"));
        std::error_code error;
        const std::string staged = running.Stage(dir.File("paper-01.bin"), error);
        ASSERT_FALSE(error);
        EXPECT_EQ(FinishInterruptedReplacement(dir.File("paper.xml")), InterruptedSave::kSaving);
        EXPECT_TRUE(std::filesystem::exists(staged));
    }
    EXPECT_EQ(StateOf(dir.Path()), kept);

    EXPECT_FALSE(SaveGroup(dir));
    for (const auto& [name, content] : kSaved)
        kept[name] = content;
    EXPECT_EQ(StateOf(dir.Path()), kept);
}

TEST(FileReplacementGroup, APaperWithTheLongestNameSavesAndSettlesItsJournal)
{
    XmlTempDir dir;
    const std::string stem(247, 'p');
    const std::string paper = dir.File(stem + ".xml");
    WriteBytes(paper, "old");
    {
        FileReplacementGroup group(paper);
        std::error_code error;
        const std::string staged = group.Stage(paper, error);
        ASSERT_FALSE(error);
        EXPECT_LE(std::filesystem::path(staged).filename().string().size(), 255u);
        ASSERT_FALSE(ReplaceFileSafely(staged, std::string_view("new")));
        EXPECT_FALSE(group.Commit());
    }
    EXPECT_EQ(ReadBytes(paper), "new");
    EXPECT_EQ(FinishInterruptedReplacement(paper), InterruptedSave::kNone);
    EXPECT_EQ(StateOf(dir.Path()).size(), 1u);
}

TEST(FileReplacementGroup, TheShortenedNamesBesideALongPaperKeepWholeCharacters)
{
    // 80 kana: the lock file and the temporaries carry a shortened name; 82: the journal too.
    for (const int kana : {80, 82}) {
        SCOPED_TRACE(kana);
        XmlTempDir dir;
        std::string stem;
        for (int i = 0; i < kana; ++i)
            stem += "あ";
        const std::string paper = dir.File(stem + ".xml");
        // Every name in the folder while the save puts its files in place: the lock file, the
        // journal and the staged files.
        std::set<std::string> seen;
        FILE_REPLACEMENT_STEPS steps;
        steps.rename = [&](const std::string& from, const std::string& to) {
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
                seen.insert(entry.path().filename().string());
            return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        };
        const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps(steps);
        {
            FileReplacementGroup group(paper);
            std::error_code error;
            const std::string staged = group.Stage(paper, error);
            ASSERT_FALSE(error);
            ASSERT_FALSE(ReplaceFileSafely(staged, std::string_view("new")));
            EXPECT_FALSE(group.Commit());
        }
        SetFileReplacementSteps(former);
        EXPECT_EQ(ReadBytes(paper), "new");
        EXPECT_EQ(seen.size(), 3u);
        EXPECT_TRUE(seen.count(std::filesystem::path(JournalPathOf(paper)).filename().string()));
        for (const std::string& name : seen) {
            EXPECT_TRUE(IsUtf8Text(name)) << name;
            EXPECT_LE(name.size(), 255u);
        }
    }
}

namespace {

// A paper of a print file and many side files, each holding the name of its save.
constexpr int kRaceSideFiles = 12;

std::vector<std::string> RacePaperFiles()
{
    std::vector<std::string> names;
    for (int i = 1; i <= kRaceSideFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "paper-%02d.bin", i);
        names.push_back(name);
    }
    names.push_back("paper.xml");
    return names;
}

bool SaveRacePaper(const XmlTempDir& dir, const std::string& version)
{
    FileReplacementGroup group(dir.File("paper.xml"));
    for (const std::string& name : RacePaperFiles()) {
        std::error_code error;
        const std::string staged = group.Stage(dir.File(name), error);
        if (error || ReplaceFileSafely(staged, version))
            return false;
    }
    return !group.Commit();
}

}  // namespace

TEST(FileReplacementGroup, AnOpenInAnotherProcessNeverMixesNorBreaksARunningSave)
{
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        XmlTempDir dir;
        ASSERT_TRUE(SaveRacePaper(dir, "old"));
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0)
            ::_exit(SaveRacePaper(dir, "new") ? 0 : 1);
        // Opens, one after the other, for as long as the save runs: each reads one save whole.
        int status = 0;
        int opens = 0;
        while (::waitpid(saver, &status, WNOHANG) == 0) {
            const PaperReading reading(dir.File("paper.xml"));
            ASSERT_TRUE(reading.CanRead());
            std::set<std::string> versions;
            for (const std::string& name : RacePaperFiles())
                versions.insert(ReadBytes(dir.File(name)));
            EXPECT_EQ(versions.size(), 1u) << "after " << opens << " opens";
            ++opens;
        }
        ASSERT_TRUE(WIFEXITED(status));
        // The save says what landed: a success leaves the new paper whole, a failure the old.
        const std::string landed = WEXITSTATUS(status) == 0 ? "new" : "old";
        FolderState expected;
        for (const std::string& name : RacePaperFiles())
            expected[name] = landed;
        EXPECT_EQ(StateOf(dir.Path()), expected);
    }
}

namespace {

// Whether the running thread is the one HeldSave saves in.
thread_local bool t_savingThread = false;

// A save of the paper of WriteFormer in a thread of its own, held before its rename numbered
// holdAt until Finish; the renames of other threads (an open beside it) run as ever, and a lock
// waits a fifth of a second.
class HeldSave {
public:
    HeldSave(const XmlTempDir& dir, int holdAt)
        : m_steps({[this, holdAt](const std::string& from, const std::string& to) {
                       if (t_savingThread && ++m_renames == holdAt) {
                           std::unique_lock<std::mutex> lock(m_mutex);
                           m_held = true;
                           m_changed.notify_all();
                           m_changed.wait(lock, [this] { return m_released; });
                       }
                       return SystemRename(from, to);
                   },
                   std::chrono::milliseconds(200)}),
          m_thread([this, &dir] {
              t_savingThread = true;
              m_result = SaveGroup(dir);
              std::lock_guard<std::mutex> lock(m_mutex);
              m_held = true;  // a save that never reached the rename holds nothing
              m_changed.notify_all();
          })
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    ~HeldSave() { Finish(); }

    // Lets the save go on and says what it reported.
    std::error_code Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        return m_result;
    }

private:
    StepsScope m_steps;
    int m_renames = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    std::error_code m_result;
    std::thread m_thread;
};

}  // namespace

// A lock file that is there but is no regular file the user can lock: the save refuses naming it
// and changes nothing; an open beside it settles no journal, so that a save already putting its
// files in place, when the lock file is swapped under it, lands whole and says so.
TEST(FileReplacementGroup, ALockFileThatCannotBeUsedRefusesTheSaveAndNoOpenSettlesWithoutIt)
{
    using Plant = std::function<void(const std::string& lock, const XmlTempDir& elsewhere)>;
    const auto file = [](mode_t mode) -> Plant {
        return [mode](const std::string& lock, const XmlTempDir&) {
            WriteBytes(lock, "");
            ASSERT_EQ(::chmod(lock.c_str(), mode), 0);
        };
    };
    const struct {
        const char* name;
        Plant plant;
        bool openCanLock;  // a file the user may read serves an open's shared lock
    } cases[] = {
        {"a folder", [](const std::string& lock, const XmlTempDir&) { std::filesystem::create_directory(lock); }, false},
        {"a FIFO", [](const std::string& lock, const XmlTempDir&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0); }, false},
        {"a link to /dev/zero",
         [](const std::string& lock, const XmlTempDir&) { std::filesystem::create_symlink("/dev/zero", lock); }, false},
        {"a link to a file of another folder",
         [](const std::string& lock, const XmlTempDir& elsewhere) {
             WriteBytes(elsewhere.File("notes.txt"), "notes");
             std::filesystem::create_symlink(elsewhere.File("notes.txt"), lock);
         },
         false},
        {"a file the user cannot write", file(0444), true},
        {"a file the user cannot open", file(0000), false},
    };
    UnprivilegedChild child([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            {
                XmlTempDir dir;
                XmlTempDir elsewhere;
                WriteFormer(dir);
                const std::string lock = dir.File(".~lock-paper.xml");
                c.plant(lock, elsewhere);
                const FolderState elsewhereBefore = StateOf(elsewhere.Path());
                ExpectSaveRefused(dir, SaveRefusal::kUnusableLockFile, lock);
                const PaperReading reading(dir.File("paper.xml"));
                EXPECT_TRUE(reading.CanRead());
                EXPECT_EQ(reading.UnusableLockFile(), c.openCanLock ? "" : lock);
                EXPECT_EQ(StateOf(dir.Path()), kFormer);
                EXPECT_EQ(StateOf(elsewhere.Path()), elsewhereBefore);
            }
            {
                XmlTempDir dir;
                XmlTempDir elsewhere;
                WriteFormer(dir);
                const std::string lock = dir.File(".~lock-paper.xml");
                HeldSave save(dir, 4);  // the first side file new, the second moved aside
                ASSERT_TRUE(std::filesystem::remove(lock));
                c.plant(lock, elsewhere);
                const FolderState mixed = StateOf(dir.Path());
                {
                    const PaperReading reading(dir.File("paper.xml"));
                    EXPECT_FALSE(reading.CanRead());
                    EXPECT_EQ(StateOf(dir.Path()), mixed);
                }
                EXPECT_FALSE(save.Finish());
                EXPECT_EQ(StateOf(dir.Path()), kSaved);
                EXPECT_TRUE(PaperReading(dir.File("paper.xml")).CanRead());
            }
        }
    });
    EXPECT_TRUE(child.Passed());
}

// What a crashed Save As left beside a name that holds no paper (nothing, a dangling link, a
// folder) is settled by the next save under that name, never by an open, which makes no lock
// file there.
TEST(FileReplacementGroup, AnOpenMakesNoLockFileBesideAPaperThatIsNotThere)
{
    const struct {
        const char* name;
        std::function<void(const std::string& paper)> make;
    } cases[] = {
        {"nothing", [](const std::string&) {}},
        {"a dangling link", [](const std::string& paper) { std::filesystem::create_symlink("missing.xml", paper); }},
        {"a folder", [](const std::string& paper) { std::filesystem::create_directory(paper); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlTempDir dir;
        c.make(dir.File("paper.xml"));
        const std::string staged = Temporary("paper.xml", 1);
        WriteBytes(dir.File(staged), "new");
        WriteBytes(dir.File(".~journal-paper.xml"), Journal('C', {{"paper.xml", staged, ""}}));
        const FolderState before = StateOf(dir.Path());
        const PaperReading reading(dir.File("paper.xml"));
        EXPECT_TRUE(reading.CanRead()) << "no paper is there to wait for";
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.File(".~lock-paper.xml"))));
        EXPECT_EQ(StateOf(dir.Path()), before);
    }
}

// The lock file and the journal carry the paper's permission bits and group, whatever the saver's
// umask: whoever may open the paper can hold the lock and see the journal of a running save.
TEST(FileReplacementGroup, ALockFileAndAJournalAreMadeWithThePapersPermissions)
{
    struct UmaskScope {
        mode_t former = ::umask(077);
        ~UmaskScope() { ::umask(former); }
    } privateUmask;
    const struct {
        const char* name;
        std::optional<mode_t> paper;
        mode_t made;
    } cases[] = {
        {"rw-r-----", 0640, 0640},
        {"rw-rw-r--", 0664, 0664},
        {"a paper its owner made read-only, who may still save once it is writable again", 0444, 0644},
        {"a new paper, as the paper itself is made", std::nullopt, 0600},
    };
    // A group the saver does not have by default, which only root may give a file here.
    const gid_t paperGroup = ::geteuid() == 0 ? 65534 : ::getegid();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlTempDir dir;
        const std::string paper = dir.File("paper.xml");
        if (c.paper) {
            WriteBytes(paper, "old");
            ASSERT_EQ(::chown(paper.c_str(), static_cast<uid_t>(-1), paperGroup), 0);
            ASSERT_EQ(::chmod(paper.c_str(), *c.paper), 0);
        }
        const auto expectMade = [&](const std::string& file) {
            struct stat made {};
            ASSERT_EQ(::lstat(file.c_str(), &made), 0) << file;
            EXPECT_EQ(made.st_mode & 07777, c.made) << file;
            if (c.paper) {
                EXPECT_EQ(made.st_gid, paperGroup) << file;
            }
        };
        {
            FileReplacementGroup group(paper);
            std::error_code error;
            const std::string staged = group.Stage(paper, error);
            ASSERT_FALSE(error);
            expectMade(dir.File(".~journal-paper.xml"));
            if (!c.paper) {  // a lock file stays only beside a paper that is there
                ASSERT_FALSE(ReplaceFileSafely(staged, std::string_view("new")));
                ASSERT_FALSE(group.Commit());
            }
        }
        expectMade(dir.File(".~lock-paper.xml"));
    }
}

TEST(FileReplacementGroup, AUserWhoMayOnlyReadThePaperReadsItUnderTheLock)
{
    XmlTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_TRUE(SaveRacePaper(dir, "old"));
    const std::string lock = dir.File(".~lock-paper.xml");
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ASSERT_EQ(::chmod(entry.path().c_str(), 0444), 0);
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    UnprivilegedChild reader([&] {
        const PaperReading reading(dir.File("paper.xml"));
        EXPECT_TRUE(reading.CanRead());
        char byte = 'r';
        EXPECT_EQ(::write(toParent[1], &byte, 1), 1);
        EXPECT_EQ(::read(toChild[0], &byte, 1), 1);  // held until the parent's save was tried
    });
    ::close(toParent[1]);
    ::close(toChild[0]);
    char byte = 0;
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);  // so that a test not run as root may save
    {
        StepsScope steps({nullptr, std::chrono::milliseconds(200)});
        EXPECT_FALSE(SaveRacePaper(dir, "new")) << "a save puts no file in place under the reader";
        for (const std::string& name : RacePaperFiles())
            EXPECT_EQ(ReadBytes(dir.File(name)), "old");
    }
    EXPECT_EQ(::write(toChild[1], &byte, 1), 1);
    EXPECT_TRUE(reader.Passed());
    ::close(toParent[0]);
    ::close(toChild[1]);
    EXPECT_TRUE(SaveRacePaper(dir, "new"));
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

namespace {

// Ways the paper's lock file stops leading to the file a save locked: removed, as a leftover
// would be, or with a new file renamed over it.
const struct {
    const char* name;
    void (*change)(const std::string& lock);
} kLockFileChanges[] = {
    {"removed", [](const std::string& lock) { ASSERT_TRUE(std::filesystem::remove(lock)); }},
    {"replaced",
     [](const std::string& lock) {
         WriteBytes(lock + ".new", "");
         ASSERT_EQ(std::rename((lock + ".new").c_str(), lock.c_str()), 0);
     }},
};

}  // namespace

// A save in its commit holds its journal: an open and a second save beside it, whatever the lock
// file's name now leads to, neither complete nor undo it and find the paper in use, and the save
// lands whole and says so.
TEST(FileReplacementGroup, ALockFileRemovedOrReplacedInACommitLetsNoOpenCarryOutTheSave)
{
    for (const auto& c : kLockFileChanges) {
        SCOPED_TRACE(c.name);
        XmlTempDir dir;
        WriteFormer(dir);
        HeldSave save(dir, 4);  // the first side file new, the second moved aside
        c.change(dir.File(".~lock-paper.xml"));
        const FolderState mixed = StateOf(dir.Path());
        {
            const PaperReading reading(dir.File("paper.xml"));
            EXPECT_EQ(reading.Result(), InterruptedSave::kInUse);
            EXPECT_EQ(StateOf(dir.Path()), mixed);
        }
        ExpectSaveRefused(dir, SaveRefusal::kInUse, "");
        EXPECT_EQ(StateOf(dir.Path()), mixed);
        EXPECT_FALSE(save.Finish());
        EXPECT_EQ(StateOf(dir.Path()), kSaved);
        const PaperReading after(dir.File("paper.xml"));
        EXPECT_EQ(after.Result(), InterruptedSave::kNone);
    }
}

// A save whose lock file was removed or replaced while it staged puts nothing in place, since an
// open may hold a lock file the save cannot see: one reading beside it reads the former paper
// whole.
TEST(FileReplacementGroup, ALockFileRemovedOrReplacedBeforeTheCommitPutsNothingInPlace)
{
    for (const auto& c : kLockFileChanges) {
        SCOPED_TRACE(c.name);
        XmlTempDir dir;
        WriteFormer(dir);
        FileReplacementGroup group(dir.File("paper.xml"));
        for (const char* name : {"paper-01.bin", "paper-02.bin", "paper-03.bin", "paper.xml"}) {
            std::error_code error;
            ASSERT_FALSE(ReplaceFileSafely(group.Stage(dir.File(name), error), kSaved.at(name)));
        }
        c.change(dir.File(".~lock-paper.xml"));
        const PaperReading reading(dir.File("paper.xml"));
        EXPECT_EQ(reading.Result(), InterruptedSave::kSaving);
        EXPECT_EQ(group.Commit(), std::errc::device_or_resource_busy);
        EXPECT_EQ(group.Refusal(), SaveRefusal::kInUse);
        EXPECT_EQ(StateOf(dir.Path()), kFormer);
    }
}

namespace {

// What a crash in a save's commit left: the first side file in place, the print file's rename
// still to come.
void WriteCrashedCommit(const std::filesystem::path& folder)
{
    const auto file = [&](const std::string& name) { return (folder / name).string(); };
    for (const auto& [name, content] : kFormer)
        WriteBytes(file(name), content);
    WriteBytes(file("paper-01.bin"), "new-1");
    WriteBytes(file(Temporary("paper.xml", 2)), "new");
    WriteBytes(file(Temporary("paper.xml", 3)), "");
    WriteBytes(file(".~journal-paper.xml"),
               Journal('C', {{"paper-01.bin", Temporary("paper.xml", 1), ""},
                             {"paper.xml", Temporary("paper.xml", 2), Temporary("paper.xml", 3)}}));
}

const FolderState kCrashedCommitCarriedOut = {{"paper.xml", "new"}, {"paper-01.bin", "new-1"}, {"paper-02.bin", "old-2"}};

// Runs check in a child process as the user uid (of the group "nogroup"); whether it passed.
bool PassesAsUser(uid_t uid, const std::function<void()>& check)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        check();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Two users of a shared folder, which only root can act as.
constexpr uid_t kOwner = 65534;
constexpr uid_t kOther = 65533;

// A folder in root that everyone may write, with the sticky bit: each user may remove or rename
// only their own files there.
std::filesystem::path MakeStickyFolder(const XmlTempDir& root)
{
    const std::filesystem::path shared = root.Path() / "shared";
    std::filesystem::create_directory(shared);
    EXPECT_EQ(::chmod(shared.c_str(), 01777), 0);
    return shared;
}

}  // namespace

// In a folder everyone may write, with the sticky bit, another user's open cannot rename the
// owner's files to carry out the owner's crashed save: it leaves no lock file of its own, which
// the owner could neither use nor remove, and the owner's next open carries the save out.
TEST(FileReplacementGroup, AnotherUsersFailedOpenInASharedFolderLeavesTheOwnerAbleToOpen)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "two users are needed";
    XmlTempDir root;
    const std::filesystem::path shared = MakeStickyFolder(root);
    const std::string paper = (shared / "paper.xml").string();
    ASSERT_TRUE(PassesAsUser(kOwner, [&] { WriteCrashedCommit(shared); }));
    const FolderState crashed = StateOf(shared);
    EXPECT_TRUE(PassesAsUser(kOther, [&] {
        const PaperReading reading(paper);
        EXPECT_EQ(reading.Result(), InterruptedSave::kNotCarriedOut);
    }));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(shared / ".~lock-paper.xml")));
    EXPECT_EQ(StateOf(shared), crashed);
    EXPECT_TRUE(PassesAsUser(kOwner, [&] { EXPECT_TRUE(PaperReading(paper).CanRead()); }));
    EXPECT_EQ(StateOf(shared), kCrashedCommitCarriedOut);
}

// An open that made the paper's lock file to carry out a crashed save and could not (another
// user's files in a shared folder refuse its renames) removes that file again, so that the
// paper's owner can open it; a lock file an open cannot write to carry out the save is named.
TEST(FileReplacementGroup, AFailedOpenRemovesTheLockFileItMadeAndNamesOneItCannotUse)
{
    XmlTempDir dir;
    WriteCrashedCommit(dir.Path());
    const std::string lock = dir.File(".~lock-paper.xml");
    const FolderState crashed = StateOf(dir.Path());
    {
        StepsScope steps({[](const std::string&, const std::string&) { return EPERM; }});
        const PaperReading reading(dir.File("paper.xml"));
        EXPECT_EQ(reading.Result(), InterruptedSave::kNotCarriedOut);
        EXPECT_EQ(reading.UnusableLockFile(), "");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(lock)));
        EXPECT_EQ(StateOf(dir.Path()), crashed);
    }

    // A lock file the user may read but not write, in a folder the user may write or not.
    WriteBytes(lock, "");
    ASSERT_EQ(::chmod(lock.c_str(), 0444), 0);
    for (const mode_t folder : {0777, 0555}) {
        ASSERT_EQ(::chmod(dir.Path().c_str(), folder), 0);
        UnprivilegedChild child([&] {
            const PaperReading reading(dir.File("paper.xml"));
            EXPECT_EQ(reading.Result(), InterruptedSave::kNotCarriedOut);
            EXPECT_EQ(reading.UnusableLockFile(), folder == 0777 ? lock : "") << std::oct << folder;
        });
        EXPECT_TRUE(child.Passed());
        EXPECT_TRUE(std::filesystem::exists(lock));
        EXPECT_EQ(StateOf(dir.Path()), crashed);
    }
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
    EXPECT_EQ(FinishInterruptedReplacement(dir.File("paper.xml")), InterruptedSave::kCarriedOut);
    EXPECT_EQ(StateOf(dir.Path()), kCrashedCommitCarriedOut);
}

namespace {

// Saves as SaveGroup does, up to the first step that fails: what that step said, and the
// group's first failure.
std::pair<std::error_code, std::error_code> TrySaveGroup(const XmlTempDir& dir)
{
    FileReplacementGroup group(dir.File("paper.xml"));
    std::error_code error;
    for (const char* name : {"paper-01.bin", "paper-02.bin", "paper-03.bin", "paper.xml"}) {
        const std::string staged = group.Stage(dir.File(name), error);
        if (error || (error = ReplaceFileSafely(staged, kSaved.at(name))))
            return {error, group.FirstFailure()};
    }
    error = group.Commit();
    return {error, group.FirstFailure()};
}

}  // namespace

// Every file a save makes and every write may fail for a full disk or a name too long: the save
// fails with that reason, which the group keeps as its cause, and leaves the folder as it was:
// no journal, no temporary, and no lock file beside a paper it never wrote, also where a dangling
// link stands at the paper's name (which stays) or a folder that no save can replace.
TEST(FileReplacementGroup, AFailedStepGivesItsCauseAndLeavesNothingOfTheSave)
{
    const struct {
        const char* name;
        std::function<void(const XmlTempDir&)> prepare;
        bool paperThere;  // the paper and its lock file, which stays
        int unsaved;      // what a save without a failed step meets: nothing, or a name no file can take
    } atName[] = {
        {"beside the paper",
         [](const XmlTempDir& dir) {
             WriteFormer(dir);
             FileReplacementGroup made(dir.File("paper.xml"));  // its lock file
         },
         true, 0},
        {"a new paper", [](const XmlTempDir&) {}, false, 0},
        {"a dangling link at the paper's name",
         [](const XmlTempDir& dir) { std::filesystem::create_symlink("missing.xml", dir.File("paper.xml")); }, false, 0},
        {"a folder at the paper's name",
         [](const XmlTempDir& dir) {
             std::filesystem::create_directory(dir.File("paper.xml"));
             WriteBytes(dir.File("paper.xml/inside"), "kept");
         },
         false, EISDIR},
    };
    for (const auto& at : atName) {
        const auto expectNothingLeft = [&](const XmlTempDir& dir, const FolderState& before) {
            EXPECT_EQ(StateOf(dir.Path()), before);
            EXPECT_EQ(std::filesystem::exists(dir.File(".~lock-paper.xml")), at.paperThere);
        };
        // How many files a save makes and how many writes it does.
        int creates = 0;
        int writes = 0;
        int renames = 0;
        {
            SCOPED_TRACE(at.name);
            XmlTempDir dir;
            at.prepare(dir);
            const FolderState before = StateOf(dir.Path());
            StepsScope steps({[&](const std::string& from, const std::string& to) { return ++renames, SystemRename(from, to); },
                              std::chrono::seconds(10), [&](const std::string&) { return ++creates, 0; },
                              [&](const std::string&) { return ++writes, 0; }});
            EXPECT_EQ(TrySaveGroup(dir).first.value(), at.unsaved);
            if (at.unsaved != 0)
                expectNothingLeft(dir, before);
        }
        ASSERT_GE(creates, 10);
        ASSERT_GE(writes, 8);
        ASSERT_GE(renames, at.unsaved != 0 ? 0 : 4);
        struct STEP_CASE {
            const char* step;
            int at;
            int error;
        };
        std::vector<STEP_CASE> cases;
        for (const int error : {ENOSPC, ENAMETOOLONG}) {
            for (int at = 1; at <= creates; ++at)
                cases.push_back({"create", at, error});
            for (int at = 1; at <= writes; ++at)
                cases.push_back({"write", at, error});
        }
        for (int at = 1; at <= renames; ++at)
            cases.push_back({"rename", at, EACCES});  // the folder made read-only during the commit
        for (const STEP_CASE& c : cases) {
            SCOPED_TRACE(std::string(at.name) + ": " + c.step + " " + std::to_string(c.at) + " fails with " +
                         std::strerror(c.error));
            XmlTempDir dir;
            at.prepare(dir);
            const FolderState before = StateOf(dir.Path());
            int calls = 0;
            const auto failAt = [&](const std::string&) { return ++calls == c.at ? c.error : 0; };
            FILE_REPLACEMENT_STEPS steps{nullptr, std::chrono::seconds(10), nullptr, nullptr};
            if (std::string(c.step) == "create")
                steps.create = failAt;
            else if (std::string(c.step) == "write")
                steps.write = failAt;
            else
                steps.rename = [&](const std::string& from, const std::string& to) {
                    return ++calls == c.at ? c.error : SystemRename(from, to);
                };
            const StepsScope scope(steps);
            const auto [error, cause] = TrySaveGroup(dir);
            EXPECT_EQ(error.value(), c.error);
            EXPECT_EQ(cause.value(), c.error);
            expectNothingLeft(dir, before);
        }
    }
}

TEST(SafeFile, TheCauseOfAFailedSaveIsToldFromTheSystemsReason)
{
    const struct {
        int error;
        SaveFailureCause cause;
    } cases[] = {
        {ENOSPC, SaveFailureCause::kNoSpace},         {EDQUOT, SaveFailureCause::kNoSpace},
        {ENAMETOOLONG, SaveFailureCause::kNameTooLong}, {EACCES, SaveFailureCause::kFolderNotWritable},
        {EPERM, SaveFailureCause::kFolderNotWritable},  {EROFS, SaveFailureCause::kFolderNotWritable},
        {EIO, SaveFailureCause::kOther},                {0, SaveFailureCause::kOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CauseOfSaveFailure(std::error_code(c.error, std::generic_category())), c.cause) << c.error;
}

// A journal cut short before its phase, as a full disk at its first write left one, is the
// paper's own and goes with the next open; anything else stays.
TEST(FileReplacementGroup, AJournalCutShortBeforeItsPhaseIsRemovedByTheNextOpen)
{
    for (const char* bytes : {"", "QNJOUR", "QNJOURNAL1\n"}) {
        XmlTempDir dir;
        WriteFormer(dir);
        WriteBytes(dir.File(".~journal-paper.xml"), bytes);
        EXPECT_EQ(FinishInterruptedReplacement(dir.File("paper.xml")), InterruptedSave::kCarriedOut) << bytes;
        EXPECT_EQ(StateOf(dir.Path()), kFormer) << bytes;
    }
}

// A colleague's open finds a journal it may not read (a save of another user whose journal is
// private to it) in the middle of that save's commit, with the lock file removed: it reads
// nothing, waits, and finds the paper in use, naming the journal; once the save is done the
// paper opens whole.
TEST(FileReplacementGroup, AnOpenBesideAJournalItCannotReadWaitsAndNamesIt)
{
    XmlTempDir dir;
    WriteFormer(dir);
    HeldSave save(dir, 4);  // the first side file new, the second moved aside
    ASSERT_TRUE(std::filesystem::remove(dir.File(".~lock-paper.xml")));
    const std::string journal = dir.File(".~journal-paper.xml");
    const FolderState mixed = StateOf(dir.Path());
    ASSERT_EQ(::chmod(journal.c_str(), 0000), 0);
    UnprivilegedChild colleague([&] {
        const PaperReading reading(dir.File("paper.xml"));
        EXPECT_EQ(reading.Result(), InterruptedSave::kInUse);
        EXPECT_FALSE(reading.CanRead());
        EXPECT_EQ(reading.UnreadableJournal(), journal);
    });
    EXPECT_TRUE(colleague.Passed());
    ASSERT_EQ(::chmod(journal.c_str(), 0644), 0);
    EXPECT_EQ(StateOf(dir.Path()), mixed);
    EXPECT_FALSE(save.Finish());
    EXPECT_EQ(StateOf(dir.Path()), kSaved);
    const PaperReading after(dir.File("paper.xml"));
    EXPECT_TRUE(after.CanRead());
    EXPECT_TRUE(after.UnreadableJournal().empty());
}

// A colleague's save that meets a journal it may not read, in the middle of the owner's commit
// with the lock file removed, waits as for a held save and is then refused as in use, naming the
// journal: it calls it neither foreign nor free, moves and removes nothing, and leaves no lock
// file of its own. Once the owner's save is done the colleague saves.
TEST(FileReplacementGroup, ASaveBesideAJournalItCannotReadWaitsAndNamesIt)
{
    XmlTempDir dir;
    WriteFormer(dir);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);  // a group folder both may write
    HeldSave save(dir, 4);
    const std::string lock = dir.File(".~lock-paper.xml");
    ASSERT_TRUE(std::filesystem::remove(lock));
    const std::string journal = dir.File(".~journal-paper.xml");
    const FolderState mixed = StateOf(dir.Path());
    ASSERT_EQ(::chmod(journal.c_str(), 0000), 0);
    UnprivilegedChild colleague([&] {
        const FILE_REPLACEMENT_STEPS former = SetFileReplacementSteps({nullptr, std::chrono::milliseconds(300)});
        std::chrono::steady_clock::duration waited{};
        {
            const auto start = std::chrono::steady_clock::now();
            FileReplacementGroup group(dir.File("paper.xml"));
            waited = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(group.Refusal(), SaveRefusal::kInUse);
            EXPECT_EQ(group.RefusedFile(), journal);
            std::error_code error;
            EXPECT_TRUE(group.Stage(dir.File("paper.xml"), error).empty());
        }
        EXPECT_GE(waited, std::chrono::milliseconds(300)) << "the save waits as for a held one";
        EXPECT_FALSE(std::filesystem::exists(lock));
        SetFileReplacementSteps(former);
    });
    EXPECT_TRUE(colleague.Passed());
    ASSERT_EQ(::chmod(journal.c_str(), 0644), 0);
    EXPECT_EQ(StateOf(dir.Path()), mixed);
    EXPECT_FALSE(save.Finish());
    EXPECT_EQ(StateOf(dir.Path()), kSaved);
    UnprivilegedChild after([&] { EXPECT_FALSE(SaveGroup(dir)); });
    EXPECT_TRUE(after.Passed());
}

// An open reading the paper's files one by one while another program saves it: with the lock
// file in place the save waits for the open and the files read are one save's; with the lock
// file removed or replaced the save cannot see the open and puts its files in place half way
// through the reading, which the open is told.
TEST(FileReplacementGroup, AnOpenIsToldWhenASaveItCouldNotHoldOffChangedTheFilesItRead)
{
    const struct {
        const char* name;
        void (*change)(const std::string& lock);
        bool saved;
    } cases[] = {
        {"the lock file stays", [](const std::string&) {}, false},
        {"the lock file is removed", kLockFileChanges[0].change, true},
        {"the lock file is replaced", kLockFileChanges[1].change, true},
    };
    const std::vector<std::string> files = RacePaperFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlTempDir dir;
        ASSERT_TRUE(SaveRacePaper(dir, "old"));
        const PaperReading reading(dir.File("paper.xml"));
        ASSERT_TRUE(reading.CanRead());
        std::set<std::string> versions;
        for (size_t i = 0; i < files.size() / 2; ++i)
            versions.insert(ReadBytes(dir.File(files[i])));
        c.change(dir.File(".~lock-paper.xml"));
        {
            StepsScope steps({nullptr, std::chrono::milliseconds(100)});
            EXPECT_EQ(SaveRacePaper(dir, "new"), c.saved);
        }
        for (size_t i = files.size() / 2; i < files.size(); ++i)
            versions.insert(ReadBytes(dir.File(files[i])));
        EXPECT_EQ(versions.size(), c.saved ? 2u : 1u);
        EXPECT_EQ(reading.FilesUnchanged(), !c.saved);
    }
    // A lock file removed while nothing is saved changes none of the files read.
    XmlTempDir dir;
    ASSERT_TRUE(SaveRacePaper(dir, "old"));
    const PaperReading reading(dir.File("paper.xml"));
    ASSERT_TRUE(std::filesystem::remove(dir.File(".~lock-paper.xml")));
    EXPECT_TRUE(reading.FilesUnchanged());
}

namespace {

// Sets the modification time of path.
void SetModified(const std::string& path, const timespec& modified)
{
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace

// An open, and a later save of the window that read the files, are told of every save that
// changed them, and of nothing else: a save puts new files in place, told by their identity even
// with the bytes, size and modification time the former files had; a side file's change time
// moving without a save (its mode set again, a hard link made to it as a backup makes, its access
// time set) changes nothing the open read. The save refused puts nothing in place.
TEST(FileReplacementGroup, AnOpenAndASaveAreToldOfEverySaveAndOfNothingElse)
{
    const std::string side = "paper-03.bin";
    const struct {
        const char* name;
        std::function<void(const XmlTempDir&)> change;
        bool saved;
    } cases[] = {
        {"the side file's mode set again",
         [&](const XmlTempDir& dir) {
             struct stat status {};
             ASSERT_EQ(::stat(dir.File(side).c_str(), &status), 0);
             ASSERT_EQ(::chmod(dir.File(side).c_str(), status.st_mode & 07777), 0);
         },
         false},
        {"a hard link made to the side file",
         [&](const XmlTempDir& dir) {
             std::filesystem::create_directory(dir.File("backup"));
             std::filesystem::create_hard_link(dir.File(side), dir.File("backup/" + side));
         },
         false},
        {"the side file's access time set",
         [&](const XmlTempDir& dir) {
             const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
             ASSERT_EQ(::utimensat(AT_FDCWD, dir.File(side).c_str(), times, 0), 0);
         },
         false},
        {"a save of the same bytes with the former times, which the lock file removed let through",
         [&](const XmlTempDir& dir) {
             ASSERT_TRUE(std::filesystem::remove(dir.File(".~lock-paper.xml")));
             std::map<std::string, timespec> modified;
             for (const std::string& name : RacePaperFiles()) {
                 struct stat status {};
                 ASSERT_EQ(::stat(dir.File(name).c_str(), &status), 0);
                 modified[name] = status.st_mtim;
             }
             ASSERT_TRUE(SaveRacePaper(dir, "old"));
             for (const auto& [name, time] : modified)
                 SetModified(dir.File(name), time);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlTempDir dir;
        ASSERT_TRUE(SaveRacePaper(dir, "old"));
        const PaperReading reading(dir.File("paper.xml"));
        ASSERT_TRUE(reading.CanRead());
        struct stat before {};
        ASSERT_EQ(::stat(dir.File(side).c_str(), &before), 0);
        // The file times go by the clock's tick: one passes, so that the change time moves.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.change(dir);
        struct stat after {};
        ASSERT_EQ(::stat(dir.File(side).c_str(), &after), 0);
        ASSERT_NE(after.st_ctim.tv_sec * 1000000000LL + after.st_ctim.tv_nsec,
                  before.st_ctim.tv_sec * 1000000000LL + before.st_ctim.tv_nsec);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec * 1000000000LL + after.st_mtim.tv_nsec,
                  before.st_mtim.tv_sec * 1000000000LL + before.st_mtim.tv_nsec);
        EXPECT_EQ(reading.FilesUnchanged(), !c.saved);

        PAPER_SAVE_STAMPS stamps;
        stamps.expected = reading.FilesAtStart();
        const std::string found = ReadBytes(dir.File("paper.xml"));
        FileReplacementGroup group(dir.File("paper.xml"), &stamps);
        EXPECT_EQ(group.Refusal(), c.saved ? SaveRefusal::kChanged : SaveRefusal::kNone);
        EXPECT_EQ(stamps.changed, c.saved);
        EXPECT_TRUE(stamps.found == PaperStamps::Of(dir.File("paper.xml")));
        std::error_code error;
        EXPECT_EQ(group.Stage(dir.File("paper.xml"), error).empty(), c.saved);
        EXPECT_EQ(ReadBytes(dir.File("paper.xml")), found);
    }
}

// A save told the files a window read takes their stamps again only once it holds the paper, so
// that it finds a save another program ran while it waited for the paper, rather than writing
// over it; a save that found what it expected goes on.
TEST(FileReplacementGroup, ASaveWaitingForThePaperFindsTheSaveThatRanMeanwhile)
{
    XmlTempDir dir;
    WriteFormer(dir);
    const std::string paper = dir.File("paper.xml");
    PAPER_SAVE_STAMPS stamps;
    stamps.expected = PaperStamps::Of(paper);
    HeldSave other(dir, 1);
    std::thread finish([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(other.Finish());
    });
    {
        FileReplacementGroup group(paper, &stamps);
        EXPECT_EQ(group.Refusal(), SaveRefusal::kChanged);
    }
    finish.join();
    EXPECT_EQ(StateOf(dir.Path()), kSaved);
    EXPECT_TRUE(stamps.changed);
    EXPECT_TRUE(stamps.found == PaperStamps::Of(paper));

    PAPER_SAVE_STAMPS current;
    current.expected = PaperStamps::Of(paper);
    {
        const FileReplacementGroup group(paper, &current);
        EXPECT_EQ(group.Refusal(), SaveRefusal::kNone);
        EXPECT_FALSE(current.changed);
    }
    // A paper removed meanwhile holds nobody's save: it is written again.
    ASSERT_TRUE(std::filesystem::remove(paper));
    const FileReplacementGroup group(paper, &current);
    EXPECT_EQ(group.Refusal(), SaveRefusal::kNone);
    EXPECT_FALSE(current.changed);
}

namespace {

// One save of the paper with a side file, each holding text; the refusal it met.
SaveRefusal SaveBothFiles(const XmlTempDir& dir, const std::string& text, PAPER_SAVE_STAMPS* stamps)
{
    FileReplacementGroup group(dir.File("paper.xml"), stamps);
    if (group.Refusal() != SaveRefusal::kNone)
        return group.Refusal();
    for (const char* name : {"paper-01.bin", "paper.xml"}) {
        std::error_code error;
        const std::string staged = group.Stage(dir.File(name), error);
        EXPECT_FALSE(error);
        EXPECT_FALSE(ReplaceFileSafely(staged, text + "-" + name));
    }
    EXPECT_FALSE(group.Commit());
    if (stamps != nullptr)
        stamps->saved = group.SavedStamps();
    return SaveRefusal::kNone;
}

// A save as a package's: the writer replaces the main file itself while the group holds the paper.
SaveRefusal SaveMainFileInPlace(const XmlTempDir& dir, const std::string& text, PAPER_SAVE_STAMPS* stamps)
{
    const FileReplacementGroup hold(dir.File("paper.xml"), stamps);
    if (hold.Refusal() != SaveRefusal::kNone)
        return hold.Refusal();
    EXPECT_FALSE(ReplaceFileSafely(dir.File("paper.xml"), text + "-paper.xml"));
    if (stamps != nullptr)
        stamps->saved = hold.SavedStamps();
    return SaveRefusal::kNone;
}

}  // namespace

// Where the file system's times cannot tell two saves apart (whole seconds, or a clock that ticks
// coarsely within this second), and it gives a new file the inode a removed one had, a save over
// another window's save of the same size still finds it by what the files hold, whether the
// window's stamps are those of its open or of its own last save; a save with nothing between
// goes on.
TEST(FileReplacementGroup, ASaveInTheSameSecondOnTheSameInodeIsFoundByWhatTheFilesHold)
{
    const long long thisSecond = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch()).count();
    struct CLOCK {
        const char* name;
        long long seconds;
        long long nanoseconds;
    };
    for (const CLOCK& clock : {CLOCK{"whole seconds long ago", 1600000000, 0},
                               CLOCK{"whole seconds now", thisSecond, 0},
                               CLOCK{"one coarse tick within this second", thisSecond, 250000000}}) {
        for (const bool stampsOfOpen : {true, false}) {
            SCOPED_TRACE(std::string(clock.name) + (stampsOfOpen ? ", stamps of the open" : ", stamps of a save"));
            FILE_REPLACEMENT_STEPS steps;
            steps.status = [&](const std::string& path, FILE_STATUS& status) {
                status.inode = std::hash<std::string>()(path);
                status.modifiedSeconds = clock.seconds;
                status.modifiedNanoseconds = clock.nanoseconds;
            };
            const StepsScope scope(steps);
            XmlTempDir dir;
            PAPER_SAVE_STAMPS first;
            ASSERT_EQ(SaveBothFiles(dir, "old", &first), SaveRefusal::kNone);
            if (stampsOfOpen) {
                const PaperReading reading(dir.File("paper.xml"));
                ASSERT_TRUE(reading.CanRead());
                first.expected = reading.FilesAtStart();
            } else {
                first.expected = first.saved;
            }
            PAPER_SAVE_STAMPS unchanged;
            unchanged.expected = first.expected;
            ASSERT_EQ(SaveBothFiles(dir, "one", &unchanged), SaveRefusal::kNone) << "nothing saved between";
            first.expected = unchanged.saved;

            ASSERT_EQ(SaveBothFiles(dir, "two", nullptr), SaveRefusal::kNone);  // the other window
            EXPECT_EQ(SaveBothFiles(dir, "new", &first), SaveRefusal::kChanged);
            EXPECT_TRUE(first.changed);
            EXPECT_EQ(ReadBytes(dir.File("paper.xml")), "two-paper.xml");

            // The same bytes saved again by the other window lose nothing when written over.
            PAPER_SAVE_STAMPS again;
            again.expected = first.found;
            ASSERT_EQ(SaveBothFiles(dir, "two", nullptr), SaveRefusal::kNone);
            EXPECT_EQ(SaveBothFiles(dir, "new", &again), SaveRefusal::kNone);
        }
    }
}

namespace {

// Steps under which each file's status gives an inode of its own, taken from its path, and one
// modification time for all.
FILE_REPLACEMENT_STEPS StepsWithFixedStatus()
{
    FILE_REPLACEMENT_STEPS steps;
    steps.status = [](const std::string& path, FILE_STATUS& status) {
        status.inode = std::hash<std::string>()(path);
        status.modifiedSeconds = 1600000000;
        status.modifiedNanoseconds = 0;
    };
    return steps;
}

}  // namespace

// On a file system whose times and inodes tell no save from another, a save's stamps of the files
// it wrote take the digest of the bytes as they reached the files, written in pieces, and read
// none of them back; the next save reads each file once, finds nothing between when nothing was
// saved, and finds another window's save of the same size.
TEST(FileReplacementGroup, ASavesStampsTakeWhatItWroteAndReadNothingBack)
{
    struct WAY {
        const char* name;
        SaveRefusal (*save)(const XmlTempDir&, const std::string&, PAPER_SAVE_STAMPS*);
        size_t files;
    };
    for (const WAY& way : {WAY{"staged files put in place", SaveBothFiles, 2},
                           WAY{"the main file replaced under the hold", SaveMainFileInPlace, 1}}) {
        SCOPED_TRACE(way.name);
        std::vector<std::string> reads;
        FILE_REPLACEMENT_STEPS steps = StepsWithFixedStatus();
        steps.read = [&](const std::string& path) { reads.push_back(path); };
        const StepsScope scope(steps);
        const FileWriteStep formerWrite = SetFileWriteStep([](int fd, std::string_view bytes) -> long {
            return ::write(fd, bytes.data(), std::min<size_t>(bytes.size(), 3));
        });
        XmlTempDir dir;

        PAPER_SAVE_STAMPS first;
        ASSERT_EQ(way.save(dir, "old", &first), SaveRefusal::kNone);
        EXPECT_TRUE(reads.empty()) << reads.front();

        PAPER_SAVE_STAMPS unchanged;
        unchanged.expected = first.saved;
        EXPECT_EQ(way.save(dir, "one", &unchanged), SaveRefusal::kNone) << "nothing saved between";
        EXPECT_EQ(reads.size(), way.files) << "each file as the save found it, once";

        ASSERT_EQ(way.save(dir, "two", nullptr), SaveRefusal::kNone);  // the other window
        PAPER_SAVE_STAMPS over;
        over.expected = unchanged.saved;
        EXPECT_EQ(way.save(dir, "new", &over), SaveRefusal::kChanged);
        EXPECT_EQ(ReadBytes(dir.File("paper.xml")), "two-paper.xml");
        SetFileWriteStep(formerWrite);
    }
}

namespace {

// The paper's main file as written by another program: a cabinet holding one file of text.
std::string CabinetHolding(const XmlTempDir& dir, const std::string& text)
{
    WriteBytes(dir.File("q.xml"), text);
    std::string error;
    EXPECT_TRUE(WriteCabinetFile(dir.File("q.qns"), {CabinetSource{dir.File("q.xml"), "q.xml"}}, 1, &error)) << error;
    return ReadBytes(dir.File("q.qns"));
}

}  // namespace

// An open's stamps take the digest of the bytes its readers read of each file whose time may
// recur (the XML reader in UTF-8 and in UTF-16, the cabinet reader, the side files' reader), with
// no read of their own: a file written in place at its size after the hold began and before the
// reader read it is known by what was read, which a save then finds there; written in place
// again after the read, the save finds another's bytes. A file no reader read is read once.
TEST(FileReplacementGroup, AnOpensStampsTakeTheDigestOfTheBytesItsReadersRead)
{
    struct READER {
        const char* name;
        std::function<std::string(const XmlTempDir&, const std::string& word)> content;
        std::function<void(const std::string& path, const XmlTempDir&)> read;
    };
    const auto xml = [](const XmlTempDir&, const std::string& word) { return "<a>" + word + "</a>"; };
    const auto readXml = [](const std::string& path, const XmlTempDir&) { XmlDocument().load(path); };
    const READER readers[] = {
        {"the XML reader, UTF-8", xml, readXml},
        {"the XML reader, UTF-16",
         [](const XmlTempDir&, const std::string& word) {
             return "\xFF\xFE" + Utf16LeBytes(u"<a>" + Utf8ToUtf16(word) + u"</a>");
         },
         readXml},
        {"the cabinet reader", CabinetHolding,
         [](const std::string& path, const XmlTempDir& dir) {
             std::filesystem::create_directory(dir.Path() / "out");
             std::vector<std::string> written;
             std::string error;
             EXPECT_TRUE(ExtractCabinetFile(path, (dir.Path() / "out").string(), &written, &error)) << error;
         }},
        {"the side files' reader", xml,
         [](const std::string& path, const XmlTempDir&) {
             std::vector<uint8_t> bytes;
             EXPECT_TRUE(ReadWholeFileNotFollowingLinks(path.c_str(), &bytes));
         }},
    };
    for (const READER& reader : readers) {
        SCOPED_TRACE(reader.name);
        std::vector<std::string> reads;
        FILE_REPLACEMENT_STEPS steps = StepsWithFixedStatus();
        steps.read = [&](const std::string& path) { reads.push_back(std::filesystem::path(path).filename().string()); };
        const StepsScope scope(steps);
        XmlTempDir dir;
        const std::string old = reader.content(dir, "old");
        const std::string read = reader.content(dir, "new");
        ASSERT_EQ(old.size(), read.size()) << "the case needs contents of one size";
        WriteBytes(dir.File("paper.xml"), old);
        WriteBytes(dir.File("paper-01.bin"), "side");

        PAPER_SAVE_STAMPS open;
        {
            const PaperReading reading(dir.File("paper.xml"));
            ASSERT_TRUE(reading.CanRead());
            WriteBytes(dir.File("paper.xml"), read);  // in place, by another program
            reader.read(dir.File("paper.xml"), dir);
            EXPECT_TRUE(reading.FilesUnchanged());
            open.expected = reading.FilesAtStart();
        }
        EXPECT_EQ(reads, std::vector<std::string>{"paper-01.bin"}) << "only the file no reader read";

        WriteBytes(dir.File("paper.xml"), old);
        EXPECT_EQ(SaveBothFiles(dir, "one", &open), SaveRefusal::kChanged) << "bytes the open did not read";
        WriteBytes(dir.File("paper.xml"), read);
        EXPECT_EQ(SaveBothFiles(dir, "one", &open), SaveRefusal::kNone) << "the bytes the open read";
    }
}

namespace {

// What a save killed while staging left: its journal and two staged files beside the paper of
// WriteFormer.
void WriteCrashedStaging(const std::filesystem::path& folder)
{
    const auto file = [&](const std::string& name) { return (folder / name).string(); };
    for (const auto& [name, content] : kFormer)
        WriteBytes(file(name), content);
    WriteBytes(file(Temporary("paper.xml", 1)), "new-1");
    WriteBytes(file(Temporary("paper.xml", 2)), "new");
    WriteBytes(file(".~journal-paper.xml"), Journal('S', {{"paper-01.bin", Temporary("paper.xml", 1), ""},
                                                         {"paper.xml", Temporary("paper.xml", 2), ""}}));
}

}  // namespace

// An open that settles a crashed save but may not remove what it left (another user's journal
// and temporaries, in a shared folder) reads the paper's files, which are whole, and leaves no
// lock file it made, which would stop the owner; the files stay for the owner's next open.
TEST(FileReplacementGroup, AnOpenThatCannotRemoveWhatACrashLeftLeavesNoLockFileOfItsOwn)
{
    XmlTempDir dir;
    WriteCrashedStaging(dir.Path());
    const FolderState crashed = StateOf(dir.Path());
    {
        StepsScope steps({nullptr, std::chrono::seconds(10), nullptr, nullptr, [](const std::string&) { return EPERM; }});
        const PaperReading reading(dir.File("paper.xml"));
        EXPECT_EQ(reading.Result(), InterruptedSave::kLeftForItsOwner);
        EXPECT_TRUE(reading.CanRead());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.File(".~lock-paper.xml"))));
        EXPECT_EQ(StateOf(dir.Path()), crashed);
        for (const auto& [name, content] : kFormer)
            EXPECT_EQ(ReadBytes(dir.File(name)), content);
    }
    EXPECT_EQ(FinishInterruptedReplacement(dir.File("paper.xml")), InterruptedSave::kCarriedOut);
    EXPECT_EQ(StateOf(dir.Path()), kFormer);
}

// In a folder everyone may write, with the sticky bit, the owner's save was killed while staging
// and its lock file removed: another user's open reads the paper, and neither it nor that user's
// save, which cannot take the owner's journal's name, leaves a lock file; the owner saves.
TEST(FileReplacementGroup, AnotherUsersOpenInASharedFolderLeavesTheOwnerAbleToSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "two users are needed";
    XmlTempDir root;
    const std::filesystem::path shared = MakeStickyFolder(root);
    const std::string paper = (shared / "paper.xml").string();
    const std::string lock = (shared / ".~lock-paper.xml").string();
    ASSERT_TRUE(PassesAsUser(kOwner, [&] { WriteCrashedStaging(shared); }));
    const FolderState crashed = StateOf(shared);
    EXPECT_TRUE(PassesAsUser(kOther, [&] {
        const PaperReading reading(paper);
        EXPECT_EQ(reading.Result(), InterruptedSave::kLeftForItsOwner);
        EXPECT_TRUE(reading.CanRead());
        EXPECT_EQ(ReadBytes(paper), "old");
    }));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(lock)));
    EXPECT_TRUE(PassesAsUser(kOther, [&] {
        FileReplacementGroup group(paper);
        std::error_code error;
        EXPECT_EQ(group.Stage(paper, error), "");
    }));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(lock)));
    EXPECT_EQ(StateOf(shared), crashed);
    EXPECT_TRUE(PassesAsUser(kOwner, [&] {
        FileReplacementGroup group(paper);
        for (const char* name : {"paper-01.bin", "paper-02.bin", "paper-03.bin", "paper.xml"}) {
            std::error_code error;
            const std::string staged = group.Stage((shared / name).string(), error);
            ASSERT_FALSE(error);
            ASSERT_FALSE(ReplaceFileSafely(staged, kSaved.at(name)));
        }
        EXPECT_FALSE(group.Commit());
    }));
    EXPECT_EQ(StateOf(shared), kSaved);
}

namespace {

// A child process that runs start, tells the parent, and waits for a byte before it runs finish
// and ends with finish's answer; killing it leaves what start made as a crash would.
class PausedChild {
public:
    PausedChild(const std::function<void()>& start, const std::function<bool()>& finish)
    {
        int toParent[2];
        int toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            start();
            char byte = 's';
            if (::write(toParent[1], &byte, 1) != 1 || ::read(toChild[0], &byte, 1) != 1)
                ::_exit(2);
            ::_exit(finish() ? 0 : 1);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        m_toChild = toChild[1];
        char byte = 0;
        m_started = ::read(toParent[0], &byte, 1) == 1;
        ::close(toParent[0]);
    }
    ~PausedChild() { Kill(); }
    PausedChild(const PausedChild&) = delete;
    PausedChild& operator=(const PausedChild&) = delete;

    bool Started() const { return m_started; }
    void Kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        ::close(m_toChild);
    }
    // Lets the child finish; whether finish answered true.
    bool Finish()
    {
        char byte = 'f';
        int status = 0;
        const bool passed = ::write(m_toChild, &byte, 1) == 1 && ::waitpid(m_pid, &status, 0) == m_pid &&
                            WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_pid = 0;
        ::close(m_toChild);
        return passed;
    }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    bool m_started = false;
};

std::vector<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A print into a PDF, or a package save, killed part way leaves its temporary beside the file: the
// next replacement of that file removes it, and never the temporary of a replacement still
// running in another program, which then puts its file in place as ever.
TEST(SafeFile, ATemporaryAKilledReplacementLeftGoesAndARunningOnesStays)
{
    XmlTempDir dir;
    const std::string pdf = dir.File("k.pdf");
    WriteBytes(pdf, "former");
    // Temporaries of other kinds and other files, none of which this replacement's.
    const std::vector<std::string> others = {".~tmp+other.pdf.0123456789abcdef", Temporary("k.pdf", 1),
                                             ".~tmp+k.pdf.0123", ".~tmp+k.pdf.0123456789abcdef.x"};
    for (const std::string& name : others)
        WriteBytes(dir.File(name), "kept");
    std::optional<FileReplacement> replacement;
    const auto start = [&](const char* content) {
        return [&, content] {
            replacement.emplace(pdf);
            replacement->Sink().Write(content);
        };
    };
    PausedChild killed(start("killed"), [] { return true; });
    PausedChild running(start("running"), [&] { return !replacement->Commit() && ReadBytes(pdf) == "running"; });
    ASSERT_TRUE(killed.Started());
    ASSERT_TRUE(running.Started());
    killed.Kill();
    ASSERT_EQ(NamesIn(dir.Path()).size(), others.size() + 3);

    EXPECT_FALSE(ReplaceFileSafely(pdf, std::string_view("this one")));
    EXPECT_EQ(ReadBytes(pdf), "this one");
    std::vector<std::string> left = NamesIn(dir.Path());
    ASSERT_EQ(left.size(), others.size() + 2) << "the running replacement's temporary stays";
    EXPECT_TRUE(running.Finish());
    EXPECT_EQ(ReadBytes(pdf), "running");
    std::vector<std::string> expected = others;
    expected.push_back("k.pdf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(dir.Path()), expected);
}

// A package save or open killed part way leaves its private folder in the temporary folder: the
// next one made there removes it, never the folder of a run still going in another program, nor a
// folder of another naming.
TEST(SafeFile, APrivateFolderAKilledRunLeftGoesAndARunningOnesStays)
{
    XmlTempDir base;
    std::filesystem::create_directory(base.Path() / "tarsel-AbC123");  // an earlier naming
    std::filesystem::create_directory(base.Path() / "other-0123456789abcdef");
    WriteBytes(base.File("tarsel-0123456789abcdef"), "a file of the naming");
    std::optional<PrivateTemporaryFolder> folder;
    const auto make = [&] {
        folder.emplace("tarsel-", base.Path().string());
        WriteBytes(folder->Path() + "/paper.qnp", "extracted");
    };
    PausedChild killed(make, [] { return true; });
    PausedChild running(make, [&] {
        const bool kept = ReadBytes(folder->Path() + "/paper.qnp") == "extracted";
        folder.reset();
        return kept;
    });
    ASSERT_TRUE(killed.Started());
    ASSERT_TRUE(running.Started());
    killed.Kill();
    const std::vector<std::string> before = NamesIn(base.Path());
    ASSERT_EQ(before.size(), 5u);
    {
        const PrivateTemporaryFolder mine("tarsel-", base.Path().string());
        ASSERT_TRUE(mine.Valid());
        EXPECT_TRUE(std::filesystem::is_directory(mine.Path()));
        EXPECT_EQ(NamesIn(base.Path()).size(), 5u) << "the killed run's folder went, the running one's stayed";
    }
    EXPECT_TRUE(running.Finish());
    EXPECT_EQ(NamesIn(base.Path()),
              (std::vector<std::string>{"other-0123456789abcdef", "tarsel-0123456789abcdef", "tarsel-AbC123"}));
}

// Replacements that share one listing of their folder (an export's pictures) list it once
// however many files they write, and each still removes what killed replacements of its own file
// left, never a temporary a running replacement holds, nor another file's or another kind's.
TEST(SafeFile, ReplacementsSharingOneListingListTheFolderOnceAndStillRemoveWhatKilledOnesLeft)
{
    XmlTempDir dir;
    const std::vector<std::string> abandoned = {".~tmp+01m.png.0123456789abcdef", ".~tmp+01m.png.fedcba9876543210",
                                                ".~tmp+02m.png.00000000000000aa"};
    const std::string held = ".~tmp+03m.png.00000000000000bb";
    const std::vector<std::string> others = {".~tmp+other.png.0123456789abcdef", Temporary("01m.png", 1),
                                             ".~tmp+01m.png.0123", ".~tmp+01m.png.0123456789abcdef.x"};
    for (const std::string& name : abandoned)
        WriteBytes(dir.File(name), "killed");
    for (const std::string& name : others)
        WriteBytes(dir.File(name), "kept");
    WriteBytes(dir.File(held), "running");
    // A replacement still running holds its temporary, as the lock of its open file description.
    const int holder = ::open(dir.File(held).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);

    std::vector<std::string> listed;
    FILE_REPLACEMENT_STEPS steps;
    steps.list = [&](const std::string& folder) {
        listed.push_back(folder);
        return 0;
    };
    {
        const StepsScope scope(steps);
        LeftoverTemporaries leftovers(dir.Path().string());
        for (const char* name : {"01m.png", "02m.png", "03m.png", "04m.png", "01m.png"})
            EXPECT_FALSE(ReplaceFileSafely(dir.File(name), std::string_view(name), FileFlush::kNone, &leftovers));
        // A replacement in another folder lists its own.
        std::filesystem::create_directory(dir.Path() / "sub");
        EXPECT_FALSE(ReplaceFileSafely(dir.File("sub/05m.png"), std::string_view("sub"), FileFlush::kNone, &leftovers));
    }
    ::close(holder);
    EXPECT_EQ(listed, (std::vector<std::string>{dir.Path().string(), dir.Path().string() + "/sub"}));
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {held, "01m.png", "02m.png", "03m.png", "04m.png", "sub"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(dir.Path()), expected);
    EXPECT_EQ(ReadBytes(dir.File("03m.png")), "03m.png");
}

namespace {

// One program's turn at private folders: makes folders one after the other in base, writes a file
// into each and reads it back before letting the folder go; every tenth time it first leaves a
// folder of the naming that nobody holds, as a killed run would, for the cleanups to take. What
// went wrong, empty when nothing.
std::string MakeAndUsePrivateFolders(const std::string& base, int makings)
{
    int failed = 0;
    int vanished = 0;
    for (int i = 0; i < makings; ++i) {
        if (i % 10 == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "tarsel-%08x%08x", static_cast<unsigned>(::getpid()), static_cast<unsigned>(i));
            std::filesystem::create_directory(base + "/" + name);
            WriteBytes(base + "/" + name + "/paper.qnp", "left");
        }
        const PrivateTemporaryFolder folder("tarsel-", base);
        if (!folder.Valid()) {
            ++failed;
            continue;
        }
        const std::string file = folder.Path() + "/paper.qnp";
        WriteBytes(file, "extracted");
        std::this_thread::yield();
        if (ReadBytes(file) != "extracted")
            ++vanished;
    }
    if (failed == 0 && vanished == 0)
        return {};
    return std::to_string(failed) + " of " + std::to_string(makings) + " makings failed, " +
           std::to_string(vanished) + " folders in use vanished";
}

}  // namespace

// Several programs make, use and let go of their private folders in one temporary folder at once,
// each making removing the folders it finds abandoned: a folder another program's cleanup takes
// before its maker holds it is no failure (the maker takes another name), and no folder in use
// vanishes under its maker.
TEST(SafeFile, PrivateFoldersOfManyProgramsAtOnceNeitherFailNorVanish)
{
    XmlTempDir base;
    constexpr int kPrograms = 4;
    constexpr int kMakings = 1000;
    std::vector<std::pair<pid_t, int>> programs;  // each program's process and the pipe its report comes by
    for (int p = 0; p < kPrograms; ++p) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(report[0]);
            const std::string wrong = MakeAndUsePrivateFolders(base.Path().string(), kMakings);
            const bool told = ::write(report[1], wrong.data(), wrong.size()) == static_cast<ssize_t>(wrong.size());
            ::_exit(told && wrong.empty() ? 0 : 1);
        }
        ::close(report[1]);
        programs.emplace_back(pid, report[0]);
    }
    for (const auto& [pid, report] : programs) {
        std::string wrong;
        char bytes[256];
        for (ssize_t n; (n = ::read(report, bytes, sizeof bytes)) > 0;)
            wrong.append(bytes, static_cast<size_t>(n));
        ::close(report);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "program " << pid << ": " << wrong;
    }
    // What the killed runs left goes with the next folder made.
    { const PrivateTemporaryFolder last("tarsel-", base.Path().string()); }
    EXPECT_EQ(NamesIn(base.Path()), std::vector<std::string>());
}

namespace {

// A page and the folder of its pictures, written once and then again by a set: the page and the
// first picture have former files, the second picture is new.
const FolderState kFormerPage = {{"page.htm", "old page"}, {"page.files/01m.png", "old 1"}};
const FolderState kNewPage = {
    {"page.htm", "new page"}, {"page.files/01m.png", "new 1"}, {"page.files/02m.png", "new 2"}};

void WriteFormerPage(const XmlTempDir& dir)
{
    std::filesystem::create_directory(dir.File("page.files"));
    for (const auto& [name, content] : kFormerPage)
        WriteBytes(dir.File(name), content);
}

// The page's folder and its pictures' folder, every entry by its path below the page's folder.
FolderState PageState(const XmlTempDir& dir)
{
    FolderState state;
    for (const auto& [name, content] : StateOf(dir.Path()))
        if (name != "page.files")
            state[name] = content;
    for (const auto& [name, content] : StateOf(dir.Path() / "page.files"))
        state["page.files/" + name] = content;
    return state;
}

std::error_code CommitPageSet(const XmlTempDir& dir)
{
    const PrivateTemporaryFolder staging(".~export-", dir.File("page.files"));
    FileReplacementSet set;
    set.Add(dir.File("page.htm"), FileFlush::kToDisk).Sink().Write("new page");
    EXPECT_FALSE(set.AddWhole(dir.File("page.files/01m.png"), "new 1", staging.Path()));
    EXPECT_FALSE(set.AddWhole(dir.File("page.files/02m.png"), "a first content, replaced", staging.Path()));
    EXPECT_FALSE(set.AddWhole(dir.File("page.files/02m.png"), "new 2", staging.Path()));
    return set.Commit();
}

}  // namespace

// A set's files all go in place, or none: a rename that fails at any point of the commit puts
// every former file back, also on a file system without links, where each former file is moved
// aside instead, and a folder standing at a target refuses the set before anything moves.
// Nothing of the set stays beside the files. The page, written through its sink, goes in place
// after the pictures staged whole, though it was added first.
TEST(FileReplacementSet, AFailedRenameAtAnyPointPutsEveryFormerFileBack)
{
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "with links" : "without links");
        int renames = 0;
        std::vector<std::string> placed;
        const auto noLinks = [](const std::string&, const std::string&) { return EPERM; };
        {
            XmlTempDir dir;
            WriteFormerPage(dir);
            FILE_REPLACEMENT_STEPS steps;
            steps.rename = [&](const std::string& from, const std::string& to) {
                if (to.find("/.~") == std::string::npos && to.find("-former") == std::string::npos)
                    placed.push_back(std::filesystem::path(to).filename().string());
                return ++renames, SystemRename(from, to);
            };
            if (!links)
                steps.link = noLinks;
            const StepsScope scope(steps);
            EXPECT_FALSE(CommitPageSet(dir));
            EXPECT_EQ(PageState(dir), kNewPage);
        }
        EXPECT_EQ(renames, links ? 3 : 5);
        EXPECT_EQ(placed, (std::vector<std::string>{"01m.png", "02m.png", "page.htm"}));
        for (int failing = 1; failing <= renames; ++failing) {
            SCOPED_TRACE(failing);
            XmlTempDir dir;
            WriteFormerPage(dir);
            int call = 0;
            FILE_REPLACEMENT_STEPS steps;
            steps.rename = [&](const std::string& from, const std::string& to) {
                return ++call == failing ? EACCES : SystemRename(from, to);
            };
            if (!links)
                steps.link = noLinks;
            const StepsScope scope(steps);
            EXPECT_EQ(CommitPageSet(dir), std::errc::permission_denied);
            EXPECT_EQ(PageState(dir), kFormerPage);
        }
    }
    XmlTempDir dir;
    WriteFormerPage(dir);
    std::filesystem::create_directory(dir.File("page.files/02m.png"));
    FolderState withFolder = kFormerPage;
    withFolder["page.files/02m.png"] = "<folder 0>";
    EXPECT_EQ(CommitPageSet(dir), std::errc::is_a_directory);
    EXPECT_EQ(PageState(dir), withFolder);
}
