// What goes wrong with worksheets, and that nothing else goes wrong with it: a damaged or foreign
// file is refused with a message that names the file and the line, a worksheet that needs what the
// data set lacks says what is missing, and in every case the worksheet on the screen stays as it
// was. Saving never replaces one of the program's own data files, and a failing disk leaves the
// earlier file whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "FileFault.h"
#include "WorksheetSetup.h"
#include "core/Errors.h"
#include "core/TemporaryName.h"
#include "core/TextFile.h"

namespace tess {
namespace {

using namespace worksheettest;
using testing::TempDir;

const std::string kGood =
    "Tessaline worksheet 1\r\n"
    "line\t1\tC6H6\tbenzene\tsolvents.txt\t1\tC=6\tH=6\r\n"
    "line\t0.5\tH2O\twater\tsolvents.txt\t2\tH=2\tO=1\r\n"
    "fitting\t1\t3\r\n"
    "found-line\t2\tSelected\t10\r\n"
    "found-element\tC\t82.5\t-\t-\r\n"
    "isotope\t1\t1\ton\t75\t81\tno\r\n"
    "correlate\tno\r\n"
    "end\r\n";

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// A program with a worksheet of its own on the screen (one line of benzene at Scale 2), the
// message of an open that must fail, and whether the screen stayed as it was.
struct OpenAttempt {
    TempDir data;
    std::unique_ptr<Session> s;
    std::vector<std::string> screenBefore;
    OpenAttempt() {
        WriteDataSet(data);
        s = std::make_unique<Session>(data.path());
        Place(s->ws, {{"2", "C6H6", "benzene", 1, {"6", "6", "0"}}});
        form1::FoundMatching1Click(s->ws);
        s->ws.Form8.StringGrid2.SetCell(form8::ElementCol::FirstFound, 1, "91");
        screenBefore = Screen(s->ws);
    }
    std::string Fail(const std::string& path) {
        WorksheetDocument doc;
        StartDocument(s->ws, doc);
        ScriptedDialogs dialogs;
        try {
            OpenWorksheetPath(s->ws, doc, dialogs, path);
        } catch (const PlatformError& e) {
            EXPECT_TRUE(doc.path.empty());
            return e.what();
        }
        ADD_FAILURE() << "opened " << path;
        return {};
    }
};

TEST(WorksheetOpenFailure, DamagedOrForeignFilesNameFileAndLineAndChangeNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> said;  // parts of the message besides the file name
    } cases[] = {
        {"empty", "", {"line 1", "empty"}},
        {"not a worksheet",
         "Symbol\tC\tH\r\nWeight\t12\t1\r\n",
         {"line 1", "not a Tessaline worksheet"}},
        {"newer version",
         Replace(kGood, "worksheet 1", "worksheet 2"),
         {"line 1", "version 2", "a newer Tessaline wrote it"}},
        {"version 0 is no newer one",
         Replace(kGood, "worksheet 1", "worksheet 0"),
         {"line 1", "the file is damaged"}},
        {"a version that is no number is no newer one",
         Replace(kGood, "worksheet 1", "worksheet 1b"),
         {"line 1", "\"Tessaline worksheet 1b\"", "the file is damaged"}},
        {"negative Scale",
         Replace(kGood, "0.5\tH2O", "-0.5\tH2O"),
         {"line 3", "the Scale -0.5 is negative"}},
        {"negative count", Replace(kGood, "H=2", "H=-2"), {"line 3", "count -2 of H is negative"}},
        {"a fragment name of 4 MB",
         Replace(kGood, "benzene", std::string(4 * 1024 * 1024, 'b')),
         {"line 2", "fragment name is 4194304 characters long; at most 300"}},
        {"a fragment beyond its group",
         Replace(kGood, "solvents.txt\t2", "solvents.txt\t999999"),
         {"line 3", "fragment 999999 of the group file \"solvents.txt\", which holds 2 fragments",
          "Nothing was changed"}},
        {"cut short between records",
         kGood.substr(0, kGood.find("isotope")),
         {"line 7", "cut short"}},
        {"cut short in a record", kGood.substr(0, kGood.find("\tH=2")), {"line 4", "cut short"}},
        {"cut short in a number",
         kGood.substr(0, kGood.find(".5\tH2O")),
         {"line 3", "fields where 6 are needed"}},
        {"scale does not convert",
         Replace(kGood, "0.5\tH2O", "0,5\tH2O"),
         {"line 3", "number \"0,5\" does not convert"}},
        {"infinite scale",
         Replace(kGood, "0.5\tH2O", "inf\tH2O"),
         {"line 3", "\"inf\" does not convert"}},
        {"scale beyond a double",
         Replace(kGood, "0.5\tH2O", "1e999\tH2O"),
         {"line 3", "does not convert"}},
        {"count not whole", Replace(kGood, "H=2", "H=2.5"), {"line 3", "count \"2.5\" of H"}},
        {"count without symbol", Replace(kGood, "H=2", "2"), {"line 3", "not Symbol=count"}},
        {"element counted twice", Replace(kGood, "O=1", "H=1"), {"line 3", "H is counted twice"}},
        {"too few fields",
         Replace(kGood, "line\t0.5\tH2O\twater\tsolvents.txt\t2\tH=2\tO=1", "line\t0.5\tH2O"),
         {"line 3", "3 fields where 6 are needed"}},
        {"found values of a line that is not there",
         Replace(kGood, "found-line\t2", "found-line\t3"),
         {"line 5", "formula line 3"}},
        {"too few found values",
         Replace(kGood, "82.5\t-\t-", "82.5\t-"),
         {"line 6", "4 fields where 5 are needed"}},
        {"bad found value",
         Replace(kGood, "82.5", "82.5%"),
         {"line 6", "\"82.5%\" does not convert"}},
        {"unknown record",
         Replace(kGood, "correlate\tno", "colour\tblue"),
         {"line 8", "unknown record \"colour\""}},
        {"more after the end",
         kGood + "line\t1\tH2O\twater\t-\t-\tH=2\r\n",
         {"line 10", "after the end"}},
        {"control character",
         Replace(kGood, "benzene", "ben\x1bzene"),
         {"line 2", "control character"}},
        {"bad switch",
         Replace(kGood, "\ton\t", "\tmaybe\t"),
         {"line 7", "\"maybe\" where on or off"}},
        {"charge not whole",
         Replace(kGood, "isotope\t1", "isotope\t1.5"),
         {"line 7", "charge \"1.5\""}},
        {"lone backslash", Replace(kGood, "benzene", "benzene\\"), {"line 2", "lone backslash"}},
        {"binary garbage",
         std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         {"line 1", "not a Tessaline worksheet"}},
        {"element the table lacks",
         Replace(Replace(kGood, "O=1", "O=1\tFe=1"), "found-element\tC", "found-element\tRu"),
         {"the elements Fe, Ru are not in the element table \"elems.txt\"", "Nothing was changed"}},
        {"group file not listed",
         Replace(kGood, "solvents.txt\t2", "ligands.txt\t2"),
         {"the group file \"ligands.txt\" is not listed in Kestra.ini", "Nothing was changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAttempt a;
        a.data.write("bad.tessaline", c.bytes);
        const std::string path = a.data.file("bad.tessaline");
        const std::string msg = a.Fail(path);
        EXPECT_NE(msg.find("\"" + path + "\""), std::string::npos) << msg;
        for (const std::string& part : c.said) EXPECT_NE(msg.find(part), std::string::npos) << msg;
        EXPECT_EQ(Differences(Screen(a.s->ws), a.screenBefore), "");
    }
}

// Line ends of other systems and an editor's trailing blanks read as the worksheet they are.
TEST(WorksheetOpen, OtherLineEndsAndTrailingBlanksReadAlike) {
    auto crOnly = [](std::string s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i)
            if (!(s[i] == '\n' && i > 0 && s[i - 1] == '\r')) out += s[i];
        return out;
    };
    auto lfOnly = [](std::string s) {
        std::erase(s, '\r');
        return s;
    };
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"CR LF", kGood},
        {"CR only", crOnly(kGood)},
        {"LF only", lfOnly(kGood)},
        {"a blank after the header", Replace(kGood, "worksheet 1\r\n", "worksheet 1 \r\n")},
        {"a tab after the header", Replace(kGood, "worksheet 1\r\n", "worksheet 1\t\r\n")},
        {"blanks after records, CR only",
         crOnly(Replace(Replace(kGood, "end\r\n", "end  \r\n"), "\tno\r\n", "\tno \r\n"))},
    };
    TempDir data;
    WriteDataSet(data);
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        data.write("w.tessaline", bytes);
        Session s(data.path());
        Open(s.ws, data.file("w.tessaline"));
        if (expected.empty()) expected = Screen(s.ws);
        EXPECT_EQ(Differences(Screen(s.ws), expected), "");
        EXPECT_EQ(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Name, 2), "water");
    }
}

