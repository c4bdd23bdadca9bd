/*
 * Reserves and deletes the export's temporary files. NewFragmentPath claims a fresh name by
 * creating the file exclusively, trying numbered names in turn. CExportTempFile deletes its file
 * on destruction, on Remove, or when another file is move-assigned into it.
 */
#include "export/export_temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Four hex digits give 0x10000 numbers, 0000 to FFFF.
constexpr unsigned kNumbers = 0x10000;

}  // namespace

std::string WritableFolder(const CExportTempFolder& temp)
{
    if (!temp.Valid())
        throw CExportFileException(temp.Base(), temp.Error());
    return temp.Folder();
}

std::string NewFragmentPath(const std::string& folder, const char* prefix, const char* extension,
                            std::error_code& error)
{
    error.clear();
    if (folder.empty() || prefix == nullptr || extension == nullptr) {
        error = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    // A longer prefix is cut, e.g. "qnifrag" gives "QNI".
    std::string stem = std::string(prefix).substr(0, 3);
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The numbers start from the clock, as the system's temporary-file call does, and go on
    // until a free one is found.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const unsigned start = static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    for (unsigned step = 0; step < kNumbers; ++step) {
        // The sum wraps, e.g. start 0xFFFF with step 1 gives 0, which is skipped.
        const unsigned number = (start + step) % kNumbers;
        if (number == 0)
            continue;
        char digits[8];
        // Four digits and the terminator fit in the 8-byte buffer.
        std::snprintf(digits, sizeof digits, "%04X", number);
        const std::string path = folder + stem + digits + extension;
        // O_EXCL fails with EEXIST on a taken name, so the loop moves on.
        const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            error = std::error_code(errno, std::generic_category());
            return {};
        }
        ::close(handle);
        return path;
    }
    // Reached only when all 65535 nonzero numbers are taken.
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

void RemoveExportFile(const std::string& path)
{
    std::error_code error;
    // An empty path means no file; a failed removal is ignored.
    if (!path.empty())
        fs::remove(path, error);
}

CExportTempFile& CExportTempFile::operator=(CExportTempFile&& other) noexcept
{
    if (this != &other) {
        // The held file goes first, so taking the other's path does not leave it behind.
        Remove();
        m_path = std::move(other.m_path);
        other.m_path.clear();
    }
    return *this;
}

void CExportTempFile::Remove()
{
    RemoveExportFile(m_path);
    m_path.clear();
}
