#include "platform/safe_file.h"

#include "platform/file_identity.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace {

std::error_code LastSystemError() { return std::error_code(errno, std::generic_category()); }

FILE_REPLACEMENT_STEPS& Steps()
{
    static FILE_REPLACEMENT_STEPS steps;
    return steps;
}

// The error number a test makes the making of path fail with; 0 lets the system make it.
int CreateStep(const std::string& path) { return Steps().create ? Steps().create(path) : 0; }

int RenameStep(const std::string& from, const std::string& to)
{
    if (Steps().rename)
        return Steps().rename(from, to);
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Gives the file at from (a link itself, never what it leads to) the second name to.
int LinkStep(const std::string& from, const std::string& to)
{
    if (Steps().link)
        return Steps().link(from, to);
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Flushes the file or folder open at fd, named path, to disk: 0 or the system's error number.
int FlushToDisk(int fd, const std::string& path)
{
    if (const int failure = Steps().flush ? Steps().flush(path) : 0)
        return failure;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The staged files of the groups alive, each with where its group keeps the reason of its first
// failure, so that a replacement writing one that fails tells the group why.
std::mutex& StagedFilesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::error_code*>& StagedFiles()
{
    static std::map<std::string, std::error_code*> staged;
    return staged;
}

thread_local FirstReplacementFailure* t_replacementFailure = nullptr;

}  // namespace

// A digest of a file's bytes taken as they pass, a piece at a time: XXH3's 128 bits, about an
// instruction a byte, which tells another save's content from this one's as surely as any
// digest where nobody forges a paper to meet it.
class ContentDigest {
public:
    ContentDigest() { XXH3_128bits_reset(&m_state); }
    void Add(std::string_view bytes)
    {
        XXH3_128bits_update(&m_state, bytes.data(), bytes.size());
        m_size += static_cast<long long>(bytes.size());
    }
    long long Size() const { return m_size; }
    std::string Result() const
    {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(&m_state));
        return std::string(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
    }

private:
    XXH3_state_t m_state;
    long long m_size = 0;
};

// What the writers of a save that stamps its files put in place under its paper's hold: each file
// known by its identity, with the digest of the bytes written into it.
struct WRITTEN_FILES {
    struct FILE {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        std::string digest;
    };
    std::vector<FILE> files;
};

// The files an open holds for the digests of its stamps, each open through a descriptor, with
// its identity and size and, once a reader of the open read it whole (PaperFileRead), the digest
// of what that reader read. While it stands, the readers of the process find its files here.
struct HELD_FILES {
    struct FILE {
        std::string name;
        int fd = -1;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long readSize = -1;  // what a reader read of it whole; -1 while none did
        std::string readDigest;
    };
    HELD_FILES();
    HELD_FILES(const HELD_FILES&) = delete;
    HELD_FILES& operator=(const HELD_FILES&) = delete;
    ~HELD_FILES();
    std::vector<FILE> files;  // changed and read under HeldFilesMutex
};

// How PaperStamps::Of takes the digests it needs: told against earlier stamps, known from what a
// save wrote, or left to be taken from what an open reads of the files it holds open in held
// (with against: held files keep the digests of the earlier stamps, which stand for them).
struct STAMPING {
    const PaperStamps* against = nullptr;
    const WRITTEN_FILES* written = nullptr;
    HELD_FILES* held = nullptr;
};

namespace {

// The files a save that stamps what it writes puts in place (its staged files, and its main file
// where a writer replaces that while the group holds the paper), each with where its group keeps
// them, so that a replacement writing one gives it the digest of its bytes.
std::map<std::string, WRITTEN_FILES*>& FilesOfStampingSaves()
{
    static std::map<std::string, WRITTEN_FILES*> files;
    return files;
}

// The files of the opens in progress, which the readers of any thread look up.
std::mutex& HeldFilesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<HELD_FILES*>& FilesHeldByOpens()
{
    static std::vector<HELD_FILES*> held;
    return held;
}

}  // namespace

HELD_FILES::HELD_FILES()
{
    const std::lock_guard<std::mutex> lock(HeldFilesMutex());
    FilesHeldByOpens().push_back(this);
}

HELD_FILES::~HELD_FILES()
{
    const std::lock_guard<std::mutex> lock(HeldFilesMutex());
    std::erase(FilesHeldByOpens(), this);
    for (const FILE& file : files)
        ::close(file.fd);
}

PaperFileRead::PaperFileRead(int fd)
{
    const std::lock_guard<std::mutex> lock(HeldFilesMutex());
    struct stat read {};
    if (FilesHeldByOpens().empty() || ::fstat(fd, &read) != 0)
        return;
    m_device = static_cast<unsigned long long>(read.st_dev);
    m_inode = static_cast<unsigned long long>(read.st_ino);
    for (const HELD_FILES* held : FilesHeldByOpens())
        for (const HELD_FILES::FILE& file : held->files)
            if (file.device == m_device && file.inode == m_inode)
                m_digest = std::make_unique<ContentDigest>();
}

PaperFileRead::~PaperFileRead() = default;

void PaperFileRead::Add(std::string_view bytes)
{
    if (m_digest != nullptr)
        m_digest->Add(bytes);
}

void PaperFileRead::Whole()
{
    if (m_digest == nullptr)
        return;
    const std::string digest = m_digest->Result();
    const std::lock_guard<std::mutex> lock(HeldFilesMutex());
    for (HELD_FILES* held : FilesHeldByOpens())
        for (HELD_FILES::FILE& file : held->files)
            if (file.device == m_device && file.inode == m_inode && file.readSize < 0) {
                file.readSize = m_digest->Size();
                file.readDigest = digest;
            }
}

void NoteReplacementFailure(const std::error_code& error)
{
    if (t_replacementFailure != nullptr && !t_replacementFailure->m_error)
        t_replacementFailure->m_error = error;
}

FirstReplacementFailure::FirstReplacementFailure() : m_outer(std::exchange(t_replacementFailure, this)) {}

FirstReplacementFailure::~FirstReplacementFailure()
{
    t_replacementFailure = m_outer;
    if (m_error)
        NoteReplacementFailure(m_error);
}

namespace {

void NoteFailedWrite(const std::string& path, const std::error_code& error)
{
    NoteReplacementFailure(error);
    const std::lock_guard<std::mutex> lock(StagedFilesMutex());
    const auto found = StagedFiles().find(path);
    if (found != StagedFiles().end() && !*found->second)
        *found->second = error;
}

// File names may have at most this many bytes.
constexpr size_t kMaxNameBytes = 255;
// A temporary of a paper's save: its prefix, the paper's identity, a point and a part of
// kUniqueDigits hexadecimal digits that no other temporary, of this process or a later one, takes.
constexpr char kPaperTemporaryPrefix[] = ".~tmp-";
// A temporary of one file's replacement outside any save of a paper, named after that file.
constexpr char kFileTemporaryPrefix[] = ".~tmp+";
constexpr char kJournalPrefix[] = ".~journal-";
constexpr char kLockPrefix[] = ".~lock-";
constexpr size_t kUniqueDigits = 16;

std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A name as the hidden files beside it carry it: the name itself, or when it would not leave the
// room given, its first part and a hash of the whole. The first part ends before a UTF-8
// character that it could only hold in part.
std::string ShortenedName(const std::string& name, size_t room)
{
    if (name.size() <= room)
        return name;
    size_t kept = 160;
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        --kept;
    return name.substr(0, kept) + "-" + std::to_string(std::hash<std::string>()(name));
}

// The identity a file's temporaries and lock carry; the same for a paper and for its journal's
// name, as both shorten a long name alike.
std::string IdentityOf(const std::string& name)
{
    return ShortenedName(name, kMaxNameBytes - (sizeof kPaperTemporaryPrefix - 1) - 1 - kUniqueDigits);
}

// Whether digits is a part that UniquePart gives: kUniqueDigits lower-case hexadecimal digits.
bool IsUniquePart(std::string_view digits)
{
    if (digits.size() != kUniqueDigits)
        return false;
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Whether name is prefix followed by a unique part.
bool IsUniqueNameOf(std::string_view name, std::string_view prefix)
{
    return name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
           IsUniquePart(name.substr(prefix.size()));
}

// The identity a temporary of a paper's save carries, or nothing for any other name.
std::optional<std::string_view> IdentityOfPaperTemporary(std::string_view name)
{
    const std::string_view prefix(kPaperTemporaryPrefix);
    if (name.size() <= prefix.size() + 1 + kUniqueDigits || name.size() > kMaxNameBytes ||
        name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const size_t point = name.size() - kUniqueDigits - 1;
    if (name[point] != '.' || !IsUniquePart(name.substr(point + 1)))
        return std::nullopt;
    const std::string_view identity = name.substr(prefix.size(), point - prefix.size());
    if (identity.find('/') != std::string_view::npos)
        return std::nullopt;
    return identity;
}

// The start of the names of the temporaries that replace path: those of a paper's save go on
// carrying the paper's identity (the content of a staged file, the journal); others carry their
// file's own name.
std::string TemporaryPrefixFor(const std::string& path)
{
    const std::string name = NameOf(path);
    std::string prefix;
    if (const auto identity = IdentityOfPaperTemporary(name))
        prefix = kPaperTemporaryPrefix + std::string(*identity);
    else if (name.rfind(kJournalPrefix, 0) == 0 && name.size() > sizeof kJournalPrefix - 1)
        prefix = kPaperTemporaryPrefix + IdentityOf(name.substr(sizeof kJournalPrefix - 1));
    else
        prefix = kFileTemporaryPrefix + IdentityOf(name);
    return prefix + ".";
}

// Sixteen hexadecimal digits from the system's random source: unlike a process id and a count,
// no later process repeats them.
std::string UniquePart()
{
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        static std::atomic<uint64_t> count{0};
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        value = (static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec)) ^
                (static_cast<uint64_t>(::getpid()) << 40) ^ (++count * 0x9E3779B97F4A7C15ull);
    }
    char digits[kUniqueDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

FileWriteStep& WriteStep()
{
    static FileWriteStep step;
    return step;
}

// Creates a new file in folder (empty for the working folder) under prefix and a unique part;
// -1 with error set on failure.
int CreateTemporaryIn(const std::string& folder, const std::string& prefix, std::string& temp, std::error_code& error)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = (folder.empty() ? std::string() : folder + "/") + prefix + UniquePart();
        if (const int failure = CreateStep(temp)) {
            error = std::error_code(failure, std::generic_category());
            return -1;
        }
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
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

// Whether two descriptions name one file.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether path still leads to the file open at fd.
bool StillNamed(int fd, const std::string& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(held, named);
}

// Opens a journal, the paper's lock file or a temporary, without following a link or waiting on
// a FIFO; -1 when it cannot be opened or is no regular file.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0)
{
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The paths of the entries of folder whose names are wanted. Read with the system's own calls,
// which never end the program when memory runs out under them.
std::vector<std::string> EntriesNamed(const std::string& folder, const std::function<bool(const std::string&)>& wanted)
{
    std::vector<std::string> paths;
    if (Steps().list && Steps().list(folder) != 0)
        return paths;
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr)
        return paths;
    try {
        while (const dirent* entry = ::readdir(entries))
            if (wanted(entry->d_name))
                paths.push_back(folder + "/" + entry->d_name);
    } catch (...) {
        ::closedir(entries);
        throw;
    }
    ::closedir(entries);
    return paths;
}

// Removes a file that a crashed or killed run left; false when it stays (one already gone is no
// failure).
bool RemoveLeftover(const std::string& path)
{
    int error = Steps().remove ? Steps().remove(path) : 0;
    if (error == 0 && ::unlink(path.c_str()) != 0)
        error = errno;
    return error == 0 || error == ENOENT;
}

// A temporary of one file's replacement is held while it lives by a lock on the whole file, which
// the kernel drops with its process: one that nobody holds was left by a killed process. Taken on
// a new temporary, the hold fails when a cleanup took the file first (it holds the file, or the
// name no longer leads to it); a file system without working locks holds nothing, and there no
// temporary is ever taken for a killed process's.
bool HoldNewTemporary(int fd, const std::string& path)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES)
            return false;
        if (errno != EINTR)
            return true;
    }
    return StillNamed(fd, path);
}

// Creates a new temporary in folder under prefix and a unique part, held; -1 with error set on
// failure.
int CreateHeldTemporaryIn(const std::string& folder, const std::string& prefix, std::string& temp, std::error_code& error)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = CreateTemporaryIn(folder, prefix, temp, error);
        if (fd < 0 || HoldNewTemporary(fd, temp))
            return fd;
        ::close(fd);  // the cleanup that took it removes it
    }
    error = std::make_error_code(std::errc::file_exists);
    return -1;
}

