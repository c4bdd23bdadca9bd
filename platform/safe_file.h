// Replacing a file without ever leaving it half written: the new content goes to a temporary
// file beside the target, is flushed to disk, and only then is renamed over the target. On any
// failure the temporary file is removed and the former file stays exactly as it was.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class ContentDigest;
class LeftoverTemporaries;
struct HELD_FILES;
struct STAMPING;
struct WRITTEN_FILES;

// Whether a replacement flushes the new content to disk before renaming it into place: always
// for a user's own files; the pictures of an export, which a crash may lose without harm to
// anything else, skip it, as a flush costs milliseconds per file.
enum class FileFlush { kToDisk, kNone };

// Where a writer callback puts the new content. Write returns false once a write has failed;
// later writes are ignored, and the replacement then fails with the system's reason.
class SafeFileSink {
public:
    bool Write(std::string_view bytes);
    const std::error_code& Error() const { return m_error; }

private:
    friend class FileReplacement;
    friend std::error_code WriteTemporaryFile(const std::string&, const std::function<bool(SafeFileSink&)>&);
    friend class FileReplacementGroup;
    friend class FileReplacementSet;
    SafeFileSink(int fd, const std::string& path) : m_fd(fd), m_path(path) {}
    // Writes what writer produces into a file made at path with mode (less the umask), or taking
    // the permissions of the file at permissionsOf where one stands there. A file that could not
    // be written whole is removed.
    static std::error_code WriteNewFile(const std::string& path, unsigned mode, const std::string& permissionsOf,
                                        const std::function<bool(SafeFileSink&)>& writer);
    int m_fd;
    const std::string& m_path;
    std::error_code m_error;
    ContentDigest* m_digest = nullptr;  // takes in every byte that reached the file, when set
};

// Whether path is an existing file that its owner asked not to be changed: no write permission
// for its owner, or none for this process. Judged from the mode bits, since a process with every
// privilege could write it all the same.
bool IsReadOnlyFile(const std::string& path);

// Makes a rename into path's folder durable by synchronising the folder; a folder that cannot
// be synchronised changes nothing.
void SyncFolderOf(const std::string& path);

// What killed replacements left in one folder (temporaries no process holds), found by one
// listing of the folder, at the first replacement that asks, for a run of replacements there (an
// export's pictures): each then removes those of its own file without listing the folder again,
// so that writing many files costs one listing, not one per file.
class LeftoverTemporaries {
public:
    explicit LeftoverTemporaries(std::string folder);
    LeftoverTemporaries(const LeftoverTemporaries&) = delete;
    LeftoverTemporaries& operator=(const LeftoverTemporaries&) = delete;

    const std::string& Folder() const { return m_folder; }

private:
    friend class FileReplacement;
    // Removes the temporaries named prefix and a unique part that no process holds.
    void RemoveAbandoned(const std::string& prefix);
    std::string m_folder;
    bool m_listed = false;
    std::set<std::string> m_names;
};

// One file's replacement for a writer that produces the content over time (a print job's PDF):
// the content goes through Sink into a new file beside path, and Commit flushes it and renames it
// over path once every byte was written. A replacement not committed, or one whose temporary
// could not be made or whose write failed, removes its file and leaves path as it was. A link
// standing at path is replaced, never written through.
// The temporary is held (locked) until it is renamed or removed: the temporaries of path's
// replacements that no process holds are what a killed process left, and a new replacement of
// path removes them; those of a running one stay.
class FileReplacement {
public:
    // leftovers, when given and of path's folder, saves the replacement its own listing of it.
    explicit FileReplacement(std::string path, LeftoverTemporaries* leftovers = nullptr);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Why the replacement cannot succeed so far: the temporary could not be made, or a write failed.
    std::error_code Error() const { return m_error ? m_error : m_sink.Error(); }
    SafeFileSink& Sink() { return m_sink; }
    // Puts the content in place; no error when path holds it.
    std::error_code Commit(FileFlush flush = FileFlush::kToDisk);

private:
    friend class FileReplacementSet;
    void Abandon();
    // Gives the save whose file this is the digest of what was written, once the file is in place.
    void NoteWrittenFile();
    // Flushes the new content (when asked) and closes it, keeping the temporary held; on failure
    // the replacement is abandoned.
    std::error_code Finish(FileFlush flush);
    std::string m_path;
    std::string m_temp;
    SafeFileSink m_sink{-1, m_temp};
    int m_holdFd = -1;  // keeps the temporary held once the sink's descriptor is closed
    std::error_code m_error;
    // The digest of what the sink wrote, kept for a file of a save that stamps what it wrote.
    std::unique_ptr<ContentDigest> m_digest;
};

