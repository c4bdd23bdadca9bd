// Whether two paths lead to the same file, however they are spelt: the guard that keeps a
// command from writing over a file it must not touch.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// True when both paths lead to the same file: the same device and inode when both exist
// (through any spelling, symbolic link or hard link), otherwise the same absolute path once
// normalised and resolved through the symbolic links on the way, a dangling last one included.
bool IsSameFile(const std::string& first, const std::string& second);

// The files a list of paths leads to, by device and inode, so that many paths can each be asked
// about at once against the whole list; a path of the list that leads to no file adds nothing.
class FileIdentitySet {
public:
    explicit FileIdentitySet(const std::vector<std::string>& paths);
    // True when path leads to an existing file that a path of the list leads to; the same answer
    // IsSameFile gives against each of them for a path that exists.
    bool Contains(const std::string& path) const;

private:
    std::set<std::pair<uint64_t, uint64_t>> m_files;
};