// Removes the temporary at path when no process holds it: what a killed replacement left. One
// that cannot be opened, or whose hold cannot be told, stays.
void RemoveIfAbandoned(const std::string& path)
{
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0 && StillNamed(fd, path))
        RemoveLeftover(path);
    ::close(fd);
}

// Removes the temporaries in folder named prefix and a unique part that no process holds.
void RemoveAbandonedTemporaries(const std::string& folder, const std::string& prefix)
{
    const auto abandoned = [&](const std::string& name) { return IsUniqueNameOf(name, prefix); };
    for (const std::string& path : EntriesNamed(folder, abandoned))
        RemoveIfAbandoned(path);
}

// A private folder is held while it lives by a lock on the folder itself; as for a temporary, the
// hold on a new folder fails when a cleanup took it first, and without working locks nothing is
// held nor taken.
bool HoldNewFolder(int fd, const std::string& path)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        if (errno != EINTR)
            return true;
    }
    return StillNamed(fd, path);
}

// Removes the folders in base named prefix and a unique part that no process holds, with what
// they hold: what killed runs left.
void RemoveAbandonedFolders(const std::string& base, const std::string& prefix)
{
    const auto abandoned = [&](const std::string& name) { return IsUniqueNameOf(name, prefix); };
    for (const std::string& path : EntriesNamed(base, abandoned)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        ::close(fd);
    }
}

// The system's temporary folder; when it is no folder, error says why and the name the
// environment gives it is kept for telling the user (empty when none gives one).
std::string SystemTemporaryFolder(std::error_code& error)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (!error)
        return folder.string();
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
            return value;
    return std::string();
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

SaveFailureCause CauseOfSaveFailure(const std::error_code& error)
{
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return SaveFailureCause::kOther;
    switch (error.value()) {
    case ENOSPC:
    case EDQUOT:
        return SaveFailureCause::kNoSpace;
    case ENAMETOOLONG:
        return SaveFailureCause::kNameTooLong;
    case EACCES:
    case EPERM:
    case EROFS:
        return SaveFailureCause::kFolderNotWritable;
    default:
        return SaveFailureCause::kOther;
    }
}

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
    FlushToDisk(fd, folder.string());
    ::close(fd);
}

bool SafeFileSink::Write(std::string_view bytes)
{
    if (!m_error && !bytes.empty() && Steps().write)
        if (const int failure = Steps().write(m_path))
            m_error = std::error_code(failure, std::generic_category());
    while (!m_error && !bytes.empty()) {
        const ssize_t n = WriteStep() ? WriteStep()(m_fd, bytes) : ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = LastSystemError();
        } else if (n == 0) {
            m_error = std::make_error_code(std::errc::no_space_on_device);
        } else {
            if (m_digest != nullptr)
                m_digest->Add(bytes.substr(0, static_cast<size_t>(n)));
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }
    return !m_error;
}

FileWriteStep SetFileWriteStep(FileWriteStep step) { return std::exchange(WriteStep(), std::move(step)); }

LeftoverTemporaries::LeftoverTemporaries(std::string folder) : m_folder(std::move(folder)) {}

void LeftoverTemporaries::RemoveAbandoned(const std::string& prefix)
{
    if (!m_listed) {
        // Every file replacement's temporary of the folder, whichever file it replaced.
        const auto temporary = [](const std::string& name) {
            return name.rfind(kFileTemporaryPrefix, 0) == 0 && name.size() > kUniqueDigits + 1 &&
                   name[name.size() - kUniqueDigits - 1] == '.' &&
                   IsUniquePart(std::string_view(name).substr(name.size() - kUniqueDigits));
        };
        for (const std::string& path : EntriesNamed(m_folder, temporary))
            m_names.insert(NameOf(path));
        m_listed = true;
    }
    for (auto name = m_names.lower_bound(prefix); name != m_names.end() && name->rfind(prefix, 0) == 0;) {
        if (IsUniqueNameOf(*name, prefix)) {
            RemoveIfAbandoned(m_folder + "/" + *name);
            name = m_names.erase(name);
        } else {
            ++name;
        }
    }
}

FileReplacement::FileReplacement(std::string path, LeftoverTemporaries* leftovers) : m_path(std::move(path))
{
    // What killed replacements of this file left goes first. The temporaries of a paper's save
    // are the paper's, which only the holder of its lock removes.
    const std::string folder = std::filesystem::path(m_path).parent_path().string();
    const std::string prefix = TemporaryPrefixFor(m_path);
    if (prefix.rfind(kFileTemporaryPrefix, 0) == 0) {
        const std::string listed = folder.empty() ? std::string(".") : folder;
        if (leftovers != nullptr && leftovers->Folder() == listed)
            leftovers->RemoveAbandoned(prefix);
        else
            RemoveAbandonedTemporaries(listed, prefix);
    }
    const int fd = CreateHeldTemporaryIn(folder, prefix, m_temp, m_error);
    if (fd < 0) {
        m_temp.clear();  // the name tried is not this replacement's file
        return;
    }
    m_sink.m_fd = fd;
    m_holdFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    m_error = m_holdFd < 0 ? LastSystemError() : KeepFormerPermissions(m_path, fd);
    const std::lock_guard<std::mutex> lock(StagedFilesMutex());
    if (FilesOfStampingSaves().count(m_path) != 0) {
        m_digest = std::make_unique<ContentDigest>();
        m_sink.m_digest = m_digest.get();
    }
}

FileReplacement::~FileReplacement() { Abandon(); }

void FileReplacement::Abandon()
{
    if (m_sink.m_fd >= 0)
        ::close(m_sink.m_fd);
    m_sink.m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
    if (m_holdFd >= 0)
        ::close(m_holdFd);
    m_holdFd = -1;
}

std::error_code FileReplacement::Finish(FileFlush flush)
{
    std::error_code error = Error();
    if (m_sink.m_fd < 0)
        return error ? error : std::make_error_code(std::errc::bad_file_descriptor);
    if (!error && flush == FileFlush::kToDisk)
        if (const int failure = FlushToDisk(m_sink.m_fd, m_temp))
            error = std::error_code(failure, std::generic_category());
    // The writer's descriptor is closed before the rename, for the errors a close reports; the
    // hold stays until the file has its name.
    const int fd = m_sink.m_fd;
    m_sink.m_fd = -1;
    if (::close(fd) != 0 && !error)
        error = LastSystemError();
    if (error) {
        m_error = error;
        Abandon();
    }
    return error;
}

std::error_code FileReplacement::Commit(FileFlush flush)
{
    if (const std::error_code error = Finish(flush))
        return error;
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        m_error = LastSystemError();
        Abandon();
        return m_error;
    }
    m_temp.clear();
    NoteWrittenFile();
    ::close(m_holdFd);
    m_holdFd = -1;
    if (flush == FileFlush::kToDisk)
        SyncFolderOf(m_path);
    return {};
}

