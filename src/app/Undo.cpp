/*
 * Keeps the undo history as pairs of whole-state snapshots taken around a command. Begin holds the
 * state before it; End captures the state after, asks ContentChanged whether the difference
 * deserves an entry, and lets NameOfChange derive a name if the caller gave none. Undo and Redo
 * pass an entry between two stacks, and Apply puts back its before or after state. Table revisions
 * and the plain fields serve as a quick test, so that a command that changed nothing costs no
 * second copy of the tables. Begin has to run before End, which does nothing without a held
 * snapshot.
 */
#include "app/Undo.h"

#include "app/Workspace.h"
#include "composition/HandOff.h"
#include "core/Errors.h"
#include "core/NumberText.h"

namespace tess {

namespace {

using form1::FormulaCol;

bool SameGrid(const CellGrid& a, const CellGrid& b) {
    if (a.ColCount() != b.ColCount() || a.RowCount() != b.RowCount()) return false;
    for (int r = 0; r < a.RowCount(); ++r)
        for (int c = 0; c < a.ColCount(); ++c)
            if (a.Cell(c, r) != b.Cell(c, r)) return false;
    return true;
}

// Cell by cell, so that the table's revision only grows and every view notices.
void Assign(CellGrid& dst, const CellGrid& src) {
    dst.SetColCount(src.ColCount());
    dst.SetRowCount(src.RowCount());
    for (int r = 0; r < src.RowCount(); ++r)
        for (int c = 0; c < src.ColCount(); ++c)
            if (dst.Cell(c, r) != src.Cell(c, r)) dst.SetCell(c, r, src.Cell(c, r));
}

// A selector's text without its change action, which would load a group or show a fragment over
// the state being put back.
void SetQuietly(SpinEdit& s, const std::string& text) {
    // Moved aside and then cleared by hand, because a moved-from callable is not guaranteed to be
    // empty; SetText must find no action to call.
    auto onChange = std::move(s.OnChange);
    s.OnChange = nullptr;
    s.SetText(text);
    s.OnChange = std::move(onChange);
}

bool SameRow(const CellGrid& a, int ra, const CellGrid& b, int rb) {
    const int cols = std::max(a.ColCount(), b.ColCount());
    for (int c = 0; c < cols; ++c)
        if (a.Cell(c, ra) != b.Cell(c, rb)) return false;
    return true;
}

bool SameLine(const UndoState& x, int rx, const UndoState& y, int ry) {
    return SameRow(x.formula, rx, y.formula, ry) && SameRow(x.counts, rx, y.counts, ry);
}

bool LineEmpty(const UndoState& s, int r) {
    for (int c = 0; c < s.formula.ColCount(); ++c)
        if (!s.formula.Cell(c, r).empty()) return false;
    return true;
}

// The cells in which two tables of the same size differ, as (column, row).
std::vector<CellPos> Differing(const CellGrid& a, const CellGrid& b) {
    std::vector<CellPos> out;
    // Tables of different size also give an empty list, so an empty result means equal tables only
    // if the caller has compared the sizes itself.
    if (a.ColCount() != b.ColCount() || a.RowCount() != b.RowCount()) return out;
    for (int r = 0; r < a.RowCount(); ++r)
        for (int c = 0; c < a.ColCount(); ++c)
            if (a.Cell(c, r) != b.Cell(c, r)) out.push_back({c, r});
    return out;
}

// Here and in the two functions below, b is the state before the command and a the state after;
// the first test that fits gives the name. Optimize is asked first, because a state with new
// squares and deviations that also differs in one Scale would otherwise be named as a Scale
// change.
std::string FormulaChange(const UndoState& b, const UndoState& a) {
    const int rowsB = b.formula.RowCount(), rowsA = a.formula.RowCount();
    if (b.squares != a.squares && !SameGrid(b.unitDeviations, a.unitDeviations)) return "Optimize";
    // One line fewer: the first line that differs is the one deleted.
    if (rowsA == rowsB - 1) {
        // With lines A, B, C before and A, C after, rowsB is 4 and rowsA 3: r stops at 2, where B
        // meets C. If the last line went, r runs up to rowsA, which is that line's old number. Of
        // two equal neighbours the later one is named.
        int r = form1::kFirstLine;
        while (r < rowsA && SameLine(b, r, a, r)) ++r;
        bool rest = true;
        // From r on, each line must equal the old one a row further down; otherwise more than a
        // deletion happened and the general name is used.
        for (int k = r; k < rowsA; ++k) rest = rest && SameLine(b, k + 1, a, k);
        if (rest) return "Delete line " + IntToStr(r);
    }
    // The only line emptied: Delete keeps the row.
    if (rowsA == rowsB && rowsA == 2 && LineEmpty(a, 1) && !LineEmpty(b, 1)) return "Delete line 1";
    if (rowsA == rowsB + 1 && LineEmpty(a, rowsA - 1)) return "Add line " + IntToStr(rowsA - 1);
    if (rowsA == rowsB) {
        std::vector<int> changed;
        for (int r = form1::kFirstLine; r < rowsA; ++r)
            if (!SameLine(b, r, a, r)) changed.push_back(r);
        if (changed.size() == 1) {
            const int r = changed[0];
            // Starts from equal atom counts and adds the columns from Composition on, so that
            // Scale, column 0, is the one place left for the difference.
            bool onlyScale = SameRow(b.counts, r, a.counts, r);
            for (int c = FormulaCol::Composition; c < a.formula.ColCount(); ++c)
                onlyScale = onlyScale && b.formula.Cell(c, r) == a.formula.Cell(c, r);
            if (onlyScale) return "Change Scale of line " + IntToStr(r);
            const std::string& name = a.formula.Cell(FormulaCol::Name, r);
            return "Place " + (name.empty() ? std::string("fragment") : name) + " in line " +
                   IntToStr(r);
        }
    }
    return "Change the formula";
}

std::string FittingChange(const UndoState& b, const UndoState& a) {
    const std::vector<CellPos> units = Differing(b.unitData, a.unitData);
    const std::vector<CellPos> elems = Differing(b.elementData, a.elementData);
    const bool unitsSized = b.unitData.ColCount() == a.unitData.ColCount() &&
                            b.unitData.RowCount() == a.unitData.RowCount();
    const bool elemsSized = b.elementData.ColCount() == a.elementData.ColCount() &&
                            b.elementData.RowCount() == a.elementData.RowCount();
    // The sizes are checked because Differing reports nothing for a resized table; without that, a
    // resize together with one edited cell would be named after the cell alone.
    if (unitsSized && elemsSized && units.size() + elems.size() == 1) {
        if (units.size() == 1) {
            const CellPos p = units[0];
            if (p.Col == form8::UnitCol::Opt)
                return (a.unitData.Cell(p.Col, p.Row).empty() ? "Unselect line " : "Select line ") +
                       IntToStr(p.Row);
            if (p.Col >= form8::UnitCol::FirstFound)
                return "Enter found for line " + IntToStr(p.Row);
        } else {
            const CellPos p = elems[0];
            if (p.Col >= form8::ElementCol::FirstFound)
                return "Enter found " + Trim(a.elementData.Cell(form8::ElementCol::Elem, p.Row));
        }
    }
    if (unitsSized && elemsSized && units.empty() && elems.empty() &&
        (b.unitDeviations.RowCount() > 0 || a.unitDeviations.RowCount() > 0))
        return "Optimize";
    if (b.unitData.ColCount() < a.unitData.ColCount() ||
        b.elementData.ColCount() < a.elementData.ColCount())
        return "Add found column";
    return "Change the fitting tables";
}

std::string LibraryChange(const UndoState& b, const UndoState& a) {
    // Tested first because another group brings another fragment table, which the row comparisons
    // below would take for a removed, new or updated fragment.
    if (b.groupNumber != a.groupNumber || b.group != a.group) return "Choose group " + a.group;
    const int rowsB = b.fragments.RowCount(), rowsA = a.fragments.RowCount();
    if (rowsA == rowsB - 1) {
        // Rows count from 0 and fragments from 1, hence r + 1 in the names. The name comes from
        // the state before, since the removed row is gone afterwards; if the last one was removed,
        // r ends at rowsA, still a row of b.
        int r = 0;
        while (r < rowsA && SameRow(b.fragments, r, a.fragments, r)) ++r;
        return "Remove fragment " + IntToStr(r + 1) + " (" +
               b.fragments.Cell(form3::FragmentCol::Name, r) + ")";
    }
    if (rowsA == rowsB + 1) return "New fragment";
    if (rowsA == rowsB && !SameGrid(b.fragments, a.fragments)) {
        for (int r = 0; r < rowsA; ++r)
            if (!SameRow(b.fragments, r, a.fragments, r))
                return "Update fragment " + IntToStr(r + 1) + " (" +
                       a.fragments.Cell(form3::FragmentCol::Name, r) + ")";
    }
    // One differing cell in the Count row is an edit in place only while the same fragment is
    // chosen: two fragments may also differ in a single count.
    const std::vector<CellPos> counts = Differing(b.elementGrid, a.elementGrid);
    if (b.fragmentNumber == a.fragmentNumber && counts.size() == 1 &&
        counts[0].Row == form3::ElementGridRow::Count)
        return "Change count of " +
               Trim(a.elementGrid.Cell(counts[0].Col, form3::ElementGridRow::Symbol));
    if (b.fragmentNumber != a.fragmentNumber) {
        const std::string& name = a.fragment;
        return "Choose fragment " + a.fragmentNumber + (name.empty() ? "" : " (" + name + ")");
    }
    return "Edit the fragment";
}

// The editor shows something else than the fragment table's row of the fragment it names: a count
// or the name was changed and not stored with Update.
bool EditorDirty(const UndoState& s) {
    int f = 0;
    // A selector text that is no number or lies outside the table names no row to compare with, so
    // the editor counts as unchanged. Fragment f is row f - 1: with 5 rows, 1 to 5 are accepted.
    if (!TryStrToInt(s.fragmentNumber, f) || f < 1 || f > s.fragments.RowCount()) return false;
    for (int k = 1; k < s.elementGrid.ColCount(); ++k)
        if (s.elementGrid.Cell(k, form3::ElementGridRow::Count) != s.fragments.Cell(k, f - 1))
            return true;
    return false;
}

bool EditorEquals(const UndoState& a, const UndoState& b) {
    return SameRow(a.elementGrid, form3::ElementGridRow::Count, b.elementGrid,
                   form3::ElementGridRow::Count) &&
           a.fragment == b.fragment;
}

}  // namespace

// Decides whether a command earns an entry. A difference in formula or fitting content does; the
// library is weighed more finely, because moving through groups and fragments changes its tables
// without changing the user's data. The table clean is the fragment table as of the last load or
// save, so equality with it means that no table edit was pending.
bool ContentChanged(const UndoState& before, const UndoState& after, const CellGrid& clean) {
    if (!before.FormulaContentEquals(after) || !before.FittingContentEquals(after)) return true;
    const bool loaded =
        before.loadedGroup != after.loadedGroup || before.loadedIdentity != after.loadedIdentity;
    if (!SameGrid(before.fragments, after.fragments)) {
        // Browsing to another group is no change, unless it threw away unsaved edits.
        const bool browsed = loaded && SameGrid(before.fragments, clean) && !EditorDirty(before);
        // Moving from group 1 to group 2 with an untouched table earns no entry by itself; after a
        // fragment was updated but not saved it does, so that undo can bring the update back.
        if (!browsed) return true;
    }
    if (!EditorEquals(before, after)) {
        // A count or the name changed in place; or browsing to another fragment threw edits away.
        if (before.fragmentNumber == after.fragmentNumber && before.group == after.group && !loaded)
            return true;
        if (EditorDirty(before)) return true;
    }
    // Selections, selector limits and the composition text may still differ here; the snapshots
    // hold them, but they earn no entry on their own.
    return false;
}

namespace {

// Everything an UndoState holds beside its tables.
void CaptureFields(const Workspace& ws, UndoState& s) {
    // Used by Capture and also by the quick tests in Begin and End, which leave the tables to
    // their revisions. A field added here has to be added to SameFields as well, or a change in it
    // would pass as none.
    const TForm1& f1 = ws.Form1;
    s.weight = f1.Weight.Text;
    s.fw = ws.fw;
    s.selCol = f1.SpinEdit1.Text();
    s.selRow = f1.SpinEdit2.Text();

    const TForm8& f8 = ws.Form8;
    s.fitSel1 = f8.Sel1;
    s.fitSel2 = f8.Sel2;
    s.squares = f8.Squares.Text;
    s.wunit = f8.wunit;

    const TForm3& f3 = ws.Form3;
    s.group = f3.Group.Text;
    s.composition = f3.Composition.Text;
    s.fragment = f3.Fragment.Text;
    s.groupNumber = f3.SpinEdit1.Text();
    s.fragmentNumber = f3.SpinEdit2.Text();
    s.fragmentMin = f3.SpinEdit2.MinValue;
    s.fragmentMax = f3.SpinEdit2.MaxValue;
    s.librarySel1 = f3.Sel1;
    s.librarySel2 = f3.Sel2;
    s.loadedGroup = f3.loadedGroup;
    s.loadedIdentity = f3.loadedIdentity;
}

bool SamePos(const CellPos& a, const CellPos& b) { return a.Col == b.Col && a.Row == b.Row; }

// A NaN weight or Scale compares unequal, which only costs a full comparison.
bool SameFields(const UndoState& a, const UndoState& b) {
    return a.weight == b.weight && a.fw == b.fw && a.selCol == b.selCol && a.selRow == b.selRow &&
           SamePos(a.fitSel1, b.fitSel1) && SamePos(a.fitSel2, b.fitSel2) &&
           a.squares == b.squares && a.wunit == b.wunit && a.group == b.group &&
           a.composition == b.composition && a.fragment == b.fragment &&
           a.groupNumber == b.groupNumber && a.fragmentNumber == b.fragmentNumber &&
           a.fragmentMin == b.fragmentMin && a.fragmentMax == b.fragmentMax &&
           SamePos(a.librarySel1, b.librarySel1) && SamePos(a.librarySel2, b.librarySel2) &&
           a.loadedGroup == b.loadedGroup && a.loadedIdentity == b.loadedIdentity;
}

}  // namespace

// Lists the revisions of the ten tables that Capture copies. Equal lists are taken to mean
// untouched tables, so a table added to Capture needs its revision here, or changes in it would be
// missed.
UndoHistory::Revisions UndoHistory::RevisionsOf(const Workspace& ws) {
    const TForm1& f1 = ws.Form1;
    const TForm8& f8 = ws.Form8;
    const TForm3& f3 = ws.Form3;
    return {f1.StringGrid1.revision(), f1.StringGrid3.revision(), f1.StringGrid4.revision(),
            f1.StringGrid5.revision(), f8.StringGrid1.revision(), f8.StringGrid2.revision(),
            f8.StringGrid3.revision(), f8.StringGrid4.revision(), f3.StringGrid1.revision(),
            f3.StringGrid2.revision()};
}

// The main window's element list, Form1.StringGrid2, is not part of a snapshot, nor are ngroup and
// the files on the disk; Restore therefore leaves them as they are.
UndoState UndoState::Capture(const Workspace& ws) {
    UndoState s;
    const TForm1& f1 = ws.Form1;
    s.formula = f1.StringGrid1;
    s.counts = f1.StringGrid3;
    s.totals = f1.StringGrid4;
    s.results = f1.StringGrid5;
    const TForm8& f8 = ws.Form8;
    s.unitData = f8.StringGrid1;
    s.elementData = f8.StringGrid2;
    s.unitDeviations = f8.StringGrid3;
    s.elementDeviations = f8.StringGrid4;
    const TForm3& f3 = ws.Form3;
    s.elementGrid = f3.StringGrid1;
    s.fragments = f3.StringGrid2;
    CaptureFields(ws, s);
    return s;
}

// Results are put back as captured, not calculated anew. Tables go through Assign and selectors
// through SetQuietly, so no change action can overwrite what has just been restored.
void UndoState::Restore(Workspace& ws) const {
    TForm1& f1 = ws.Form1;
    Assign(f1.StringGrid1, formula);
    Assign(f1.StringGrid3, counts);
    Assign(f1.StringGrid4, totals);
    Assign(f1.StringGrid5, results);
    f1.Weight.Text = weight;
    ws.fw = fw;
    SetQuietly(f1.SpinEdit1, selCol);
    SetQuietly(f1.SpinEdit2, selRow);

    TForm8& f8 = ws.Form8;
    Assign(f8.StringGrid1, unitData);
    Assign(f8.StringGrid2, elementData);
    Assign(f8.StringGrid3, unitDeviations);
    Assign(f8.StringGrid4, elementDeviations);
    f8.Sel1 = fitSel1;
    f8.Sel2 = fitSel2;
    f8.Squares.Text = squares;
    f8.wunit = wunit;

    TForm3& f3 = ws.Form3;
    Assign(f3.StringGrid1, elementGrid);
    Assign(f3.StringGrid2, fragments);
    f3.Group.Text = group;
    f3.Composition.Text = composition;
    f3.Fragment.Text = fragment;
    SetQuietly(f3.SpinEdit1, groupNumber);
    f3.SpinEdit2.MinValue = fragmentMin;
    f3.SpinEdit2.MaxValue = fragmentMax;
    SetQuietly(f3.SpinEdit2, fragmentNumber);
    f3.Sel1 = librarySel1;
    f3.Sel2 = librarySel2;
    // The file's identity is what SaveToFile checks the disk against: a group still loaded keeps
    // the identity of its last load or save, since undo never changes a file.
    if (f3.loadedGroup != loadedGroup) f3.loadedIdentity = loadedIdentity;
    // Set after the comparison above, which needs the name of the group that was loaded before the
    // restore.
    f3.loadedGroup = loadedGroup;
}

// Counts the selected cell as part of the state, unlike FormulaContentEquals: NameOfChange needs
// it to name a selection, while ContentChanged must not take a selection for a change.
bool UndoState::FormulaEquals(const UndoState& o) const {
    return SameGrid(formula, o.formula) && SameGrid(counts, o.counts) &&
           SameGrid(totals, o.totals) && SameGrid(results, o.results) && weight == o.weight &&
           fw == o.fw && selCol == o.selCol && selRow == o.selRow;
}

bool UndoState::FormulaContentEquals(const UndoState& o) const {
    return SameGrid(formula, o.formula) && SameGrid(counts, o.counts) &&
           SameGrid(totals, o.totals) && SameGrid(results, o.results) && weight == o.weight &&
           fw == o.fw;
}

bool UndoState::FittingContentEquals(const UndoState& o) const {
    return SameGrid(unitData, o.unitData) && SameGrid(elementData, o.elementData) &&
           SameGrid(unitDeviations, o.unitDeviations) &&
           SameGrid(elementDeviations, o.elementDeviations) && squares == o.squares &&
           wunit == o.wunit;
}

bool UndoState::FittingEquals(const UndoState& o) const {
    return SameGrid(unitData, o.unitData) && SameGrid(elementData, o.elementData) &&
           SameGrid(unitDeviations, o.unitDeviations) &&
           SameGrid(elementDeviations, o.elementDeviations) && fitSel1.Col == o.fitSel1.Col &&
           fitSel1.Row == o.fitSel1.Row && fitSel2.Col == o.fitSel2.Col &&
           fitSel2.Row == o.fitSel2.Row && squares == o.squares && wunit == o.wunit;
}

bool UndoState::LibraryEquals(const UndoState& o) const {
    return SameGrid(elementGrid, o.elementGrid) && SameGrid(fragments, o.fragments) &&
           group == o.group && composition == o.composition && fragment == o.fragment &&
           groupNumber == o.groupNumber && fragmentNumber == o.fragmentNumber &&
           fragmentMin == o.fragmentMin && fragmentMax == o.fragmentMax &&
           librarySel1.Col == o.librarySel1.Col && librarySel1.Row == o.librarySel1.Row &&
           librarySel2.Col == o.librarySel2.Col && librarySel2.Row == o.librarySel2.Row &&
           loadedGroup == o.loadedGroup;
}

std::string NameOfChange(const UndoState& before, const UndoState& after) {
    // Cells that only a selection moved are no change worth a name of their own, but they are
    // still undone with the command that moved them.
    const bool formulaTables =
        !SameGrid(before.formula, after.formula) || !SameGrid(before.counts, after.counts);
    if (formulaTables) return FormulaChange(before, after);
    if (!before.FittingEquals(after)) return FittingChange(before, after);
    if (!before.LibraryEquals(after)) return LibraryChange(before, after);
    // The formula and count tables are equal by now, which leaves totals, results, weight, fw and
    // the selected cell. The selection is asked first; the rest is named Calculate.
    if (!before.FormulaEquals(after)) {
        if (before.selCol != after.selCol || before.selRow != after.selRow)
            return "Select line " + after.selRow;
        return "Calculate";
    }
    return {};
}

// Takes the state before the command, reusing the snapshot that an uneventful command left in
// last_ if it still holds. Both tests are needed: the revisions speak for the tables, while the
// plain fields have none and are compared one by one.
void UndoHistory::Begin(const Workspace& ws) {
    beginRevisions_ = RevisionsOf(ws);
    std::optional<UndoState> last = std::move(last_);
    last_.reset();
    if (last && beginRevisions_ == lastRevisions_) {
        UndoState fields;
        CaptureFields(ws, fields);
        if (!SameFields(*last, fields)) last.reset();
    } else {
        last.reset();
    }
    before_ = last ? std::move(last) : UndoState::Capture(ws);
    // Kept for End: a different ngroup marks the entry as having written files, a different
    // init_check shows that data was loaded. The flags are cleared so that they speak only for the
    // command now beginning.
    groupsBefore_ = ws.ngroup;
    loadedBefore_ = ws.init_check;
    forget_ = false;
    replaying_ = false;
}

void UndoHistory::End(const Workspace& ws, const std::string& name) {
    if (!before_) return;
    // Flags and revisions are asked before the fields, so that the tables are neither copied nor
    // compared when the command left them alone.
    if (!replaying_ && !forget_ && ws.init_check == loadedBefore_ &&
        RevisionsOf(ws) == beginRevisions_) {
        UndoState fields;
        CaptureFields(ws, fields);
        if (SameFields(*before_, fields)) {
            // Nothing undo keeps has changed: no entry, and the next command starts from here.
            last_ = std::move(before_);
            before_.reset();
            lastRevisions_ = beginRevisions_;
            return;
        }
    }
    UndoState before = std::move(*before_);
    before_.reset();
    // An undo or redo has already moved its own entry between the stacks; recording it as a change
    // would add another and clear redo_.
    if (replaying_) {
        replaying_ = false;
        return;
    }
    UndoState after = UndoState::Capture(ws);
    const bool loaded =
        before.loadedGroup != after.loadedGroup || before.loadedIdentity != after.loadedIdentity;
    if (forget_) {
        forget_ = false;
        Clear();
        clean_ = after.fragments;
        return;
    }
    if (ws.init_check != loadedBefore_) {
        // The data files were loaded first (the first formula built, the first Add_Fragment):
        // undo goes back to the state just after the load, with the tables sized for the
        // element table, the library as the load left it, and nothing before it.
        Clear();
        // The count table starts with 45 columns, and loading two elements gives it 3. Without the
        // new width the two states would differ in size, and undoing would bring the 45 columns
        // back.
        before.counts.SetColCount(after.counts.ColCount());
        before.totals.SetColCount(after.totals.ColCount());
        // With the library equal on both sides, ContentChanged finds no difference there, and the
        // load itself earns no entry.
        before.elementGrid = after.elementGrid;
        before.fragments = after.fragments;
        before.group = after.group;
        before.composition = after.composition;
        before.fragment = after.fragment;
        before.groupNumber = after.groupNumber;
        before.fragmentNumber = after.fragmentNumber;
        before.fragmentMin = after.fragmentMin;
        before.fragmentMax = after.fragmentMax;
        before.librarySel1 = after.librarySel1;
        before.librarySel2 = after.librarySel2;
        before.loadedGroup = after.loadedGroup;
        before.loadedIdentity = after.loadedIdentity;
        clean_ = after.fragments;
    }
    // Asked before clean_ is renewed below, because what counts is whether the table left behind
    // had pending edits.
    const bool changed = ContentChanged(before, after, clean_);
    // The group as it is on the disk now: just loaded, or just saved.
    if (loaded) clean_ = after.fragments;
    // redo_ is untouched on this path, so browsing after an undo does not cost the user the redo.
    if (!changed) return;
    Entry e;
    e.name = name.empty() ? NameOfChange(before, after) : name;
    e.wroteFiles = ws.ngroup != groupsBefore_;
    e.before = std::move(before);
    e.after = std::move(after);
    undo_.push_back(std::move(e));
    // The new entry is already in, so one above the limit drops the oldest. The redo entries go
    // too, since they continue from a state that this command has left.
    if (undo_.size() > kMaxEntries) undo_.erase(undo_.begin());
    redo_.clear();
}

void UndoHistory::Clear() {
    undo_.clear();
    redo_.clear();
}

std::string UndoHistory::Apply(Workspace& ws, const Entry& e, const UndoState& target,
                               const char* done) {
    replaying_ = true;
    // Taken before the restore, which overwrites the totals that are compared further down.
    const UndoState now = UndoState::Capture(ws);
    target.Restore(ws);
    // Dialogs opened on a cell of the replaced state would write into the restored one.
    ws.Form2.Window.Hide();
    ws.Form4.Window.Hide();
    ws.Form5.Window.Hide();
    ws.Form9.Window.Hide();
    ws.Form10.Window.Hide();

    std::string said = std::string(done) + ": " + e.name + ".";
    if (e.wroteFiles) said += " The files it wrote stay as they are: undo never changes a file.";

    // The isotope pattern follows the formula where the user sees it.
    TForm11& f11 = ws.Form11;
    const bool formulaChanged = !SameGrid(now.totals, target.totals);
    if (formulaChanged && !f11.Formula.Text.empty() &&
        (f11.Window.Visible || ws.Form1.Correlate_with_MS.Checked)) {
        // The pattern is calculated again only if all totals are numbers and at least one is above
        // 0: totals of 6, 6, 0 pass, 0, 0, 0 do not, and a single empty cell fails the number
        // test.
        bool anyPositive = false, allNumbers = true;
        const CellGrid& totals = ws.Form1.StringGrid4;
        for (int k = form1::kFirstElement; k < totals.ColCount(); ++k) {
            try {
                if (StrToFloat(totals.Cell(k, form1::TotalsRow::Total)) > 0) anyPositive = true;
            } catch (const ConversionError&) {
                allNumbers = false;
            }
        }
        if (anyPositive && allNumbers) {
            form1::Mass_SpecClick(ws);
        } else {
            // No formula to draw: the window would show a pattern of one that is gone.
            f11.Formula.Text.clear();
            // The cleared text also keeps later undo and redo steps out of this block until it is
            // filled again.
            f11.Window.Hide();
        }
    }
    return said;
}

std::string UndoHistory::Undo(Workspace& ws) {
    if (undo_.empty()) return {};
    // Moved first: a failure of the pattern's calculation after the restore keeps the entry.
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    const Entry& e = redo_.back();
    return Apply(ws, e, e.before, "Undone");
}

// The mirror of Undo, aiming at the state after the command. It needs no size check: Undo and Redo
// only pass entries across, and End clears redo_ when it adds one, so both stacks together stay
// within kMaxEntries.
std::string UndoHistory::Redo(Workspace& ws) {
    if (redo_.empty()) return {};
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    const Entry& e = undo_.back();
    return Apply(ws, e, e.after, "Redone");
}

}  // namespace tess
