#include "worksheet/Document.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/Workspace.h"
#include "core/Progress.h"
#include "core/TextFile.h"
#include "data/DataFolder.h"

namespace tess {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

void OpenAsked(Workspace& ws, WorksheetDocument& doc, const std::string& path);

// How long a save waits for another program to release its lock on the worksheet, asking
// between tries; a Tessaline window holds it only for the moment of a write.
constexpr int kLockPollMs = 100;
constexpr int kLockWaitMs = 30000;

// Takes the lock on the worksheet's file. Another program may hold it for as long as it likes
// (flock -x file sleep 600): the window then waits with a message and Cancel instead of freezing,
// and gives up after kLockWaitMs. Either way nothing has been written yet.
void LockForSave(Workspace& ws, int fd, const std::string& path) {
    std::optional<Progress> progress;
    for (int waited = 0;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
        if (errno == EINTR) continue;
        // A file system without locks: written as it would be without another writer.
        if (errno != EWOULDBLOCK) return;
        const std::string name = quoted(BaseNameOf(path));
        const std::string nothingLost =
            " Nothing was saved: the worksheet in this window is as it was, and so is " + name +
            " on the disk. Save again once that program has finished with the file, or choose "
            "Save As to save under another name.";
        if (waited >= kLockWaitMs)
            throw InOutError("The worksheet " + name +
                             " is locked by another program, which has held it for " +
                             std::to_string(kLockWaitMs / 1000) + " seconds." + nothingLost);
        if (!progress) progress.emplace(ws.platform);
        const std::string cancelled = "Cancelled." + nothingLost;
        progress->Step("Waiting for another program to release its lock on the worksheet " + name +
                           " (" + std::to_string(waited / 1000) + " of " +
                           std::to_string(kLockWaitMs / 1000) + " seconds)...",
                       static_cast<double>(waited) / kLockWaitMs, cancelled.c_str());
        ws.platform.Sleep(kLockPollMs);
        waited += kLockPollMs;
    }
}

// Writes the worksheet unless the file at `path` is no longer `expected` (when given); `now`
// receives what is there. The file is locked while it is compared and replaced, so that of two
// windows saving at the same moment the second finds the first one's file.
std::optional<FileIdentity> WriteIfUnchanged(Workspace& ws, const std::string& path,
                                             const std::string& text,
                                             const std::optional<FileIdentity>& expected,
                                             std::optional<FileIdentity>& now) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            try {
                LockForSave(ws, fd, path);
            } catch (...) {
                ::close(fd);
                throw;
            }
        }
        now = IdentityOf(path);
        struct stat held;
        // Replaced while this window waited for the lock: lock the new one.
        if (fd >= 0 && now &&
            (::fstat(fd, &held) != 0 || held.st_ino != now->inode ||
             static_cast<unsigned long long>(held.st_dev) != now->device)) {
            ::close(fd);
            continue;
        }
        // A file that has gone meanwhile holds no one's work: it is written again.
        if (expected && now && !(*now == *expected)) {
            if (fd >= 0) ::close(fd);
            return std::nullopt;
        }
        try {
            const FileIdentity written = WriteWorksheetFile(ws, path, text);
            if (fd >= 0) ::close(fd);
            return written;
        } catch (...) {
            if (fd >= 0) ::close(fd);
            throw;
        }
    }
}

bool SaveTo(Workspace& ws, WorksheetDocument& doc, const std::string& path) {
    // Capturing first: a state without worksheet form stops before any file is touched.
    const std::string text = WriteWorksheet(CaptureWorksheet(ws));
    // Only the file this window opened or saved is compared; another name chosen in Save As was
    // confirmed in its dialog.
    std::optional<FileIdentity> expected;
    if (path == doc.path) expected = doc.identity;
    for (;;) {
        std::optional<FileIdentity> now;
        if (const auto written = WriteIfUnchanged(ws, path, text, expected, now)) {
            doc.path = path;
            doc.savedText = text;
            doc.identity = *written;
            RememberRecent(doc.recent, path);
            return true;
        }
        const int answer = ws.platform.Ask(
            "The worksheet " + quoted(DocumentName(doc)) +
                " has changed on disk since it was opened or saved here (another Tessaline "
                "window or another program wrote it).\nOverwrite it with this worksheet, reload "
                "it from the disk (the changes made here are lost), or cancel?",
            {"Overwrite", "Reload", "Cancel"});
        if (answer == 0) {
            expected = now;  // asked again should it change once more before the write
            continue;
        }
        if (answer == 1) OpenAsked(ws, doc, path);
        return false;
    }
}

// Opens `path` once the user has agreed to replace the current work.
void OpenAsked(Workspace& ws, WorksheetDocument& doc, const std::string& path) {
    Worksheet sheet;
    FileIdentity identity;
    try {
        sheet = ReadWorksheetFile(path, &identity);
    } catch (const WorksheetError&) {
        // A recent entry whose file has gone is dropped from the list.
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            doc.recent.erase(std::remove(doc.recent.begin(), doc.recent.end(), path),
                             doc.recent.end());
        throw;
    }
    LazyLoadGuard(ws);
    ApplyWorksheet(ws, sheet, path);
    doc.path = path;
    doc.identity = identity;
    RememberRecent(doc.recent, path);
    try {
        RestoreIsotopePattern(ws, sheet);
    } catch (...) {
        doc.savedText = CurrentWorksheetText(ws);
        throw;
    }
    doc.savedText = CurrentWorksheetText(ws);
}

}  // namespace

