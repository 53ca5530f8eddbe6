// The pick lists, the count input and the creation of a new group. Data: tests/fixtures/fragments
// (see LibraryFixture.h); Kestra.ini lists elems.txt, solvents.txt and ligands.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileFault.h"
#include "LibraryFixture.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "fragments/Library.h"
#include "fragments/PickLists.h"

namespace tess {
namespace {

using form3::ElementGridRow;
using form4::PickCol;
using form7::GroupCol;
using testing::FixtureBytes;
using testing::LibraryData;
using testing::ScopedFileFault;

// ---------------------------------------------------------------- pick lists

TEST(GroupPickList, ListsTheGroupsAndADoubleClickLoadsOne) {
    LibraryData d;
    d.Load();
    form3::GroupClick(d.ws);
    const CellGrid& list = d.ws.Form7.StringGrid1;
    EXPECT_TRUE(d.ws.Form7.Window.Visible);
    // Kestra.ini names three files, but the first, elems.txt, is the element table, so only two
    // groups are listed. Row 0 is group 1 and row 1 is group 2.
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Cell(GroupCol::File, 0), "solvents.txt");
    EXPECT_EQ(list.Cell(GroupCol::File, 1), "ligands.txt");

    // The double click is given no position and works on the cell selected before it, so this call
    // must come first. Row 1 counts from zero and therefore loads group 2 below.
    form7::StringGrid1SelectCell(d.ws, GroupCol::File, 1);
    form7::StringGrid1DblClick(d.ws);
    EXPECT_EQ(d.ws.Form3.SpinEdit1.Value(), 2);
    EXPECT_EQ(d.ws.Form3.Group.Text, "ligands.txt");
    // Loading a group also puts its first fragment into the editor; acetate is the first one in
    // ligands.txt.
    EXPECT_EQ(d.ws.Form3.Fragment.Text, "acetate");
    EXPECT_FALSE(d.ws.Form7.Window.Visible);
}

TEST(FragmentPickList, ListsCompositionsAndNamesAndTheFirstRowCanBePicked) {
    LibraryData d;
    d.Load();
    d.ws.Form3.SpinEdit1.SetValue(1);
    // The editor starts on fragment 3, so the value 1 checked after the double click can only come
    // from the pick and not from the starting state.
    d.ws.Form3.SpinEdit2.SetValue(3);
    form3::CompositionClick(d.ws);
    const CellGrid& list = d.ws.Form4.StringGrid1;
    EXPECT_TRUE(d.ws.Form4.Window.Visible);
    const std::vector<std::pair<const char*, const char*>> rows = {{"C6H6", "benzene"},
                                                                   {"CH4", "methane"},
                                                                   {"C2H6O", "ethanol"},
                                                                   {"H2O", "water"},
                                                                   {"C3H6O", "acetone"}};
    // This has to be an ASSERT, because the loop below reads rows 0 to 4 and a shorter list must
    // end the test before that.
    ASSERT_EQ(list.RowCount(), 5);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(list.Cell(PickCol::Composition, r), rows[r].first);
        EXPECT_EQ(list.Cell(PickCol::Name, r), rows[r].second);
    }

    // Row 0 stands for fragment 1. Picking it must move the spin box from 3 to 1 and bring
    // benzene's counts, 6 C, 6 H and 0 O, into the editor.
    form4::StringGrid1SelectCell(d.ws, PickCol::Name, 0);
    form4::StringGrid1DblClick(d.ws);
    EXPECT_EQ(d.ws.Form3.SpinEdit2.Value(), 1);
    EXPECT_EQ(d.ws.Form3.Fragment.Text, "benzene");
    EXPECT_EQ(d.EditorCounts(), "6|6|0");
    EXPECT_FALSE(d.ws.Form4.Window.Visible);
}

// ---------------------------------------------------------------- count input

