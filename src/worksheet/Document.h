#pragma once
// The worksheet as a document of the main window: File > Open, Save, Save As and Open Recent,
// the title's name and unsaved-changes mark, and the question before the work is replaced or the
// program ends. Whether there are unsaved changes is not tracked command by command: it is
// whether the worksheet text of the program's state differs from the text last opened or saved.
#include <optional>
#include <string>
#include <vector>

#include "core/TextFile.h"
#include "worksheet/Worksheet.h"

namespace tess {

class Workspace;

inline constexpr int kMaxRecentWorksheets = 10;

// The dialogs a document command needs; the program answers them with the desktop's dialogs,
// tests from a script.
class WorksheetDialogs {
  public:
    virtual ~WorksheetDialogs() = default;
    // A worksheet to open, or nothing when the user cancels.
    virtual std::optional<std::string> AskOpenName() = 0;
    // A name to save as; `current` is the worksheet's file, empty before the first save.
    virtual std::optional<std::string> AskSaveName(const std::string& current) = 0;
    // The worksheet `name` has unsaved changes: save them, throw them away, or cancel.
    enum class Keep { Save, Discard, Cancel };
    virtual Keep AskKeepChanges(const std::string& name) = 0;
};

struct WorksheetDocument {
    std::string path;                 // empty until the worksheet is saved or opened
    std::string savedText;            // the worksheet text when it was last opened or saved
    std::vector<std::string> recent;  // most recent first, at most kMaxRecentWorksheets
    // The file as this window last read or wrote it: a Save that finds another one there (another
    // window or program saved it meanwhile) asks Overwrite / Reload / Cancel.
    std::optional<FileIdentity> identity;
};

// The worksheet text of the program's state; empty when the state has no worksheet form (the
// message of that comes with the next Save).
std::string CurrentWorksheetText(const Workspace& ws);

// Takes the program's state as it is now as the unchanged worksheet (at start-up).
void StartDocument(const Workspace& ws, WorksheetDocument& doc);

bool HasUnsavedChanges(const Workspace& ws, const WorksheetDocument& doc);

// The file name shown for the worksheet: "benzene.tessaline", or "Untitled" before it has one.
std::string DocumentName(const WorksheetDocument& doc);

// The main window's caption: `program` alone for a new unchanged worksheet, else the worksheet's
// name before it ("benzene.tessaline - Tessaline 2026"), marked with a leading '*' while it has
// unsaved changes.
std::string DocumentTitle(const WorksheetDocument& doc, bool unsaved, const std::string& program);

// Reads a worksheet file: its size is bounded before anything is read. Throws WorksheetError
// naming the file (and the line) for a file that is missing, not a plain file, too large or
// damaged.
// `identity`, when given, receives the identity of the file read (one that matches no file when
// the file changed while it was read).
Worksheet ReadWorksheetFile(const std::string& path, FileIdentity* identity = nullptr);

// Writes the worksheet text through the safe replace path; refuses the program's own data files
// (WhyNotAUserFile: the data files of every live workspace).
// Returns the identity of the file written.
FileIdentity WriteWorksheetFile(const Workspace& ws, const std::string& path,
                                const std::string& text);

// Save (Ctrl+S): the worksheet's file, or a name asked as Save As does the first time. When the
// file on disk is no longer the one this window opened or saved, asks "Overwrite", "Reload" (the
// file is opened again, the changes made here are dropped) or "Cancel". Returns false when the
// user cancelled (or reloaded) instead of saving. Failures throw with the reason; the earlier file
// stays whole and the changes stay unsaved.
bool SaveClick(Workspace& ws, WorksheetDocument& doc, WorksheetDialogs& dialogs);
// Save As (Ctrl+Shift+S): always asks for the name.
bool SaveAsClick(Workspace& ws, WorksheetDocument& doc, WorksheetDialogs& dialogs);

// With unsaved changes, asks Save / Discard / Cancel; true when the work may be replaced.
bool MayReplaceWorksheet(Workspace& ws, WorksheetDocument& doc, WorksheetDialogs& dialogs);

// Open (Ctrl+O): asks about unsaved changes, then for the file, then opens it.
bool OpenClick(Workspace& ws, WorksheetDocument& doc, WorksheetDialogs& dialogs);
// Opens the worksheet at `path` (Open Recent, the command line): asks about unsaved changes
// first. The data files are loaded first when they are not yet. A worksheet that cannot be read
// or that names what the data set lacks throws before anything changes.
bool OpenWorksheetPath(Workspace& ws, WorksheetDocument& doc, WorksheetDialogs& dialogs,
                       const std::string& path);

// Puts `path` at the top of the recent list, once, keeping the ten most recent.
void RememberRecent(std::vector<std::string>& recent, const std::string& path);

}  // namespace tess