std::string CurrentWorksheetText(const Workspace& ws) {
    try {
        return WriteWorksheet(CaptureWorksheet(ws));
    } catch (const PlatformError&) {
        return {};
    }
}

void StartDocument(const Workspace& ws, WorksheetDocument& doc) {
    doc.path.clear();
    doc.savedText = CurrentWorksheetText(ws);
}

bool HasUnsavedChanges(const Workspace& ws, const WorksheetDocument& doc) {
    const std::string now = CurrentWorksheetText(ws);
    return now.empty() || now != doc.savedText;
}

std::string DocumentName(const WorksheetDocument& doc) {
    if (doc.path.empty()) return "Untitled";
    const size_t slash = doc.path.find_last_of('/');
    return slash == std::string::npos ? doc.path : doc.path.substr(slash + 1);
}

std::string DocumentTitle(const WorksheetDocument& doc, bool unsaved, const std::string& program) {
    if (doc.path.empty() && !unsaved) return program;
    return (unsaved ? "*" : "") + DocumentName(doc) + " - " + program;
}

Worksheet ReadWorksheetFile(const std::string& path, FileIdentity* identity) {
    const std::string prefix = "Cannot open the worksheet " + quoted(path) + ": ";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw WorksheetError(prefix + std::strerror(errno) + ".");
    if (!S_ISREG(st.st_mode)) throw WorksheetError(prefix + "it is not a plain file.");
    if (st.st_size > kMaxWorksheetBytes)
        throw WorksheetError(prefix + "it is larger than " +
                             std::to_string(kMaxWorksheetBytes / (1024 * 1024)) +
                             " MB, far more than any worksheet holds.");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WorksheetError(prefix + std::strerror(errno) + ".");
    // The file may have grown since it was measured: read one byte past the bound at most.
    std::string bytes(static_cast<size_t>(kMaxWorksheetBytes) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) throw WorksheetError(prefix + "it cannot be read.");
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (identity) {
        // The file as it was read; one replaced or changed during the read matches no file later.
        const auto after = IdentityOf(path);
        const long long modifiedNs =
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        *identity = FileIdentity{};
        if (after && after->inode == static_cast<unsigned long long>(st.st_ino) &&
            after->device == static_cast<unsigned long long>(st.st_dev) &&
            after->size == static_cast<long long>(st.st_size) && after->modifiedNs == modifiedNs)
            *identity = *after;
    }
    return ReadWorksheet(bytes, path);
}

FileIdentity WriteWorksheetFile(const Workspace& ws, const std::string& path,
                                const std::string& text) {
    (void)ws;
    if (const std::string why = WhyNotAUserFile(path); !why.empty())
        throw WorksheetError("The worksheet is not saved: " + why);
    return ReplaceFile(path, text);
}

bool SaveClick(Workspace& ws, WorksheetDocument& doc, WorksheetDialogs& dialogs) {
    if (doc.path.empty()) return SaveAsClick(ws, doc, dialogs);
    return SaveTo(ws, doc, doc.path);
}

bool SaveAsClick(Workspace& ws, WorksheetDocument& doc, WorksheetDialogs& dialogs) {
    const std::optional<std::string> name = dialogs.AskSaveName(doc.path);
    if (!name || name->empty()) return false;
    return SaveTo(ws, doc, *name);
}

bool MayReplaceWorksheet(Workspace& ws, WorksheetDocument& doc, WorksheetDialogs& dialogs) {
    if (!HasUnsavedChanges(ws, doc)) return true;
    switch (dialogs.AskKeepChanges(DocumentName(doc))) {
        case WorksheetDialogs::Keep::Save:
            return SaveClick(ws, doc, dialogs);
        case WorksheetDialogs::Keep::Discard:
            return true;
        case WorksheetDialogs::Keep::Cancel:
            return false;
    }
    return false;
}

bool OpenClick(Workspace& ws, WorksheetDocument& doc, WorksheetDialogs& dialogs) {
    if (!MayReplaceWorksheet(ws, doc, dialogs)) return false;
    const std::optional<std::string> name = dialogs.AskOpenName();
    if (!name || name->empty()) return false;
    OpenAsked(ws, doc, *name);
    return true;
}

bool OpenWorksheetPath(Workspace& ws, WorksheetDocument& doc, WorksheetDialogs& dialogs,
                       const std::string& path) {
    if (!MayReplaceWorksheet(ws, doc, dialogs)) return false;
    OpenAsked(ws, doc, path);
    return true;
}

void RememberRecent(std::vector<std::string>& recent, const std::string& path) {
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > static_cast<size_t>(kMaxRecentWorksheets))
        recent.resize(kMaxRecentWorksheets);
}

}  // namespace tess