void FileReplacement::NoteWrittenFile()
{
    struct stat written {};
    if (m_digest == nullptr || ::fstat(m_holdFd, &written) != 0 || written.st_size != m_digest->Size())
        return;
    const std::lock_guard<std::mutex> lock(StagedFilesMutex());
    const auto found = FilesOfStampingSaves().find(m_path);
    if (found != FilesOfStampingSaves().end())
        found->second->files.push_back(WRITTEN_FILES::FILE{static_cast<unsigned long long>(written.st_dev),
                                                                  static_cast<unsigned long long>(written.st_ino),
                                                                  static_cast<long long>(written.st_size),
                                                                  m_digest->Result()});
}

std::error_code ReplaceFileSafely(const std::string& path, const std::function<bool(SafeFileSink&)>& writer,
                                  FileFlush flush, LeftoverTemporaries* leftovers)
{
    FileReplacement replacement(path, leftovers);
    std::error_code error = replacement.Error();
    if (!error && !writer(replacement.Sink()))
        error = replacement.Error() ? replacement.Error() : std::make_error_code(std::errc::operation_canceled);
    if (!error)
        error = replacement.Commit(flush);
    if (error)
        NoteFailedWrite(path, error);
    return error;
}

std::error_code ReplaceFileSafely(const std::string& path, std::string_view bytes, FileFlush flush,
                                  LeftoverTemporaries* leftovers)
{
    return ReplaceFileSafely(path, [bytes](SafeFileSink& sink) { return sink.Write(bytes); }, flush, leftovers);
}

// One file of a set: its target, where its new content is staged, and where its former file is
// kept while the set commits.
struct FileReplacementSet::ENTRY {
    std::string target;
    std::unique_ptr<FileReplacement> replacement;  // null for a file staged whole
    FileFlush flush = FileFlush::kNone;
    std::string staged;
    std::string keep;         // the former file's second name
    bool kept = false;        // the former file stands at keep
    bool movedAside = false;  // ... and no longer at target, where links are not to be had
    bool placed = false;      // the new content stands at target
};

FileReplacementSet::FileReplacementSet() = default;

FileReplacementSet::~FileReplacementSet() { Clear(); }

FileReplacement& FileReplacementSet::Add(const std::string& path, FileFlush flush)
{
    auto entry = std::make_unique<ENTRY>();
    entry->target = path;
    entry->flush = flush;
    entry->replacement = std::make_unique<FileReplacement>(path);
    FileReplacement& replacement = *entry->replacement;
    m_entries.push_back(std::move(entry));
    return replacement;
}

std::error_code FileReplacementSet::AddWhole(const std::string& target, std::string_view bytes,
                                             const std::string& staging)
{
    auto known = m_wholeTargets.find(target);
    if (known == m_wholeTargets.end()) {
        // The staged files are numbered, so that targets of one name in two folders never meet.
        auto entry = std::make_unique<ENTRY>();
        entry->target = target;
        entry->staged = staging + "/" + std::to_string(m_entries.size() + 1);
        entry->keep = entry->staged + "-former";
        known = m_wholeTargets.emplace(target, m_entries.size()).first;
        m_entries.push_back(std::move(entry));
    }
    ENTRY& entry = *m_entries[known->second];
    return SafeFileSink::WriteNewFile(entry.staged, 0666, target,
                                      [bytes](SafeFileSink& sink) { return sink.Write(bytes); });
}

namespace {

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::error_code FileReplacementSet::Commit(std::string* failedTarget)
{
    // The files staged whole go first, so that a file written through a sink (a page) stands only
    // once the files it names do.
    std::vector<ENTRY*> order;
    for (const bool whole : {true, false})
        for (const auto& entry : m_entries)
            if ((entry->replacement == nullptr) == whole)
                order.push_back(entry.get());
    // Every content is whole (and flushed where asked) before anything moves, and no target is a
    // folder, which no file replaces.
    std::error_code error;
    size_t at = 0;
    for (; at < order.size() && !error; ++at) {
        ENTRY& entry = *order[at];
        if (entry.replacement) {
            error = entry.replacement->Finish(entry.flush);
            entry.staged = entry.replacement->m_temp;
        }
        if (!error && IsFolder(entry.target))
            error = std::make_error_code(std::errc::is_a_directory);
    }
    size_t placed = 0;
    if (!error) {
        for (; placed < order.size(); ++placed)
            if ((error = Place(*order[placed])))
                break;
        at = placed + 1;
    }
    if (error) {
        for (size_t i = placed; i-- > 0;)
            PutBack(*order[i]);
        if (failedTarget != nullptr)
            *failedTarget = order[at - 1]->target;
        Clear();
        return error;
    }
    for (const auto& entry : m_entries) {
        if (entry->kept)
            RemoveLeftover(entry->keep);
        entry->kept = false;
        if (entry->flush == FileFlush::kToDisk)
            SyncFolderOf(entry->target);
    }
    Clear();
    return {};
}

std::error_code FileReplacementSet::Place(ENTRY& entry)
{
    int error = 0;
    if (struct stat former {}; ::lstat(entry.target.c_str(), &former) == 0) {
        // The former file keeps a second name, so that its own never stands empty.
        const std::string folder = std::filesystem::path(entry.target).parent_path().string();
        const std::string prefix = TemporaryPrefixFor(entry.target);
        if (entry.replacement) {
            error = EEXIST;
            for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
                entry.keep = (folder.empty() ? std::string() : folder + "/") + prefix + UniquePart();
                error = LinkStep(entry.target, entry.keep);
            }
        } else {
            error = LinkStep(entry.target, entry.keep);
        }
        if (error != 0) {
            // A file system without links: the former file moves aside, into a place of its own.
            std::error_code made;
            if (entry.replacement) {
                const int fd = CreateTemporaryIn(folder, prefix, entry.keep, made);
                if (fd >= 0)
                    ::close(fd);
            }
            error = made ? made.value() : RenameStep(entry.target, entry.keep);
            if (error != 0 && entry.replacement && !made)
                ::unlink(entry.keep.c_str());
            entry.movedAside = error == 0;
        }
        if (error != 0)
            return std::error_code(error, std::generic_category());
        entry.kept = true;
    }
    if ((error = RenameStep(entry.staged, entry.target)) != 0) {
        PutBack(entry);
        return std::error_code(error, std::generic_category());
    }
    entry.placed = true;
    if (entry.replacement)
        entry.replacement->m_temp.clear();  // the name is the target's now
    return {};
}

bool FileReplacementSet::PutBack(ENTRY& entry)
{
    bool restored = true;
    if (entry.placed || entry.movedAside) {
        if (entry.kept)
            restored = RenameStep(entry.keep, entry.target) == 0;
        else
            restored = ::unlink(entry.target.c_str()) == 0;
    } else if (entry.kept) {
        RemoveLeftover(entry.keep);
    }
    // A former file that could not be put back stays at its second name.
    if (restored)
        entry.kept = entry.movedAside = entry.placed = false;
    return restored;
}

bool RemoveFileNoLongerShown(const std::string& path) { return RemoveLeftover(path); }

void FileReplacementSet::Clear()
{
    for (const auto& entry : m_entries)
        if (!entry->replacement && !entry->placed && !entry->staged.empty())
            ::unlink(entry->staged.c_str());
    m_entries.clear();
    m_wholeTargets.clear();
}

std::error_code WriteTemporaryFile(const std::string& path, std::string_view bytes)
{
    return WriteTemporaryFile(path, [bytes](SafeFileSink& sink) { return sink.Write(bytes); });
}

std::error_code WriteTemporaryFile(const std::string& path, const std::function<bool(SafeFileSink&)>& writer)
{
    return SafeFileSink::WriteNewFile(path, 0600, std::string(), writer);
}

std::error_code SafeFileSink::WriteNewFile(const std::string& path, unsigned mode, const std::string& permissionsOf,
                                           const std::function<bool(SafeFileSink&)>& writer)
{
    if (const int failure = CreateStep(path))
        return std::error_code(failure, std::generic_category());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return LastSystemError();
    SafeFileSink sink(fd, path);
    std::error_code error = permissionsOf.empty() ? std::error_code() : KeepFormerPermissions(permissionsOf, fd);
    if (!error && !writer(sink))
        error = sink.Error() ? sink.Error() : std::make_error_code(std::errc::operation_canceled);
    if (::close(fd) != 0 && !error)
        error = LastSystemError();
    if (error)
        ::unlink(path.c_str());
    return error;
}

PrivateTemporaryFolder::PrivateTemporaryFolder(const std::string& prefix, const std::string& base)
{
    m_base = base.empty() ? SystemTemporaryFolder(m_error) : base;
    if (m_error)
        return;
    const std::string& folder = m_base;
    RemoveAbandonedFolders(folder, prefix);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string path = folder + "/" + prefix + UniquePart();
        if (const int failure = CreateStep(path)) {
            m_error = std::error_code(failure, std::generic_category());
            return;
        }
        if (::mkdir(path.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            m_error = LastSystemError();
            return;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Another program's cleanup may take the new folder before it is held: another name.
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP))
            continue;
        if (fd >= 0 && HoldNewFolder(fd, path)) {
            m_path = path;
            m_holdFd = fd;
            return;
        }
        if (fd < 0) {
            m_error = LastSystemError();
            ::rmdir(path.c_str());
            return;
        }
        ::close(fd);  // the cleanup that took it removes it
    }
    m_error = std::make_error_code(std::errc::file_exists);
}

PrivateTemporaryFolder::~PrivateTemporaryFolder()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
    if (m_holdFd >= 0)
        ::close(m_holdFd);
}

// ---------------------------------------------------------------------------------------------
// Groups of files replaced together, their journal and the paper's lock

