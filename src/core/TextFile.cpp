#include "core/TextFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include "core/Errors.h"
#include "core/TemporaryName.h"

namespace tess {

namespace {

constexpr const char* kTempPrefix = ".tess-";
constexpr const char* kTempSuffix = ".tmp";
constexpr size_t kWriteBlock = 1 << 20;

FileFaultHook& faultHook() {
    static FileFaultHook hook;
    return hook;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void ioError(const std::string& what, const std::string& path, int err) {
    std::string msg = what + " " + quoted(path);
    if (err == EFBIG)
        msg +=
            ": the file would grow beyond the largest file size this program may write "
            "(the limit set by ulimit -f)";
    else if (err != 0)
        msg += ": " + std::string(std::strerror(err));
    throw InOutError(msg);
}

// The test seam; a failure it injects is reported like a real one, naming the user's file.
void fault(FileOp op, const std::string& path) {
    if (!faultHook()) return;
    try {
        faultHook()(op, path);
    } catch (...) {
        ioError("Cannot write file", path, EIO);
    }
}

// Flushes a folder's entries (a rename or an unlink) to the disk. Best effort: the file itself
// is already safe, and some file systems cannot flush a folder.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

mode_t currentUmask() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

std::string notPlainMessage(const std::string& path) {
    return quoted(path) +
           " is not a plain file (it is a folder, a pipe or a device). Tessaline writes only plain "
           "files; choose another name.";
}

std::string readOnlyMessage(const std::string& path) {
    return "The file " + quoted(path) +
           " is read-only, so Tessaline does not replace it. Make it writable first, or choose "
           "another name.";
}

// The reason a write to an existing target is refused, from its status (links followed).
std::string refusal(const std::string& path, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return notPlainMessage(path);
    // The owner's write bit, not access(): root may write anything, but a file its owner made
    // read-only is meant to stay as it is whoever runs the program.
    if ((st.st_mode & S_IWUSR) == 0) return readOnlyMessage(path);
    return {};
}

}  // namespace

FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    id.size = static_cast<long long>(st.st_size);
    id.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

void SetFileFaultHook(FileFaultHook hook) { faultHook() = std::move(hook); }

// ---------------------------------------------------------------------------------------------
// The data files no user's file may replace

namespace {

struct OwnFileChecks {
    std::mutex mutex;
    long long nextId = 0;
    std::vector<std::pair<long long, OwnFileCheck>> checks;
};

OwnFileChecks& ownFileChecks() {
    static OwnFileChecks checks;
    return checks;
}

}  // namespace

OwnFileGuard::OwnFileGuard(OwnFileCheck check) {
    OwnFileChecks& all = ownFileChecks();
    const std::lock_guard<std::mutex> lock(all.mutex);
    id_ = ++all.nextId;
    all.checks.emplace_back(id_, std::move(check));
}

OwnFileGuard::~OwnFileGuard() {
    OwnFileChecks& all = ownFileChecks();
    const std::lock_guard<std::mutex> lock(all.mutex);
    std::erase_if(all.checks, [this](const auto& c) { return c.first == id_; });
}

std::string WhyNotAUserFile(const std::string& path) {
    std::vector<OwnFileCheck> checks;
    {
        OwnFileChecks& all = ownFileChecks();
        const std::lock_guard<std::mutex> lock(all.mutex);
        for (const auto& c : all.checks) checks.push_back(c.second);
    }
    for (const OwnFileCheck& check : checks)
        if (std::string why = check(path); !why.empty()) return why;
    return {};
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOfStat(st);
}

std::vector<std::string> ReadLines(const std::string& path, FileIdentity* identity) {
    // Non-blocking, so that a FIFO put in place of a data file cannot hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) ioError("Cannot open file", path, errno);
    std::string data;
    try {
        struct stat st;
        if (::fstat(fd, &st) != 0) ioError("Cannot open file", path, errno);
        if (S_ISDIR(st.st_mode))
            throw InOutError("Cannot read " + quoted(path) +
                             ": it is a folder, not a data file. Put the data file itself there.");
        if (!S_ISREG(st.st_mode))
            throw InOutError("Cannot read " + quoted(path) +
                             ": it is a pipe or a device, not a plain file, so it is not read as "
                             "a data file. Put the data file itself there.");
        if (st.st_size > kMaxDataFileBytes)
            throw TooLarge("File " + quoted(path) + " is too large to be a data file");
        if (identity) *identity = IdentityOfStat(st);
        data.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        for (;;) {
            if (done == data.size()) data.resize(done + 4096);  // the file grew meanwhile
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                ioError("Cannot read file", path, errno);
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
            if (static_cast<long long>(done) > kMaxDataFileBytes)
                throw TooLarge("File " + quoted(path) + " is too large to be a data file");
        }
        data.resize(done);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);

    std::vector<std::string> lines;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find_first_of("\r\n", start);
        if (end == std::string::npos) end = data.size();
        lines.emplace_back(data, start, end - start);
        if (end < data.size() && data[end] == '\r' && end + 1 < data.size() &&
            data[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

std::string WriteTarget(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return p;
        link.resize(static_cast<size_t>(n));
        p = link[0] == '/' ? link : JoinPath(FolderOf(p), link);
    }
    ioError("Cannot write file", path, ELOOP);
}

std::string WhyNotWritable(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return refusal(path, st);
}

// ---------------------------------------------------------------------------------------------
// PendingFile

PendingFile::PendingFile(const std::string& path, WriteFor purpose)
    : path_(path), target_(WriteTarget(path)) {
    if (IsTemporaryName(BaseNameOf(target_)))
        throw InOutError(quoted(path_) +
                         " has the form of the names Tessaline gives its temporary files "
                         "(.tess-PROCESS-START-BOOT-XXXXXX.tmp), which it removes as left-overs "
                         "of an interrupted write. Choose another name.");
    if (purpose == WriteFor::UserFile)
        if (const std::string why = WhyNotAUserFile(path_); !why.empty()) throw InOutError(why);
    struct stat existing;
    if (::stat(target_.c_str(), &existing) == 0)
        if (const std::string why = refusal(path_, existing); !why.empty()) throw InOutError(why);
    const std::string folder = FolderOf(target_);
    // Whatever a killed program left here goes now; live writers hold theirs.
    RemoveStaleTemporaries(folder);

    fault(FileOp::Open, path_);
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string tmpl = JoinPath(folder, TemporaryNameStem() + "XXXXXX" + kTempSuffix);
        const int fd = ::mkostemps(tmpl.data(), 4, O_CLOEXEC);
        if (fd < 0) ioError("Cannot write file", path_, errno);
        // Held until the temporary is gone: that is how a cleaner tells it from a stale one.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            fd_ = fd;
            tmp_ = tmpl;
            break;
        }
        // A cleaner took it for a stale one between its creation and the lock: try another.
        ::close(fd);
    }
    if (fd_ < 0) ioError("Cannot write file", path_, EAGAIN);
    buffer_.reserve(kWriteBlock);
}

PendingFile::~PendingFile() {
    if (fd_ < 0) return;
    if (!tmp_.empty()) {
        ::unlink(tmp_.c_str());
        if (tmpLinked_) syncFolder(FolderOf(tmp_));
    }
    ::close(fd_);
}

void PendingFile::Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kWriteBlock) flushBuffer();
}

