// Loading the configuration list, the element table and the group files: the formats' edge
// cases, and what each failure leaves behind. Files are written byte for byte into a scratch
// folder, so that line ends are exactly what the case says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Recording.h"
#include "app/Initialize.h"
#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/TextFile.h"

namespace tess {
namespace {

using form1::ElementRow;
using ::testing::AllOf;
using ::testing::HasSubstr;
using testing::RecordingPlatform;
using testing::TempDir;

std::vector<std::string> row(const CellGrid& g, int r, int from = 0) {
    std::vector<std::string> out;
    for (int k = from; k < g.ColCount(); ++k) out.push_back(g.Cell(k, r));
    return out;
}

// Runs fn and returns the text of the InOutError it throws ("" and a test failure otherwise).
template <class Fn>
std::string inOutErrorOf(Fn fn) {
    try {
        fn();
    } catch (const InOutError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no InOutError";
    return "";
}

const char* const kCH = "Symbol\tC\tH\r\nWeight\t12.011\t1.008\r\n";

// The small data set in tests/fixtures/data/small: four elements, two groups, CR LF throughout.
TEST(Initialize1Click, LoadsTheSmallFixtureSet) {
    RecordingPlatform p;
    Workspace ws(p, TESSALINE_FIXTURES_DIR "/data/small");
    LazyLoadGuard(ws);

    EXPECT_EQ(ws.init_check, 1);
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(ws.Form1.Memo1,
              (std::vector<std::string>{"elems.txt", "solvents.txt", "ligands.txt"}));
    EXPECT_EQ(ws.elemsfile, "elems.txt");
    EXPECT_EQ(ws.nelem, 4);
    const CellGrid& el = ws.Form1.StringGrid2;
    EXPECT_EQ(el.ColCount(), 5);
    EXPECT_EQ(el.RowCount(), 3);
    EXPECT_EQ(row(el, 0), (std::vector<std::string>{"", "1", "2", "3", "4"}));
    EXPECT_EQ(row(el, 1), (std::vector<std::string>{"Symbol", "C", "H", "N", "O"}));
    EXPECT_EQ(row(el, 2),
              (std::vector<std::string>{"Weight", "12.011", "1.008", "14.007", "15.999"}));
    EXPECT_EQ(ws.Form1.StringGrid3.ColCount(), 5);
    EXPECT_EQ(ws.Form1.StringGrid4.ColCount(), 5);
    EXPECT_EQ(ws.Form1.StringGrid3.RowCount(), 2);  // rows belong to the formula
    EXPECT_EQ(row(ws.Form3.StringGrid1, 0), row(el, 0));
    EXPECT_EQ(row(ws.Form3.StringGrid1, 1), row(el, 1));

    EXPECT_EQ(ws.ngroup, 2);
    EXPECT_EQ(ws.groupf[1], "solvents.txt");
    EXPECT_EQ(ws.groupf[2], "ligands.txt");
    EXPECT_EQ(ws.groupf[3], "");
    EXPECT_EQ(ws.Form3.SpinEdit1.MinValue, 1);
    EXPECT_EQ(ws.Form3.SpinEdit1.MaxValue, 2);
    EXPECT_EQ(ws.Form3.SpinEdit1.Value(), 1);
    EXPECT_EQ(ws.Form3.Group.Text, "solvents.txt");

    const CellGrid& fr = ws.Form3.StringGrid2;
    EXPECT_EQ(fr.RowCount(), 3);
    EXPECT_EQ(fr.ColCount(), 5);
    EXPECT_EQ(row(fr, 0), (std::vector<std::string>{"water", "0", "2", "0", "1"}));
    EXPECT_EQ(row(fr, 1), (std::vector<std::string>{"acetonitrile", "2", "3", "1", "0"}));
    EXPECT_EQ(row(fr, 2), (std::vector<std::string>{"benzene", "6", "6", "0", "0"}));
    EXPECT_EQ(ws.Form3.SpinEdit2.MaxValue, 3);

    // Loaded once: the guard does not read the files again.
    ws.Form3.Group.Text = "changed";
    LazyLoadGuard(ws);
    EXPECT_EQ(ws.Form3.Group.Text, "changed");
}

// The shipped data set goes through the loader as it is: 118 elements, D and T, and every listed
// group reads without a malformed line.
TEST(Initialize1Click, LoadsTheShippedDataSetAndEveryGroup) {
    const std::string dir = TESSALINE_DATAFILES_DIR;
    if (!FileExists(JoinPath(dir, "Kestra.ini"))) GTEST_SKIP() << "no shipped data set";
    RecordingPlatform p;
    Workspace ws(p, dir);
    LazyLoadGuard(ws);
    EXPECT_EQ(ws.nelem, 120);
    EXPECT_EQ(ws.Form1.StringGrid2.Cell(1, ElementRow::Symbol), "H");
    EXPECT_EQ(ws.Form1.StringGrid2.Cell(118, ElementRow::Symbol), "Og");
    EXPECT_EQ(ws.Form1.StringGrid2.Cell(119, ElementRow::Symbol), "D");
    EXPECT_EQ(ws.Form1.StringGrid2.Cell(120, ElementRow::Symbol), "T");
    ASSERT_GE(ws.ngroup, 1);
    for (int g = 1; g <= ws.ngroup; ++g) {
        SCOPED_TRACE(ws.groupf[g]);
        LoadGroupFile(ws, ws.groupf[g]);
        const CellGrid& fr = ws.Form3.StringGrid2;
        EXPECT_GT(fr.RowCount(), 0);
        for (int r = 0; r < fr.RowCount(); ++r)
            EXPECT_FALSE(fr.Cell(form3::FragmentCol::Name, r).empty()) << "row " << r;
    }
}

struct ConfigCase {
    const char* name;
    std::string kestra;
    int ngroup;
    std::vector<std::string> groupf;  // slots 1 .. ngroup
};

// The configuration list is taken line by line exactly as written; its final line end does not
// make a further group.
TEST(Initialize1Click, ConfigurationListLines) {
    const std::vector<ConfigCase> cases = {
        {"CR LF on the last line", "elems.txt\r\ng1.txt\r\ng2.txt\r\n", 2, {"g1.txt", "g2.txt"}},
        {"no line end on the last line", "elems.txt\r\ng1.txt\r\ng2.txt", 2, {"g1.txt", "g2.txt"}},
        {"LF only", "elems.txt\ng1.txt\ng2.txt\n", 2, {"g1.txt", "g2.txt"}},
        {"blank line is a group of empty name",
         "elems.txt\r\ng1.txt\r\n\r\ng2.txt\r\n",
         3,
         {"g1.txt", "", "g2.txt"}},
        {"names are not trimmed", "elems.txt\r\ng1.txt\r\n g2.txt \r\n", 2, {"g1.txt", " g2.txt "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("Kestra.ini", c.kestra);
        dir.write("elems.txt", kCH);
        dir.write("g1.txt", "6\t6\tbenzene\r\n");
        RecordingPlatform p;
        Workspace ws(p, dir.path());
        LazyLoadGuard(ws);
        EXPECT_EQ(ws.init_check, 1);
        EXPECT_EQ(ws.ngroup, c.ngroup);
        for (int i = 1; i <= c.ngroup; ++i)
            EXPECT_EQ(ws.groupf[i], c.groupf[i - 1]) << "group " << i;
        EXPECT_EQ(ws.Form3.SpinEdit1.MaxValue, c.ngroup);
    }
}

// 100 group lines fill the data model; one more is refused, naming the list and the limit, after
// the element tables are loaded and before any group is taken.
TEST(Initialize1Click, AtMostOneHundredGroups) {
    for (int groups : {100, 101}) {
        SCOPED_TRACE(groups);
        TempDir dir;
        std::string kestra = "elems.txt\r\n";
        for (int i = 1; i <= groups; ++i) kestra += "g" + std::to_string(i) + ".txt\r\n";
        dir.write("Kestra.ini", kestra);
        dir.write("elems.txt", kCH);
        dir.write("g1.txt", "6\t6\tbenzene\r\n");
        RecordingPlatform p;
        Workspace ws(p, dir.path());
        if (groups == 100) {
            LazyLoadGuard(ws);
            EXPECT_EQ(ws.ngroup, 100);
            EXPECT_EQ(ws.groupf[100], "g100.txt");
            continue;
        }
        const std::string err = inOutErrorOf([&] { LazyLoadGuard(ws); });
        EXPECT_THAT(err, AllOf(HasSubstr("Kestra.ini"), HasSubstr("101"), HasSubstr("100")));
        EXPECT_EQ(ws.init_check, 0);
        EXPECT_EQ(ws.nelem, 2);
        EXPECT_EQ(ws.Form1.StringGrid2.Cell(2, ElementRow::Symbol), "H");
        EXPECT_EQ(ws.ngroup, 0);
        EXPECT_EQ(ws.groupf[1], "");
        EXPECT_EQ(ws.Form3.Group.Text, "Group");
    }
}

struct ElementCase {
    const char* name;
    std::string table;
    int nelem;
    std::vector<std::string> symbols;  // row 1 of the element list, cell 0 first
    std::vector<std::string> weights;  // row 2
    std::string group;                 // a group file matching nelem
};

TEST(Initialize1Click, ElementTableLines) {
    const std::vector<ElementCase> cases = {
        {"label, C, H",
         "Symbol\tC\tH\r\nWeight\t12.011\t1.008\r\n",
         2,
         {"Symbol", "C", "H"},
         {"Weight", "12.011", "1.008"},
         "1\t4\tmethane\r\n"},
        {"trailing blank of a symbol is kept",
         "Symbol\tC \tH\r\nWeight\t12.011\t1.008\r\n",
         2,
         {"Symbol", "C ", "H"},
         {"Weight", "12.011", "1.008"},
         "1\t4\tmethane\r\n"},
        {"a final TAB makes an empty last element",
         "Symbol\tC\tH\t\r\nWeight\t12.011\t1.008\t\r\n",
         3,
         {"Symbol", "C", "H", ""},
         {"Weight", "12.011", "1.008", ""},
         "1\t4\t0\tmethane\r\n"},
        {"LF only, later lines not read",
         "S\tC\tH\nW\t12.011\t1.008\nanything\tat all\n",
         2,
         {"S", "C", "H"},
         {"W", "12.011", "1.008"},
         "1\t4\tmethane\n"},
        // Only cell (0, 2) comes from the missing line 2; the weights stay empty.
        {"one line only",
         "Symbol\tC\tH\r\n",
         2,
         {"Symbol", "C", "H"},
         {"", "", ""},
         "1\t4\tmethane\r\n"},
        {"line 2 with more fields than line 1",
         "S\tC\tH\r\nW\t12.011\t1.008\t99\r\n",
         2,
         {"S", "C", "H"},
         {"W", "12.011", "1.008"},
         "1\t4\tmethane\r\n"},
        {"line 2 with fewer fields than line 1",
         "S\tC\tH\r\nW\t12.011\r\n",
         2,
         {"S", "C", "H"},
         {"W", "12.011", ""},
         "1\t4\tmethane\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("Kestra.ini", "elems.txt\r\ng.txt\r\n");
        dir.write("elems.txt", c.table);
        dir.write("g.txt", c.group);
        RecordingPlatform p;
        Workspace ws(p, dir.path());
        LazyLoadGuard(ws);
        EXPECT_EQ(ws.nelem, c.nelem);
        EXPECT_EQ(row(ws.Form1.StringGrid2, 1), c.symbols);
        EXPECT_EQ(row(ws.Form1.StringGrid2, 2), c.weights);
        EXPECT_EQ(row(ws.Form3.StringGrid1, 1), c.symbols);
        EXPECT_EQ(ws.Form3.StringGrid2.ColCount(), c.nelem + 1);
    }
}

// The tables grow with the element list: the 118 elements of the shipped table and more than the
// 199 TABs the original loader could hold are taken; beyond kMaxElements the table is refused
// before anything changes.
TEST(Initialize1Click, LongElementLines) {
    for (int n : {118, 250, kMaxElements, kMaxElements + 1}) {
        SCOPED_TRACE(n);
        std::string line1 = "Symbol", line2 = "Weight", group;
        for (int k = 1; k <= n; ++k) {
            line1 += "\tE" + std::to_string(k);
            line2 += "\t" + std::to_string(k) + ".5";
            group += "1\t";
        }
        TempDir dir;
        dir.write("Kestra.ini", "elems.txt\r\ng.txt\r\n");
        dir.write("elems.txt", line1 + "\r\n" + line2 + "\r\n");
        dir.write("g.txt", group + "all\r\n");
        RecordingPlatform p;
        Workspace ws(p, dir.path());
        if (n > kMaxElements) {
            EXPECT_THAT(inOutErrorOf([&] { LazyLoadGuard(ws); }),
                        AllOf(HasSubstr("elems.txt"), HasSubstr(std::to_string(kMaxElements))));
            EXPECT_EQ(ws.nelem, 44);
            EXPECT_EQ(ws.Form1.StringGrid2.ColCount(), 45);
            continue;
        }
        LazyLoadGuard(ws);
        EXPECT_EQ(ws.nelem, n);
        EXPECT_EQ(ws.Form1.StringGrid2.Cell(n, ElementRow::Symbol), "E" + std::to_string(n));
        EXPECT_EQ(ws.Form1.StringGrid2.Cell(n, ElementRow::Weight), std::to_string(n) + ".5");
        EXPECT_EQ(ws.Form1.StringGrid4.ColCount(), n + 1);
        EXPECT_EQ(ws.Form3.StringGrid2.Cell(n, 0), "1");
        EXPECT_EQ(ws.Form3.StringGrid2.Cell(form3::FragmentCol::Name, 0), "all");
    }
}

// Missing configuration list: the message, then the library is set to group 1 of none, and the
// group file of empty name fails. The load never completes, so the next guarded command repeats
// it, message included.
TEST(Initialize1Click, MissingKestraIniShowsTheMessageOnEveryGuardedCommand) {
    TempDir dir;
    RecordingPlatform p;
    Workspace ws(p, dir.path());
    EXPECT_THROW(LazyLoadGuard(ws), InOutError);
    EXPECT_EQ(p.messages, (std::vector<std::string>{"Kestra.ini doest not exit!"}));
    EXPECT_EQ(ws.init_check, 0);
    EXPECT_EQ(ws.nelem, 44);
    EXPECT_EQ(ws.Form3.SpinEdit1.MinValue, 1);
    EXPECT_EQ(ws.Form3.SpinEdit1.MaxValue, 0);
    EXPECT_EQ(ws.Form3.Group.Text, "");

    EXPECT_THROW(LazyLoadGuard(ws), InOutError);
    EXPECT_EQ(p.messages, (std::vector<std::string>{"Kestra.ini doest not exit!",
                                                    "Kestra.ini doest not exit!"}));
    EXPECT_EQ(ws.init_check, 0);
}

struct LoadFailure {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> inMessage;
    // What stays.
    std::string elemsfile;
    int nelem;
    int ngroup;
    std::string groupText;
};

// Every failure stops the load with an input/output error; init_check stays 0 and what was read
// before the failure stays.
TEST(Initialize1Click, FailuresAndWhatStays) {
    const std::vector<LoadFailure> cases = {
        {"element table missing",
         {{"Kestra.ini", "elems.txt\r\ng.txt\r\n"}},
         {"elems.txt"},
         "elems.txt",
         44,
         0,
         "Group"},
        {"element table without a TAB",
         {{"Kestra.ini", "elems.txt\r\ng.txt\r\n"}, {"elems.txt", "C H\r\n"}},
         {"elems.txt"},
         "elems.txt",
         44,
         0,
         "Group"},
        {"empty configuration list", {{"Kestra.ini", ""}}, {"Kestra.ini"}, "", 44, 0, "Group"},
        // Everything up to the library selector is loaded.
        {"first group file missing",
         {{"Kestra.ini", "elems.txt\r\ng.txt\r\n"}, {"elems.txt", kCH}},
         {"g.txt"},
         "elems.txt",
         2,
         1,
         "g.txt"},
        {"single-line configuration list",
         {{"Kestra.ini", "elems.txt\r\n"}, {"elems.txt", kCH}},
         {"no file name"},
         "elems.txt",
         2,
         0,
         ""},
        {"bad count in the first group",
         {{"Kestra.ini", "elems.txt\r\ng.txt\r\n"},
          {"elems.txt", kCH},
          {"g.txt", "6\tx\tbenzene\r\n"}},
         {"g.txt", "line 1", "\"x\""},
         "elems.txt",
         2,
         1,
         "g.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
        RecordingPlatform p;
        Workspace ws(p, dir.path());
        const std::string err = inOutErrorOf([&] { LazyLoadGuard(ws); });
        for (const auto& s : c.inMessage) EXPECT_THAT(err, HasSubstr(s));
        EXPECT_TRUE(p.messages.empty());
        EXPECT_EQ(ws.init_check, 0);
        EXPECT_EQ(ws.elemsfile, c.elemsfile);
        EXPECT_EQ(ws.nelem, c.nelem);
        EXPECT_EQ(ws.Form1.StringGrid2.ColCount(), c.nelem + 1);
        EXPECT_EQ(ws.Form1.StringGrid3.ColCount(), c.nelem + 1);
        EXPECT_EQ(ws.ngroup, c.ngroup);
        EXPECT_EQ(ws.Form3.Group.Text, c.groupText);
    }
}

// A retry after the fault is fixed loads everything; weights the new table does not give are
// not kept from the earlier attempt.
// An atomic weight that is no positive number gave percentages beyond 100 % and negative
// formula weights without a word; a FIFO in place of a data file gave "Invalid argument".
TEST(Initialize1Click, DamagedElementTablesAndDataFilesThatAreNoFilesAreNamed) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
        std::vector<std::string> said;  // parts of the error; empty: the load succeeds
    };
    const std::vector<Case> cases = {
        {"negative weight of H",
         [](const TempDir& d) { d.write("elems.txt", "Symbol\tC\tH\r\nWeight\t12.011\t-2\r\n"); },
         {"elems.txt", "line 2, field 2 (H)", "the atomic weight \"-2\" is not a positive number"}},
        {"negative weight of C",
         [](const TempDir& d) {
             d.write("elems.txt", "Symbol\tC\tH\r\nWeight\t-12.011\t1.008\r\n");
         },
         {"field 1 (C)", "\"-12.011\""}},
        {"zero weight",
         [](const TempDir& d) { d.write("elems.txt", "Symbol\tC\tH\r\nWeight\t0\t1.008\r\n"); },
         {"field 1 (C)", "\"0\" is not a positive number"}},
        // The described conversion error when a calculation uses it, as before.
        {"missing weights line loads",
         [](const TempDir& d) { d.write("elems.txt", "Symbol\tC\tH\r\n"); },
         {}},
        {"element table that is a FIFO",
         [](const TempDir& d) {
             ::unlink(d.file("elems.txt").c_str());
             ASSERT_EQ(::mkfifo(d.file("elems.txt").c_str(), 0644), 0);
         },
         {"elems.txt", "is a pipe or a device, not a plain file",
          "Put the data file itself there"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("Kestra.ini", "elems.txt\r\ng.txt\r\n");
        dir.write("elems.txt", kCH);
        dir.write("g.txt", "6\t6\tbenzene\r\n");
        c.make(dir);
        RecordingPlatform p;
        Workspace ws(p, dir.path());
        if (c.said.empty()) {
            LazyLoadGuard(ws);
            EXPECT_EQ(ws.init_check, 1);
            continue;
        }
        const std::string msg = inOutErrorOf([&] { LazyLoadGuard(ws); });
        for (const std::string& part : c.said) EXPECT_THAT(msg, HasSubstr(part));
        EXPECT_THAT(msg, HasSubstr(dir.path()));
        EXPECT_EQ(ws.init_check, 0);
    }
}

TEST(Initialize1Click, RetryAfterAFailedLoad) {
    TempDir dir;
    dir.write("Kestra.ini", "elems.txt\r\ng.txt\r\n");
    dir.write("elems.txt", kCH);
    RecordingPlatform p;
    Workspace ws(p, dir.path());
    EXPECT_THROW(LazyLoadGuard(ws), InOutError);  // g.txt missing
    EXPECT_EQ(ws.Form1.StringGrid2.Cell(2, ElementRow::Weight), "1.008");

    dir.write("elems.txt", "Symbol\tC\tH\r\n");
    dir.write("g.txt", "1\t4\tmethane\r\n");
    LazyLoadGuard(ws);
    EXPECT_EQ(ws.init_check, 1);
    EXPECT_EQ(row(ws.Form1.StringGrid2, 2), (std::vector<std::string>{"", "", ""}));
}

struct GroupCase {
    const char* name;
    int nelem;
    std::string file;
    std::vector<std::vector<std::string>> rows;  // name, then counts
};

TEST(LoadGroupFile, Lines) {
    const std::string zeros44 = [] {
        std::string s;
        for (int k = 0; k < 44; ++k) s += "0\t";
        return s;
    }();
    const std::vector<GroupCase> cases = {
        // The extra TAB before the name goes with trimming.
        {"1 TAB 2 TAB TAB water", 2, "1\t2\t\twater\r\n", {{"water", "1", "2"}}},
        {"benzene with C, H, N", 3, "6\t6\t0\tbenzene\r\n", {{"benzene", "6", "6", "0"}}},
        {"canonical integer text", 3, "007\t-3\t+2\tx\r\n", {{"x", "7", "-3", "2"}}},
        {"blanks around counts", 2, " 6 \t  6\tbenzene\r\n", {{"benzene", "6", "6"}}},
        {"name with blanks, trimmed",
         2,
         "4\t0\t ethyl acetate \r\n",
         {{"ethyl acetate", "4", "0"}}},
        {"name beginning with a digit", 2, "12\t24\t18-crown-6\r\n", {{"18-crown-6", "12", "24"}}},
        {"a number as the whole name", 2, "1\t1\t3\r\n", {{"3", "1", "1"}}},
        {"no name", 2, "1\t2\t\r\n", {{"", "1", "2"}}},
        {"LF only, last line without a line end",
         2,
         "1\t4\tmethane\n2\t6\tethane",
         {{"methane", "1", "4"}, {"ethane", "2", "6"}}},
        {"CR LF, last line without a line end",
         2,
         "1\t4\tmethane\r\n2\t6\tethane",
         {{"methane", "1", "4"}, {"ethane", "2", "6"}}},
        {"a new group for 44 elements", 44, zeros44 + "NewFragment\r\n", {[] {
             std::vector<std::string> r{"NewFragment"};
             r.resize(45, "0");
             return r;
         }()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("g.txt", c.file);
        RecordingPlatform p;
        Workspace ws(p, dir.path());
        ws.nelem = c.nelem;
        LoadGroupFile(ws, "g.txt");
        const CellGrid& fr = ws.Form3.StringGrid2;
        ASSERT_EQ(fr.RowCount(), static_cast<int>(c.rows.size()));
        EXPECT_EQ(fr.ColCount(), c.nelem + 1);
        for (int r = 0; r < fr.RowCount(); ++r) EXPECT_EQ(row(fr, r), c.rows[r]) << "row " << r;
        EXPECT_EQ(ws.Form3.SpinEdit2.MaxValue, fr.RowCount());
    }
}

struct GroupFailure {
    const char* name;
    std::string file;
    std::vector<std::string> inMessage;
    int rowCount;                                // -1: the table is unchanged
    std::vector<std::vector<std::string>> rows;  // rows as they stand after the failure
};

// With nelem 2. A malformed line stops the read with an error naming the file and the line; the
// rows filled before it and the new row count stay. Counts are never taken from the next line.
TEST(LoadGroupFile, MalformedFiles) {
    const std::vector<GroupFailure> cases = {
        {"empty file", "", {"g.txt", "no fragments"}, -1, {}},
        {"too few counts",
         "1\t4\tmethane\r\n6\r\n6\t6\tbenzene\r\n",
         {"g.txt", "line 2", "1 counts"},
         3,
         {{"methane", "1", "4"}, {"", "6", ""}, {"", "", ""}}},
        {"blank line",
         "1\t4\tmethane\r\n\r\n6\t6\tbenzene\r\n",
         {"g.txt", "line 2", "0 counts"},
         3,
         {{"methane", "1", "4"}, {"", "", ""}, {"", "", ""}}},
        {"too many counts",
         "1\t4\tmethane\r\n6\t6\t0\tbenzene\r\n",
         {"g.txt", "line 2", "more than 2"},
         2,
         {{"methane", "1", "4"}, {"", "6", "6"}}},
        {"count not an integer",
         "1\t4\tmethane\r\n6\tsix\tbenzene\r\n",
         {"g.txt", "line 2", "\"six\""},
         2,
         {{"methane", "1", "4"}, {"", "6", ""}}},
        {"name where a count belongs",
         "1\tmethane\r\n",
         {"g.txt", "line 1", "\"methane\""},
         1,
         {{"", "1", ""}}},
        {"decimal count", "1.5\t4\tx\r\n", {"line 1", "\"1.5\""}, 1, {{"", "", ""}}},
        {"hex count", "0x10\t4\tx\r\n", {"line 1", "\"0x10\""}, 1, {{"", "", ""}}},
        {"count beyond 32 bits",
         "2147483648\t4\tx\r\n",
         {"line 1", "\"2147483648\""},
         1,
         {{"", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("g.txt", c.file);
        RecordingPlatform p;
        Workspace ws(p, dir.path());
        ws.nelem = 2;
        const std::string err = inOutErrorOf([&] { LoadGroupFile(ws, "g.txt"); });
        for (const auto& s : c.inMessage) EXPECT_THAT(err, HasSubstr(s));
        const CellGrid& fr = ws.Form3.StringGrid2;
        if (c.rowCount < 0) {
            EXPECT_EQ(fr.RowCount(), 1);  // as designed
            EXPECT_EQ(fr.ColCount(), 5);
            EXPECT_EQ(ws.Form3.SpinEdit2.MaxValue, 1);
            continue;
        }
        EXPECT_EQ(fr.RowCount(), c.rowCount);
        EXPECT_EQ(ws.Form3.SpinEdit2.MaxValue, c.rowCount);
        for (int r = 0; r < c.rowCount; ++r) EXPECT_EQ(row(fr, r), c.rows[r]) << "row " << r;
    }
}

TEST(LoadGroupFile, MissingFileIsAnInOutErrorNamingIt) {
    TempDir dir;
    RecordingPlatform p;
    Workspace ws(p, dir.path());
    EXPECT_THAT(inOutErrorOf([&] { LoadGroupFile(ws, "nowhere.txt"); }), HasSubstr("nowhere.txt"));
    EXPECT_EQ(ws.Form3.StringGrid2.RowCount(), 1);
}

}  // namespace
}  // namespace tess
