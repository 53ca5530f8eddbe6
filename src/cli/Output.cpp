/*
 * Collects the results in a 64 KiB buffer and writes them to a file descriptor, remembering the
 * first error. overflow, xsputn and sync all end in writeAll, which refuses to write once error_
 * is set; their failure results make the ostream go bad. Close flushes before it closes, and
 * FinishOutput turns a bad stream into a message using Failure.
 */
#include "cli/Output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tess::cli {

OutputFile::OutputFile(int fd) : fd_(fd) {
    // A standard output that was closed before the start: a later open() could take its number.
    if (::fcntl(fd_, F_GETFL) < 0) error_ = EBADF;
    setp(buffer_, buffer_ + sizeof buffer_);
}

OutputFile::~OutputFile() {
    // After Close the number may belong to another file, so nothing is flushed to it. The
    // descriptor itself is not closed here.
    if (!closed_) sync();
}

bool OutputFile::writeAll(const char* data, size_t size) {
    if (error_ != 0) return false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        // write() may take only part of the data; the loop goes on with the rest.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int OutputFile::sync() {
    const bool ok = writeAll(pbase(), static_cast<size_t>(pptr() - pbase()));
    // The buffer is emptied even after a failure; those bytes are lost, and error_ records it.
    setp(buffer_, buffer_ + sizeof buffer_);
    return ok ? 0 : -1;
}

OutputFile::int_type OutputFile::overflow(int_type ch) {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    // With eof as argument this was only a flush, and not_eof keeps its success from reading as
    // failure.
    return traits_type::not_eof(ch);
}

std::streamsize OutputFile::xsputn(const char* s, std::streamsize n) {
    // Buffered bytes go out first to keep the order. A text of 65536 bytes or more then skips the
    // buffer; a shorter one fits into the emptied buffer.
    if (n > epptr() - pptr()) {
        if (sync() != 0) return 0;
        if (n >= epptr() - pptr()) return writeAll(s, static_cast<size_t>(n)) ? n : 0;
    }
    std::memcpy(pptr(), s, static_cast<size_t>(n));
    pbump(static_cast<int>(n));
    return n;
}

bool OutputFile::Close() {
    if (closed_) return error_ == 0;
    sync();
    // Set even when the flush failed, so a second Close only repeats the result and never closes
    // the number twice.
    closed_ = true;
    // A file system that reports a failed write only at the close (NFS, a full quota) counts too.
    if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
    return error_ == 0;
}

std::string OutputFile::Failure() const {
    switch (error_) {
        case 0:
            return {};
        case EBADF:
            return "standard output is closed, so the results cannot be written";
        case ENOSPC:
            return "the results could not be written: the disk (or file system) is full";
        case EDQUOT:
            return "the results could not be written: the disk quota is used up";
        case EFBIG:
            return "the results could not be written: the file would grow beyond the largest "
                   "file size this program may write (the limit set by ulimit -f)";
        default:
            return "the results could not be written to standard output: " +
                   std::string(std::strerror(error_));
    }
}

bool FinishOutput(std::ostream& out, std::ostream& err) {
    out.flush();
    if (out) return true;
    const auto* file = dynamic_cast<const OutputFile*>(out.rdbuf());
    const std::string why = file ? file->Failure() : "";
    err << "tessaline-cli: "
        << (why.empty() ? "the results could not be written to standard output" : why)
        << "; the output is incomplete\n";
    err.flush();
    return false;
}

}  // namespace tess::cli