// Writes the content that writer produces; a writer that returns false abandons the
// replacement (operation_canceled). Returns no error when the target holds the new content. A
// link standing at path is replaced, never written through. leftovers, when given, is the
// listing of path's folder the replacement takes what killed replacements left from.
std::error_code ReplaceFileSafely(const std::string& path, const std::function<bool(SafeFileSink&)>& writer,
                                  FileFlush flush = FileFlush::kToDisk, LeftoverTemporaries* leftovers = nullptr);
std::error_code ReplaceFileSafely(const std::string& path, std::string_view bytes, FileFlush flush = FileFlush::kToDisk,
                                  LeftoverTemporaries* leftovers = nullptr);

// Files put in place together once every one was written whole, for an output whose readers are
// no program of ours and follow no journal (an HTML page and its pictures): nothing at any target
// changes before Commit, which puts the files staged whole in place first and then those written
// through a sink (the page after the pictures it shows), each in the order added, keeping each
// target's former file under a second name (a link, or the file moved aside where the file system
// has none) until all are in, so that a failed step puts every former file back. A file's content
// is staged as a replacement of its own, a held temporary beside its target (Add), or whole in a
// private folder of the caller's own on the targets' file system (AddWhole), which holds any
// number of files without keeping a descriptor open for each. A killed run leaves temporaries and
// a private folder that no process holds, which the next replacement of the same names and the
// next private folder of the same prefix remove. Files not committed go with the set.
class FileReplacementSet {
public:
    FileReplacementSet();
    ~FileReplacementSet();
    FileReplacementSet(const FileReplacementSet&) = delete;
    FileReplacementSet& operator=(const FileReplacementSet&) = delete;

    // A replacement of path whose new content the caller writes through its sink; it goes in
    // place after every file staged whole.
    FileReplacement& Add(const std::string& path, FileFlush flush);
    // bytes as the new content of target, written whole into the private folder staging, which
    // stays until the set is done; not flushed to disk, as an export's pictures are not. A later
    // content for the same target takes the place of the earlier. No error when staged.
    std::error_code AddWhole(const std::string& target, std::string_view bytes, const std::string& staging);
    // Puts every file in place; on failure every target holds its former file again (or nothing,
    // where it had none), failedTarget (when given) names the target it failed at, and the staged
    // files are gone.
    std::error_code Commit(std::string* failedTarget = nullptr);

private:
    struct ENTRY;
    std::error_code Place(ENTRY& entry);
    bool PutBack(ENTRY& entry);
    void Clear();
    std::vector<std::unique_ptr<ENTRY>> m_entries;
    std::map<std::string, size_t> m_wholeTargets;  // the entry of each target staged whole
};

// Removes a file that an output no longer shows (a former page's picture), never a folder; false
// when it stays (one already gone is no failure). Tests fail or interrupt it as the remove step.
bool RemoveFileNoLongerShown(const std::string& path);

// Tells the FirstReplacementFailure standing in this thread why a file that was not replaced by
// ReplaceFileSafely (one of a FileReplacementSet) could not be written.
void NoteReplacementFailure(const std::error_code& error);

