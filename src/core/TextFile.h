#pragma once
// The data files are single-byte text. Reading accepts CR LF and LF; writing ends lines with CR LF.
// Every write goes through this file, so that a failed write never destroys what was there and
// tests can make any operation fail.
#include <functional>
#include <string>
#include <vector>

namespace tess {

inline constexpr const char* kLineEnd = "\r\n";

// The largest data file any reader accepts; the shipped files are a few kilobytes.
inline constexpr long long kMaxDataFileBytes = 64LL * 1024 * 1024;

// dir + separator + name. A name from a data file is always taken relative to dir.
std::string JoinPath(const std::string& dir, const std::string& name);

bool FileExists(const std::string& path);

// All lines of a file without their line ends. The line end that closes the last line does not
// start a further line; a last line without a line end counts. Throws InOutError naming the file.
std::vector<std::string> ReadLines(const std::string& path);

// Replaces (or creates) the file with `content` through a temporary file in the same folder and a
// rename, so that a failure at any point leaves the old content whole and no temporary behind.
void ReplaceFile(const std::string& path, const std::string& content);

// Creates a new file that must not exist yet (exclusive create). On a failure after the create the
// new file is removed again. Throws InOutError; an existing file is never touched.
void CreateNewFile(const std::string& path, const std::string& content);

// Adds `line` and a line end at the end of the file, through ReplaceFile. When the file does not
// end with a line end, one is added first, so that the new line never runs into the last one.
void AppendLine(const std::string& path, const std::string& line);

// Removes a file this program has just created; errors are ignored.
void RemoveFileQuietly(const std::string& path);

// The operations of a write. A test hook may throw from any of them to simulate a failing disk.
enum class FileOp { Open, Write, Flush, Close, Rename };
using FileFaultHook = std::function<void(FileOp op, const std::string& path)>;
void SetFileFaultHook(FileFaultHook hook);

}  // namespace tess
