#pragma once
// Standard input of tessaline-cli, read in pieces and within limits. A folder, a closed standard
// input, an endless line or an endless peak list must end the run with a message and exit status
// 1, never with status 0 and nothing said, nor with the memory exhausted.
#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>

namespace tess::cli {

// The longest line of a formula list read from standard input: far beyond any formula (at most
// 10000 bytes), small enough that an endless line is refused before it costs memory.
inline constexpr size_t kMaxInputLineBytes = 1 << 20;

// A stream buffer over a file descriptor that remembers why a read failed (a folder, a closed
// descriptor). A read error looks like the end of the input to the stream; InputFailure tells.
class InputFile : public std::streambuf {
  public:
    // A descriptor that is closed at the start is kept from being reused by the next open(): it
    // is given /dev/null, and every read reports that standard input is closed.
    explicit InputFile(int fd);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    // Why the input failed, in words for the chemist ("it is a folder"); "" while nothing failed.
    std::string Failure() const;

  protected:
    int_type underflow() override;

  private:
    int fd_;
    int error_ = 0;
    bool closed_ = false;
    char buffer_[1 << 16];
};

// What went wrong reading `in`: the InputFile's failure, "a read error" for another stream gone
// bad, "" when it ended normally.
std::string InputFailure(const std::istream& in);

// Standard input that cannot be used; what() is the whole sentence after the program's name:
// "standard input cannot be read: it is a folder".
struct InputError {
    std::string message;
};

// All of `in`, read in pieces of at most 64 KiB, for the peak list. Throws InputError when it
// fails, and when it holds more than `limit` bytes: reading stops there.
std::string ReadWholeInput(std::istream& in, size_t limit);

// The lines of a formula list, one at a time, without their ends (LF or CR LF).
class InputLines {
  public:
    explicit InputLines(std::istream& in) : in_(in) {}
    // The next line into `line`; false at the end. Throws InputError for a line longer than
    // kMaxInputLineBytes (nothing after it is read), for a read that fails and for text that is
    // no single-byte or UTF-8 text (UTF-16, NUL bytes).
    bool Next(std::string& line);
    int LineNumber() const { return number_; }

  private:
    std::istream& in_;
    int number_ = 0;
};

}  // namespace tess::cli
