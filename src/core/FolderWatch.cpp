#include "core/FolderWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/Errors.h"

#ifdef __linux__
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#endif

namespace tess {

namespace {

std::atomic<unsigned long long>& epoch() {
    static std::atomic<unsigned long long> e{0};
    return e;
}

// A child made by fork has the watch objects but not their threads: nothing would count its
// folder's changes, so no watch vouches in it.
void ForkedChild() { epoch().fetch_add(2); }

#ifdef __linux__
// File systems whose every change passes through this kernel.
bool LocalFileSystem(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53UL:      // ext2, ext3, ext4
        case 0x58465342UL:  // XFS
        case 0x9123683EUL:  // Btrfs
        case 0x01021994UL:  // tmpfs
        case 0xF2F52010UL:  // F2FS
            return true;
        default:
            return false;
    }
}
#endif

}  // namespace

void ChangeWorkingDirectory(const std::string& folder) {
    // Counted before and after: a watch that reads the epoch while the change is under way does
    // not vouch for either folder.
    epoch().fetch_add(1);
    const int rc = ::chdir(folder.c_str());
    const int err = errno;
    epoch().fetch_add(1);
    if (rc != 0)
        throw InOutError("Cannot enter the folder \"" + folder + "\": " + std::strerror(err));
}

unsigned long long WorkingDirectoryEpoch() { return epoch().load(); }

bool WatchedHere(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

FolderWatch::FolderWatch(const std::string& folder) {
    static std::once_flag forkHandler;
    std::call_once(forkHandler, [] { ::pthread_atfork(nullptr, nullptr, ForkedChild); });
    epoch_ = WorkingDirectoryEpoch();
    // Marks of different watches never meet: each counts from its own place, 2^32 apart.
    static std::atomic<unsigned long long> places{0};
    changes_.store((places.fetch_add(1) + 1) << 32);
#ifdef __linux__
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    const bool local = LocalFileSystem(dir);
    ::close(dir);
    if (!local || (epoch_ & 1) != 0) return;
    notices_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (notices_ < 0 || stop_ < 0) return;
    // Every kind of change to a name in the folder, and the end of the folder itself. Reading a
    // file (open, access, close without writing) is no change.
    const uint32_t mask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(notices_, folder.c_str(), mask) < 0) return;
    // From here on the kernel queues every change; the thread only counts them.
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return;
    }
    vouching_.store(true);
#else
    (void)folder;
#endif
}

FolderWatch::~FolderWatch() {
#ifdef __linux__
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // The thread ends at the next wake-up; the eventfd cannot be full with one write.
        if (::write(stop_, &one, sizeof one) < 0) {
        }
        thread_.join();
    }
#endif
    if (notices_ >= 0) ::close(notices_);
    if (stop_ >= 0) ::close(stop_);
}

std::optional<unsigned long long> FolderWatch::Mark() const {
    if (!vouching_.load(std::memory_order_acquire)) return std::nullopt;
    if (WorkingDirectoryEpoch() != epoch_) return std::nullopt;
    return changes_.load(std::memory_order_acquire);
}

bool FolderWatch::Drain() {
#ifdef __linux__
    alignas(struct inotify_event) char buf[16384];
    bool ended = false, any = false;
    for (;;) {
        const ssize_t n = ::read(notices_, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            ended = true;
            break;
        }
        any = true;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
            // A lost queue (IN_Q_OVERFLOW) is counted like any change; a folder that is gone or
            // moved cannot be vouched for again.
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) ended = true;
            at += static_cast<ssize_t>(sizeof(struct inotify_event)) + e->len;
        }
    }
    if (ended) vouching_.store(false, std::memory_order_release);
    if (any || ended) changes_.fetch_add(1, std::memory_order_release);
    return !ended;
#else
    return false;
#endif
}

std::optional<unsigned long long> FolderWatch::CaughtUpMark() {
    if (notices_ >= 0) {
        const std::lock_guard<std::mutex> lock(draining_);
        if (vouching_.load()) Drain();
    }
    return Mark();
}

void FolderWatch::Run() {
#ifdef __linux__
    for (;;) {
        struct pollfd fds[2] = {{notices_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) return;
        const std::lock_guard<std::mutex> lock(draining_);
        if (!Drain()) break;
    }
    vouching_.store(false, std::memory_order_release);
    // Waits for the end, so that the destructor's wake-up always finds the thread.
    struct pollfd stop = {stop_, POLLIN, 0};
    while (::poll(&stop, 1, -1) < 0 && errno == EINTR) {
    }
#endif
}

}  // namespace tess