namespace {

constexpr char kJournalMagic[] = "QNJOURNAL1\n";
constexpr char kStagingPhase = 'S';
constexpr char kCommitPhase = 'C';
// One save writes a print file and its side files: no journal names more files than this, nor
// holds more bytes than their entries can.
constexpr size_t kMaxJournalEntries = 32768;
constexpr size_t kMaxJournalBytes = sizeof kJournalMagic + kMaxJournalEntries * 3 * (kMaxNameBytes + 1);
// The extensions of the side files a save writes: embedded objects and pictures.
constexpr std::string_view kSideFileExtensions[] = {"bin", "gif", "tif", "cmp", "bmp", "jpg", "wmf", "pct",
                                                    "pcd", "png", "fpx", "ico", "cur", "emf", "ani", "img"};

// One file of a group, by its names in the group's folder; aside is empty when the target had
// no former file.
struct JOURNAL_ENTRY {
    std::string target;
    std::string staged;
    std::string aside;
};

// What putting a group's entries in place did to each of them.
struct PLACEMENT {
    explicit PLACEMENT(size_t count) : placed(count), movedAside(count) {}
    std::vector<char> placed;      // its staged file became the target here
    std::vector<char> movedAside;  // its former file lies aside (moved here or before a crash)
    bool placedBefore = false;     // some entry was in place already when this began
    size_t failedIndex = 0;
};

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path().lexically_normal();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Whether a paper stands at mainFile's name: a regular file, not a link, a folder or nothing.
bool PaperIsThere(const std::string& mainFile)
{
    struct stat status {};
    return ::lstat(mainFile.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string LockPathOf(const std::string& mainFile)
{
    return InFolder(FolderOf(mainFile), kLockPrefix + IdentityOf(NameOf(mainFile)));
}

// A name the journal may hold: one file in the folder.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.size() <= kMaxNameBytes;
}

// The paper's own files: its print file, and its side files, named after the print file's name
// without its extension, a hyphen, two or more digits and a side file's extension.
bool IsFileOfPaper(const std::string& name, const std::string& paperName)
{
    if (name == paperName)
        return true;
    const std::string stem = paperName.substr(0, paperName.rfind('.'));
    if (name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '-')
        return false;
    const size_t point = name.find('.', stem.size() + 1);
    if (point == std::string::npos || point < stem.size() + 3)
        return false;
    for (size_t i = stem.size() + 1; i < point; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    const std::string_view extension = std::string_view(name).substr(point + 1);
    for (const std::string_view known : kSideFileExtensions)
        if (extension == known)
            return true;
    return false;
}

bool IsTemporaryOf(const std::string& name, const std::string& identity)
{
    const auto carried = IdentityOfPaperTemporary(name);
    return carried && *carried == identity;
}

std::string EncodeEntry(const JOURNAL_ENTRY& entry)
{
    std::string bytes;
    for (const std::string* field : {&entry.target, &entry.staged, &entry.aside}) {
        bytes += *field;
        bytes += '\0';
    }
    return bytes;
}

// The phase and the whole entries of paperName's journal; a last entry cut short by a crash is
// left out. Nothing when the bytes are no journal, name a file that is not the paper's own or a
// temporary without the paper's identity, name a file twice, or hold more entries than a save
// writes.
std::optional<std::pair<char, std::vector<JOURNAL_ENTRY>>> ParseJournal(const std::string& bytes,
                                                                        const std::string& paperName)
{
    const std::string_view magic(kJournalMagic);
    // A journal cut short before its phase (a crash or a full disk at its first write) holds no file.
    if (bytes.size() <= magic.size() && magic.substr(0, bytes.size()) == bytes)
        return std::make_pair(kStagingPhase, std::vector<JOURNAL_ENTRY>());
    if (bytes.size() < magic.size() + 1 || bytes.compare(0, magic.size(), magic) != 0)
        return std::nullopt;
    const char phase = bytes[magic.size()];
    if (phase != kStagingPhase && phase != kCommitPhase)
        return std::nullopt;
    const std::string identity = IdentityOf(paperName);
    std::vector<JOURNAL_ENTRY> entries;
    std::set<std::string> named;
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
        if (entries.size() == kMaxJournalEntries || !IsFileOfPaper(entry.target, paperName) ||
            !IsTemporaryOf(entry.staged, identity) || !(entry.aside.empty() || IsTemporaryOf(entry.aside, identity)))
            return std::nullopt;
        for (const std::string* name : {&entry.target, &entry.staged, &entry.aside})
            if (!name->empty() && !named.insert(*name).second)
                return std::nullopt;
        entries.push_back(std::move(entry));
    }
    return std::make_pair(phase, std::move(entries));
}

// Puts in place, in order, every entry, moving the former file aside first. A replay after a
// crash passes over an entry whose staged file is gone and whose target is there (placed before
// the crash); a saver's own staged file that is gone fails the group.
std::error_code PlaceEntries(const std::string& folder, const std::vector<JOURNAL_ENTRY>& entries, bool replay,
                             PLACEMENT& placement)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string target = InFolder(folder, entries[i].target);
        const std::string staged = InFolder(folder, entries[i].staged);
        const std::string aside = entries[i].aside.empty() ? std::string() : InFolder(folder, entries[i].aside);
        const bool targetThere = Exists(target);
        int error = 0;
        if (!Exists(staged)) {
            if (replay && targetThere) {
                placement.placedBefore = true;
                continue;
            }
            error = ENOENT;
        } else if (!aside.empty() && targetThere) {
            error = RenameStep(target, aside);
            placement.movedAside[i] = error == 0;
        } else if (!aside.empty() && replay && Exists(aside)) {
            placement.movedAside[i] = true;  // by the crashed save, just before it stopped
        }
        if (error == 0)
            error = RenameStep(staged, target);
        if (error != 0) {
            placement.failedIndex = i;
            return std::error_code(error, std::generic_category());
        }
        placement.placed[i] = true;
    }
    return {};
}

// Puts back what placing the entries up to the failed one did here: each former file from aside,
// and a new target with no former file removed. An entry placed before a crash is left as it is.
// False when a file could not be put back.
bool UndoEntries(const std::string& folder, const std::vector<JOURNAL_ENTRY>& entries, const PLACEMENT& placement)
{
    bool restored = true;
    for (size_t i = placement.failedIndex + 1; i-- > 0;) {
        const std::string target = InFolder(folder, entries[i].target);
        if (placement.movedAside[i]) {
            const std::string aside = InFolder(folder, entries[i].aside);
            restored = RenameStep(aside, target) == 0 && restored;
        } else if (placement.placed[i]) {
            restored = ::unlink(target.c_str()) == 0 && restored;
        }
    }
    return restored;
}

// Removes the temporary files the entries name (those that became targets are gone already);
// false when one stays.
bool RemoveTemporaries(const std::string& folder, const std::vector<JOURNAL_ENTRY>& entries)
{
    bool removed = true;
    for (const JOURNAL_ENTRY& entry : entries) {
        removed = RemoveLeftover(InFolder(folder, entry.staged)) && removed;
        if (!entry.aside.empty())
            removed = RemoveLeftover(InFolder(folder, entry.aside)) && removed;
    }
    return removed;
}

// Reads a journal; false for anything but a regular file of at most kMaxJournalBytes, with errno
// saying why (EACCES for a file this user may not read).
bool ReadJournal(const std::string& path, std::string* bytes)
{
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat status {};
    const bool read = ::fstat(fd, &status) == 0 && static_cast<size_t>(status.st_size) <= kMaxJournalBytes;
    if (!read)
        errno = EFBIG;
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
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return read;
}

// The temporaries a paper's saves left in its folder.
std::vector<std::string> LeftoversOf(const std::string& mainFile)
{
    const std::string identity = IdentityOf(NameOf(mainFile));
    return EntriesNamed(FolderOf(mainFile), [&](const std::string& name) { return IsTemporaryOf(name, identity); });
}

enum class LockState { kHeld, kBusy, kUnguarded };

// Whether a running save holds a journal: it keeps the whole file locked for as long as it lives.
// A file system without working locks cannot tell.
enum class JournalHold { kFree, kHeld, kUnknown };

JournalHold HoldOfJournal(const std::string& journal)
{
    const int fd = OpenRegularFile(journal, O_RDONLY);
    if (fd < 0)
        return JournalHold::kFree;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    JournalHold hold = JournalHold::kUnknown;
    if (::fcntl(fd, F_OFD_GETLK, &lock) == 0)
        hold = lock.l_type == F_UNLCK ? JournalHold::kFree : JournalHold::kHeld;
    ::close(fd);
    return hold;
}

// Locks the whole of a journal a save writes, for as long as its descriptor stays open; a file
// system without working locks guards nothing.
void LockJournal(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0 && errno == EINTR) {
    }
}

// The bytes of the lock file: a save holds the first, exclusively, from before its first staged
// file until its journal is gone; it holds the second, exclusively, while it puts files in place,
// and an open holds it shared while it reads the paper's files. A save about to put files in place
// holds the third, so that opens coming one after another never keep it waiting.
constexpr off_t kSaveByte = 0;
constexpr off_t kReadByte = 1;
constexpr off_t kGateByte = 2;

// What stands at the name of a paper's journal: kUnreadable is a file this user may not read,
// which may be another user's running save's.
enum class JournalFound { kNone, kStaging, kCommit, kForeign, kUnreadable };

JournalFound FindJournal(const std::string& mainFile)
{
    const std::string journal = JournalPathOf(mainFile);
    struct stat status {};
    if (::lstat(journal.c_str(), &status) != 0)
        return JournalFound::kNone;
    std::string bytes;
    if (!ReadJournal(journal, &bytes))
        return S_ISREG(status.st_mode) && (errno == EACCES || errno == EPERM) ? JournalFound::kUnreadable
                                                                               : JournalFound::kForeign;
    const auto parsed = ParseJournal(bytes, NameOf(mainFile));
    if (!parsed)
        return JournalFound::kForeign;
    return parsed->first == kCommitPhase ? JournalFound::kCommit : JournalFound::kStaging;
}

// The permissions of a new lock file or journal beside the paper: the paper's own bits and group,
// so that who may read the paper may read the journal and hold the lock while reading, and who
// may write it may save; the bits always let the maker write, who may otherwise never save the
// paper again. Nothing when the paper is not there yet (the folder's default).
struct PAPER_PERMISSIONS {
    mode_t mode;
    gid_t group;
};