TEST(WorksheetOpenFailure, FilesThatAreNoWorksheetFilesAtAll) {
    OpenAttempt a;
    // A hundred megabytes of garbage is refused by its size before anything is read.
    const std::string huge = a.data.file("huge.tessaline");
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 100LL * 1024 * 1024), 0);
        ::close(fd);
    }
    const std::string fifo = a.data.file("pipe.tessaline");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string path;
        const char* said;
    } cases[] = {{huge, "larger than 16 MB"},
                 {fifo, "not a plain file"},
                 {a.data.path(), "not a plain file"},
                 {a.data.file("missing.tessaline"), "No such file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string msg = a.Fail(c.path);
        EXPECT_NE(msg.find("\"" + c.path + "\""), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.said), std::string::npos) << msg;
        EXPECT_EQ(Differences(Screen(a.s->ws), a.screenBefore), "");
    }
}

// A recalculation that fails (an element of the formula without an atomic weight in this table)
// puts the old worksheet back whole.
TEST(WorksheetOpenFailure, FailedRecalculationPutsTheOldWorksheetBack) {
    OpenAttempt a;
    a.data.write("w.tessaline", kGood);
    a.data.write("elems.txt", "Symbol\tC\tH\tO\r\nWeight\t12.011\t1.008\r\n");
    a.s->ws.Form1.StringGrid2.SetCell(3, form1::ElementRow::Weight,
                                      "");  // as a reload of that table leaves it
    a.screenBefore = Screen(a.s->ws);
    const std::string msg = a.Fail(a.data.file("w.tessaline"));
    EXPECT_FALSE(msg.empty());
    EXPECT_EQ(Differences(Screen(a.s->ws), a.screenBefore), "");
}

