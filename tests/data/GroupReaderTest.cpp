// The pure group-file reader: what it returns for whole files, and where and how it stops on a
// malformed one. The fragment table's failure semantics built on it are pinned in LoaderTest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Recording.h"
#include "core/Errors.h"
#include "data/DataSet.h"
#include "data/GroupReader.h"

namespace tess {

// googletest looks for PrintTo in the namespace of the value's type, so it stands outside the
// unnamed namespace. A fragment prints as "benzene {6,6,0,}".
void PrintTo(const GroupFragment& f, std::ostream* os) {
    *os << f.name << " {";
    for (int c : f.counts) *os << c << ",";
    *os << "}";
}

namespace {

using ::testing::HasSubstr;
using testing::TempDir;

// TextFileTest has a different struct of this name in tess; the unnamed namespace keeps the two
// apart when both are linked into one program.
struct ReadCase {
    const char* name;
    int nelem;
    std::string file;
    int lineCount;
    std::vector<GroupFragment> fragments;
    // The counts taken from the failing line before it stopped: "6\tsix\t0\tx" leaves {6}. Empty
    // when the file reads whole.
    std::vector<int> partialCounts;
    std::vector<std::string> inError;  // empty: reads whole
};

// Reading stops at the first bad line. The fragments before it are kept, and a sound line after
// it, such as "9\t9\t9\ty", is not returned. With two elements, "6\t6\t0\tbenzene" fails because
// its third field is another integer where the name is due.
TEST(ReadGroupFile, WholeAndMalformedFiles) {
    const std::vector<ReadCase> cases = {
        {"two fragments",
         3,
         "6\t6\t0\tbenzene\r\n2\t3\t1\tacetonitrile\r\n",
         2,
         {{"benzene", {6, 6, 0}}, {"acetonitrile", {2, 3, 1}}},
         {},
         {}},
        {"canonical counts, trimmed name with blanks, LF, no final line end",
         2,
         "007\t-3\t ethyl acetate \n+2\t0\t18-crown-6",
         2,
         {{"ethyl acetate", {7, -3}}, {"18-crown-6", {2, 0}}},
         {},
         {}},
        {"extra TAB before the name", 2, "1\t2\t\twater\r\n", 1, {{"water", {1, 2}}}, {}, {}},
        {"no name", 2, "1\t2\t\r\n", 1, {{"", {1, 2}}}, {}, {}},
        {"count not an integer stops at its line",
         3,
         "6\t6\t0\tbenzene\r\n6\tsix\t0\tx\r\n9\t9\t9\ty\r\n",
         3,
         {{"benzene", {6, 6, 0}}},
         {6},
         {"g.txt", "line 2", "invalid numeric input \"six\""}},
        {"too few counts",
         2,
         "1\t4\tmethane\r\n6\r\n",
         2,
         {{"methane", {1, 4}}},
         {6},
         {"line 2", "1 counts where 2 are expected"}},
        {"too many counts keeps all of them as read",
         2,
         "6\t6\t0\tbenzene\r\n",
         1,
         {},
         {6, 6},
         {"line 1", "more than 2 counts"}},
        {"blank line",
         2,
         "1\t4\tmethane\r\n\r\n",
         2,
         {{"methane", {1, 4}}},
         {},
         {"line 2", "0 counts"}},
        {"empty file", 2, "", 0, {}, {}, {"g.txt", "holds no fragments"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("g.txt", c.file);
        const GroupFileRead read = ReadGroupFile(dir.path(), "g.txt", c.nelem);
        EXPECT_EQ(read.path, dir.file("g.txt"));
        EXPECT_EQ(read.lineCount, c.lineCount);
        EXPECT_EQ(read.fragments, c.fragments);
        EXPECT_EQ(read.partialCounts, c.partialCounts);
        EXPECT_EQ(read.whole(), c.inError.empty());
        for (const auto& s : c.inError) EXPECT_THAT(read.errorText, HasSubstr(s));
        // ReadGroupFile itself returns the fault as text; it becomes an exception only when the
        // caller asks through ThrowIfFailed.
        if (!c.inError.empty()) {
            EXPECT_THROW(read.ThrowIfFailed(), InOutError);
        }
    }
}

// Faults of the file as a whole come back with the error the loader has always raised for them:
// an input/output error naming the file, or TooLarge beyond kMaxFragments lines.
TEST(ReadGroupFile, FileFaultsKeepTheirKind) {
    TempDir dir;
    const GroupFileRead missing = ReadGroupFile(dir.path(), "nowhere.txt", 2);
    EXPECT_EQ(missing.lineCount, 0);
    EXPECT_THAT(missing.errorText, HasSubstr("nowhere.txt"));
    EXPECT_THROW(missing.ThrowIfFailed(), InOutError);

    const GroupFileRead unnamed = ReadGroupFile(dir.path(), "", 2);
    EXPECT_THAT(unnamed.errorText, HasSubstr("no file name"));
    EXPECT_THROW(unnamed.ThrowIfFailed(), InOutError);

    std::string big;
    // The <= makes one line more than kMaxFragments, the smallest number that is too large. The
    // lines are well formed for two elements, so only their number can be the fault.
    for (int i = 0; i <= data::kMaxFragments; ++i) big += "1\t1\tx\n";
    dir.write("big.txt", big);
    const GroupFileRead tooLarge = ReadGroupFile(dir.path(), "big.txt", 2);
    // Unlike a bad line, too many lines refuse the file as a whole: no line count and no fragments
    // come back.
    EXPECT_EQ(tooLarge.lineCount, 0);
    EXPECT_TRUE(tooLarge.fragments.empty());
    EXPECT_THROW(tooLarge.ThrowIfFailed(), TooLarge);
}

}  // namespace
}  // namespace tess
