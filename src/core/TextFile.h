#pragma once
// The data files are single-byte text. Reading accepts CR LF, LF and a lone CR as line ends;
// writing ends lines with CR LF. Every write goes through this file, so that a failed or killed
// write never destroys what was there and tests can make any operation fail.
//
// How a file is replaced: the new content goes into a temporary beside the target (a link is
// followed to its target, so the link stays a link), flushed to the disk and renamed over the
// target; then the folder is flushed, so a power loss keeps the old or the new file. A
// temporary's name records its maker (".tess-PID-START-BOOT-XXXXXX.tmp", see
// core/TemporaryName.h) and its writer holds an flock on it while it exists. A later write into
// the folder (and the next start, for the data folder) removes one only when its maker is gone
// and nobody holds it: a file of the user's merely named like one is never touched. Only plain
// files are written; a file without its owner's write permission is refused, also for root.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace tess {

inline constexpr const char* kLineEnd = "\r\n";

// The largest data file any reader accepts; the shipped files are a few kilobytes.
inline constexpr long long kMaxDataFileBytes = 64LL * 1024 * 1024;

// dir + separator + name. A name from a data file is always taken relative to dir.
std::string JoinPath(const std::string& dir, const std::string& name);

// The folder part of a path ("." for a bare name) and the last part.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// A plain file is there (links followed).
bool FileExists(const std::string& path);

// Which file a path names on disk, and the state it had: a save that finds another identity
// than the one it loaded knows that someone else has written the file in between.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedNs = 0;
    bool SameFile(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
    bool operator==(const FileIdentity&) const = default;
};
// Links followed; nothing when no file is there.
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The identity a stat or lstat gave.
FileIdentity IdentityOfStat(const struct stat& st);

// All lines of a file without their line ends (CR LF, LF or a lone CR; a file from an old Mac
// editor reads line by line like any other). The line end that closes the last line does not
// start a further line; a last line without a line end counts. `identity`, when given, receives
// the identity of the file actually read. Throws InOutError naming the file.
std::vector<std::string> ReadLines(const std::string& path, FileIdentity* identity = nullptr);

// The file a write to `path` changes: symbolic links followed to their final target, which need
// not exist yet. Throws InOutError for a loop of links.
std::string WriteTarget(const std::string& path);

// Why a write to `path` is refused, or "" when it may go ahead (also when nothing is there):
// the target is not a plain file (a folder, a FIFO, a device), or it is read-only.
std::string WhyNotWritable(const std::string& path);

// Who a write is for. A file the user names (a saved pattern, an exported table or picture, a
// worksheet) must never be one of the data files a running Tessaline reads, whichever command
// writes it: every write checks that itself, so that no new command can forget it. Only the data
// folder's own commands (Save of a group, New Group and its line in Kestra.ini) write those files,
// and they say so.
enum class WriteFor { UserFile, DataFolder };

// The check behind that: the reason a user's file may not be written at `path`, or "".
using OwnFileCheck = std::function<std::string(const std::string& path)>;

// Registers a check for as long as it lives; every live workspace holds one for its data folder.
class OwnFileGuard {
  public:
    explicit OwnFileGuard(OwnFileCheck check);
    ~OwnFileGuard();
    OwnFileGuard(const OwnFileGuard&) = delete;
    OwnFileGuard& operator=(const OwnFileGuard&) = delete;

  private:
    long long id_;
};

// The first refusal of the registered checks for a user's file at `path`, or "" when it is free.
// Commands call it before their questions ("already exists"), and every write calls it again.
std::string WhyNotAUserFile(const std::string& path);

// A new content for a file, written under a temporary name beside the target and put in place
// at the end. Destroyed without Replace or PublishNew, it removes the temporary and leaves the
// target as it was. Throws InOutError naming `path`.
class PendingFile {
  public:
    // Refuses (InOutError) a target that is one of the data files when `purpose` is UserFile,
    // and a name of the temporaries' pattern always.
    explicit PendingFile(const std::string& path, WriteFor purpose = WriteFor::UserFile);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Appends bytes (buffered; the disk sees them in large blocks).
    void Write(std::string_view bytes);
    // Flushes the content to the disk and renames it over the target in one step; returns the
    // identity of the file now in place.
    FileIdentity Replace();
    // Flushes the content and gives it the target's name only if nothing has that name (no
    // overwrite, ever). The temporary name stays as a second name of the new file until this
    // object is destroyed: a program killed before it registered the new file leaves a
    // temporary with two names, from which RemoveStaleTemporaries can undo the creation.
    void PublishNew();
    // The file written: `path` with links followed.
    const std::string& Target() const { return target_; }

  private:
    void flushBuffer();
    void syncToDisk();

    std::string path_;    // as the user named it, for messages
    std::string target_;  // links followed
    std::string tmp_;
    int fd_ = -1;
    std::string buffer_;
    bool tmpLinked_ = false;
};

// Replaces (or creates) the file with `content` as described at the top; a failure at any point
// leaves the old content whole and no temporary behind. Returns the new file's identity.
FileIdentity ReplaceFile(const std::string& path, const std::string& content,
                         WriteFor purpose = WriteFor::UserFile);

// Creates a new file that must not exist yet; an existing file (or link, or anything) is never
// touched. On a failure nothing is left. Throws InOutError.
void CreateNewFile(const std::string& path, const std::string& content,
                   WriteFor purpose = WriteFor::UserFile);

// Adds `line` and a line end at the end of the file, through ReplaceFile. When the file does not
// end with a line end, one is added first, so that the new line never runs into the last one.
void AppendLine(const std::string& path, const std::string& line,
                WriteFor purpose = WriteFor::UserFile);

// Removes a file this program has just created; errors are ignored.
void RemoveFileQuietly(const std::string& path);

// A name of the form this program gives its temporaries (".tess-PID-START-BOOT-XXXXXX.tmp"). No
// file of such a name is ever written: a later write could take it for a stale temporary.
bool IsTemporaryName(const std::string& name);

// Removes the temporaries in `folder` left by a killed program (maker gone, nobody holds it). A
// temporary that still has a second name in the folder is a new file whose creation was
// interrupted (PendingFile::PublishNew): with `isRegistered` given, the second name is removed
// too unless isRegistered(name) says the creation was completed; without it such temporaries
// are left for a caller who can tell.
void RemoveStaleTemporaries(const std::string& folder,
                            const std::function<bool(const std::string& name)>& isRegistered = {});

// A write beyond the file-size limit (ulimit -f) must fail with a message instead of killing the
// process with SIGXFSZ; the program calls this once at start-up.
void IgnoreFileSizeSignal();

// The operations of a write. A test hook may throw from any of them to simulate a failing disk;
// it is given the path of the file being written (the user's name for it, not the temporary).
enum class FileOp { Open, Write, Flush, Close, Rename };
using FileFaultHook = std::function<void(FileOp op, const std::string& path)>;
void SetFileFaultHook(FileFaultHook hook);

}  // namespace tess