// While it lives, keeps the system's reason for the first replacement of a file by
// ReplaceFileSafely in this thread that failed, so that a save through layers that tell only
// whether they succeeded can still say why it failed.
class FirstReplacementFailure {
public:
    FirstReplacementFailure();
    ~FirstReplacementFailure();
    FirstReplacementFailure(const FirstReplacementFailure&) = delete;
    FirstReplacementFailure& operator=(const FirstReplacementFailure&) = delete;
    const std::error_code& Error() const { return m_error; }

private:
    friend void NoteReplacementFailure(const std::error_code& error);
    FirstReplacementFailure* m_outer;
    std::error_code m_error;
};

// Writes a file that lives only for the rest of one operation (a temporary file of the program's
// own): straight to path, with no flush to disk and no rename, as losing it in a crash loses
// nothing. A file that could not be written whole is removed. The writer form takes its content
// from writer, which returns false to abandon it (operation_canceled).
std::error_code WriteTemporaryFile(const std::string& path, std::string_view bytes);
std::error_code WriteTemporaryFile(const std::string& path, const std::function<bool(SafeFileSink&)>& writer);

// A folder of the program's own in base (the system's temporary folder when empty), named prefix
// and sixteen hexadecimal digits, removed with everything in it when done. It is held (locked)
// while it lives: making one first removes the folders of the same prefix there that no process
// holds, which a killed run left, and never a running program's.
class PrivateTemporaryFolder {
public:
    explicit PrivateTemporaryFolder(const std::string& prefix, const std::string& base = std::string());
    ~PrivateTemporaryFolder();
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

    bool Valid() const { return !m_path.empty(); }
    // The folder, without a trailing separator; empty when it could not be made.
    const std::string& Path() const { return m_path; }
    // The folder it is made in (base, or the system's temporary folder), for telling the user
    // where a file of the program's own could not be made.
    const std::string& Base() const { return m_base; }
    // Why it could not be made: the system's reason; empty when it was made.
    const std::error_code& Error() const { return m_error; }

private:
    std::string m_path;
    std::string m_base;
    std::error_code m_error;
    int m_holdFd = -1;
};

// What the system tells of a file for its stamp: its identity, size and modification time.
struct FILE_STATUS {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedSeconds = 0;
    long long modifiedNanoseconds = 0;
};

// The steps of replacing files, which tests replace to fail or interrupt them. rename puts a file
// of a group's or a set's commit under a name, and link gives a former file a second name in a
// set's commit; each returns 0 or the system's error number, and an empty member means the
// system's own. create runs before a new file or folder is made (a temporary, a staged
// file, a journal, a lock file, a temporary file or private folder of the program's own) and
// write before bytes go to one: each returns 0, or an error number the step then fails with as
// if the system had; so does remove, before a save's journal or temporary, a killed
// replacement's temporary, or a file an output no longer shows, is removed. flush runs before a
// file (or a folder, after a rename into it) is flushed to disk, and list before a folder is
// listed for what saves and replacements left; an error number fails the flush, or leaves the
// listing empty. lockWait bounds how long a save waits for another save of its paper, and an open
// for one that is putting files in place. status runs after the stat of a paper's file for its
// stamp (PaperStamps) and may change what the system told (times of whole seconds, an inode given
// again), as file systems other than the test's own would. read runs before a paper's file is
// read whole for the digest of its stamp.
struct FILE_REPLACEMENT_STEPS {
    std::function<int(const std::string& from, const std::string& to)> rename;
    std::chrono::milliseconds lockWait = std::chrono::seconds(10);
    std::function<int(const std::string& path)> create = nullptr;
    std::function<int(const std::string& path)> write = nullptr;
    std::function<int(const std::string& path)> remove = nullptr;
    std::function<int(const std::string& path)> flush = nullptr;
    std::function<int(const std::string& folder)> list = nullptr;
    std::function<int(const std::string& from, const std::string& to)> link = nullptr;
    std::function<void(const std::string& path, FILE_STATUS& status)> status = nullptr;
    std::function<void(const std::string& path)> read = nullptr;
};
// Installs steps and returns the former ones.
FILE_REPLACEMENT_STEPS SetFileReplacementSteps(FILE_REPLACEMENT_STEPS steps);

