/*
 * Reads standard input in blocks of up to 64 KiB and turns a failed or oversized read into an
 * InputError. ReadWholeInput and InputLines::Next take bytes straight from the stream's buffer, so
 * a failed read looks to them like the end of the data. Both therefore ask InputFailure before
 * they return a result, and InputFile keeps the cause in closed_ and error_ to answer it.
 */
#include "cli/Input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/PeakListReader.h"

namespace tess::cli {

InputFile::InputFile(int fd) : fd_(fd) {
    if (::fcntl(fd_, F_GETFD) < 0 && errno == EBADF) {
        closed_ = true;
        // open() takes the lowest free number: this one, so no data file is later read as input.
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // The null device stays open only if it landed on fd_ itself; on another number it would
        // not hold the place.
        if (null >= 0 && null != fd_) ::close(null);
    }
    setg(buffer_, buffer_, buffer_);
}

std::string InputFile::Failure() const {
    if (closed_) return "it is closed";
    if (error_ == 0) return "";
    if (error_ == EISDIR) return "it is a folder";
    return std::strerror(error_);
}

InputFile::int_type InputFile::underflow() {
    // A failure is final: later calls never reach read() again, so the first errno is the one
    // reported.
    if (closed_ || error_ != 0) return traits_type::eof();
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            return traits_type::eof();
        }
        if (n == 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + n);
        // to_int_type keeps a 0xFF byte distinct from eof.
        return traits_type::to_int_type(buffer_[0]);
    }
}

std::string InputFailure(const std::istream& in) {
    if (const auto* file = dynamic_cast<const InputFile*>(in.rdbuf()))
        if (std::string why = file->Failure(); !why.empty()) return why;
    return in.bad() ? "a read error" : "";
}

namespace {

[[noreturn]] void Refuse(const std::string& why) {
    throw InputError{"standard input cannot be read: " + why};
}

std::string MegabytesText(size_t bytes) {
    return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MB"
                                      : std::to_string(bytes) + " bytes";
}

}  // namespace

std::string ReadWholeInput(std::istream& in, size_t limit) {
    std::string text;
    std::streambuf* buf = in.rdbuf();
    char piece[1 << 16];
    for (;;) {
        const std::streamsize n = buf ? buf->sgetn(piece, sizeof piece) : 0;
        if (n <= 0) break;
        // Checked before the append, so text never grows past the limit; exactly `limit` bytes are
        // still accepted.
        if (text.size() + static_cast<size_t>(n) > limit)
            Refuse("it holds more than " + MegabytesText(limit) +
                   ", the most a peak list may hold; nothing was read");
        text.append(piece, static_cast<size_t>(n));
    }
    if (const std::string why = InputFailure(in); !why.empty()) Refuse(why);
    return text;
}

bool InputLines::Next(std::string& line) {
    line.clear();
    std::streambuf* buf = in_.rdbuf();
    // Tells an empty line, which returns true, from the end of the input; a last line without LF
    // also counts.
    bool any = false;
    for (;;) {
        const auto c = buf ? buf->sbumpc() : std::char_traits<char>::eof();
        if (std::char_traits<char>::eq_int_type(c, std::char_traits<char>::eof())) break;
        any = true;
        const char ch = std::char_traits<char>::to_char_type(c);
        if (ch == '\n') break;
        if (line.size() >= kMaxInputLineBytes)
            Refuse("line " + std::to_string(number_ + 1) + " is longer than " +
                   MegabytesText(kMaxInputLineBytes) +
                   ", far longer than any formula; nothing after it was read");
        line += ch;
    }
    // Comes before the line is handed out, so a line cut short by a failed read is never taken for
    // a whole formula.
    if (const std::string why = InputFailure(in_); !why.empty()) Refuse(why);
    if (!any) return false;
    ++number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if ((number_ == 1 && LooksLikeUtf16(line)) || line.find('\0') != std::string::npos)
        Refuse(LooksLikeUtf16(line)
                   ? "UTF-16 is not read; save as UTF-8"
                   : "line " + std::to_string(number_) + " is not text (it holds NUL bytes)");
    return true;
}

}  // namespace tess::cli
