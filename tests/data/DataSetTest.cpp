// The data folder read once into chem values: what the shipped folder holds, what a damaged or
// missing file does to the load, and that the load leaves the process where it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "Recording.h"
#include "core/TextFile.h"
#include "data/DataSet.h"
#include "data/SettledFile.h"

namespace tess {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

// getcwd returns null if the path does not fit the buffer or cannot be found, and the result is
// then an empty text.
std::string Cwd() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? buf : "";
}

// A folder of three elements (C, H, Cl), one group, abundances and no masses.
void WriteSmallFolder(const TempDir& dir, const std::string& weights = "12.011\t1.008\t35.45") {
    // The first line names the element table, and the line after it a group file. The blank first
    // line in Faults is therefore reported as a missing element table.
    dir.write("Kestra.ini", "elems.txt\r\nsolvents.txt\r\n");
    // The weights go in as they stand, so a caller must pass three TAB-separated fields in the
    // order C, H, Cl.
    dir.write("elems.txt", "Symbol\tC\tH\tCl\r\nWeight\t" + weights + "\r\n");
    dir.write("solvents.txt", "1\t2\t2\tdichloromethane\r\n");
    // Each line has ten whole numbers, ten percentages and the symbol, 21 fields in all. The first
    // percentage is thus field 11, the one the damaged-line test expects to see named.
    dir.write("abundances.txt",
              "1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t98.93\t1.07\t0\t0\t0\t0\t0\t0\t0\t0\tC\r\n"
              "1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t99.9885\t0.0115\t0\t0\t0\t0\t0\t0\t0\t0\tH\r\n"
              "2\t2\t0\t0\t0\t0\t0\t0\t0\t0\t75.76\t24.24\t0\t0\t0\t0\t0\t0\t0\t0\tCl\r\n");
}

TEST(LoadDataSet, ShippedFolder) {
    const data::DataSet d = data::LoadDataSet(TESSALINE_DATAFILES_DIR);
    EXPECT_EQ(d.elements.size(), 120);
    EXPECT_EQ(d.elements.Column("H"), 1);
    EXPECT_EQ(d.elements.Column("C"), 6);
    EXPECT_EQ(d.elements.Column("Ru"), 44);
    EXPECT_EQ(d.elements.Column("Og"), 118);
    EXPECT_EQ(d.elements.Column("D"), 119);
    // Columns count from 1, which leaves 0 free to mean that the table has no such symbol.
    EXPECT_EQ(d.elements.Column("CO"), 0);
    // The weight is optional, so the test has to stop here rather than read an empty one on the
    // next line.
    ASSERT_TRUE(d.elements.at(6).weight);
    EXPECT_EQ(*d.elements.at(6).weight, 12.011L);
    ASSERT_EQ(d.library.groups.size(), 4u);
    EXPECT_EQ(d.library.groups[0].file, "metals.txt");
    for (const auto& g : d.library.groups) EXPECT_EQ(g.fault, "") << g.file;
    ASSERT_EQ(d.abundances.size(), 120u) << d.abundanceFault;
    // Columns start at 1 and the vector at 0, hence the subtraction: column 6, carbon, would be
    // entry 5.
    const chem::AbundanceLine& cl = d.abundances[static_cast<size_t>(d.elements.Column("Cl") - 1)];
    EXPECT_EQ(cl.symbol, "Cl");
    EXPECT_EQ(cl.fault, "");
    EXPECT_EQ(cl.offsets[1], 2);
    EXPECT_NEAR(cl.percent[0] + cl.percent[1], 100.0, 0.011);
    ASSERT_TRUE(d.masses) << d.massesFault;
    EXPECT_EQ(d.masses->size(), 120u);
}