// The write of a file's new content, which tests replace to fail it part way (a full disk): it
// writes some of bytes to the file descriptor and returns how many, or -1 with errno set. An empty
// step is the system's write.
using FileWriteStep = std::function<long(int fd, std::string_view bytes)>;
// Installs step and returns the former one.
FileWriteStep SetFileWriteStep(FileWriteStep step);

class PaperLock;

// The paper's files (its print file and side files) as they stand: each one's name, and the
// identity, size and modification time of the file. A save puts new files in place, so the
// identity tells it even when size and time match; the change time is left out, as it moves
// without a save (a mode set again, a hard link made, an access time set).
// Where the time cannot tell two saves apart (a file system of whole-second times, or a file
// changed within the last seconds, so that another save may yet get the same time and a freed
// inode), the stamp holds a digest of what the file holds as well, taken only then: of the bytes
// as a save wrote them, for the files it put in place, else read from the file.
class PaperStamps {
public:
    // The stamps of the paper's files now; with against, a file gets a digest also wherever
    // against's stamp of it has one and nothing else tells the two apart, so that they are told
    // apart by what the file holds.
    static PaperStamps Of(const std::string& mainFile, const PaperStamps* against = nullptr);
    bool operator==(const PaperStamps&) const = default;

private:
    friend class FileReplacementGroup;
    friend class PaperReading;
    static PaperStamps Of(const std::string& mainFile, const STAMPING& how);

    struct FILE_STAMP {
        std::string name;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modified = 0;
        std::string digest;  // empty when the time tells saves apart, or the file could not be read
        bool operator==(const FILE_STAMP&) const = default;
    };
    const FILE_STAMP* StampOf(const std::string& name) const;
    std::vector<FILE_STAMP> m_files;
};

// What a save of a paper is told and tells of the paper's files. expected: the stamps of the
// files a window last read or saved, which the save may write over; none when it may write over
// whatever stands at the name (a name the user chose). A save that finds, once it holds the
// paper, files other than those expected puts nothing in place: changed, with the stamps it
// found. A save that put its files in place gives their stamps (saved), taken while it still
// held the paper, so that only another program's later save differs from them.
struct PAPER_SAVE_STAMPS {
    std::optional<PaperStamps> expected;
    bool changed = false;
    PaperStamps found;
    PaperStamps saved;
};

// Why a group cannot save its paper; the cause the save reports instead of its files' names.
enum class SaveRefusal {
    kNone,
    kInUse,              // another program's save or open held the paper past the wait, or a journal
                         // this user may not read stood beside it all the while (RefusedFile names it)
    kFolderNotWritable,  // the paper's folder takes no new file from this user
    kUnusableLockFile,   // the paper's lock file is no regular file this user can lock for a save
    kUnusableJournal,    // the journal's name holds something no save can write (a FIFO, a folder)
    kUnsettled,          // an earlier save of the paper could be neither completed nor undone
    kChanged,            // the paper's files are not those the save expected (PAPER_SAVE_STAMPS):
                         // another program saved the paper since; the caller asks what to do
};

// What a failed save tells the user instead of the names of its files: the causes the user can
// act on, told from the system's reason.
enum class SaveFailureCause {
    kOther,
    kNoSpace,            // the disk, or the user's share of it, is full
    kNameTooLong,        // the path of a file the save makes is longer than the system takes
    kFolderNotWritable,  // the folder takes no new file or rename from this user
};
SaveFailureCause CauseOfSaveFailure(const std::error_code& error);

