// Reading lines with either line end, and writes that never destroy what was there: the fault
// hook makes each step of a write fail in turn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileFault.h"
#include "Recording.h"
#include "core/Errors.h"
#include "core/TextFile.h"

namespace tess {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

// Makes the write step `failAt` throw while in scope.
class FaultAt : public tess::testing::ScopedFileFault {
  public:
    explicit FaultAt(FileOp failAt)
        : ScopedFileFault([failAt](FileOp op, const std::string& path) {
              if (op == failAt) throw InOutError("simulated failure at \"" + path + "\"");
          }) {}
};

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(ReadLines, LineEnds) {
    const std::vector<ReadCase> cases = {
        {"CR LF", "a\r\nb c\r\n", {"a", "b c"}},
        {"LF", "a\nb c\n", {"a", "b c"}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"mixed", "a\nb\r\nc", {"a", "b", "c"}},
        {"empty file", "", {}},
        {"one empty line", "\r\n", {""}},
        {"blank line inside and at the end", "a\r\n\r\nb\r\n\r\n", {"a", "", "b", ""}},
        {"TABs and blanks kept", " a\t\r\n", {" a\t"}},
        // A lone CR ends a line too (files from old Mac editors): read as one line, a group file
        // became one fragment whose name held all the others.
        {"CR only", "a\rb c\r", {"a", "b c"}},
        {"CR before CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"lone CR inside", "a\rb\n", {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("f.txt", c.bytes);
        EXPECT_EQ(ReadLines(dir.file("f.txt")), c.lines);
    }
}

TEST(ReadLines, MissingFileOrFolderIsAnInOutErrorNamingIt) {
    TempDir dir;
    try {
        ReadLines(dir.file("none.txt"));
        ADD_FAILURE() << "no error";
    } catch (const InOutError& e) {
        EXPECT_THAT(e.what(), HasSubstr("none.txt"));
    }
    EXPECT_THROW(ReadLines(dir.path()), InOutError);
}

TEST(ReplaceFile, WritesAndReplaces) {
    TempDir dir;
    ReplaceFile(dir.file("g.txt"), "new\r\n");
    EXPECT_EQ(dir.read("g.txt"), "new\r\n");
    ReplaceFile(dir.file("g.txt"), "1\t2\twater\r\n");
    EXPECT_EQ(dir.read("g.txt"), "1\t2\twater\r\n");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"g.txt"}));
}

// A failure at any step leaves the old content whole and no temporary file behind.
TEST(ReplaceFile, FailureAtEachStepKeepsTheOldContent) {
    for (FileOp op : {FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Close, FileOp::Rename}) {
        SCOPED_TRACE(static_cast<int>(op));
        TempDir dir;
        dir.write("g.txt", "6\t6\tbenzene\r\n");
        {
            FaultAt fault(op);
            EXPECT_THROW(ReplaceFile(dir.file("g.txt"), "0\t0\tNewFragment\r\n"), InOutError);
        }
        EXPECT_EQ(dir.read("g.txt"), "6\t6\tbenzene\r\n");
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"g.txt"}));
    }
}

TEST(CreateNewFile, CreatesButNeverOverwrites) {
    TempDir dir;
    CreateNewFile(dir.file("new.txt"), "0\t0\tNewFragment\r\n");
    EXPECT_EQ(dir.read("new.txt"), "0\t0\tNewFragment\r\n");
    EXPECT_THROW(CreateNewFile(dir.file("new.txt"), "other\r\n"), InOutError);
    EXPECT_EQ(dir.read("new.txt"), "0\t0\tNewFragment\r\n");
}

// A failure after the create removes the half-written file again; a failure before it creates
// nothing.
TEST(CreateNewFile, FailureAtEachStepLeavesNoFile) {
    for (FileOp op : {FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Close}) {
        SCOPED_TRACE(static_cast<int>(op));
        TempDir dir;
        {
            FaultAt fault(op);
            EXPECT_THROW(CreateNewFile(dir.file("new.txt"), "x\r\n"), InOutError);
        }
        EXPECT_TRUE(dir.list().empty());
    }
}

struct AppendCase {
    const char* name;
    std::string before;
    std::string after;
};

// The new line never runs into the last one, whatever line end the file has.
TEST(AppendLine, AddsAMissingFinalLineEnd) {
    const std::vector<AppendCase> cases = {
        {"CR LF at the end", "elems.txt\r\ng1.txt\r\n", "elems.txt\r\ng1.txt\r\nnew.txt\r\n"},
        {"no line end at the end", "elems.txt\r\ng1.txt", "elems.txt\r\ng1.txt\r\nnew.txt\r\n"},
        {"LF at the end", "elems.txt\ng1.txt\n", "elems.txt\ng1.txt\nnew.txt\r\n"},
        {"empty file", "", "new.txt\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("Kestra.ini", c.before);
        AppendLine(dir.file("Kestra.ini"), "new.txt");
        EXPECT_EQ(dir.read("Kestra.ini"), c.after);
        EXPECT_EQ(ReadLines(dir.file("Kestra.ini")).back(), "new.txt");
    }
}

TEST(AppendLine, FailureKeepsTheOldContent) {
    for (FileOp op : {FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Close, FileOp::Rename}) {
        SCOPED_TRACE(static_cast<int>(op));
        TempDir dir;
        dir.write("Kestra.ini", "elems.txt\r\ng1.txt\r\n");
        {
            FaultAt fault(op);
            EXPECT_THROW(AppendLine(dir.file("Kestra.ini"), "new.txt"), InOutError);
        }
        EXPECT_EQ(dir.read("Kestra.ini"), "elems.txt\r\ng1.txt\r\n");
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"Kestra.ini"}));
    }
}

TEST(AppendLine, MissingFileIsAnInOutError) {
    TempDir dir;
    EXPECT_THROW(AppendLine(dir.file("Kestra.ini"), "new.txt"), InOutError);
    EXPECT_FALSE(dir.exists("Kestra.ini"));
}

TEST(JoinPath, NamesAreRelativeToTheFolder) {
    EXPECT_EQ(JoinPath("/data", "elems.txt"), "/data/elems.txt");
    EXPECT_EQ(JoinPath("/", "elems.txt"), "/elems.txt");
    EXPECT_EQ(JoinPath("/data", "sub dir/g 1.txt"), "/data/sub dir/g 1.txt");
}

}  // namespace
}  // namespace tess
