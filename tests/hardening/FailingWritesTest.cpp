// Every command that writes a file, with the disk failing at each step of the write in turn:
// the files that existed stay byte for byte, no temporary file is left, no group is half
// registered, and the message the user sees names the file.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "../fragments/LibraryFixture.h"
#include "../isotopes/PlotFixture.h"
#include "FileFault.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "fragments/Library.h"
#include "fragments/PickLists.h"
#include "isotopes/Plot.h"
#include "isotopes/Save.h"

namespace tess {
namespace {

using testing::LibraryData;
using testing::PlotFixture;
using testing::TempDir;

const FileOp kOps[] = {FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Close, FileOp::Rename};

const char* opName(FileOp op) {
    switch (op) {
        case FileOp::Open:
            return "open";
        case FileOp::Write:
            return "write";
        case FileOp::Flush:
            return "flush";
        case FileOp::Close:
            return "close";
        case FileOp::Rename:
            return "rename";
    }
    return "?";
}

std::map<std::string, std::string> snapshot(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& name : dir.list()) files[name] = dir.read(name);
    return files;
}

// Fails the k-th file operation of kind `op` (counting from 1) that the command makes.
struct FailAt : tess::testing::ScopedFileFault {
    explicit FailAt(FileOp o, int nth = 1)
        : ScopedFileFault(
              [o, nth, seen = std::make_shared<int>(0)](FileOp at, const std::string& path) {
                  if (at == o && ++*seen == nth) throw InOutError("simulated failure at " + path);
              }) {}
};

// Runs the command as the binding does and returns the message the user would see.
std::string messageOf(const std::function<void()>& command) {
    try {
        command();
    } catch (const PlatformError& e) {
        return e.what();
    }
    return {};
}

struct Writer {
    const char* name;
    // Prepares the folder and the workspace; returns the command that writes, and the name of
    // the file the message must mention.
    std::function<void(LibraryData&)> prepare;
    std::function<void(LibraryData&)> command;
    const char* file;
};

TEST(FailingWrites, LibraryWritersLeaveEverythingAsItWas) {
    const Writer writers[] = {
        {"SaveToFile",
         [](LibraryData& d) {
             d.Open();
             d.ws.Form3.SpinEdit2.SetValue(2);
             form3::RemoveClick(d.ws);
         },
         [](LibraryData& d) { form3::SaveClick(d.ws); }, "solvents.txt"},
        {"new group: its file",
         [](LibraryData& d) {
             d.Open();
             d.ws.Form6.Edit1.Text = "salts";
         },
         [](LibraryData& d) { form6::OK1Click(d.ws); }, "salts.txt"},
    };
    for (const Writer& w : writers) {
        for (FileOp op : kOps) {
            // The new group file is created in place (no rename); its list line goes through a
            // replacement of Kestra.ini, which is checked below.
            if (std::string(w.file) == "salts.txt" && op == FileOp::Rename) continue;
            SCOPED_TRACE(std::string(w.name) + " failing at " + opName(op));
            LibraryData d;
            w.prepare(d);
            const auto before = snapshot(d.dir);
            const int ngroup = d.ws.ngroup;
            std::string message;
            {
                FailAt fail(op);
                message = messageOf([&] { w.command(d); });
            }
            EXPECT_NE(message.find(w.file), std::string::npos) << message;
            EXPECT_EQ(snapshot(d.dir), before);
            EXPECT_EQ(d.ws.ngroup, ngroup);
            EXPECT_EQ(d.ws.groupf[ngroup + 1], "");
        }
    }
}

TEST(FailingWrites, ConfigurationListAppendLeavesNoPhantomGroup) {
    for (FileOp op : kOps) {
        SCOPED_TRACE(std::string("Kestra.ini failing at ") + opName(op));
        LibraryData d;
        d.Open();
        d.ws.Form6.Edit1.Text = "salts";
        const auto before = snapshot(d.dir);
        const int ngroup = d.ws.ngroup;
        std::string message;
        {
            // The group file's own write comes first and succeeds; the list's replacement fails.
            auto seen = std::make_shared<int>(0);
            tess::testing::ScopedFileFault fault([op, seen](FileOp at, const std::string& path) {
                if (at == op && path.find("Kestra.ini") != std::string::npos && ++*seen == 1)
                    throw InOutError("simulated failure");
            });
            message = messageOf([&] { form6::OK1Click(d.ws); });
        }
        EXPECT_NE(message.find("Kestra.ini"), std::string::npos) << message;
        EXPECT_EQ(snapshot(d.dir), before);  // salts.txt removed again, the list untouched
        EXPECT_EQ(d.ws.ngroup, ngroup);
        EXPECT_EQ(d.ws.groupf[ngroup + 1], "");
        EXPECT_EQ(d.ws.Form3.SpinEdit1.MaxValue, ngroup);
    }
}

TEST(FailingWrites, PatternSavesLeaveAnExistingFileWhole) {
    const struct {
        const char* name;
        void (*command)(Workspace&);
    } saves[] = {{"Save Normal", form11::SaveNormal1Click}, {"Save Special", form11::Save1Click}};
    for (const auto& save : saves) {
        for (FileOp op : kOps) {
            SCOPED_TRACE(std::string(save.name) + " failing at " + opName(op));
            PlotFixture t;
            t.setWorkedExample();
            form11::Spectrum1Click(t.ws);
            t.dir.write("pattern.txt", "an earlier pattern\r\n");
            const auto before = snapshot(t.dir);
            t.platform.saveAnswers.push_back(t.dir.file("pattern.txt"));
            t.platform.askAnswers.push_back(0);  // "The file already exists!!!!": Replace
            std::string message;
            {
                FailAt fail(op);
                message = messageOf([&] { save.command(t.ws); });
            }
            EXPECT_NE(message.find("pattern.txt"), std::string::npos) << message;
            EXPECT_EQ(snapshot(t.dir), before);
        }
    }
}

}  // namespace
}  // namespace tess