// Files replaced together, so that neither a failure, a crash part way nor a second program
// leaves a mix of former and new files: each new content is first written under a temporary name
// beside its target (Stage), and Commit then puts them in place in the order staged, first moving
// each former file aside and, when any step fails, moving back every file it had replaced.
// - The main file (the paper, whose name the group carries) owns the files of the group: itself
//   and its side files (its name without extension, a hyphen, two or more digits and a side
//   file's extension). Every temporary carries the paper's identity and a part no other takes.
// - A journal beside the main file lists the temporary files while they are staged and the
//   planned renames before the first one; it goes once the group is done. It carries the paper's
//   permission bits and group, so that whoever may open the paper can see that a save is running.
// - The paper's lock file beside it is made by the first save with the paper's own permission
//   bits and group, and stays beside a paper that is there. A save that made it and put nothing
//   in place, for a paper that was not there or beside what a crash left that it could not remove
//   (another user's, in a shared folder), and an open that made it and then failed or could not
//   remove such files, remove it while they still hold it and no open reads under it, so that
//   nothing of theirs stops the paper's owner. A save locks it (read-write) from before the
//   first staged file until the journal is gone; an open locks it shared through a read-only
//   descriptor while it reads. A lock counts only while the lock file's name leads to the file
//   locked: each checks that after taking it, and a save checks it again once its plan of
//   renames is on disk, putting nothing in place (kInUse) when the name was removed or replaced
//   meanwhile, since an open may then hold a file it cannot see.
//   Before the first rename the group waits, for a bounded time, until the opens reading the
//   paper (PaperReading) are done, and keeps later ones waiting.
// - A save holds its journal locked for as long as it lives: the journal is made and locked under
//   a temporary name and only then takes the journal's name, and so is the plan of renames that
//   replaces it. An open or a save tells a running save's journal from a crash's by that lock,
//   whatever the lock file's name leads to: it never carries out, undoes or removes a journal a
//   save holds, nor the temporaries beside it, and an open waits while it is a plan of renames,
//   then finds the paper in use. A journal this user may not read is taken for a running save's:
//   an open and a save wait while it stands, then find the paper in use and name it.
// - Only the lock's holder rolls a journal forward or back, or removes the temporaries of the
//   paper that a crash left, and files move only while no open reads them. A lock file that is
//   there but is no regular file this user can lock refuses every save (kUnusableLockFile), and
//   an open beside it settles nothing. A folder whose file system has no working locks at all
//   saves and settles with the journal alone.
// - A step that fails removes what the group made for it (a staged file, the journal begun), and
//   the group keeps the system's reason for the first failed step, a write into one of its staged
//   files included (FirstFailure), which the save reports as its cause.
// - After a crash, FinishInterruptedReplacement completes the renames the journal lists (or,
//   when that fails and nothing was in place before, undoes them) and removes every temporary
//   file of the paper. A journal naming anything else is refused whole; one cut short before
//   its phase names no file and goes.
// Every target lies in the main file's folder. Staged files not committed go with the group.
class FileReplacementGroup {
public:
    // With stamps, the group also refuses the save (kChanged) when the paper's files, once it
    // holds the paper, are not those stamps expects, and records what it found there; a paper
    // that is not there as a file is no other save's and is not refused for it.
    explicit FileReplacementGroup(std::string mainFile, PAPER_SAVE_STAMPS* stamps = nullptr);
    ~FileReplacementGroup();
    FileReplacementGroup(const FileReplacementGroup&) = delete;
    FileReplacementGroup& operator=(const FileReplacementGroup&) = delete;

    // A new empty file beside target for its content, which the caller writes (by a path
    // replacement or otherwise); empty with error set when it cannot be made, or when the group
    // was refused (Refusal).
    std::string Stage(const std::string& target, std::error_code& error);
    // Puts the staged files in place; a target that is a folder, a staged file that is gone, or
    // any failed rename, puts everything back, and failedTarget (when given) names the target it
    // failed at.
    std::error_code Commit(std::string* failedTarget = nullptr);