TEST(CountInput, WritesTheCountAndRefreshesCompositionAndName) {
    struct Case {
        // Editor column of the element, counted from 1: here 1 is C, 2 is H and 3 is O.
        int col;
        const char* typed;
        const char* composition;
    };
    // Benzene C6H6 edited: a count of 1 shows the symbol alone, a count of 0 removes it.
    const std::vector<Case> cases = {
        {3, "1", "C6H6O"}, {1, "0", "H6"}, {1, "1", "CH6"}, {2, "-2", "C6H-2"}};
    // Each case starts again from benzene, 6|6|0. Typing 1 into column 3 gives 6|6|1, shown as
    // C6H6O. A negative count is accepted too: -2 for H is shown as C6H-2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        LibraryData d;
        d.Open();
        TForm3& f3 = d.ws.Form3;
        // Confirming a count also rewrites the fragment name, turning its blanks into underscores.
        // The name is typed with two blanks here so that the check below can see this.
        f3.Fragment.Text = "benzene ring d6";
        // The order matters: the selection fixes the cell, the click opens the dialog for it, and
        // OK writes the typed text into the selected cell.
        form3::StringGrid1SelectCell(d.ws, c.col, ElementGridRow::Count);
        form3::StringGrid1Click(d.ws);
        d.ws.Form5.Edit1.Text = c.typed;
        form5::OK1Click(d.ws);
        EXPECT_EQ(f3.StringGrid1.Cell(c.col, ElementGridRow::Count), c.typed);
        EXPECT_EQ(f3.Composition.Text, c.composition);
        EXPECT_EQ(f3.Fragment.Text, "benzene_ring_d6");
        EXPECT_FALSE(d.ws.Form5.Window.Visible);
        EXPECT_EQ(d.FragmentRow(0), "benzene|6|6|0");  // the table changes only with Update
    }
}

TEST(CountInput, NotAnIntegerIsWrittenThenStopsWithTheDialogOpen) {
    LibraryData d;
    d.Open();
    TForm3& f3 = d.ws.Form3;
    form3::StringGrid1SelectCell(d.ws, 2, ElementGridRow::Count);
    form3::StringGrid1Click(d.ws);
    d.ws.Form5.Edit1.Text = "six";
    EXPECT_THROW(form5::OK1Click(d.ws), ConversionError);
    // The text reaches the cell before it is converted, so the cell keeps "six" after the throw.
    // Refreshing the composition and hiding the dialog come after the conversion, which is why
    // C6H6 still shows and the window stays open.
    EXPECT_EQ(f3.StringGrid1.Cell(2, ElementGridRow::Count), "six");
    EXPECT_EQ(f3.Composition.Text, "C6H6");
    EXPECT_TRUE(d.ws.Form5.Window.Visible);
}

TEST(CountInput, SelectionMovedToASymbolWritesNothing) {
    // Mend: the dialog is modeless; a count must not replace a symbol of the element grid, which
    // every composition text reads.
    LibraryData d;
    d.Load();
    TForm3& f3 = d.ws.Form3;
    f3.SpinEdit1.SetValue(1);
    form3::StringGrid1SelectCell(d.ws, 1, ElementGridRow::Count);
    form3::StringGrid1Click(d.ws);
    // The selection moves from the count to the symbol in the same column while the dialog is
    // open. OK goes by the selection at the moment it is pressed, not by the one the dialog was
    // opened for.
    form3::StringGrid1SelectCell(d.ws, 1, ElementGridRow::Symbol);
    d.ws.Form5.Edit1.Text = "3";
    form5::OK1Click(d.ws);
    EXPECT_EQ(f3.StringGrid1.Cell(1, ElementGridRow::Symbol), "C");
    EXPECT_EQ(d.platform.messages.size(), 1u);
    EXPECT_TRUE(d.ws.Form5.Window.Visible);
}

// ---------------------------------------------------------------- new group

struct NameCase {
    const char* typed;
    int messages;      // "Error:  Duplicated Definitions!" shown this often
    const char* file;  // the group created, or "" when refused
};