// ---------------------------------------------------------------------------------------------
// Saving

struct SaveAttempt {
    TempDir data;
    std::unique_ptr<Session> s;
    WorksheetDocument doc;
    ScriptedDialogs dialogs;
    SaveAttempt() {
        WriteDataSet(data);
        data.write("abundances.txt", "not read here\r\n");
        s = std::make_unique<Session>(data.path());
        StartDocument(s->ws, doc);
        Place(s->ws, WorkedExample());
    }
    std::string SaveAs(const std::string& path) {
        dialogs.saveNames = {path};
        try {
            SaveAsClick(s->ws, doc, dialogs);
        } catch (const PlatformError& e) {
            return e.what();
        }
        return {};
    }
};

TEST(WorksheetSaveFailure, NeverOverTheProgramsOwnDataFiles) {
    SaveAttempt a;
    ASSERT_EQ(::symlink(a.data.file("elems.txt").c_str(), a.data.file("link.tessaline").c_str()),
              0);
    for (const char* name :
         {"Kestra.ini", "elems.txt", "solvents.txt", "abundances.txt", "link.tessaline"}) {
        SCOPED_TRACE(name);
        const std::string before = a.data.read(name);
        const std::string msg = a.SaveAs(a.data.file(name));
        EXPECT_NE(msg.find("one of Tessaline's own data files"), std::string::npos) << msg;
        EXPECT_NE(msg.find(a.data.file(name)), std::string::npos) << msg;
        EXPECT_EQ(a.data.read(name), before);
        EXPECT_TRUE(HasUnsavedChanges(a.s->ws, a.doc));
        EXPECT_TRUE(a.doc.path.empty());
    }
}

