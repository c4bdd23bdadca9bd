#pragma once
// File replacement steps that fail every file under one folder, as a full disk fails the bytes
// written or a folder the user may not write refuses new files; files elsewhere are written.

#include "platform/safe_file.h"

#include <cerrno>
#include <string>

inline FILE_REPLACEMENT_STEPS StepsFailingUnder(const std::string& folder, bool full)
{
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    const auto under = [prefix](const std::string& path) { return path.rfind(prefix, 0) == 0; };
    FILE_REPLACEMENT_STEPS steps;
    if (full)
        steps.write = [under](const std::string& path) { return under(path) ? ENOSPC : 0; };
    else
        steps.create = [under](const std::string& path) { return under(path) ? EACCES : 0; };
    return steps;
}