TEST(NewGroup, DuplicateNamesAndTheTxtRule) {
    // The examples of the group-creation description, with solvents.txt listed.
    const std::vector<NameCase> cases = {
        {"solvents", 1, ""},
        {"solvents.txt", 1, ""},
        {" solvents ", 1, ""},
        {"  solvents.txt\t", 1, ""},
        {"Solvents", 0, "Solvents.txt"},
        {"salts", 0, "salts.txt"},
        {" salts ", 0, "salts.txt"},
        {"Salts.TXT", 0, "Salts.TXT"},
        {"mytxt", 0, "mytxt"},
        {"", 0, ".txt"},
    };
    // The name is trimmed of blanks and tabs, then gets .txt unless it already ends in txt or TXT,
    // with or without a dot; so "mytxt" stays as it is and an empty name becomes ".txt". The
    // result is compared with the listed groups by exact case, so "Solvents" is no duplicate of
    // solvents.txt.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        LibraryData d;
        d.Load();
        form3::NewGroupClick(d.ws);
        d.ws.Form6.Edit1.Text = c.typed;
        const auto before = d.dir.list();
        form6::OK1Click(d.ws);
        // A vector built with a count of 0 is empty, so for accepted names this same comparison
        // proves that no message of any kind was shown.
        EXPECT_EQ(d.platform.messages,
                  std::vector<std::string>(c.messages, "Error:  Duplicated Definitions!"));
        if (std::string(c.file).empty()) {
            EXPECT_EQ(d.dir.list(), before);
            EXPECT_EQ(d.dir.read("Kestra.ini"), FixtureBytes("Kestra.ini"));
            EXPECT_EQ(d.ws.ngroup, 2);
            // A refusal leaves the box exactly as typed, outer blanks included; only an accepted
            // name is replaced by its trimmed form with the ending.
            EXPECT_EQ(d.ws.Form6.Edit1.Text, c.typed);
            EXPECT_TRUE(d.ws.Form6.Window.Visible);
        } else {
            // A new group is not an empty file: it holds one fragment with a zero count for each
            // of the three elements C, H and O, then the name, separated by tabs.
            EXPECT_EQ(d.dir.read(c.file), "0\t0\t0\tNewFragment\r\n");
            // The name is added at the end of the list, so the groups already there keep their
            // numbers and the new one becomes group 3.
            EXPECT_EQ(d.dir.read("Kestra.ini"), FixtureBytes("Kestra.ini") + c.file + "\r\n");
            EXPECT_EQ(d.ws.ngroup, 3);
            EXPECT_EQ(d.ws.groupf[3], c.file);
            EXPECT_EQ(d.ws.Form6.Edit1.Text, c.file);
            EXPECT_FALSE(d.ws.Form6.Window.Visible);
        }
    }
}

TEST(NewGroup, IsListedLoadedAndShownInThePickList) {
    LibraryData d;
    d.Load();
    TForm3& f3 = d.ws.Form3;
    d.ws.Form6.Edit1.Text = "salts";
    form6::OK1Click(d.ws);
    EXPECT_EQ(f3.SpinEdit1.MaxValue, 3);
    EXPECT_EQ(f3.SpinEdit1.Value(), 3);
    EXPECT_EQ(f3.Group.Text, "salts.txt");
    EXPECT_EQ(f3.StringGrid2.RowCount(), 1);
    EXPECT_EQ(d.FragmentRow(0), "NewFragment|0|0|0");
    EXPECT_EQ(f3.Fragment.Text, "NewFragment");
    // Elements with a count of 0 are left out of the text, so a fragment with no atoms has an
    // empty composition.
    EXPECT_EQ(f3.Composition.Text, "");
    form3::GroupClick(d.ws);
    ASSERT_EQ(d.ws.Form7.StringGrid1.RowCount(), 3);
    EXPECT_EQ(d.ws.Form7.StringGrid1.Cell(form7::GroupCol::File, 2), "salts.txt");
}