void PendingFile::flushBuffer() {
    if (buffer_.empty()) return;
    fault(FileOp::Write, path_);
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ioError("Cannot write file", path_, errno);
        }
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
}

void PendingFile::syncToDisk() {
    if (buffer_.empty()) fault(FileOp::Write, path_);
    flushBuffer();
    fault(FileOp::Flush, path_);
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        ioError("Cannot write file", path_, errno);
    // The temporary's descriptor stays open (and locked) until it is renamed; a failing close
    // is simulated here, before anything is put in place.
    fault(FileOp::Close, path_);
}

FileIdentity PendingFile::Replace() {
    syncToDisk();
    // The new file keeps the permissions (and, for root, the owner) of the one it replaces;
    // a new file gets what the user's umask allows.
    struct stat old;
    if (::stat(target_.c_str(), &old) == 0) {
        if (const std::string why = refusal(path_, old); !why.empty()) throw InOutError(why);
        ::fchmod(fd_, old.st_mode & 07777);
        if (::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0))
            (void)::fchown(fd_, old.st_uid, old.st_gid);
    } else {
        ::fchmod(fd_, 0666 & ~currentUmask());
    }
    fault(FileOp::Rename, path_);
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) ioError("Cannot write file", path_, errno);
    tmp_.clear();
    syncFolder(FolderOf(target_));
    struct stat st;
    if (::fstat(fd_, &st) != 0) ioError("Cannot write file", path_, errno);
    ::close(fd_);
    fd_ = -1;
    return IdentityOfStat(st);
}

