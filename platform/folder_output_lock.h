// Keeps the outputs that programs of ours write into one folder (an HTML page and the pictures
// folder pages there share) one after the other: a lock on the folder itself, which the kernel
// drops with its process, waited for while another output holds it. A folder whose locks do not
// work guards nothing, and the output goes on unguarded.
#pragma once

#include <string>

class FolderOutputLock {
public:
    // folder empty: the working folder.
    explicit FolderOutputLock(const std::string& folder);
    ~FolderOutputLock();
    FolderOutputLock(const FolderOutputLock&) = delete;
    FolderOutputLock& operator=(const FolderOutputLock&) = delete;

private:
    int m_fd = -1;
};
