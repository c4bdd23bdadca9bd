#include "platform/file_identity.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The path a write to path would reach: absolute, normalised, through the links that exist,
// and through a last link whose target is missing (a write would create that target).
fs::path WrittenPath(const fs::path& path)
{
    std::error_code error;
    fs::path at = fs::absolute(path, error);
    if (error)
        return path.lexically_normal();
    // A chain of links is bounded as the system bounds it.
    for (int links = 0; links < 40; ++links) {
        const fs::file_status status = fs::symlink_status(at, error);
        if (error || !fs::is_symlink(status))
            break;
        const fs::path target = fs::read_symlink(at, error);
        if (error)
            break;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(at, error);
    return error ? at.lexically_normal() : resolved;
}

// The device and inode of the file path leads to; nothing when it leads to none.
std::optional<std::pair<uint64_t, uint64_t>> IdentityOf(const std::string& path)
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return std::pair<uint64_t, uint64_t>(static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino));
}

}  // namespace

bool IsSameFile(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return false;
    const auto a = IdentityOf(first);
    const auto b = IdentityOf(second);
    if (a && b)
        return *a == *b;
    if (a.has_value() != b.has_value())
        return false;
    return WrittenPath(first) == WrittenPath(second);
}

FileIdentitySet::FileIdentitySet(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        if (const auto identity = IdentityOf(path))
            m_files.insert(*identity);
}

bool FileIdentitySet::Contains(const std::string& path) const
{
    const auto identity = IdentityOf(path);
    return identity && m_files.count(*identity) != 0;
}
