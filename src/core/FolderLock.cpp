/*
 * Ties a flock to one descriptor's lifetime: the constructor blocks until it is granted, the
 * destructor's close releases it.
 */
#include "core/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tess {

FolderLock::FolderLock(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int rc;
    // A signal can interrupt the wait; only EINTR retries.
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd);
        return;
    }
    // Stored only once locked, so after a failure Held() is false and the destructor closes
    // nothing.
    fd_ = fd;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tess