void PendingFile::PublishNew() {
    syncToDisk();
    ::fchmod(fd_, 0666 & ~currentUmask());
    fault(FileOp::Rename, path_);
    // link() never replaces anything: an existing name, even a dangling link, makes it fail.
    if (::link(tmp_.c_str(), target_.c_str()) != 0) ioError("Cannot create file", path_, errno);
    tmpLinked_ = true;
    syncFolder(FolderOf(target_));
}

// ---------------------------------------------------------------------------------------------

FileIdentity ReplaceFile(const std::string& path, const std::string& content, WriteFor purpose) {
    PendingFile out(path, purpose);
    out.Write(content);
    return out.Replace();
}

void CreateNewFile(const std::string& path, const std::string& content, WriteFor purpose) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) ioError("Cannot create file", path, EEXIST);
    PendingFile out(path, purpose);
    out.Write(content);
    out.PublishNew();
}

void AppendLine(const std::string& path, const std::string& line, WriteFor purpose) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) ioError("Cannot open file", path, errno);
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ioError("Cannot read file", path, err);
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
        if (static_cast<long long>(data.size()) > kMaxDataFileBytes) {
            ::close(fd);
            throw TooLarge("File " + quoted(path) + " is too large to be a data file");
        }
    }
    ::close(fd);
    if (!data.empty() && data.back() != '\n' && data.back() != '\r') data += kLineEnd;
    data += line;
    data += kLineEnd;
    ReplaceFile(path, data, purpose);
}

void RemoveFileQuietly(const std::string& path) { ::unlink(path.c_str()); }

namespace {

// Who made a temporary, as its name records it: the process (its id and its start time, in clock
// ticks after boot, so that a later process given the same id is told apart) and the boot it ran
// in. A temporary is this program's when its name has exactly this form.
struct TemporaryMaker {
    long long pid = 0;
    unsigned long long start = 0;  // 0: unknown
    std::string boot;              // 8 hex digits; "00000000": unknown
};

bool allDigits(std::string_view s, size_t maxLength) {
    if (s.empty() || s.size() > maxLength) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
bool parseNumber(std::string_view s, T& value) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

std::optional<TemporaryMaker> makerOf(const std::string& name) {
    const std::string_view prefix = kTempPrefix, suffix = kTempSuffix;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    std::string_view rest(name);
    rest.remove_prefix(prefix.size());
    rest.remove_suffix(suffix.size());
    std::vector<std::string_view> parts;
    for (size_t dash; (dash = rest.find('-')) != std::string_view::npos;) {
        parts.push_back(rest.substr(0, dash));
        rest.remove_prefix(dash + 1);
    }
    parts.push_back(rest);
    if (parts.size() != 4) return std::nullopt;
    const std::string_view pid = parts[0], start = parts[1], boot = parts[2], tag = parts[3];
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const auto isTag = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (!allDigits(pid, 10) || !allDigits(start, 20) || boot.size() != 8 ||
        !std::all_of(boot.begin(), boot.end(), isHex) || tag.size() != 6 ||
        !std::all_of(tag.begin(), tag.end(), isTag))
        return std::nullopt;
    TemporaryMaker m;
    if (!parseNumber(pid, m.pid) || m.pid <= 0 || !parseNumber(start, m.start)) return std::nullopt;
    m.boot = std::string(boot);
    return m;
}

// The start time of a running process, from /proc; nothing when it cannot be read.
std::optional<unsigned long long> processStart(long long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return std::nullopt;
    // The command name in parentheses may hold blanks and parentheses: count after the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(stat).substr(close + 1);
    // Field 3 (state) is the first after the name; the start time is field 22.
    for (int field = 3;; ++field) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const size_t end = std::min(rest.find(' '), rest.size());
        if (end == 0) return std::nullopt;
        if (field == 22) {
            unsigned long long start = 0;
            if (!parseNumber(rest.substr(0, end), start)) return std::nullopt;
            return start;
        }
        rest.remove_prefix(end);
    }
}

const std::string& currentBoot() {
    static const std::string boot = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string id;
        std::getline(in, id);
        std::string hex;
        for (char c : id)
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) hex += c;
        return hex.size() >= 8 ? hex.substr(0, 8) : std::string("00000000");
    }();
    return boot;
}

