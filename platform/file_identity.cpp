#include "platform/file_identity.h"

#include <sys/stat.h>

#include <filesystem>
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

}  // namespace

bool IsSameFile(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return false;
    struct stat a {};
    struct stat b {};
    const bool firstExists = ::stat(first.c_str(), &a) == 0;
    const bool secondExists = ::stat(second.c_str(), &b) == 0;
    if (firstExists && secondExists)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    if (firstExists != secondExists)
        return false;
    return WrittenPath(first) == WrittenPath(second);
}