    // Why the group cannot save at all, found when it was made, at a Stage the folder refused, or
    // at a Commit the opens held off; and the lock file or journal the refusal is about.
    SaveRefusal Refusal() const { return m_refusal; }
    const std::string& RefusedFile() const { return m_refusedFile; }
    // The system's reason for the first step of the save that failed, a write into one of the
    // staged files (by ReplaceFileSafely) included; empty while none failed.
    std::error_code FirstFailure() const;
    // The stamps of the paper's files once the group put its files in place (or a writer replaced
    // the main file while the group held the paper), taken while it still holds the paper: the
    // files this save wrote get the digest of the bytes as they were written, never read again.
    // Only a group made with stamps keeps those digests.
    PaperStamps SavedStamps() const;

private:
    // Takes the paper's lock and settles what earlier saves left, or finds why the group cannot.
    void TakeHold();
    void Refuse(SaveRefusal refusal, std::error_code error, std::string file = std::string());
    void NoteFailure(const std::error_code& error);
    std::error_code WriteStagingJournal();
    std::error_code WriteCommitJournal(const std::string& bytes);
    std::error_code PutLockedJournal(const std::string& bytes, FileFlush flush, int& fd);
    void CloseJournal(bool remove);
    void RemoveStaged();
    std::string m_mainFile;
    std::string m_folder;
    std::string m_journal;
    std::unique_ptr<PaperLock> m_lock;
    int m_journalFd = -1;
    long long m_journalSize = 0;
    std::error_code m_failure;
    std::error_code m_unusable;
    SaveRefusal m_refusal = SaveRefusal::kNone;
    std::string m_refusedFile;
    bool m_leftForItsOwner = false;  // what a crash left stays for its owner, who may not be this user
    bool m_committed = false;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_staged;
    std::unique_ptr<WRITTEN_FILES> m_written;  // what the writers of the save put in place
};

// What an open or a save found of the earlier saves of its paper.
enum class InterruptedSave {
    kNone,           // no journal: the paper's files are as a save left them
    kCarriedOut,     // a crashed save of the paper was completed or undone
    kNotThisPapers,  // the journal names other files, or is no journal: left as it is, nothing changed
    kNotCarriedOut,  // the paper's journal could be neither completed nor undone: its files may mix
    kSaving,         // another save of the paper is staging: its files are as they were
    kInUse,          // another save of the paper went on putting files in place past the wait, or a
                     // journal of renames, or one this user cannot read, stood past it
    kLeftForItsOwner,  // a crashed save was completed or undone, but its journal or temporaries,
                       // which this user may not remove (another user's in a shared folder), stay
};

// An open's hold on a paper: settles what earlier saves left (as FinishInterruptedReplacement),
// then, when the paper's files can be read, keeps any save of the paper from putting files in
// place until the hold goes, so that the open never reads a mix of two saves. Without a usable
// lock file it settles nothing: it reads the files as they stand, or, while a running save holds
// a journal of renames, waits and then finds the paper in use; a crash's journal of renames it
// cannot settle (kNotCarriedOut). A journal this user cannot read may be a running save's that
// the hold does not keep off: the open waits while it stands, then finds the paper in use. A
// lock file it made and could not use for a read, or made to settle a crash whose files stay for
// their owner, is removed, so that nothing of this open stops the paper's owner.
// A save the hold cannot keep off (the lock file removed or replaced meanwhile, or a folder
// without working locks) may still put files in place while the open reads: the open asks
// FilesUnchanged once it has read them.
class PaperReading {
public:
    // What the hold is for: reading the paper, whose files it stamps as they stand at its start,
    // or only settling what earlier saves left (before a save, which stamps the files itself).
    enum class Purpose { kRead, kSettle };
    explicit PaperReading(const std::string& mainFile, Purpose purpose = Purpose::kRead);
    ~PaperReading();
    PaperReading(const PaperReading&) = delete;
    PaperReading& operator=(const PaperReading&) = delete;

