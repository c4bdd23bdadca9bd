/*
 * Opens the folder, or the working folder when none is named, and waits for an exclusive lock on
 * it that lasts until destruction. If open fails there is no lock, and EINTR restarts the wait.
 */
#include "platform/folder_output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

FolderOutputLock::FolderOutputLock(const std::string& folder)
{
    m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FolderOutputLock::~FolderOutputLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
