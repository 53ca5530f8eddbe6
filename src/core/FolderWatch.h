#pragma once
// Knowing that nothing in a folder changed without asking the file system each time. A stat costs
// one to two microseconds on a virtual machine, as much as a whole small isotope pattern, and a
// calculation checks two data files; asking on every click would spend most of the click on it.
//
// A thread waits for the kernel's change notices on the folder and counts them. A reader takes
// the count (Mark) before it checks a file the ordinary way and keeps both; while the count stays
// the same, nothing in the folder was created, written, renamed, removed or had its attributes
// changed, so what the reader found still holds. The kernel queues a notice as part of the change
// itself; it reaches the count within microseconds, long before anyone can press a button.
//
// The watch vouches only for what it can see:
// - a local file system (ext2-4, XFS, Btrfs, tmpfs, F2FS): on a network file system the kernel
//   hears nothing of writes made by other machines;
// - names in the folder itself: a file reached through a symbolic link, or one with a second hard
//   link elsewhere, can change without a notice here, so readers check such files every time
//   (WatchedHere);
// - the folder for as long as it is there: removed, moved, or unmounted, the watch stops vouching;
// - only while the process stays in the folder it was in (ChangeWorkingDirectory), and not in a
//   child made by fork.
// A file changed through a shared memory map gives no notice until it is written back; no editor
// saves that way.
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tess {

// Changes the process's working directory, and with it the folder a watch of "." stands for.
// Every change of directory in the program goes through here. Throws InOutError naming the
// folder when it cannot be entered.
void ChangeWorkingDirectory(const std::string& folder);

// Counts the changes of working directory made through ChangeWorkingDirectory (and the forks: a
// child has no watching threads). A watch vouches only within the epoch it was made in.
unsigned long long WorkingDirectoryEpoch();

// Whether a file whose lstat is `st` is one a watch of the folder holding its name sees every
// change of: a plain file with no other hard link.
bool WatchedHere(const struct stat& st);

class FolderWatch {
  public:
    // Starts watching `folder` ("." for the current one). Never throws: a folder that cannot be
    // watched (no such folder, no notices on this system, a file system the kernel does not see
    // every change of) gives a watch that never vouches.
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // A number that stays the same only while nothing in the folder changes, and that no other
    // watch of the process gives; nothing when the watch cannot vouch for the folder now. Take it
    // before checking a file: a change during the check then gives another number next time.
    std::optional<unsigned long long> Mark() const;

    // Mark, after counting every notice the kernel has queued until now, also those the thread has
    // not reached yet. For a program that changes a file and reads it back at once, as tests do:
    // it asks the kernel, which is what Mark avoids.
    std::optional<unsigned long long> CaughtUpMark();

    // The epoch the watch was made in: a watch of "." stands for the current folder only within it.
    unsigned long long Epoch() const { return epoch_; }

  private:
    void Run();
    bool Drain();  // counts what is queued; false when the folder can no longer be watched

    int notices_ = -1;  // the kernel's notice queue
    int stop_ = -1;     // wakes the thread to end
    unsigned long long epoch_ = 0;
    std::atomic<unsigned long long> changes_{0};
    std::atomic<bool> vouching_{false};
    std::mutex draining_;  // one reader of the queue at a time, counting before letting go
    std::thread thread_;
};

}  // namespace tess