std::optional<PAPER_PERMISSIONS> PermissionsOfPaper(const std::string& mainFile)
{
    struct stat paper {};
    if (::stat(mainFile.c_str(), &paper) != 0 || !S_ISREG(paper.st_mode))
        return std::nullopt;
    return PAPER_PERMISSIONS{(paper.st_mode & 0666) | S_IRUSR | S_IWUSR, paper.st_gid};
}

// Gives a new file the paper's permissions; a group its maker may not give keeps the folder's.
void GivePermissions(int fd, const std::optional<PAPER_PERMISSIONS>& permissions)
{
    if (!permissions)
        return;
    struct stat made {};
    if (::fstat(fd, &made) == 0 && made.st_gid != permissions->group)
        static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), permissions->group));
    ::fchmod(fd, permissions->mode);
}

bool IsRefusalOfTheFolder(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

// The paper's lock: a hidden file beside it that is never renamed or removed, whose bytes are
// locked by open-file-description locks, which the kernel drops when their process ends and
// which two opens in one process hold apart (a process may hold several papers). An open holds
// it through a read-only descriptor; a save, and an open that settles a crash, read-write.
class PaperLock {
public:
    enum class Access { kRead, kSave };

    // For kRead a lock file that is there is opened; for kSave it is made when missing.
    PaperLock(const std::string& mainFile, Access access) : m_path(LockPathOf(mainFile))
    {
        if (access == Access::kRead) {
            m_fd = OpenRegularFile(m_path, O_RDONLY);
            m_error = m_fd < 0 ? errno : 0;
            m_there = m_fd >= 0 || Exists(m_path);
            return;
        }
        // A lock file removed between the two calls is made again.
        const std::optional<PAPER_PERMISSIONS> permissions = PermissionsOfPaper(mainFile);
        const mode_t mode = permissions ? permissions->mode : 0666;
        for (int attempt = 0; attempt < 4 && m_fd < 0; ++attempt) {
            const int failure = Exists(m_path) ? 0 : CreateStep(m_path);
            errno = failure;
            m_fd = failure != 0 ? -1 : OpenRegularFile(m_path, O_RDWR | O_CREAT | O_EXCL, mode);
            if (m_fd >= 0) {
                m_made = true;
                GivePermissions(m_fd, permissions);
            } else if (errno == EEXIST) {
                m_fd = OpenRegularFile(m_path, O_RDWR);
            }
            m_error = m_fd < 0 ? errno : 0;
            if (m_fd < 0 && m_error != ENOENT)
                break;
        }
        m_writable = m_fd >= 0;
        // A lock file this user may not write in a folder the user may not write: the folder refuses.
        m_folderRefused = m_fd < 0 && (m_error == EROFS || (IsRefusalOfTheFolder(m_error) && !Exists(m_path)) ||
                                       (m_error == EACCES && ::access(FolderOf(m_path).c_str(), W_OK) != 0));
        m_there = m_fd >= 0 || Exists(m_path);
    }
    ~PaperLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PaperLock(const PaperLock&) = delete;
    PaperLock& operator=(const PaperLock&) = delete;

    const std::string& Path() const { return m_path; }
    bool Usable() const { return m_fd >= 0; }
    // Whether the paper has no lock file: no save of it ever ran in this folder.
    bool Missing() const { return m_fd < 0 && m_error == ENOENT; }
    // Whether no lock file could be made or opened because the folder takes nothing new.
    bool FolderRefused() const { return m_folderRefused; }
    // Whether the lock file is there but is no regular file this user could lock.
    bool Unusable() const { return m_fd < 0 && m_there && !m_folderRefused; }
    // Whether something stands at the lock file's name.
    bool There() const { return m_there; }
    std::error_code Error() const { return std::error_code(m_error, std::generic_category()); }
    bool Writable() const { return m_writable; }
    // Whether this lock made the lock file.
    bool Made() const { return m_made; }

    // Whether the lock file's name still leads to the file this lock is taken on.
    bool StillAtName() const { return m_fd >= 0 && StillNamed(m_fd, m_path); }

    // Removes the lock file while no other save or open holds it and its name still leads to it.
    void RemoveWhileHeld()
    {
        if (Try(kSaveByte, true) != LockState::kBusy && Try(kReadByte, true) != LockState::kBusy && StillAtName())
            ::unlink(m_path.c_str());
        Release(kReadByte);
        Release(kSaveByte);
    }

    // Opens the lock file read-write in place of a read-only descriptor, which holds nothing yet;
    // false when this user may not write it.
    bool ReopenForSaving()
    {
        const int fd = OpenRegularFile(m_path, O_RDWR);
        if (fd < 0)
            return false;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
        m_writable = true;
        return true;
    }

    // A folder without working locks guards nothing.
    LockState Try(off_t byte, bool exclusive)
    {
        if (m_fd < 0)
            return LockState::kUnguarded;
        struct flock lock {};
        lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = byte;
        lock.l_len = 1;
        for (;;) {
            if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0)
                return LockState::kHeld;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EACCES ? LockState::kBusy : LockState::kUnguarded;
        }
    }

    // Tries until the steps' wait has passed.
    LockState Wait(off_t byte, bool exclusive)
    {
        const auto deadline = std::chrono::steady_clock::now() + Steps().lockWait;
        for (;;) {
            const LockState state = Try(byte, exclusive);
            if (state != LockState::kBusy || std::chrono::steady_clock::now() >= deadline)
                return state;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void Release(off_t byte)
    {
        if (m_fd < 0)
            return;
        struct flock lock {};
        lock.l_type = F_UNLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = byte;
        lock.l_len = 1;
        ::fcntl(m_fd, F_OFD_SETLK, &lock);
    }

private:
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_writable = false;
    bool m_folderRefused = false;
    bool m_there = false;
    bool m_made = false;
};

namespace {

// Completes or undoes mainFile's journal; its lock is held, or cannot be.
InterruptedSave SettleJournal(const std::string& mainFile, const std::string& journal)
{
    const std::string folder = FolderOf(mainFile);
    std::string bytes;
    const auto parsed = ReadJournal(journal, &bytes) ? ParseJournal(bytes, NameOf(mainFile)) : std::nullopt;
    if (!parsed)
        return InterruptedSave::kNotThisPapers;  // nothing is renamed or removed
    const auto& [phase, entries] = *parsed;
    if (phase == kCommitPhase) {
        // Every new file was whole before the first rename: the save is completed, and undone
        // only when that cannot be and nothing was in place before; a mix is left for a later try.
        PLACEMENT placement(entries.size());
        if (PlaceEntries(folder, entries, true, placement) &&
            (!UndoEntries(folder, entries, placement) || placement.placedBefore))
            return InterruptedSave::kNotCarriedOut;
    }
    // Files this user may not remove (another user's, in a shared folder) stay for their owner.
    bool removed = RemoveTemporaries(folder, entries);
    removed = RemoveLeftover(journal) && removed;
    SyncFolderOf(journal);
    return removed ? InterruptedSave::kCarriedOut : InterruptedSave::kLeftForItsOwner;
}

// Whether a running save may own mainFile's journal: it holds the journal, or the journal is one
// this user may not read (another user's save, whose journal is private to it).
bool SaveMayHoldJournal(const std::string& mainFile)
{
    return HoldOfJournal(JournalPathOf(mainFile)) == JournalHold::kHeld ||
           FindJournal(mainFile) == JournalFound::kUnreadable;
}

// Settles what earlier saves of mainFile left; guarded when its lock is held, and only then are
// the leftover temporaries that no journal names removed. Nothing while a running save may own
// the journal: it and the temporaries beside it are that save's, whatever lock file it holds.
std::optional<InterruptedSave> SettleEarlierSaves(const std::string& mainFile, bool guarded)
{
    const std::string journal = JournalPathOf(mainFile);
    if (SaveMayHoldJournal(mainFile))
        return std::nullopt;
    InterruptedSave result = InterruptedSave::kNone;
    if (Exists(journal))
        result = SettleJournal(mainFile, journal);
    if (guarded && (result == InterruptedSave::kNone || result == InterruptedSave::kCarriedOut ||
                    result == InterruptedSave::kLeftForItsOwner)) {
        bool removed = true;
        for (const std::string& leftover : LeftoversOf(mainFile))
            removed = RemoveLeftover(leftover) && removed;
        if (!removed)
            result = InterruptedSave::kLeftForItsOwner;
        SyncFolderOf(journal);
    }
    return result;
}

// Settles mainFile's earlier saves while its save byte is held: a journal of renames is carried
// out only while no open reads the paper, once they are done (waiting for them when wait is
// set). Nothing when they went on reading.
std::optional<InterruptedSave> SettleHeld(PaperLock& lock, const std::string& mainFile, bool wait)
{
    if (FindJournal(mainFile) != JournalFound::kCommit)
        return SettleEarlierSaves(mainFile, true);
    const auto take = [&](off_t byte) {
        return (wait ? lock.Wait(byte, true) : lock.Try(byte, true)) != LockState::kBusy;
    };
    std::optional<InterruptedSave> result;
    if (take(kGateByte) && take(kReadByte))
        result = SettleEarlierSaves(mainFile, true);
    lock.Release(kReadByte);
    lock.Release(kGateByte);
    return result;
}

// Whether a save of mainFile left anything that only the lock's holder settles: its journal,
// or temporaries without one.
bool NeedsHolder(const std::string& mainFile)
{
    const JournalFound journal = FindJournal(mainFile);
    if (journal == JournalFound::kNone)
        return !LeftoversOf(mainFile).empty();
    return journal != JournalFound::kForeign && journal != JournalFound::kUnreadable;
}

// An open settling what earlier saves left, as the lock's holder; it then holds the paper for
// reading. Nothing when this user may not write the lock file, or a save or readers hold it.
std::optional<InterruptedSave> SettleAsHolder(PaperLock& lock, const std::string& mainFile)
{
    if (!lock.Writable() && !lock.ReopenForSaving())
        return std::nullopt;
    const LockState save = lock.Try(kSaveByte, true);
    if (save == LockState::kBusy)
        return std::nullopt;
    if (save == LockState::kUnguarded)
        return SettleEarlierSaves(mainFile, false);
    const std::optional<InterruptedSave> result = SettleHeld(lock, mainFile, false);
    if (result)
        lock.Try(kReadByte, false);  // no save runs: the read hold cannot be refused
    lock.Release(kSaveByte);
    return result;
}

// The open's hold: while it stands no save puts files in place. A save waiting to put its files
// in place goes first.
LockState TakeReadHold(PaperLock& lock)
{
    if (lock.Try(kGateByte, false) == LockState::kBusy)
        return LockState::kBusy;
    const LockState read = lock.Try(kReadByte, false);
    lock.Release(kGateByte);
    return read;
}

// Whether a save of the paper holds its lock; asked through any descriptor.
bool SaveRuns(PaperLock& lock)
{
    if (lock.Try(kSaveByte, false) == LockState::kBusy)
        return true;
    lock.Release(kSaveByte);
    return false;
}

// Whether another save of a file could be given the same modification time as status holds: a
// file system keeping whole seconds (or coarser), or a time within the last seconds or ahead of
// this clock (a clock that ticks coarsely, a file server's clock a little ahead).
bool TimeMayRecur(const FILE_STATUS& status)
{
    constexpr long long kSettledSeconds = 2;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return status.modifiedNanoseconds == 0 || status.modifiedSeconds >= now.tv_sec - kSettledSeconds;
}

// A digest of what the file open at fd (path) holds, read from its start; empty when it cannot be
// read whole.
std::string DigestOfDescriptor(int fd, const std::string& path)
{
    if (Steps().read)
        Steps().read(path);
    ContentDigest digest;
    char buffer[64 * 1024];
    bool whole = true;
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            whole = count == 0;
            break;
        }
        digest.Add(std::string_view(buffer, static_cast<size_t>(count)));
    }
    return whole ? digest.Result() : std::string();
}

std::string DigestOfFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::string();
    std::string digest = DigestOfDescriptor(fd, path);
    ::close(fd);
    return digest;
}