TEST(WorksheetSaveFailure, FailingDiskAtEachStepLeavesTheEarlierFileWhole) {
    SaveAttempt a;
    const std::string path = a.data.file("w.tessaline");
    ASSERT_EQ(a.SaveAs(path), "");
    const std::string earlier = a.data.read("w.tessaline");
    a.s->ws.Form1.StringGrid1.SetCell(form1::FormulaCol::Scale, 2, "0.75");
    for (FileOp op : {FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Close, FileOp::Rename}) {
        SCOPED_TRACE(static_cast<int>(op));
        std::string msg;
        {
            tess::testing::ScopedFileFault fault([op](FileOp at, const std::string&) {
                if (at == op) throw InOutError("No space left on device");
            });
            try {
                SaveClick(a.s->ws, a.doc, a.dialogs);
            } catch (const PlatformError& e) {
                msg = e.what();
            }
        }
        EXPECT_NE(msg.find(path), std::string::npos) << msg;
        EXPECT_EQ(a.data.read("w.tessaline"), earlier);
        EXPECT_TRUE(HasUnsavedChanges(a.s->ws, a.doc));
        EXPECT_EQ(a.data.list(),
                  (std::vector<std::string>{"Kestra.ini", "abundances.txt", "elems.txt",
                                            "solvents.txt", "w.tessaline"}));
    }
    // The folder has gone: the message says so and the worksheet keeps its changes.
    const std::string msg = a.SaveAs(a.data.file("gone/w.tessaline"));
    EXPECT_NE(msg.find("No such file or directory"), std::string::npos) << msg;
    EXPECT_TRUE(HasUnsavedChanges(a.s->ws, a.doc));
}

// Another program saving the same worksheet at the same time, and a program killed in the middle
// of saving: whatever is on the disk is one whole worksheet that opens.
TEST(WorksheetSaveFailure, ConcurrentAndKilledSavesLeaveAWholeWorksheet) {
    SaveAttempt a;
    const std::string path = a.data.file("w.tessaline");
    ASSERT_EQ(a.SaveAs(path), "");
    const std::string mine = a.doc.savedText;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        Session other(a.data.path());
        Place(other.ws, {{"3", "H2O", "water", 2, {"0", "2", "1"}}});
        const std::string text = WriteWorksheet(CaptureWorksheet(other.ws));
        for (int i = 0;; ++i) {
            WriteWorksheetFile(other.ws, path, text);
            if (i == 20) (void)!::write(ready[1], "x", 1);
        }
    }
    ::close(ready[1]);
    char x;
    ASSERT_EQ(::read(ready[0], &x, 1), 1);
    for (int i = 0; i < 50; ++i) WriteWorksheetFile(a.s->ws, path, mine);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);

    const std::string onDisk = a.data.read("w.tessaline");
    EXPECT_NO_THROW(ReadWorksheet(onDisk, path));
    Session reader(a.data.path());
    Open(reader.ws, path);
}