// Whether the process that made a temporary is certainly gone. Unsure is not gone: a temporary
// whose maker may live is left where it is.
bool makerGone(const TemporaryMaker& m) {
    const std::string& boot = currentBoot();
    if (boot != "00000000" && m.boot != "00000000" && m.boot != boot) return true;
    if (m.boot != boot) return false;
    if (m.pid > INT32_MAX) return true;
    if (::kill(static_cast<pid_t>(m.pid), 0) != 0 && errno == ESRCH) return true;
    // Its id now belongs to a process started at another time.
    if (m.start != 0)
        if (const auto start = processStart(m.pid); start && *start != m.start) return true;
    return false;
}

}  // namespace

std::string TemporaryNameStem() {
    const long long pid = ::getpid();
    // Read once per process (a forked child is another process with its own start time).
    static std::mutex mutex;
    static long long knownPid = 0;
    static unsigned long long knownStart = 0;
    unsigned long long start;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (knownPid != pid) {
            knownStart = processStart(pid).value_or(0);
            knownPid = pid;
        }
        start = knownStart;
    }
    return std::string(kTempPrefix) + std::to_string(pid) + "-" + std::to_string(start) + "-" +
           currentBoot() + "-";
}

bool IsTemporaryName(const std::string& name) { return makerOf(name).has_value(); }

namespace {

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return names;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(const std::string& name)>& isRegistered) {
    const std::vector<std::string> names = folderEntries(folder);
    bool removed = false;
    for (const std::string& name : names) {
        // Only a name this program gives, whose maker is gone: a file of the user's that merely
        // looks like a temporary (".tess-ABC123.tmp") is never touched.
        const std::optional<TemporaryMaker> maker = makerOf(name);
        if (!maker || !makerGone(*maker)) continue;
        const std::string path = JoinPath(folder, name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // A writer holds its temporary locked while it lives (a forked child may hold it after
        // its maker has gone); only an unheld one is stale. Someone else's file is left too.
        const uid_t me = ::geteuid();
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (me != 0 && st.st_uid != me) ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        struct stat now;
        if (::lstat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino ||
            now.st_dev != st.st_dev) {
            ::close(fd);
            continue;
        }
        if (st.st_nlink > 1) {
            if (!isRegistered) {
                ::close(fd);
                continue;
            }
            // The new file's other name: kept if its creation was completed, else undone.
            for (const std::string& other : names) {
                if (other == name || IsTemporaryName(other)) continue;
                const std::string otherPath = JoinPath(folder, other);
                struct stat os;
                if (::lstat(otherPath.c_str(), &os) == 0 && os.st_ino == st.st_ino &&
                    os.st_dev == st.st_dev && !isRegistered(other))
                    ::unlink(otherPath.c_str());
            }
        }
        ::unlink(path.c_str());
        ::close(fd);
        removed = true;
    }
    if (removed) syncFolder(folder);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace tess
