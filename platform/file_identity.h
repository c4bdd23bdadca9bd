// Whether two paths lead to the same file, however they are spelt: the guard that keeps a
// command from writing over a file it must not touch.
#pragma once

#include <string>

// True when both paths lead to the same file: the same device and inode when both exist
// (through any spelling, symbolic link or hard link), otherwise the same absolute path once
// normalised and resolved through the symbolic links on the way, a dangling last one included.
bool IsSameFile(const std::string& first, const std::string& second);