// Two windows on one worksheet: B (another process) saves, then A saves. A is asked before B's
// work is replaced, as for group files.
TEST(WorksheetTwoWindows, SaveOfAWorksheetChangedOnDiskAsksOverwriteReloadOrCancel) {
    struct Case {
        const char* name;
        std::optional<int> answer;  // none: the question closed
        const char* fileHolds;      // whose Scale the file holds at the end: A's 2, B's 3
        const char* screenScale;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"Overwrite", 0, "2", "2", true},
        {"Reload", 1, "3", "3", false},
        {"Cancel", 2, "3", "2", false},
        {"closed", std::nullopt, "3", "2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        WriteDataSet(data);
        const std::string path = data.file("shared.tessaline");
        {
            Session first(data.path());
            Place(first.ws, {{"1", "C6H6", "benzene", 1, {"6", "6", "0"}}});
            SaveNew(first.ws, path);
        }
        Session a(data.path());
        WorksheetDocument doc;
        StartDocument(a.ws, doc);
        ScriptedDialogs dialogs;
        ASSERT_TRUE(OpenWorksheetPath(a.ws, doc, dialogs, path));
        // B: another Tessaline opens the same worksheet, changes the Scale to 3 and saves.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 1;
            try {
                Session b(data.path());
                WorksheetDocument bdoc;
                StartDocument(b.ws, bdoc);
                ScriptedDialogs bdialogs;
                OpenWorksheetPath(b.ws, bdoc, bdialogs, path);
                b.ws.Form1.StringGrid1.SetCell(form1::FormulaCol::Scale, 1, "3");
                form1::Calculate1Click(b.ws);
                rc = SaveClick(b.ws, bdoc, bdialogs) && b.platform.questions.empty() ? 0 : 2;
            } catch (...) {
                rc = 3;
            }
            ::_exit(rc);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // A changes the Scale to 2 and saves.
        a.ws.Form1.StringGrid1.SetCell(form1::FormulaCol::Scale, 1, "2");
        form1::Calculate1Click(a.ws);
        if (c.answer) a.platform.askAnswers.push_back(*c.answer);
        EXPECT_EQ(SaveClick(a.ws, doc, dialogs), c.saved);
        ASSERT_EQ(a.platform.questions.size(), 1u);
        EXPECT_NE(a.platform.questions[0].find("\"shared.tessaline\" has changed on disk"),
                  std::string::npos)
            << a.platform.questions[0];
        EXPECT_EQ(a.platform.questionButtons[0],
                  (std::vector<std::string>{"Overwrite", "Reload", "Cancel"}));
        EXPECT_NE(data.read("shared.tessaline")
                      .find(std::string("line\t") + c.fileHolds + "\tC6H6\tbenzene"),
                  std::string::npos);
        EXPECT_EQ(a.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 1), c.screenScale);
        EXPECT_EQ(HasUnsavedChanges(a.ws, doc), !c.saved && std::string(c.name) != "Reload");
        // Saved or reloaded, the next Save asks no more unless the file changes again.
        a.platform.askAnswers.clear();
        SaveClick(a.ws, doc, dialogs);
        EXPECT_EQ(a.platform.questions.size(),
                  c.saved || std::string(c.name) == "Reload" ? 1u : 2u);
    }
}

// A name of the temporaries' form is never saved: the next save into the folder could remove it.
TEST(WorksheetSaveFailure, ANameOfTheTemporariesFormIsRefused) {
    SaveAttempt a;
    const std::string name = TemporaryNameStem() + "ABCDEF.tmp";
    const std::string msg = a.SaveAs(a.data.file(name));
    EXPECT_NE(msg.find("the names Tessaline gives its temporary files"), std::string::npos) << msg;
    EXPECT_FALSE(a.data.exists(name));
    EXPECT_TRUE(a.doc.path.empty());
    EXPECT_TRUE(HasUnsavedChanges(a.s->ws, a.doc));
}