    InterruptedSave Result() const { return m_result; }
    // False when the paper's journal could not be settled or a save held it past the wait.
    bool CanRead() const;
    // The paper's lock file when it is there but no regular file the open could lock, or one it
    // could not lock to settle an earlier save in a folder it may write.
    const std::string& UnusableLockFile() const { return m_unusableLockFile; }
    // The paper's journal when the open found the paper in use because that journal, which this
    // user cannot read, stood past the wait: its owner can tell whether a save still runs.
    const std::string& UnreadableJournal() const { return m_unreadableJournal; }
    // Whether the paper's files (its print file and side files) are still those that stood when
    // the hold began, so that what was read since is one save's; false when a save changed them.
    bool FilesUnchanged() const;
    // The paper's files as they stood when the hold began: those the open read, once
    // FilesUnchanged says so. Asked once the open has read the files: the digests of their stamps
    // are those of the bytes its readers read (PaperFileRead).
    const PaperStamps& FilesAtStart() const;

private:
    bool Hold(const std::string& mainFile, std::chrono::steady_clock::time_point deadline);
    // Gives the stamps of the held files the digests of what the open's readers read of them, or
    // of what they hold now where no reader read one whole; once, when the stamps are first asked.
    void TakeDigestsOfHeldFiles() const;

    std::string m_mainFile;
    std::unique_ptr<PaperLock> m_lock;
    InterruptedSave m_result = InterruptedSave::kNone;
    std::string m_unusableLockFile;
    std::string m_unreadableJournal;
    mutable PaperStamps m_filesAtStart;
    // The files whose stamps take a digest, held open so that no other file takes their inodes
    // while the open reads: a file still at its name is then the one read.
    std::unique_ptr<HELD_FILES> m_held;
    mutable bool m_heldFilesDigested = false;
};

// A reader's read of a whole file, told of the bytes as they are read. Where the file is one an
// open in progress holds for the digest of its stamp (PaperReading), that digest is taken from
// these bytes, so that the open reads the file no second time; for any other file it costs a
// look-up. The readers of paper files (the XML reader, the cabinet reader, side files) use it.
class PaperFileRead {
public:
    explicit PaperFileRead(int fd);
    ~PaperFileRead();
    PaperFileRead(const PaperFileRead&) = delete;
    PaperFileRead& operator=(const PaperFileRead&) = delete;
    // The next bytes read, in the file's order from its start.
    void Add(std::string_view bytes);
    // The reader read the file to its end: the open's stamp takes the digest of what was added.
    void Whole();

private:
    std::unique_ptr<ContentDigest> m_digest;  // null unless an open holds the file
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
};

// Completes or undoes a group of mainFile's files that a crash interrupted, and removes the
// temporary files of the paper; nothing when mainFile has no journal and no temporaries. Called
// before the file is read or saved; it holds the paper's lock meanwhile, and settles nothing
// while a save of the paper runs.
InterruptedSave FinishInterruptedReplacement(const std::string& mainFile);

// The hidden file beside mainFile that holds its groups' journal.
std::string JournalPathOf(const std::string& mainFile);

// Removes the lock file of a paper of the program's own that no other program knows of (a
// temporary paper in a private place), once the paper itself is gone.
void RemovePrivatePaperLock(const std::string& mainFile);

// Whether path, however it is spelt, is one of the files the saves of mainFile keep beside it:
// its lock file, its journal or a temporary of one of its saves (a group's, or a replacement of
// mainFile alone). A command that writes a file must never take one of these for its target.
bool IsSaveBookkeepingOf(const std::string& path, const std::string& mainFile);

// Whether name is one that a save of the paper named paperName writes a side file under: the
// paper's name without its extension, a hyphen, two or more digits and a side file's extension.
bool IsSideFileNameOf(const std::string& name, const std::string& paperName);
