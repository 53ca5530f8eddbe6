#pragma once
// Standard output of tessaline-cli, checked. A result that does not reach its reader (a full disk,
// the file-size limit, a closed standard output) must end the run with a message and exit status
// 1, never with 0 and an empty or cut file that a script then takes for the answer.
#include <ostream>
#include <streambuf>
#include <string>

namespace tess::cli {

// A stream buffer over a file descriptor that remembers why a write failed. After the first
// failure nothing more is written and the stream that uses it goes bad.
class OutputFile : public std::streambuf {
  public:
    explicit OutputFile(int fd);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes what is buffered and closes the descriptor; false (and Failure() says why) when a
    // write or the close failed, now or before.
    bool Close();
    // Why the output failed, in words for the chemist; "" while nothing failed.
    std::string Failure() const;

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    bool writeAll(const char* data, size_t size);

    int fd_;
    int error_ = 0;
    bool closed_ = false;
    char buffer_[1 << 16];
};

// Flushes `out`; when it is bad, says on `err` why the results could not be written and returns
// false. Every run ends through it.
bool FinishOutput(std::ostream& out, std::ostream& err);

}  // namespace tess::cli
