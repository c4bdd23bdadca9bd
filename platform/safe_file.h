// Replacing a file without ever leaving it half written: the new content goes to a temporary
// file beside the target, is flushed to disk, and only then is renamed over the target. On any
// failure the temporary file is removed and the former file stays exactly as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Where a writer callback puts the new content. Write returns false once a write has failed;
// later writes are ignored, and the replacement then fails with the system's reason.
class SafeFileSink {
public:
    bool Write(std::string_view bytes);
    const std::error_code& Error() const { return m_error; }

private:
    friend std::error_code ReplaceFileSafely(const std::string&, const std::function<bool(SafeFileSink&)>&);
    friend std::error_code WriteTemporaryFile(const std::string&, std::string_view);
    friend class FileReplacementGroup;
    explicit SafeFileSink(int fd) : m_fd(fd) {}
    int m_fd;
    std::error_code m_error;
};

// Whether path is an existing file that its owner asked not to be changed: no write permission
// for its owner, or none for this process. Judged from the mode bits, since a process with every
// privilege could write it all the same.
bool IsReadOnlyFile(const std::string& path);

// Makes a rename into path's folder durable by synchronising the folder; a folder that cannot
// be synchronised changes nothing.
void SyncFolderOf(const std::string& path);

// Writes the content that writer produces; a writer that returns false abandons the
// replacement (operation_canceled). Returns no error when the target holds the new content.
std::error_code ReplaceFileSafely(const std::string& path, const std::function<bool(SafeFileSink&)>& writer);
std::error_code ReplaceFileSafely(const std::string& path, std::string_view bytes);

// Writes a file that lives only for the rest of one operation (a temporary file of the program's
// own): straight to path, with no flush to disk, as losing it in a crash loses nothing. A file
// that could not be written whole is removed.
std::error_code WriteTemporaryFile(const std::string& path, std::string_view bytes);

// The renames of a group's commit, which tests replace to fail or interrupt them; each returns 0
// or the system's error number. An empty member means the system's own.
struct FILE_REPLACEMENT_STEPS {
    std::function<int(const std::string& from, const std::string& to)> rename;
};
// Installs steps and returns the former ones.
FILE_REPLACEMENT_STEPS SetFileReplacementSteps(FILE_REPLACEMENT_STEPS steps);

// Files replaced together, so that neither a failure nor a crash part way leaves a mix of former
// and new files: each new content is first written under a temporary name beside its target
// (Stage), and Commit then puts them in place in the order staged, first moving each former file
// aside and, when any step fails, moving back every file it had replaced. A journal beside the
// main file (the one whose name the group carries) lists the temporary files while they are
// staged and the planned renames before the first one; it goes once the group is done. After a
// crash, FinishInterruptedReplacement completes the renames the journal lists (or, when that
// fails, undoes them) and removes every temporary file it names. Every target lies in the main
// file's folder. Staged files not committed go with the group.
class FileReplacementGroup {
public:
    explicit FileReplacementGroup(std::string mainFile);
    ~FileReplacementGroup();
    FileReplacementGroup(const FileReplacementGroup&) = delete;
    FileReplacementGroup& operator=(const FileReplacementGroup&) = delete;

    // A new empty file beside target for its content, which the caller writes (by a path
    // replacement or otherwise); empty with error set when it cannot be made.
    std::string Stage(const std::string& target, std::error_code& error);
    // Puts the staged files in place; a target that is a folder, or any failed rename, puts
    // everything back, and failedTarget (when given) names the target it failed at.
    std::error_code Commit(std::string* failedTarget = nullptr);

private:
    void WriteStagingJournal();
    void RemoveStaged();
    std::string m_folder;
    std::string m_journal;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_staged;
};

// Completes or undoes a group of mainFile's files that a crash interrupted, and removes the
// temporary files its journal names; nothing when mainFile has no journal. Called before the
// file is read or saved. False when the journal could not be carried out or removed.
bool FinishInterruptedReplacement(const std::string& mainFile);