TEST(NewGroup, RefusesNamesThatWouldOverwriteOrEscapeTheDataFolder) {
    // Mend: every one of these would have overwritten an existing file or written outside the
    // data folder. Each is refused with one message and leaves folder, list and groups as they
    // were.
    struct Case {
        std::string typed;
        // An empty string is found in any message, so the case with the line break checks only
        // that one message appears, not what it names.
        std::string mentioned;  // the message names it
    };
    // This library only lends its folder name, from which the name of the file outside the data
    // folder is built. That makes it unlikely that such a file already exists and upsets the check
    // in the parent folder.
    LibraryData probe;
    const std::string escapee =
        std::filesystem::path(probe.dir.path()).filename().string() + "-escape";
    const std::vector<Case> cases = {
        {"elems", "elems.txt"},                // the element table, not a listed group
        {"abundances.txt", "abundances.txt"},  // the isotope table
        {"notes.txt", "notes.txt"},            // any other file
        {"archive", "archive.txt"},            // a folder
        {"../" + escapee, escapee},
        {"sub/inner", "sub/inner.txt"},
        {"back\\slash", "back\\slash.txt"},
        {"a..b", "a..b.txt"},
        {"two\r\nlines", ""},  // would add a second line to Kestra.ini
        {"NUL", "NUL.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        LibraryData d;
        d.Load();
        // These files and folders are made after Load, so the loaded group list knows nothing of
        // them; the refusal has to come from looking at the disk or at the name itself.
        d.dir.write("abundances.txt", "isotopes\r\n");
        d.dir.write("notes.txt", "keep me");
        std::filesystem::create_directory(d.dir.file("archive.txt"));
        // The folder must exist, or "sub/inner" would fail merely because there is nowhere to
        // write it, and the test would not show that the name is refused.
        std::filesystem::create_directory(d.dir.file("sub"));
        const auto before = d.dir.list();
        form3::NewGroupClick(d.ws);
        d.ws.Form6.Edit1.Text = c.typed;
        form6::OK1Click(d.ws);
        ASSERT_EQ(d.platform.messages.size(), 1u);
        EXPECT_NE(d.platform.messages[0].find(c.mentioned), std::string::npos)
            << d.platform.messages[0];
        EXPECT_EQ(d.dir.list(), before);
        EXPECT_TRUE(std::filesystem::is_empty(d.dir.file("sub")));
        // The listing compared above covers the data folder, so a file written one level higher
        // would show up only here.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(d.dir.path()).parent_path() /
                                             (escapee + ".txt")));
        EXPECT_EQ(d.dir.read("elems.txt"), FixtureBytes("elems.txt"));
        EXPECT_EQ(d.dir.read("abundances.txt"), "isotopes\r\n");
        EXPECT_EQ(d.dir.read("notes.txt"), "keep me");
        EXPECT_EQ(d.dir.read("Kestra.ini"), FixtureBytes("Kestra.ini"));
        EXPECT_EQ(d.ws.ngroup, 2);
        EXPECT_EQ(d.ws.groupf[3], "");
        EXPECT_EQ(d.ws.Form3.SpinEdit1.MaxValue, 2);
        EXPECT_TRUE(d.ws.Form6.Window.Visible);
    }
}

TEST(NewGroup, RefusesAHundredAndFirstGroup) {
    // Decision: groupf has 100 slots; the 101st group is refused with a message.
    LibraryData d;
    std::string list = "elems.txt\r\n";
    for (int i = 1; i <= 100; ++i) list += "g" + std::to_string(i) + ".txt\r\n";
    d.dir.write("Kestra.ini", list);
    // Only the first group gets a file. Load has to succeed with the other 99 merely listed, as it
    // shows group 1 and counts the rest.
    d.dir.write("g1.txt", "1\t0\t0\tcarbon\r\n");
    d.Load();
    ASSERT_EQ(d.ws.ngroup, 100);
    d.ws.Form6.Edit1.Text = "extra";
    form6::OK1Click(d.ws);
    ASSERT_EQ(d.platform.messages.size(), 1u);
    EXPECT_NE(d.platform.messages[0].find("100"), std::string::npos);
    EXPECT_FALSE(d.dir.exists("extra.txt"));
    EXPECT_EQ(d.dir.read("Kestra.ini"), list);
    EXPECT_EQ(d.ws.ngroup, 100);
}

TEST(NewGroup, FailedListAppendLeavesNoGroupFileAndNoGroup) {
    // Mend: the description counts the group before writing either file, so a failure left a
    // phantom group. Here the list fails at every step of its rewrite, and once by being missing.
    const FileOp ops[] = {FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Close,
                          FileOp::Rename};
    // Runs 0 to 4 each fail one operation from the array; run 5 lies past its end and removes the
    // list instead.
    for (int i = 0; i <= 5; ++i) {
        SCOPED_TRACE(i);
        ScopedFileFault fault;
        LibraryData d;
        d.Load();
        const std::string kestra = d.dir.file("Kestra.ini");
        if (i == 5) {
            std::filesystem::remove(kestra);
        } else {
            const FileOp failing = ops[i];
            fault.set([failing, kestra](FileOp op, const std::string& path) {
                // The path is matched by its beginning, so the fault also hits a file whose name
                // extends Kestra.ini, such as a temporary copy used for the rewrite. The group
                // file salts.txt does not match and can be written.
                if (op == failing && path.rfind(kestra, 0) == 0) throw InOutError("disk full");
            });
        }
        // Taken after the list is removed in run 5, so there the later comparison also requires
        // that no new Kestra.ini has been created.
        const auto before = d.dir.list();
        d.ws.Form6.Edit1.Text = "salts";
        form3::NewGroupClick(d.ws);
        EXPECT_THROW(form6::OK1Click(d.ws), InOutError);
        fault.clear();
        // Equal listings mean that salts.txt is gone again and that no temporary file of the
        // rewrite is left behind.
        EXPECT_EQ(d.dir.list(), before);
        if (i < 5) {
            EXPECT_EQ(d.dir.read("Kestra.ini"), FixtureBytes("Kestra.ini"));
        }
        EXPECT_EQ(d.ws.ngroup, 2);
        EXPECT_EQ(d.ws.groupf[3], "");
        EXPECT_EQ(d.ws.Form3.SpinEdit1.MaxValue, 2);
        EXPECT_EQ(d.ws.Form3.Group.Text, "solvents.txt");
        EXPECT_TRUE(d.ws.Form6.Window.Visible);
    }
}

