#pragma once
// Edit > Undo and Redo: every user command that changes the formula lines (and with them the
// totals and results), the fitting window's tables (found values, "Selected" marks, a fit's
// Scales and deviations) or the fragment library's unsaved edits can be taken back, one command at
// a time, and done again.
//
// The unit of undo is the state those windows show, taken whole before and after each command
// (a few tables of text; the largest, a group of a hundred fragments, is some five thousand
// cells). Comparing the two tells whether the command changed anything and what, which names the
// entry ("Delete line 3", "Change Scale of line 2", "Select line 2"); a command whose binding knows
// better passes its own name. Files are never undone: what SaveToFile or New Group wrote stays on
// the disk.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/CellGrid.h"
#include "core/Controls.h"
#include "core/TextFile.h"

namespace tess {

class Workspace;

// What undo takes back: the main window's formula, counts, totals, results, Weight and selection;
// the fitting window's four tables, selections, Squares and weights; the fragment library's
// element grid, fragment table, selectors and boxes. The element list, the isotope window and the
// windows' places are not part of it.
struct UndoState {
    CellGrid formula{0, 0}, counts{0, 0}, totals{0, 0}, results{0, 0};
    std::string weight;
    double fw = 0;
    std::string selCol, selRow;

    CellGrid unitData{0, 0}, elementData{0, 0}, unitDeviations{0, 0}, elementDeviations{0, 0};
    CellPos fitSel1, fitSel2;
    std::string squares;
    std::vector<double> wunit;

    CellGrid elementGrid{0, 0}, fragments{0, 0};
    std::string group, composition, fragment;
    std::string groupNumber, fragmentNumber;
    int fragmentMax = 1, fragmentMin = 1;
    CellPos librarySel1, librarySel2;
    std::string loadedGroup;
    std::optional<FileIdentity> loadedIdentity;

    static UndoState Capture(const Workspace& ws);
    // Puts the state back without running any change action; the tables are written cell by cell
    // so that every view sees the change.
    void Restore(Workspace& ws) const;

    // Equal tables, texts and selections (the library's file identity aside).
    bool FormulaEquals(const UndoState& o) const;
    bool FittingEquals(const UndoState& o) const;
    bool LibraryEquals(const UndoState& o) const;
    // The same without the selections.
    bool FormulaContentEquals(const UndoState& o) const;
    bool FittingContentEquals(const UndoState& o) const;
};

// Whether a command changed what undo keeps: the formula, the fitting tables, the fragment table
// or the fragment being edited. A click that only selects a cell, or browsing the library
// (another group or fragment shown) while nothing was left unsaved, is no change of its own.
// `clean` is the fragment table as its group file holds it (last loaded or saved).
bool ContentChanged(const UndoState& before, const UndoState& after, const CellGrid& clean);

// The name of the change from `before` to `after` as the Edit menu shows it: "Delete line 3",
// "Change Scale of line 2", "Place benzene in line 1", "Select line 2", "Enter found C",
// "Remove fragment 3", "Update fragment 2", ...; empty when nothing changed.
std::string NameOfChange(const UndoState& before, const UndoState& after);

class UndoHistory {
  public:
    // At most this many commands are kept; the oldest go first.
    static constexpr size_t kMaxEntries = 200;

    // Around each outermost user command. `name` names the command for the Edit menu; empty: the
    // name comes from what changed. A command that changed nothing leaves no entry.
    void Begin(const Workspace& ws);
    void End(const Workspace& ws, const std::string& name = {});

    // This command starts a new history (a worksheet was opened, the data files were loaded):
    // what came before cannot be put back over it.
    void Forget() { forget_ = true; }
    void Clear();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    std::string UndoName() const { return undo_.empty() ? std::string() : undo_.back().name; }
    std::string RedoName() const { return redo_.empty() ? std::string() : redo_.back().name; }

    // Takes back the last command (Redo: does it again) and brings the windows that follow the
    // formula up to date: the small dialogs opened on the replaced state close, and a shown
    // isotope pattern is calculated again for the formula now shown. Returns what the status
    // line says ("Undone: Delete line 3"), with a note when the command wrote files. Run inside
    // a command (App::runCommand) so that errors are shown and the windows refresh; that command
    // itself is not recorded.
    std::string Undo(Workspace& ws);
    std::string Redo(Workspace& ws);

  private:
    struct Entry {
        std::string name;
        UndoState before, after;
        bool wroteFiles = false;
    };
    std::string Apply(Workspace& ws, const Entry& e, const UndoState& target, const char* done);

    // The revisions of the tables an UndoState holds, in its order.
    using Revisions = std::array<unsigned long long, 10>;
    static Revisions RevisionsOf(const Workspace& ws);

    std::vector<Entry> undo_, redo_;
    std::optional<UndoState> before_;
    Revisions beginRevisions_{};
    // The state the last command that changed nothing began and ended with, and its tables'
    // revisions: the next command starts from it instead of copying every table again while they
    // are as they were (an isotope click changes none of them).
    std::optional<UndoState> last_;
    Revisions lastRevisions_{};
    CellGrid clean_{0, 0};
    int groupsBefore_ = 0;
    int loadedBefore_ = 0;
    bool forget_ = false;
    bool replaying_ = false;
};

}  // namespace tess