// The load is given a folder other than the current one and must find the files there by path. The
// folder has no masses.txt, which does not fail the load: masses stays empty and massesFault names
// the file.
TEST(LoadDataSet, ReadsTheFolderWithoutMovingIntoIt) {
    TempDir dir;
    WriteSmallFolder(dir);
    const std::string before = Cwd();
    const data::DataSet d = data::LoadDataSet(dir.path());
    EXPECT_EQ(Cwd(), before);
    EXPECT_EQ(d.elements.size(), 3);
    ASSERT_EQ(d.library.groups.size(), 1u);
    ASSERT_EQ(d.library.groups[0].fragments.size(), 1u);
    EXPECT_EQ(d.library.groups[0].fragments[0].counts, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(d.abundances.size(), 3u);
    EXPECT_FALSE(d.masses);
    EXPECT_THAT(d.massesFault, HasSubstr("masses.txt"));
}

// No ScopedDecimalSeparator is set here. The ',' has to be found from the folder's own files and
// reported in decimalSeparator.
TEST(LoadDataSet, CommaDecimalsAreTheFoldersOwn) {
    TempDir dir;
    WriteSmallFolder(dir, "12,011\t1,008\t35,45");
    std::string ab = dir.read("abundances.txt");
    for (char& c : ab)
        if (c == '.') c = ',';
    dir.write("abundances.txt", ab);
    const data::DataSet d = data::LoadDataSet(dir.path());
    EXPECT_EQ(d.decimalSeparator, ',');
    EXPECT_EQ(*d.elements.at(1).weight, 12.011L);
    EXPECT_EQ(d.abundances[2].percent[0], 75.76);
}

// Faults come in two kinds. Without a usable element table the load throws, but a wrong number of
// abundance lines only empties abundances and leaves its reason in abundanceFault.
TEST(LoadDataSet, Faults) {
    struct Case {
        const char* name;
        std::string file, content;
        std::string error;  // thrown by the load, or ""
        std::string abundanceFault;
    };
    const std::vector<Case> cases = {
        {"no element table named", "Kestra.ini", "\r\n", "names no element table", ""},
        {"no symbols", "elems.txt", "Symbol\r\n", "holds no TAB-separated element symbols", ""},
        {"weight zero", "elems.txt", "Symbol\tC\tH\tCl\r\nWeight\t12.011\t0\t35.45\r\n",
         "field 2 (H): the atomic weight \"0\" is not a positive number", ""},
        {"abundance lines short", "abundances.txt",
         "1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t98.93\t1.07\t0\t0\t0\t0\t0\t0\t0\t0\tC\r\n", "",
         "has 1 lines, but the element table elems.txt defines 3 elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteSmallFolder(dir);
        // Written over the sound folder, so the row's file is the only thing wrong with it.
        dir.write(c.file, c.content);
        if (!c.error.empty()) {
            try {
                data::LoadDataSet(dir.path());
                ADD_FAILURE() << "loaded";
            } catch (const InOutError& e) {
                EXPECT_THAT(e.what(), HasSubstr(c.error));
            }
            // A row that expects an error is finished here; the checks below are for loads that
            // return.
            continue;
        }
        const data::DataSet d = data::LoadDataSet(dir.path());
        EXPECT_THAT(d.abundanceFault, HasSubstr(c.abundanceFault));
        EXPECT_TRUE(d.abundances.empty());
    }
}

TEST(LoadDataSet, MissingConfigurationAndDamagedLines) {
    TempDir empty;
    EXPECT_THROW(data::LoadDataSet(empty.path()), data::NoConfigList);

    TempDir dir;
    WriteSmallFolder(dir);
    std::string ab = dir.read("abundances.txt");
    // Only one character changes and the TABs stay, so the line still splits into 21 fields and
    // the fault is that of a single number.
    ab.replace(ab.find("99.9885"), 7, "9x.9885");
    dir.write("abundances.txt", ab);
    const data::DataSet d = data::LoadDataSet(dir.path());
    // Only the damaged line is unusable, and it says where it is.
    EXPECT_EQ(d.abundances[0].fault, "");
    EXPECT_THAT(d.abundances[1].fault, HasSubstr("Line 2 of abundances.txt (H), field 11"));
    EXPECT_EQ(d.abundances[2].fault, "");
}

// The last argument of Read is the number of counts before the name, here 2. One cache serves the
// three reads, so each later one could be answered wrongly from what an earlier one kept.
TEST(GroupFileCache, ReadsAChangedFileAgain) {
    TempDir dir;
    dir.write("g.txt", "1\t2\tmethylene\r\n");
    data::GroupFileCache cache;
    EXPECT_EQ(cache.Read(dir.path(), "g.txt", 2).fragments.size(), 1u);
    // Rewritten at once, within the second: never taken from the cache.
    dir.write("g.txt", "1\t2\tmethylene\r\n1\t4\tmethane\r\n");
    EXPECT_EQ(cache.Read(dir.path(), "g.txt", 2).fragments.size(), 2u);
    ::unlink(dir.file("g.txt").c_str());
    // A file that has gone gives an empty result with a fault, neither an exception nor the
    // fragments kept from before.
    const auto gone = cache.Read(dir.path(), "g.txt", 2);
    EXPECT_TRUE(gone.fragments.empty());
    EXPECT_NE(gone.fault, "");
}

}  // namespace
}  // namespace tess