TEST(NewGroup, FailedGroupFileLeavesTheListAlone) {
    for (FileOp failing : {FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Close}) {
        ScopedFileFault fault;
        LibraryData d;
        d.Load();
        const std::string group = d.dir.file("salts.txt");
        fault.set([failing, group](FileOp op, const std::string& path) {
            // Here the whole path must match, so only the group file fails. Writing the list would
            // succeed, so an unchanged Kestra.ini shows that the new name was not left in it.
            if (op == failing && path == group) throw InOutError("disk full");
        });
        const auto before = d.dir.list();
        d.ws.Form6.Edit1.Text = "salts";
        EXPECT_THROW(form6::OK1Click(d.ws), InOutError);
        fault.clear();
        EXPECT_EQ(d.dir.list(), before);
        EXPECT_EQ(d.dir.read("Kestra.ini"), FixtureBytes("Kestra.ini"));
        EXPECT_EQ(d.ws.ngroup, 2);
    }
}

TEST(NewGroup, CancelHidesAndKeepsTheTypedName) {
    LibraryData d;
    d.Load();
    form3::NewGroupClick(d.ws);
    d.ws.Form6.Edit1.Text = "draft";
    form6::CancelClick(d.ws);
    EXPECT_FALSE(d.ws.Form6.Window.Visible);
    EXPECT_EQ(d.ws.Form6.Edit1.Text, "draft");
    EXPECT_EQ(d.dir.list(),
              (std::vector<std::string>{"Kestra.ini", "elems.txt", "ligands.txt", "solvents.txt"}));
}

// A count that is not a whole number stops the fragment area's composition texts with the cell's
// place in front of the platform's text, so the chemist knows which count to mend.
TEST(CompositionText, ConversionErrorNamesTheCountsCell) {
    struct Case {
        const char* what;
        std::function<void(LibraryData&)> act;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"composition list of the fragment table",
         [](LibraryData& d) {
             // Cells are addressed by column, then row: column 2 is H, and row 0 is reported as
             // fragment 1 because the message counts from 1.
             d.ws.Form3.StringGrid2.SetCell(2, 0, "x");
             form3::CompositionClick(d.ws);
         },
         "Fragment table, fragment 1, H: 'x' is not a valid integer value"},
        {"count input dialog",
         [](LibraryData& d) {
             form3::StringGrid1SelectCell(d.ws, 2, ElementGridRow::Count);
             form3::StringGrid1Click(d.ws);
             d.ws.Form5.Edit1.Text = "six";
             form5::OK1Click(d.ws);
         },
         "Fragment editor, H: 'six' is not a valid integer value"},
        {"editor showing a fragment whose stored count is a typo",
         [](LibraryData& d) {
             d.ws.Form3.StringGrid2.SetCell(1, 0, "1.5");
             // Changing the stored cell does not touch the editor; this call copies the fragment
             // into it. The error therefore names the editor, although the bad count came from the
             // table.
             form3::SpinEdit2Change(d.ws);
         },
         "Fragment editor, C: '1.5' is not a valid integer value"},
        {"element without a symbol is named by its column",
         [](LibraryData& d) {
             // A blank symbol counts as none, so the message falls back to the column number,
             // "element 2". The count is emptied as well, because an error is needed and an empty
             // text is not an integer.
             d.ws.Form3.StringGrid1.SetCell(2, ElementGridRow::Symbol, " ");
             d.ws.Form3.StringGrid2.SetCell(2, 0, "");
             form3::CompositionClick(d.ws);
         },
         "Fragment table, fragment 1, element 2: '' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryData d;
        d.Open();
        try {
            c.act(d);
            ADD_FAILURE() << "no ConversionError";
        } catch (const ConversionError& e) {
            // The whole text is compared, which EXPECT_THROW could not do: the place of the cell
            // comes first, then the platform's own wording.
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
    }
}

}  // namespace
}  // namespace tess