// Runs `body` in a forked child that says when it is ready and then waits to be released (and
// runs `atRelease`) or killed: another program, or another Tessaline, in the middle of something.
class ChildProcess {
  public:
    explicit ChildProcess(const std::function<bool()>& body,
                          const std::function<void()>& atRelease = {}) {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!body()) ::_exit(2);
            (void)!::write(ready_[1], "r", 1);
            char c;
            (void)!::read(release_[0], &c, 1);
            if (atRelease) atRelease();
            ::_exit(0);
        }
        char c;
        started_ = pid_ > 0 && ::read(ready_[0], &c, 1) == 1;
    }
    ~ChildProcess() {
        Release();
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) ::close(fd);
    }
    bool Started() const { return started_; }
    // Lets it end by itself; returns whether it ended well.
    bool Release() {
        if (pid_ <= 0) return false;
        (void)!::write(release_[1], "x", 1);
        return Reap();
    }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        Reap();
    }

  private:
    bool Reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
    bool started_ = false;
};

// The clean-up of temporaries removes only what this program left behind: a file of the user's
// that looks like one (".tess-ABC123.tmp", a worksheet saved under such a name) survives every
// save into its folder, a temporary of a writer killed mid-write goes at the next save, and one
// of a writer still at work stays.
TEST(WorksheetSave, CleanUpRemovesOnlyTheTemporariesOfKilledWriters) {
    SaveAttempt a;
    TempDir ws3;
    ws3.write(".tess-ABC123.tmp", "precious\n");
    // A worksheet the user has named like a temporary.
    ASSERT_EQ(a.SaveAs(ws3.file(".tess-QWERTY.tmp")), "");
    const std::string worksheet = ws3.read(".tess-QWERTY.tmp");
    ASSERT_NE(worksheet.find("Tessaline worksheet"), std::string::npos);

    static PendingFile* writing = nullptr;
    ChildProcess live(
        [&] {
            writing = new PendingFile(ws3.file("third.tessaline"));
            writing->Write("being written");
            return true;
        },
        [] { delete writing; });
    ASSERT_TRUE(live.Started());
    // A writer killed in the middle of its write (after the live one started, as every new
    // write removes what a killed one left).
    ChildProcess killed([&] {
        static PendingFile* leftOpen = nullptr;
        leftOpen = new PendingFile(ws3.file("other.tessaline"));
        leftOpen->Write(std::string(100000, 'k'));
        return true;
    });
    ASSERT_TRUE(killed.Started());
    killed.Kill();
    std::vector<std::string> temporaries;
    for (const std::string& n : ws3.list())
        if (IsTemporaryName(n)) temporaries.push_back(n);
    ASSERT_EQ(temporaries.size(), 2u) << "each writer has its temporary";

    ASSERT_EQ(a.SaveAs(ws3.file("mine.tessaline")), "");
    EXPECT_EQ(a.doc.path, ws3.file("mine.tessaline"));
    EXPECT_EQ(ws3.read(".tess-ABC123.tmp"), "precious\n");
    EXPECT_EQ(ws3.read(".tess-QWERTY.tmp"), worksheet);
    std::vector<std::string> left;
    for (const std::string& n : ws3.list())
        if (IsTemporaryName(n)) left.push_back(n);
    ASSERT_EQ(left.size(), 1u) << "the killed writer's temporary is gone, the live one's stays";
    // The live writer's is the one that stays: it ends by removing its own.
    EXPECT_TRUE(live.Release());
    EXPECT_EQ(ws3.list(),
              (std::vector<std::string>{".tess-ABC123.tmp", ".tess-QWERTY.tmp", "mine.tessaline"}));
    // And the next save of the worksheet itself keeps them all too.
    ASSERT_TRUE(SaveClick(a.s->ws, a.doc, a.dialogs));
    EXPECT_EQ(ws3.read(".tess-ABC123.tmp"), "precious\n");
    EXPECT_EQ(ws3.read(".tess-QWERTY.tmp"), worksheet);
}

