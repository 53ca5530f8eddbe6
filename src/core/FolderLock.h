#pragma once
// Serialises the read-modify-write of shared files between processes: two Tessaline windows
// on one data folder must not both read Kestra.ini (or a group file), change it and write it
// back, or the first writer's change is lost. An advisory flock on the folder itself, so that
// no lock file ever appears among the user's files. Held for a few file operations at most,
// never while a dialog waits for the user.
#include <string>

namespace tess {

class FolderLock {
  public:
    // Waits until no other process holds the folder's lock. A folder that cannot be opened is
    // not locked; the writes that follow then fail with their own message.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace tess
