#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <utility>

namespace {

std::error_code LastSystemError() { return std::error_code(errno, std::generic_category()); }

// Creates a new file in path's folder under a short name no other file has, so that a target
// whose own name is near the length limit still gets one; -1 with error set on failure.
int CreateTemporaryBeside(const std::string& path, std::string& temp, std::error_code& error)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::string prefix = (folder.empty() ? std::string() : folder + "/") + ".~tmp";
    // A count of its own per process, so that many files staged in one folder each find a name
    // at once.
    static std::atomic<unsigned> next{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = prefix + std::to_string(::getpid()) + "-" + std::to_string(next++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = LastSystemError();
            return -1;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return -1;
}

// The new file keeps the permissions of the file it replaces.
std::error_code KeepFormerPermissions(const std::string& path, int fd)
{
    struct stat former {};
    if (::stat(path.c_str(), &former) != 0 || !S_ISREG(former.st_mode))
        return {};
    return ::fchmod(fd, former.st_mode & 07777) == 0 ? std::error_code() : LastSystemError();
}

}  // namespace

bool IsReadOnlyFile(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return false;
    return (status.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
}

void SyncFolderOf(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool SafeFileSink::Write(std::string_view bytes)
{
    while (!m_error && !bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            m_error = LastSystemError();
        else if (n == 0)
            m_error = std::make_error_code(std::errc::no_space_on_device);
        else
            bytes.remove_prefix(static_cast<size_t>(n));
    }
    return !m_error;
}

std::error_code ReplaceFileSafely(const std::string& path, const std::function<bool(SafeFileSink&)>& writer)
{
    std::string temp;
    std::error_code error;
    const int fd = CreateTemporaryBeside(path, temp, error);
    if (fd < 0)
        return error;
    SafeFileSink sink(fd);
    error = KeepFormerPermissions(path, fd);
    if (!error) {
        const bool finished = writer(sink);
        error = sink.Error();
        if (!error && !finished)
            error = std::make_error_code(std::errc::operation_canceled);
    }
    if (!error && ::fsync(fd) != 0)
        error = LastSystemError();
    if (::close(fd) != 0 && !error)
        error = LastSystemError();
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0)
        error = LastSystemError();
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    SyncFolderOf(path);
    return {};
}

std::error_code ReplaceFileSafely(const std::string& path, std::string_view bytes)
{
    return ReplaceFileSafely(path, [bytes](SafeFileSink& sink) { return sink.Write(bytes); });
}

std::error_code WriteTemporaryFile(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return LastSystemError();
    SafeFileSink sink(fd);
    sink.Write(bytes);
    std::error_code error = sink.Error();
    if (::close(fd) != 0 && !error)
        error = LastSystemError();
    if (error)
        ::unlink(path.c_str());
    return error;
}

// ---------------------------------------------------------------------------------------------
// Groups of files replaced together, and their journal

namespace {

constexpr char kJournalMagic[] = "QNJOURNAL1\n";
constexpr char kStagingPhase = 'S';
constexpr char kCommitPhase = 'C';
constexpr char kTemporaryPrefix[] = ".~tmp";
// A journal is small: three names per file of a paper.
constexpr size_t kMaxJournalBytes = size_t(16) << 20;
// File names may have at most this many bytes.
constexpr size_t kMaxNameBytes = 255;

// One file of a group, by its names in the group's folder; aside is empty when the target had
// no former file.
struct JOURNAL_ENTRY {
    std::string target;
    std::string staged;
    std::string aside;
};

FILE_REPLACEMENT_STEPS& Steps()
{
    static FILE_REPLACEMENT_STEPS steps;
    return steps;
}

int RenameStep(const std::string& from, const std::string& to)
{
    if (Steps().rename)
        return Steps().rename(from, to);
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path().lexically_normal();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The journal of mainFile's groups: a hidden file beside it named after it (a long name is
// shortened and told apart by its hash).
std::string JournalPathOf(const std::string& mainFile)
{
    std::string name = NameOf(mainFile);
    const std::string prefix = ".~journal-";
    if (prefix.size() + name.size() > kMaxNameBytes) {
        const size_t hash = std::hash<std::string>()(name);
        name = name.substr(0, 160) + "-" + std::to_string(hash);
    }
    return InFolder(FolderOf(mainFile), prefix + name);
}

// A name the journal may hold: one file in the folder; temporary files keep their prefix.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.size() <= kMaxNameBytes;
}
bool IsTemporaryName(const std::string& name) { return IsPlainName(name) && name.rfind(kTemporaryPrefix, 0) == 0; }

std::string EncodeEntry(const JOURNAL_ENTRY& entry)
{
    std::string bytes;
    for (const std::string* field : {&entry.target, &entry.staged, &entry.aside}) {
        bytes += *field;
        bytes += '\0';
    }
    return bytes;
}

// The phase and the whole entries of a journal; a last entry cut short by a crash is left out.
// nullopt when the bytes are no journal or name a file outside the rules above.
std::optional<std::pair<char, std::vector<JOURNAL_ENTRY>>> ParseJournal(const std::string& bytes)
{
    const std::string_view magic(kJournalMagic);
    if (bytes.size() < magic.size() + 1 || bytes.compare(0, magic.size(), magic) != 0)
        return std::nullopt;
    const char phase = bytes[magic.size()];
    if (phase != kStagingPhase && phase != kCommitPhase)
        return std::nullopt;
    std::vector<JOURNAL_ENTRY> entries;
    size_t at = magic.size() + 1;
    for (;;) {
        JOURNAL_ENTRY entry;
        bool whole = true;
        for (std::string* field : {&entry.target, &entry.staged, &entry.aside}) {
            const size_t end = bytes.find('\0', at);
            if (end == std::string::npos) {
                whole = false;
                break;
            }
            field->assign(bytes, at, end - at);
            at = end + 1;
        }
        if (!whole)
            break;
        if (!IsPlainName(entry.target) || !IsTemporaryName(entry.staged) ||
            !(entry.aside.empty() || IsTemporaryName(entry.aside)))
            return std::nullopt;
        entries.push_back(std::move(entry));
    }
    return std::make_pair(phase, std::move(entries));
}

// Puts in place, in order, every entry whose staged file is still there, moving the former file
// aside first; failedIndex names the entry a failed rename stopped at.
std::error_code PlaceEntries(const std::string& folder, const std::vector<JOURNAL_ENTRY>& entries,
                             size_t* failedIndex)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string target = InFolder(folder, entries[i].target);
        const std::string staged = InFolder(folder, entries[i].staged);
        if (!Exists(staged))
            continue;  // placed already
        int error = 0;
        if (!entries[i].aside.empty() && Exists(target))
            error = RenameStep(target, InFolder(folder, entries[i].aside));
        if (error == 0)
            error = RenameStep(staged, target);
        if (error != 0) {
            *failedIndex = i;
            return std::error_code(error, std::generic_category());
        }
    }
    return {};
}

// Puts every former file back and removes the new ones, from what is on disk: an entry whose
// staged file is gone was placed; one whose target is missing had its former file moved aside.
void UndoEntries(const std::string& folder, const std::vector<JOURNAL_ENTRY>& entries)
{
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const std::string target = InFolder(folder, entry->target);
        const std::string staged = InFolder(folder, entry->staged);
        const std::string aside = entry->aside.empty() ? std::string() : InFolder(folder, entry->aside);
        if (!Exists(staged)) {
            if (!aside.empty())
                ::rename(aside.c_str(), target.c_str());
            else
                ::unlink(target.c_str());
        } else if (!aside.empty() && !Exists(target)) {
            ::rename(aside.c_str(), target.c_str());
        }
    }
}

