// The symbol-to-column lookup that the loader builds with the element list.
#include <gtest/gtest.h>

#include <string>

#include "Recording.h"
#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/TextFile.h"

namespace tess {
namespace {

using testing::RecordingPlatform;
using testing::TempDir;

struct LookupCase {
    const char* symbol;
    int column;
};

TEST(ElementIndex, BuiltWhenTheElementTableLoads) {
    TempDir dir;
    dir.write("Kestra.ini", "elems.txt\r\ng.txt\r\n");
    // A trailing blank, an empty symbol and a symbol given twice.
    dir.write("elems.txt", "Symbol\tH\tC \t\tCo\tC\r\nWeight\t1\t2\t3\t4\t5\r\n");
    dir.write("g.txt", "0\t0\t0\t0\t0\tnothing\r\n");
    RecordingPlatform p;
    Workspace ws(p, dir.path());
    EXPECT_TRUE(ws.elements.empty());  // nothing is read at start-up
    LazyLoadGuard(ws);
    const std::vector<LookupCase> cases = {
        {"H", 1}, {"C", 2}, {"Co", 4}, {"CO", 0}, {"co", 0}, {"", 0}, {"C ", 0}, {"N", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(ws.elements.Column(c.symbol), c.column);
    }
}

// A load that fails before the element list changes leaves the lookup as it was; one that fails
// later (a missing group file) has already taken the new list, as the tables have.
TEST(ElementIndex, FollowsTheElementListThroughFailedLoads) {
    TempDir dir;
    dir.write("Kestra.ini", "elems.txt\r\ng.txt\r\n");
    dir.write("elems.txt", "Symbol\tC\tH\r\nWeight\t12.011\t1.008\r\n");
    RecordingPlatform p;
    Workspace ws(p, dir.path());
    EXPECT_THROW(LazyLoadGuard(ws), InOutError);  // g.txt missing
    EXPECT_EQ(ws.elements.Column("H"), 2);

    dir.write("elems.txt", "Symbol without TABs\r\n");
    EXPECT_THROW(LazyLoadGuard(ws), InOutError);
    EXPECT_EQ(ws.elements.Column("H"), 2);

    dir.write("elems.txt", "Symbol\tH\tN\tO\r\nWeight\t1\t14\t16\r\n");
    dir.write("g.txt", "0\t0\t0\tnothing\r\n");
    LazyLoadGuard(ws);
    EXPECT_EQ(ws.elements.Column("H"), 1);
    EXPECT_EQ(ws.elements.Column("C"), 0);
    EXPECT_EQ(ws.elements.Column("O"), 3);
}

TEST(ElementIndex, ShippedTable) {
    const std::string dir = TESSALINE_DATAFILES_DIR;
    if (!FileExists(JoinPath(dir, "Kestra.ini"))) GTEST_SKIP() << "no shipped data set";
    RecordingPlatform p;
    Workspace ws(p, dir);
    LazyLoadGuard(ws);
    for (int k = 1; k <= ws.nelem; ++k)
        EXPECT_EQ(ws.elements.Column(ws.Form1.StringGrid2.Cell(k, form1::ElementRow::Symbol)), k)
            << k;
    EXPECT_EQ(ws.elements.Column("Ru"), 44);
}

}  // namespace
}  // namespace tess