// A desktop whose pauses let something happen elsewhere meanwhile.
struct PausingPlatform : testing::RecordingPlatform {
    std::function<void()> duringPause;
    void Sleep(int milliseconds) override {
        RecordingPlatform::Sleep(milliseconds);
        if (duringPause) duringPause();
    }
};

// Another program holds the worksheet locked (flock -x file.tessaline sleep 25): Save waits
// with a message and Cancel instead of freezing the window, and gives up after half a minute.
// Whichever way it ends, nothing is lost.
TEST(WorksheetSave, AWorksheetLockedByAnotherProgramIsWaitedForWithCancel) {
    struct Case {
        const char* name;
        long long cancelAtCall;  // 0: never
        int releaseAfterPauses;  // 0: never
        const char* message;     // part of the message, "" when saved
    };
    const std::vector<Case> cases = {
        {"cancelled at once", 1, 0, "Cancelled. Nothing was saved"},
        {"cancelled after a few seconds", 30, 0, "Cancelled. Nothing was saved"},
        {"never released", 0, 0, "is locked by another program, which has held it for 30 seconds"},
        {"released meanwhile", 0, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        WriteDataSet(data);
        PausingPlatform p;
        Workspace ws(p, data.path());
        LazyLoadGuard(ws);
        WorksheetDocument doc;
        StartDocument(ws, doc);
        Place(ws, WorkedExample());
        const std::string path = data.file("file.tessaline");
        ScriptedDialogs dialogs;
        dialogs.saveNames = {path};
        ASSERT_TRUE(SaveAsClick(ws, doc, dialogs));
        const std::string before = data.read("file.tessaline");
        Place(ws, {{"2", "C6H6", "benzene", 1, {"6", "6", "0"}}});
        ASSERT_TRUE(HasUnsavedChanges(ws, doc));

        ChildProcess holder([&] {
            const int fd = ::open(path.c_str(), O_RDONLY);
            return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        });
        ASSERT_TRUE(holder.Started());
        p.cancelAtCall = c.cancelAtCall;
        p.duringPause = [&] {
            if (c.releaseAfterPauses && static_cast<int>(p.sleeps.size()) == c.releaseAfterPauses)
                holder.Release();
        };
        std::string message;
        bool saved = false;
        try {
            saved = SaveClick(ws, doc, dialogs);
        } catch (const PlatformError& e) {
            message = e.what();
        }
        p.duringPause = nullptr;
        EXPECT_GE(p.keepGoingCalls, 1) << "the wait is shown";
        EXPECT_NE(p.progressWhat.find("Waiting for another program"), std::string::npos)
            << p.progressWhat;
        EXPECT_EQ(p.progressDoneCalls, 1);
        if (std::string(c.message).empty()) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(saved);
            EXPECT_FALSE(HasUnsavedChanges(ws, doc));
            EXPECT_NE(data.read("file.tessaline"), before);
            EXPECT_EQ(static_cast<int>(p.sleeps.size()), c.releaseAfterPauses);
        } else {
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_NE(message.find("\"file.tessaline\""), std::string::npos) << message;
            EXPECT_FALSE(saved);
            EXPECT_TRUE(HasUnsavedChanges(ws, doc)) << "the changes are still to save";
            EXPECT_EQ(data.read("file.tessaline"), before) << "the file is as it was";
            EXPECT_EQ(doc.path, path);
            long long waited = 0;
            for (int ms : p.sleeps) waited += ms;
            EXPECT_LE(waited, 30000);
            if (c.cancelAtCall == 0) {
                EXPECT_EQ(waited, 30000);
            }
        }
        for (const std::string& n : data.list()) EXPECT_FALSE(IsTemporaryName(n)) << n;
        // Released, the same Save goes through.
        holder.Release();
        p.cancelAtCall = 0;
        if (!saved) {
            EXPECT_TRUE(SaveClick(ws, doc, dialogs));
            EXPECT_FALSE(HasUnsavedChanges(ws, doc));
        }
    }
}

}  // namespace
}  // namespace tess