// Removes the temporary files the entries name (those that became targets are gone already).
void RemoveTemporaries(const std::string& folder, const std::vector<JOURNAL_ENTRY>& entries)
{
    for (const JOURNAL_ENTRY& entry : entries) {
        ::unlink(InFolder(folder, entry.staged).c_str());
        if (!entry.aside.empty())
            ::unlink(InFolder(folder, entry.aside).c_str());
    }
}

bool ReadJournal(const std::string& path, std::string* bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat status {};
    bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                static_cast<size_t>(status.st_size) <= kMaxJournalBytes;
    if (read) {
        bytes->resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        bytes->resize(done);
    }
    ::close(fd);
    return read;
}

}  // namespace

FILE_REPLACEMENT_STEPS SetFileReplacementSteps(FILE_REPLACEMENT_STEPS steps) { return std::exchange(Steps(), std::move(steps)); }

bool FinishInterruptedReplacement(const std::string& mainFile)
{
    const std::string journal = JournalPathOf(mainFile);
    if (!Exists(journal))
        return true;
    const std::string folder = FolderOf(mainFile);
    std::string bytes;
    const auto parsed = ReadJournal(journal, &bytes) ? ParseJournal(bytes) : std::nullopt;
    if (!parsed)
        return false;  // not ours to act on: nothing is renamed or removed
    const auto& [phase, entries] = *parsed;
    if (phase == kCommitPhase) {
        // Every new file was whole before the first rename: the save is completed, and undone
        // only when that cannot be.
        size_t failedIndex = 0;
        if (PlaceEntries(folder, entries, &failedIndex))
            UndoEntries(folder, entries);
    }
    RemoveTemporaries(folder, entries);
    const bool removed = ::unlink(journal.c_str()) == 0;
    SyncFolderOf(journal);
    return removed;
}