// Holds the file at path, whose identity found gives, open in held, for a digest taken later;
// false where another file took its name meanwhile, or it cannot be opened.
bool HoldFile(const std::string& path, const struct stat& found, HELD_FILES& held)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_dev != found.st_dev || opened.st_ino != found.st_ino) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const std::lock_guard<std::mutex> lock(HeldFilesMutex());
    held.files.push_back(HELD_FILES::FILE{NameOf(path), fd, static_cast<unsigned long long>(opened.st_dev),
                                          static_cast<unsigned long long>(opened.st_ino),
                                          static_cast<long long>(opened.st_size), -1, std::string()});
    return true;
}

// What an open reading the files as they stand finds of a journal that is no journal of renames;
// one it cannot read it takes for a save's, and then waits while it stands (PaperReading).
InterruptedSave LeftAsItStands(JournalFound journal)
{
    if (journal == JournalFound::kForeign)
        return InterruptedSave::kNotThisPapers;
    return journal == JournalFound::kStaging || journal == JournalFound::kUnreadable ? InterruptedSave::kSaving
                                                                                     : InterruptedSave::kNone;
}

// What an open finds of a paper whose lock it cannot hold; it settles nothing. It waits while a
// running save holds a journal of renames (or, on a file system without working locks, while one
// stands beside a lock file that is there), then finds the paper in use; a crash's journal of
// renames stays unsettled.
InterruptedSave ReadWithoutLock(const std::string& mainFile, bool lockFileThere,
                                std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const JournalFound journal = FindJournal(mainFile);
        if (journal != JournalFound::kCommit)
            return HoldOfJournal(JournalPathOf(mainFile)) == JournalHold::kHeld ? InterruptedSave::kSaving
                                                                                 : LeftAsItStands(journal);
        const JournalHold hold = HoldOfJournal(JournalPathOf(mainFile));
        if (hold == JournalHold::kFree || (hold == JournalHold::kUnknown && !lockFileThere))
            return InterruptedSave::kNotCarriedOut;
        if (std::chrono::steady_clock::now() >= deadline)
            return InterruptedSave::kInUse;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

// The journal of mainFile's groups: a hidden file beside it named after it (a long name is
// shortened and told apart by its hash).
std::string JournalPathOf(const std::string& mainFile)
{
    return InFolder(FolderOf(mainFile),
                    kJournalPrefix + ShortenedName(NameOf(mainFile), kMaxNameBytes - (sizeof kJournalPrefix - 1)));
}

void RemovePrivatePaperLock(const std::string& mainFile) { ::unlink(LockPathOf(mainFile).c_str()); }

FILE_REPLACEMENT_STEPS SetFileReplacementSteps(FILE_REPLACEMENT_STEPS steps) { return std::exchange(Steps(), std::move(steps)); }

PaperReading::PaperReading(const std::string& mainFile, Purpose purpose) : m_mainFile(mainFile)
{
    const auto deadline = std::chrono::steady_clock::now() + Steps().lockWait;
    for (;;) {
        m_unreadableJournal.clear();
        const bool made = Hold(mainFile, deadline);
        if (!CanRead())
            return;
        // What the open reads from here on is told against these. A journal of renames standing
        // now beside a paper that is there, or one this user cannot read, may be a save's that
        // this hold does not keep off, moving the files: the open waits until it goes.
        if (purpose == Purpose::kRead) {
            m_held = std::make_unique<HELD_FILES>();
            m_filesAtStart = PaperStamps::Of(mainFile, STAMPING{nullptr, nullptr, m_held.get()});
        }
        const JournalFound found = FindJournal(mainFile);
        if (found != JournalFound::kUnreadable && (found != JournalFound::kCommit || !PaperIsThere(mainFile)))
            return;
        if (found == JournalFound::kUnreadable)
            m_unreadableJournal = JournalPathOf(mainFile);
        if (made && m_lock != nullptr)
            m_lock->RemoveWhileHeld();
        m_lock.reset();
        if (std::chrono::steady_clock::now() >= deadline) {
            m_result = InterruptedSave::kInUse;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Settles what earlier saves left and takes the hold, waiting until deadline; whether it made the
// lock file it holds.
bool PaperReading::Hold(const std::string& mainFile, std::chrono::steady_clock::time_point deadline)
{
    m_lock = std::make_unique<PaperLock>(mainFile, PaperLock::Access::kRead);
    m_unusableLockFile.clear();
    const std::string journal = JournalPathOf(mainFile);
    const auto readWithoutLock = [&] {
        if (m_lock->Unusable())
            m_unusableLockFile = m_lock->Path();
        m_result = ReadWithoutLock(mainFile, m_lock->There(), deadline);
        m_lock.reset();
        return false;
    };
    bool made = false;
    if (m_lock->Missing()) {
        // No save ever ran here, or its lock file was removed: an open makes the lock file only to
        // settle what a crash left of a paper that is there, never beside a running save.
        if (!PaperIsThere(mainFile) || !NeedsHolder(mainFile)) {
            m_result = LeftAsItStands(FindJournal(mainFile));
            m_lock.reset();
            return false;
        }
        if (HoldOfJournal(journal) == JournalHold::kHeld)
            return readWithoutLock();
        m_lock = std::make_unique<PaperLock>(mainFile, PaperLock::Access::kSave);
        made = m_lock->Made();
    }
    if (!m_lock->Usable())
        return readWithoutLock();
    for (;;) {
        if (HoldOfJournal(journal) != JournalHold::kHeld && NeedsHolder(mainFile)) {
            if (const std::optional<InterruptedSave> settled = SettleAsHolder(*m_lock, mainFile)) {
                m_result = *settled;
                break;
            }
        }
        const LockState read = TakeReadHold(*m_lock);
        if (read != LockState::kBusy && !m_lock->StillAtName()) {
            // The lock file was removed or replaced after it was opened: a hold counts only on the
            // file at its name.
            m_lock = std::make_unique<PaperLock>(mainFile, PaperLock::Access::kRead);
            made = false;
            if (!m_lock->Usable())
                return readWithoutLock();
        } else if (read != LockState::kBusy) {
            // No save puts files in place now; a save staging leaves the files as they were, and
            // its journal, which it may be writing, is its own.
            const JournalFound found = FindJournal(mainFile);
            const bool saveHoldsJournal = HoldOfJournal(journal) == JournalHold::kHeld;
            if (found != JournalFound::kCommit) {
                m_result = SaveRuns(*m_lock) || saveHoldsJournal ? InterruptedSave::kSaving : LeftAsItStands(found);
                break;
            }
            // A journal of renames that no save is carrying out: a crash's, which only a user who
            // may write the lock file settles.
            m_lock->Release(kReadByte);
            if (!saveHoldsJournal && !m_lock->Writable()) {
                m_result = InterruptedSave::kNotCarriedOut;
                if (::access(FolderOf(mainFile).c_str(), W_OK) == 0)
                    m_unusableLockFile = m_lock->Path();
                break;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_result = InterruptedSave::kInUse;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A lock file made by this open for a paper it cannot read, or beside a crash's files that
    // stay for another user, would stop that user: it goes, and the open holds nothing.
    if (!CanRead() || (made && m_result == InterruptedSave::kLeftForItsOwner)) {
        if (made)
            m_lock->RemoveWhileHeld();
        m_lock.reset();
        return false;
    }
    return made;
}

PaperReading::~PaperReading() = default;

PaperStamps PaperStamps::Of(const std::string& mainFile, const PaperStamps* against)
{
    return Of(mainFile, STAMPING{against, nullptr, nullptr});
}

PaperStamps PaperStamps::Of(const std::string& mainFile, const STAMPING& how)
{
    static const WRITTEN_FILES kNone;
    const PaperStamps* against = how.against;
    const std::vector<WRITTEN_FILES::FILE>& writtenFiles = how.written != nullptr ? how.written->files : kNone.files;
    const auto same = [](const struct stat& found) {
        return [&found](const auto& file) {
            return file.device == static_cast<unsigned long long>(found.st_dev) &&
                   file.inode == static_cast<unsigned long long>(found.st_ino);
        };
    };
    const std::string paperName = NameOf(mainFile);
    PaperStamps stamps;
    for (const std::string& path :
         EntriesNamed(FolderOf(mainFile), [&](const std::string& name) { return IsFileOfPaper(name, paperName); })) {
        FILE_STAMP stamp;
        stamp.name = NameOf(path);
        struct stat found {};
        if (::lstat(path.c_str(), &found) == 0) {
            FILE_STATUS status{static_cast<unsigned long long>(found.st_dev),
                               static_cast<unsigned long long>(found.st_ino), static_cast<long long>(found.st_size),
                               static_cast<long long>(found.st_mtim.tv_sec), static_cast<long long>(found.st_mtim.tv_nsec)};
            if (Steps().status)
                Steps().status(path, status);
            stamp.device = status.device;
            stamp.inode = status.inode;
            stamp.size = status.size;
            stamp.modified = status.modifiedSeconds * 1000000000LL + status.modifiedNanoseconds;
            // Against a stamp with a digest, what the file holds tells only where nothing else does.
            const FILE_STAMP* former = against != nullptr ? against->StampOf(stamp.name) : nullptr;
            const bool digestAgainst = former != nullptr && !former->digest.empty() && former->device == stamp.device &&
                                       former->inode == stamp.inode && former->size == stamp.size &&
                                       former->modified == stamp.modified;
            if (S_ISREG(found.st_mode) && (digestAgainst || TimeMayRecur(status))) {
                // A file the save wrote is known by the digest of the bytes as they were written,
                // and a file still held since it was digested by that digest.
                const auto wrote = std::find_if(writtenFiles.begin(), writtenFiles.end(), same(found));
                const bool stillHeld =
                    digestAgainst && how.held != nullptr &&
                    std::any_of(how.held->files.begin(), how.held->files.end(), [&](const HELD_FILES::FILE& file) {
                        return file.name == stamp.name && same(found)(file);
                    });
                if (wrote != writtenFiles.end() && wrote->size == static_cast<long long>(found.st_size))
                    stamp.digest = wrote->digest;
                else if (stillHeld)
                    stamp.digest = former->digest;
                // A file an open holds takes its digest once the open has read it
                // (PaperReading::TakeDigestsOfHeldFiles).
                else if (how.held == nullptr || against != nullptr || !HoldFile(path, found, *how.held))
                    stamp.digest = DigestOfFile(path);
            }
        }
        stamps.m_files.push_back(std::move(stamp));
    }
    std::sort(stamps.m_files.begin(), stamps.m_files.end(),
              [](const FILE_STAMP& a, const FILE_STAMP& b) { return a.name < b.name; });
    return stamps;
}

const PaperStamps::FILE_STAMP* PaperStamps::StampOf(const std::string& name) const
{
    const auto found =
        std::find_if(m_files.begin(), m_files.end(), [&](const FILE_STAMP& stamp) { return stamp.name == name; });
    return found != m_files.end() ? &*found : nullptr;
}

bool PaperReading::FilesUnchanged() const
{
    return CanRead() && PaperStamps::Of(m_mainFile, STAMPING{&m_filesAtStart, nullptr, m_held.get()}) == FilesAtStart();
}

const PaperStamps& PaperReading::FilesAtStart() const
{
    TakeDigestsOfHeldFiles();
    return m_filesAtStart;
}

void PaperReading::TakeDigestsOfHeldFiles() const
{
    if (m_held == nullptr || m_heldFilesDigested)
        return;
    m_heldFilesDigested = true;
    std::vector<HELD_FILES::FILE> held;
    {
        const std::lock_guard<std::mutex> lock(HeldFilesMutex());
        held = m_held->files;
    }
    for (const HELD_FILES::FILE& file : held) {
        const auto stamp =
            std::find_if(m_filesAtStart.m_files.begin(), m_filesAtStart.m_files.end(),
                         [&](const PaperStamps::FILE_STAMP& each) { return each.name == file.name; });
        if (stamp == m_filesAtStart.m_files.end())
            continue;
        // What a reader read of the file whole; a file no reader read (or not whole) is read now.
        if (file.readSize == file.size)
            stamp->digest = file.readDigest;
        else if (::lseek(file.fd, 0, SEEK_SET) == 0)
            stamp->digest = DigestOfDescriptor(file.fd, file.name);
    }
}

bool PaperReading::CanRead() const
{
    return m_result != InterruptedSave::kNotCarriedOut && m_result != InterruptedSave::kInUse;
}

InterruptedSave FinishInterruptedReplacement(const std::string& mainFile)
{
    return PaperReading(mainFile, PaperReading::Purpose::kSettle).Result();
}

FileReplacementGroup::FileReplacementGroup(std::string mainFile, PAPER_SAVE_STAMPS* stamps)
    : m_mainFile(std::move(mainFile)), m_folder(FolderOf(m_mainFile)), m_journal(JournalPathOf(m_mainFile))
{
    if (stamps != nullptr) {
        m_written = std::make_unique<WRITTEN_FILES>();
        const std::lock_guard<std::mutex> lock(StagedFilesMutex());
        FilesOfStampingSaves()[m_mainFile] = m_written.get();
    }
    TakeHold();
    // Told against the files only now that no other save can put files in place, so that a save
    // that ran meanwhile is found, never written over. A paper that is gone, or is no file any
    // more, holds no save of anyone's: the save writes it again, or fails for what stands there.
    if (m_refusal != SaveRefusal::kNone || m_unusable || stamps == nullptr || !stamps->expected ||
        !PaperIsThere(m_mainFile))
        return;
    stamps->found = PaperStamps::Of(m_mainFile, &*stamps->expected);
    if (stamps->found != *stamps->expected) {
        // No failure of the save's own: nothing is staged, and the caller asks the user.
        stamps->changed = true;
        m_refusal = SaveRefusal::kChanged;
        m_unusable = std::make_error_code(std::errc::device_or_resource_busy);
    }
}

void FileReplacementGroup::TakeHold()
{
    // The lock is held from before the first staged file until the journal is gone; what a crash
    // left of an earlier group is settled before this one writes anything. A lock file removed or
    // replaced after it was opened is opened again: the lock counts only on the file at its name.
    LockState state = LockState::kBusy;
    for (int attempt = 0;; ++attempt) {
        m_lock = std::make_unique<PaperLock>(m_mainFile, PaperLock::Access::kSave);
        if (!m_lock->Usable()) {
            if (m_lock->FolderRefused())
                Refuse(SaveRefusal::kFolderNotWritable, m_lock->Error());
            else if (m_lock->Unusable())
                Refuse(SaveRefusal::kUnusableLockFile, m_lock->Error(), m_lock->Path());
            else
                m_unusable = m_lock->Error();  // the folder is gone, the disk full or the name too long
            NoteFailure(m_lock->Error());
            return;
        }
        state = m_lock->Wait(kSaveByte, true);
        if (state != LockState::kHeld || m_lock->StillAtName() || attempt == 3)
            break;
    }
    // A running save that holds the journal beside another lock file is waited for too, and so is
    // a journal this user may not read, which may be such a save's.
    const auto deadline = std::chrono::steady_clock::now() + Steps().lockWait;
    std::optional<InterruptedSave> settled;
    for (;;) {
        settled = state == LockState::kHeld        ? SettleHeld(*m_lock, m_mainFile, true)
                  : state == LockState::kUnguarded ? SettleEarlierSaves(m_mainFile, false)
                                                   : std::nullopt;
        if (settled || state == LockState::kBusy || !SaveMayHoldJournal(m_mainFile) ||
            std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!settled) {
        // An unreadable journal is named so that its owner can be asked; a lock file this save
        // made beside it would stop that owner, and goes.
        const bool unreadable = FindJournal(m_mainFile) == JournalFound::kUnreadable;
        m_leftForItsOwner = unreadable;
        Refuse(SaveRefusal::kInUse, std::make_error_code(std::errc::device_or_resource_busy),
               unreadable ? m_journal : std::string());
        return;
    }
    if (*settled == InterruptedSave::kNotCarriedOut) {
        Refuse(SaveRefusal::kUnsettled, std::make_error_code(std::errc::io_error));  // its journal must stay
        return;
    }
    m_leftForItsOwner = *settled == InterruptedSave::kLeftForItsOwner;
    // Something at the journal's name that no save can write was put there by another: it stays.
    if (Exists(m_journal)) {
        const int fd = OpenRegularFile(m_journal, O_WRONLY);
        if (fd < 0) {
            Refuse(SaveRefusal::kUnusableJournal, LastSystemError(), m_journal);
            return;
        }
        ::close(fd);
    }
}

void FileReplacementGroup::Refuse(SaveRefusal refusal, std::error_code error, std::string file)
{
    m_refusal = refusal;
    m_unusable = error;
    m_refusedFile = std::move(file);
    NoteFailure(error);
}

void FileReplacementGroup::NoteFailure(const std::error_code& error)
{
    NoteReplacementFailure(error);
    const std::lock_guard<std::mutex> lock(StagedFilesMutex());
    if (!m_failure)
        m_failure = error;
}

std::error_code FileReplacementGroup::FirstFailure() const
{
    const std::lock_guard<std::mutex> lock(StagedFilesMutex());
    return m_failure;
}

FileReplacementGroup::~FileReplacementGroup()
{
    RemoveStaged();
    // A lock file this save made beside a paper it never wrote (nothing, a dangling link or a
    // folder at its name) goes with it, and so does one beside files of a crash that stay for
    // another user, whom it would stop, when nothing was put in place.
    if (m_lock != nullptr && m_lock->Made() && (!PaperIsThere(m_mainFile) || (m_leftForItsOwner && !m_committed)))
        m_lock->RemoveWhileHeld();
    const std::lock_guard<std::mutex> lock(StagedFilesMutex());
    for (auto staged = StagedFiles().begin(); staged != StagedFiles().end();)
        staged = staged->second == &m_failure ? StagedFiles().erase(staged) : std::next(staged);
    for (auto file = FilesOfStampingSaves().begin(); file != FilesOfStampingSaves().end();)
        file = file->second == m_written.get() ? FilesOfStampingSaves().erase(file) : std::next(file);
}

PaperStamps FileReplacementGroup::SavedStamps() const
{
    WRITTEN_FILES written;
    if (m_written != nullptr) {
        const std::lock_guard<std::mutex> lock(StagedFilesMutex());
        written = *m_written;
    }
    return PaperStamps::Of(m_mainFile, STAMPING{nullptr, &written, nullptr});
}

std::string FileReplacementGroup::Stage(const std::string& target, std::error_code& error)
{
    // The journal names files of one folder only, and no more than one save writes.
    if (m_unusable) {
        error = m_unusable;
        return std::string();
    }
    if (FolderOf(target) != m_folder || !IsPlainName(NameOf(target)) || m_staged.size() == kMaxJournalEntries) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::string();
    }
    std::string staged;
    const int fd = CreateTemporaryIn(m_folder, TemporaryPrefixFor(m_journal), staged, error);
    if (fd < 0) {
        if (IsRefusalOfTheFolder(error.value()))
            Refuse(SaveRefusal::kFolderNotWritable, error);
        NoteFailure(error);
        return std::string();
    }
    ::close(fd);
    m_targets.push_back(target);
    m_staged.push_back(staged);
    if ((error = WriteStagingJournal())) {
        ::unlink(staged.c_str());
        m_targets.pop_back();
        m_staged.pop_back();
        NoteFailure(error);
        return std::string();
    }
    const std::lock_guard<std::mutex> lock(StagedFilesMutex());
    StagedFiles()[staged] = &m_failure;
    if (m_written != nullptr)
        FilesOfStampingSaves()[staged] = m_written.get();
    return staged;
}

std::error_code FileReplacementGroup::WriteStagingJournal()
{
    // Made and locked under a temporary name at the first file, then put under the journal's
    // name; later files are appended, and an entry cut short by a failed write is taken back. Not
    // flushed: it only lets an open after a crash remove the temporary files.
    const std::string entry = EncodeEntry(JOURNAL_ENTRY{NameOf(m_targets.back()), NameOf(m_staged.back()), std::string()});
    if (m_journalFd >= 0) {
        SafeFileSink sink(m_journalFd, m_journal);
        if (sink.Write(entry)) {
            m_journalSize += static_cast<long long>(entry.size());
            return {};
        }
        if (::ftruncate(m_journalFd, static_cast<off_t>(m_journalSize)) == 0)
            ::lseek(m_journalFd, static_cast<off_t>(m_journalSize), SEEK_SET);
        return sink.Error();
    }
    // Nothing between making the file and keeping its descriptor may throw.
    const std::string bytes = std::string(kJournalMagic) + kStagingPhase + entry;
    int fd = -1;
    if (const std::error_code error = PutLockedJournal(bytes, FileFlush::kNone, fd))
        return error;
    m_journalFd = fd;
    m_journalSize = static_cast<long long>(bytes.size());
    return {};
}

std::error_code FileReplacementGroup::PutLockedJournal(const std::string& bytes, FileFlush flush, int& fd)
{
    // Written and locked under a temporary name, then renamed over the journal's name, so that the
    // file at that name is locked whenever it holds this save's journal; whoever may open the
    // paper may read it.
    std::string temp;
    std::error_code error;
    fd = CreateTemporaryIn(m_folder, TemporaryPrefixFor(m_journal), temp, error);
    if (fd < 0)
        return error;
    GivePermissions(fd, PermissionsOfPaper(m_mainFile));
    LockJournal(fd);
    SafeFileSink sink(fd, temp);
    sink.Write(bytes);
    error = sink.Error();
    if (!error && flush == FileFlush::kToDisk)
        if (const int failure = FlushToDisk(fd, temp))
            error = std::error_code(failure, std::generic_category());
    if (!error && ::rename(temp.c_str(), m_journal.c_str()) != 0)
        error = LastSystemError();
    if (error) {
        ::unlink(temp.c_str());
        ::close(fd);
        fd = -1;
    }
    return error;
}

std::error_code FileReplacementGroup::WriteCommitJournal(const std::string& bytes)
{
    // The plan takes the journal's name whole and already locked, in place of the staging journal.
    int fd = -1;
    if (const std::error_code error = PutLockedJournal(bytes, FileFlush::kToDisk, fd))
        return error;
    CloseJournal(false);
    m_journalFd = fd;
    SyncFolderOf(m_journal);
    return {};
}

// Lets the journal go, removing it first when asked and its name still leads to it.
void FileReplacementGroup::CloseJournal(bool remove)
{
    if (m_journalFd < 0)
        return;
    struct stat held {};
    struct stat named {};
    if (remove && ::fstat(m_journalFd, &held) == 0 && ::lstat(m_journal.c_str(), &named) == 0 && SameFile(held, named))
        ::unlink(m_journal.c_str());
    ::close(m_journalFd);
    m_journalFd = -1;
    m_journalSize = 0;
}

std::error_code FileReplacementGroup::Commit(std::string* failedTarget)
{
    std::vector<JOURNAL_ENTRY> entries;
    std::error_code error;
    auto fail = [&](std::error_code reason, const std::string& target) {
        if (failedTarget != nullptr)
            *failedTarget = target;
        NoteFailure(reason);
        RemoveTemporaries(m_folder, entries);
        RemoveStaged();
        m_lock->Release(kReadByte);
        m_lock->Release(kGateByte);
        return reason;
    };
    if (m_unusable)
        return fail(m_unusable, m_targets.empty() ? m_journal : m_targets.front());
    for (size_t i = 0; i < m_targets.size(); ++i) {
        // A staged file that is gone was taken by something else: the save has lost content.
        struct stat staged {};
        if (::lstat(m_staged[i].c_str(), &staged) != 0 || !S_ISREG(staged.st_mode))
            return fail(std::make_error_code(std::errc::no_such_file_or_directory), m_targets[i]);
        JOURNAL_ENTRY entry{NameOf(m_targets[i]), NameOf(m_staged[i]), std::string()};
        struct stat former {};
        if (::lstat(m_targets[i].c_str(), &former) == 0) {
            if (S_ISDIR(former.st_mode))
                return fail(std::make_error_code(std::errc::is_a_directory), m_targets[i]);
            // The former file's place aside is made now, so that the journal can name it.
            std::string aside;
            const int fd = CreateTemporaryIn(m_folder, TemporaryPrefixFor(m_journal), aside, error);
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
    // Opens reading the paper finish before any file moves, and later ones wait for the end.
    if (m_lock->Wait(kGateByte, true) == LockState::kBusy || m_lock->Wait(kReadByte, true) == LockState::kBusy) {
        Refuse(SaveRefusal::kInUse, std::make_error_code(std::errc::device_or_resource_busy));
        return fail(m_unusable, m_targets.empty() ? m_journal : m_targets.front());
    }
    SyncFolderOf(m_journal);
    if ((error = WriteCommitJournal(journal)))
        return fail(error, m_targets.empty() ? m_journal : m_targets.front());
    // An open that came after the lock file was removed or replaced holds what this save cannot
    // see, but finds the plan held by this save and waits: only with the lock still at its name
    // does any file move.
    if (!m_lock->StillAtName()) {
        Refuse(SaveRefusal::kInUse, std::make_error_code(std::errc::device_or_resource_busy));
        return fail(m_unusable, m_targets.empty() ? m_journal : m_targets.front());
    }
    PLACEMENT placement(entries.size());
    if ((error = PlaceEntries(m_folder, entries, false, placement))) {
        const std::string target = m_targets[placement.failedIndex];
        if (!UndoEntries(m_folder, entries, placement)) {
            // Former files that could not be put back stay aside, named by the journal.
            if (failedTarget != nullptr)
                *failedTarget = target;
            NoteFailure(error);
            CloseJournal(false);
            m_targets.clear();
            m_staged.clear();
            m_lock->Release(kReadByte);
            m_lock->Release(kGateByte);
            return error;
        }
        return fail(error, target);
    }
    m_committed = true;
    RemoveTemporaries(m_folder, entries);
    CloseJournal(true);
    SyncFolderOf(m_journal);
    m_targets.clear();
    m_staged.clear();
    m_lock->Release(kReadByte);
    m_lock->Release(kGateByte);
    return {};
}

void FileReplacementGroup::RemoveStaged()
{
    for (const std::string& staged : m_staged)
        ::unlink(staged.c_str());
    CloseJournal(true);
    m_targets.clear();
    m_staged.clear();
}

bool IsSaveBookkeepingOf(const std::string& path, const std::string& mainFile)
{
    if (path.empty() || mainFile.empty())
        return false;
    if (IsSameFile(path, LockPathOf(mainFile)) || IsSameFile(path, JournalPathOf(mainFile)))
        return true;
    // A temporary lives only while its save runs: its name in the paper's folder tells it, that of
    // a group's save or of a replacement of the file alone (a package, a formula file).
    const std::string name = NameOf(path);
    const bool temporary =
        IsTemporaryOf(name, IdentityOf(NameOf(mainFile))) || IsUniqueNameOf(name, TemporaryPrefixFor(mainFile));
    return temporary && IsSameFile(FolderOf(path), FolderOf(mainFile));
}

bool IsSideFileNameOf(const std::string& name, const std::string& paperName)
{
    return name != paperName && IsFileOfPaper(name, paperName);
}
