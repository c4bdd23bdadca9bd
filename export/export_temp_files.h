// Temporary files of the word-processor exports: a private folder for one export, and the
// fragment files named in it the way the word processors' import expects them.
#pragma once

#include "platform/safe_file.h"

#include <string>
#include <system_error>
#include <utility>

// A folder of the temporary directory that only this user can enter; it is removed, with all it
// holds, when the object dies, and what a killed export left of its own goes when the next is made.
class CExportTempFolder {
public:
    bool Valid() const { return m_folder.Valid(); }
    // The folder's path with a trailing separator; empty when it could not be made.
    std::string Folder() const { return m_folder.Valid() ? m_folder.Path() + "/" : std::string(); }
    // The temporary folder it is made in, and why it could not be made (empty when it was).
    const std::string& Base() const { return m_folder.Base(); }
    const std::error_code& Error() const { return m_folder.Error(); }

private:
    PrivateTemporaryFolder m_folder{"tarsel-export-"};
};

// An export could not make or write one of its own files in its private folder (a fragment file,
// a picture for the word processor): the whole export fails, and saves no document, telling the
// temporary folder the private one is made in and the system's reason. Not a std::exception, so
// that no step of a writer takes it for a refused call of the word processor's.
class CExportFileException {
public:
    CExportFileException(std::string folder, std::error_code error) : m_folder(std::move(folder)), m_error(error) {}
    const std::string& Folder() const { return m_folder; }
    const std::error_code& Error() const { return m_error; }

private:
    std::string m_folder;
    std::error_code m_error;
};

// The folder's path with a trailing separator; throws CExportFileException when it could not be
// made.
std::string WritableFolder(const CExportTempFolder& temp);

// A fresh file in folder named as a temporary-file call names one: the three-letter prefix and
// four upper-case hex digits, with extension (".QNI") in place of ".TMP". The file is made
// empty and exclusively, so the name stays reserved for its writer and no other file of that
// name is overwritten; only the file's own name is upper-cased, never the folder's. Empty when no
// name could be made, with error set to the system's reason.
std::string NewFragmentPath(const std::string& folder, const char* prefix, const char* extension,
                            std::error_code& error);

// Deletes a file the export made, when it is there.
void RemoveExportFile(const std::string& path);

// A temporary file of the export that is deleted when the step that made it ends, however it
// ends; an empty path stands for no file.
class CExportTempFile {
public:
    CExportTempFile() = default;
    explicit CExportTempFile(std::string path) : m_path(std::move(path)) {}
    ~CExportTempFile() { Remove(); }
    CExportTempFile(CExportTempFile&& other) noexcept : m_path(std::move(other.m_path)) { other.m_path.clear(); }
    CExportTempFile& operator=(CExportTempFile&& other) noexcept;
    CExportTempFile(const CExportTempFile&) = delete;
    CExportTempFile& operator=(const CExportTempFile&) = delete;

    const std::string& Path() const { return m_path; }
    bool Empty() const { return m_path.empty(); }
    // Deletes the file now; the object then holds none.
    void Remove();

private:
    std::string m_path;
};