FileReplacementGroup::FileReplacementGroup(std::string mainFile)
    : m_folder(FolderOf(mainFile)), m_journal(JournalPathOf(mainFile))
{
    // What a crash left of an earlier group is settled before this one writes anything.
    FinishInterruptedReplacement(mainFile);
}

FileReplacementGroup::~FileReplacementGroup() { RemoveStaged(); }

std::string FileReplacementGroup::Stage(const std::string& target, std::error_code& error)
{
    // The journal names files of one folder only.
    if (FolderOf(target) != m_folder || !IsPlainName(NameOf(target))) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::string();
    }
    std::string staged;
    const int fd = CreateTemporaryBeside(target, staged, error);
    if (fd < 0)
        return std::string();
    ::close(fd);
    m_targets.push_back(target);
    m_staged.push_back(staged);
    WriteStagingJournal();
    return staged;
}

void FileReplacementGroup::WriteStagingJournal()
{
    // Rewritten whole only at the first file; later files are appended. Not flushed: it only
    // lets an open after a crash remove the temporary files.
    const bool first = m_staged.size() == 1;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (first ? O_TRUNC : O_APPEND);
    const int fd = ::open(m_journal.c_str(), flags, 0666);
    if (fd < 0)
        return;
    SafeFileSink sink(fd);
    if (first)
        sink.Write(std::string(kJournalMagic) + kStagingPhase);
    sink.Write(EncodeEntry(JOURNAL_ENTRY{NameOf(m_targets.back()), NameOf(m_staged.back()), std::string()}));
    ::close(fd);
}

std::error_code FileReplacementGroup::Commit(std::string* failedTarget)
{
    std::vector<JOURNAL_ENTRY> entries;
    std::error_code error;
    auto fail = [&](std::error_code reason, const std::string& target) {
        if (failedTarget != nullptr)
            *failedTarget = target;
        RemoveTemporaries(m_folder, entries);
        RemoveStaged();
        return reason;
    };
    for (size_t i = 0; i < m_targets.size(); ++i) {
        JOURNAL_ENTRY entry{NameOf(m_targets[i]), NameOf(m_staged[i]), std::string()};
        struct stat former {};
        if (::lstat(m_targets[i].c_str(), &former) == 0) {
            if (S_ISDIR(former.st_mode))
                return fail(std::make_error_code(std::errc::is_a_directory), m_targets[i]);
            // The former file's place aside is made now, so that the journal can name it.
            std::string aside;
            const int fd = CreateTemporaryBeside(m_targets[i], aside, error);
            if (fd < 0)
                return fail(error, m_targets[i]);
            ::close(fd);
            entry.aside = NameOf(aside);
            if (S_ISREG(former.st_mode))
                ::chmod(m_staged[i].c_str(), former.st_mode & 07777);
        }
        entries.push_back(std::move(entry));
    }
    // The plan is on disk before the first rename.
    std::string journal = std::string(kJournalMagic) + kCommitPhase;
    for (const JOURNAL_ENTRY& entry : entries)
        journal += EncodeEntry(entry);
    SyncFolderOf(m_journal);
    if ((error = ReplaceFileSafely(m_journal, journal)))
        return fail(error, m_targets.empty() ? m_journal : m_targets.front());
    size_t failedIndex = 0;
    if ((error = PlaceEntries(m_folder, entries, &failedIndex))) {
        UndoEntries(m_folder, entries);
        return fail(error, m_targets[failedIndex]);
    }
    RemoveTemporaries(m_folder, entries);
    ::unlink(m_journal.c_str());
    SyncFolderOf(m_journal);
    m_targets.clear();
    m_staged.clear();
    return {};
}

void FileReplacementGroup::RemoveStaged()
{
    for (const std::string& staged : m_staged)
        ::unlink(staged.c_str());
    if (!m_staged.empty())
        ::unlink(m_journal.c_str());
    m_targets.clear();
    m_staged.clear();
}
