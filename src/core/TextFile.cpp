#include "core/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "core/Errors.h"

namespace tess {

namespace {

FileFaultHook& faultHook() {
    static FileFaultHook hook;
    return hook;
}

[[noreturn]] void ioError(const std::string& what, const std::string& path, int err) {
    std::string msg = what + " \"" + path + "\"";
    if (err != 0) msg += ": " + std::string(std::strerror(err));
    throw InOutError(msg);
}

// The test seam: the hook sees the file actually operated on (a temporary one while replacing);
// a failure it injects is reported like a real one, naming the file the user asked for.
void fault(FileOp op, const std::string& path, const std::string& target) {
    if (!faultHook()) return;
    try {
        faultHook()(op, path);
    } catch (...) {
        ioError("Cannot write file", target, EIO);
    }
}

// Writes all of `content` to fd, through the fault seam.
void writeAll(int fd, const std::string& content, const std::string& path, const std::string& target) {
    fault(FileOp::Write, path, target);
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ioError("Cannot write file", target, errno);
        }
        done += static_cast<size_t>(n);
    }
    fault(FileOp::Flush, path, target);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ioError("Cannot write file", target, errno);
}

// Closes fd through the fault seam; fd is closed in every case.
void closeChecked(int fd, const std::string& path, const std::string& target) {
    try {
        fault(FileOp::Close, path, target);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) ioError("Cannot write file", target, errno);
}

std::string tempNameFor(const std::string& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    char buf[32];
    std::snprintf(buf, sizeof buf, ".%012llx.tmp", static_cast<unsigned long long>(rng() & 0xffffffffffffULL));
    return path + buf;
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) { faultHook() = std::move(hook); }

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> ReadLines(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) ioError("Cannot open file", path, errno);
    if (!S_ISREG(st.st_mode)) ioError("Cannot open file", path, EISDIR);
    if (st.st_size > kMaxDataFileBytes)
        throw TooLarge("File \"" + path + "\" is too large to be a data file");
    std::ifstream in(path, std::ios::binary);
    if (!in) ioError("Cannot open file", path, errno);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) ioError("Cannot read file", path, errno);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        size_t len = end - start;
        if (len > 0 && data[start + len - 1] == '\r') --len;
        lines.emplace_back(data, start, len);
        start = end + 1;
    }
    return lines;
}

void ReplaceFile(const std::string& path, const std::string& content) {
    const std::string tmp = tempNameFor(path);
    fault(FileOp::Open, tmp, path);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) ioError("Cannot write file", path, errno);
    try {
        try {
            writeAll(fd, content, tmp, path);
        } catch (...) {
            ::close(fd);
            throw;
        }
        closeChecked(fd, tmp, path);
        // Keep the permissions of the file being replaced.
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) ::chmod(tmp.c_str(), st.st_mode & 07777);
        fault(FileOp::Rename, path, path);
        if (::rename(tmp.c_str(), path.c_str()) != 0) ioError("Cannot write file", path, errno);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
}

void CreateNewFile(const std::string& path, const std::string& content) {
    fault(FileOp::Open, path, path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) ioError("Cannot create file", path, errno);
    try {
        try {
            writeAll(fd, content, path, path);
        } catch (...) {
            ::close(fd);
            throw;
        }
        closeChecked(fd, path, path);
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
}

void AppendLine(const std::string& path, const std::string& line) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ioError("Cannot open file", path, errno);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) ioError("Cannot read file", path, errno);
    in.close();
    if (!data.empty() && data.back() != '\n') data += kLineEnd;
    data += line;
    data += kLineEnd;
    ReplaceFile(path, data);
}

void RemoveFileQuietly(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace tess
