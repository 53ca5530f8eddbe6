#include "worksheet/Document.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/Workspace.h"
#include "core/TextFile.h"
#include "data/DataFolder.h"

namespace tess {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

bool SaveTo(Workspace& ws, WorksheetDocument& doc, const std::string& path) {
    // Capturing first: a state without worksheet form stops before any file is touched.
    const std::string text = WriteWorksheet(CaptureWorksheet(ws));
    WriteWorksheetFile(ws, path, text);
    doc.path = path;
    doc.savedText = text;
    RememberRecent(doc.recent, path);
    return true;
}

// Opens `path` once the user has agreed to replace the current work.
void OpenAsked(Workspace& ws, WorksheetDocument& doc, const std::string& path) {
    Worksheet sheet;
    try {
        sheet = ReadWorksheetFile(path);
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

Worksheet ReadWorksheetFile(const std::string& path) {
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
    return ReadWorksheet(bytes, path);
}

void WriteWorksheetFile(const Workspace& ws, const std::string& path, const std::string& text) {
    if (IsOwnDataFile(ws, path))
        throw WorksheetError(
            "The worksheet is not saved: " + quoted(path) +
            " is one of Tessaline's own data files, which a worksheet must never replace. "
            "Choose another name.");
    ReplaceFile(path, text);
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
