// The undo history takes each command's state whole; a command that changed nothing is told by
// its tables' revisions and leaves no entry. What is taken back must always be the state the
// command began with, also when the tables or fields changed between commands (a file loaded, a
// view that wrote a cell) and the history could be tempted to start from the state it kept last.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Recording.h"
#include "app/Undo.h"
#include "app/Workspace.h"

namespace tess {
namespace {

using testing::RecordingPlatform;
using testing::TempDir;

struct History {
    RecordingPlatform platform;
    TempDir dir;
    Workspace ws{platform, dir.path()};
    UndoHistory undo;

    void command(const std::function<void()>& change) {
        undo.Begin(ws);
        change();
        undo.End(ws);
    }
    void takeBack() {
        undo.Begin(ws);
        undo.Undo(ws);
        undo.End(ws);
    }
    CellGrid& formula() { return ws.Form1.StringGrid1; }
    CellGrid& found() { return ws.Form8.StringGrid1; }
};

TEST(UndoHistory, ACommandThatChangesNothingLeavesNoEntry) {
    History h;
    h.command([] {});
    h.command([] {});
    EXPECT_FALSE(h.undo.CanUndo());
    // Writing a cell's own text again is no change either.
    h.command([&] { h.formula().SetCell(2, 1, h.formula().Cell(2, 1)); });
    EXPECT_FALSE(h.undo.CanUndo());
    h.command([&] { h.formula().SetCell(2, 1, "benzene"); });
    ASSERT_TRUE(h.undo.CanUndo());
    h.takeBack();
    EXPECT_EQ(h.formula().Cell(2, 1), "");
}

struct BetweenCase {
    const char* what;
    std::function<void(History&)> between;     // done outside any command
    std::function<void(const History&)> kept;  // still true after the next command is undone
};

TEST(UndoHistory, TakesBackTheStateTheCommandBeganWith) {
    const std::vector<BetweenCase> cases = {
        {"a formula cell", [](History& h) { h.formula().SetCell(2, 1, "water"); },
         [](const History& h) { EXPECT_EQ(h.ws.Form1.StringGrid1.Cell(2, 1), "water"); }},
        {"a found value in the fitting window", [](History& h) { h.found().SetCell(1, 1, "42.1"); },
         [](const History& h) { EXPECT_EQ(h.ws.Form8.StringGrid1.Cell(1, 1), "42.1"); }},
        {"a table's size", [](History& h) { h.formula().SetRowCount(4); },
         [](const History& h) { EXPECT_EQ(h.ws.Form1.StringGrid1.RowCount(), 4); }},
        {"the weight field, no table", [](History& h) { h.ws.Form1.Weight.Text = "78.11"; },
         [](const History& h) { EXPECT_EQ(h.ws.Form1.Weight.Text, "78.11"); }},
        {"the formula weight, no text", [](History& h) { h.ws.fw = 78.11; },
         [](const History& h) { EXPECT_EQ(h.ws.fw, 78.11); }},
        {"a table replaced by a copy of what it held before",
         [](History& h) {
             CellGrid old = h.formula();
             h.formula().SetCell(0, 1, "2");
             h.formula() = old;
             h.formula().SetCell(1, 1, "C6H6");
         },
         [](const History& h) { EXPECT_EQ(h.ws.Form1.StringGrid1.Cell(1, 1), "C6H6"); }},
        {"a table changed and put back by a copy of what it held",
         [](History& h) {
             CellGrid old = h.formula();
             h.formula().SetCell(2, 1, "water");
             h.formula() = old;
         },
         [](const History& h) { EXPECT_EQ(h.ws.Form1.StringGrid1.Cell(2, 1), ""); }},
    };
    for (const BetweenCase& c : cases) {
        SCOPED_TRACE(c.what);
        History h;
        h.command([] {});  // kept as the state to start from
        c.between(h);
        h.command([] {});
        h.command([&] { h.formula().SetCell(0, 1, "3"); });
        ASSERT_TRUE(h.undo.CanUndo());
        h.takeBack();
        EXPECT_EQ(h.formula().Cell(0, 1), "");
        c.kept(h);
    }
}

}  // namespace
}  // namespace tess
