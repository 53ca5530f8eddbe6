// Save Normal and Save Special: the exact bytes of the files, the overwrite message, and what a
// failing disk leaves behind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FileFault.h"
#include "PlotFixture.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "isotopes/Plot.h"
#include "isotopes/Save.h"

namespace tess::testing {
namespace {

// The worked example (see PlotFixture): span 3, bins 68 .. 74 at masses 67 .. 73 (bin ii lies at
// fw - wcal + ii = ii - 1); 100 at mass 70, 66.667 at 72, bin 75 (11.111) outside the range.
const std::string kWorkedNormal =
    "   67.00\t  0.000\r\n"
    "   68.00\t  0.000\r\n"
    "   69.00\t  0.000\r\n"
    "   70.00\t100.000\r\n"
    "   71.00\t  0.000\r\n"
    "   72.00\t 66.667\r\n"
    "   73.00\t  0.000\r\n";

const std::string kWorkedSpecial =
    "   67.00\t0\r\n"
    "   67.00\t  0.000\r\n"
    "   68.00\t\t0\r\n"
    "   68.00\t\t  0.000\r\n"
    "   69.00\t\t\t0\r\n"
    "   69.00\t\t\t  0.000\r\n"
    "   70.00\t\t\t\t0\r\n"
    "   70.00\t\t\t\t100.000\r\n"
    "   71.00\t\t\t\t\t0\r\n"
    "   71.00\t\t\t\t\t  0.000\r\n"
    "   72.00\t\t\t\t\t\t0\r\n"
    "   72.00\t\t\t\t\t\t 66.667\r\n"
    "   73.00\t\t\t\t\t\t\t0\r\n"
    "   73.00\t\t\t\t\t\t\t  0.000\r\n";

struct SaveFixture : PlotFixture {
    SaveFixture() {
        setWorkedExample();
        form11::Spectrum1Click(ws);
    }
    std::string saveAs(void (*command)(Workspace&), const std::string& name) {
        platform.saveAnswers.push_back(dir.file(name));
        command(ws);
        return dir.read(name);
    }
};

struct FileCase {
    const char* name;
    void (*command)(Workspace&);
    int charge;
    char separator;
    const std::string& expected;
};

TEST(SaveFiles, WorkedExampleByteForByte) {
    // The charge changes the plot only; the files hold the masses of the whole formula, always
    // with a full stop.
    const std::vector<FileCase> cases = {
        {"normal", form11::SaveNormal1Click, 1, '.', kWorkedNormal},
        {"normal at charge 2", form11::SaveNormal1Click, 2, '.', kWorkedNormal},
        {"normal in a comma locale", form11::SaveNormal1Click, 1, ',', kWorkedNormal},
        {"special", form11::Save1Click, 1, '.', kWorkedSpecial},
        {"special at charge 3 in a comma locale", form11::Save1Click, 3, ',', kWorkedSpecial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDecimalSeparator sep(c.separator);
        SaveFixture t;
        t.f.SpinEdit1.SetValue(c.charge);
        EXPECT_EQ(t.saveAs(c.command, "pattern.txt"), c.expected);
        EXPECT_TRUE(t.platform.messages.empty());
        EXPECT_EQ(t.dir.list(), std::vector<std::string>{"pattern.txt"});
    }
}

TEST(SaveFiles, SpecialPutsTheFourthBinInColumnFour) {
    SaveFixture t;
    const std::string text = form11::SaveSpecialText(t.ws);
    EXPECT_NE(text.find("\r\n   70.00\t\t\t\t0\r\n   70.00\t\t\t\t100.000\r\n"), std::string::npos);
}

struct FieldCase {
    const char* name;
    double fw;     // moves every mass: bin 68 lies at fw - 4
    double bin68;  // intensity of the first bin written
    const char* firstLine;
};

TEST(SaveFiles, NumberFields) {
    const std::vector<FieldCase> cases = {
        {"two blanks before 523.46 and 0.250", 527.456, 0.25, "  523.46\t  0.250\r\n"},
        {"a mass of 100000 widens the line", 100004.0, 0.0, "100000.00\t  0.000\r\n"},
        {"negative mass", 2.5, 0.0, "   -1.50\t  0.000\r\n"},
        {"rounding to three decimals", 71.0, 12.34567, "   67.00\t 12.346\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotFixture t;
        // Three significant bins keep the range at 68 .. 74.
        std::map<int, double> bins = {{71, 100.0}, {73, 200.0 / 3}};
        bins[c.bin68 > 0 ? 68 : 75] = c.bin68 > 0 ? c.bin68 : 100.0 / 9;
        t.setPattern(71, 4, bins, 72.0, c.fw);
        form11::Spectrum1Click(t.ws);
        const std::string text = form11::SaveNormalText(t.ws);
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.firstLine);
    }
}

TEST(SaveFiles, FormulaWithoutAtomsWritesBinsOutsideMcAsZero) {
    // mc is the single bin 0; span 1 asks for bins -1 .. 1.
    PlotFixture t;
    t.setPattern(0, 0, {{0, 100.0}}, 0.0, 0.0);
    form11::Spectrum1Click(t.ws);
    EXPECT_EQ(form11::SaveNormalText(t.ws),
              "   -1.00\t  0.000\r\n    0.00\t100.000\r\n    1.00\t  0.000\r\n");
}

// Mend: the described notice with only OK replaced the file whatever the user wanted. The text
// now heads a question, and only Replace replaces.
TEST(SaveCommands, SecondSaveToTheSameNameAsksAndReplacesOnlyOnReplace) {
    struct Case {
        const char* name;
        std::optional<int> answer;  // none: the dialog is closed with Esc
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"Replace", 0, true}, {"Cancel", 1, false}, {"closed", std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFixture t;
        t.saveAs(form11::SaveNormal1Click, "p.txt");
        EXPECT_TRUE(t.platform.questions.empty());
        if (c.answer) t.platform.askAnswers.push_back(*c.answer);
        EXPECT_EQ(t.saveAs(form11::Save1Click, "p.txt"),
                  c.replaced ? kWorkedSpecial : kWorkedNormal);
        ASSERT_EQ(t.platform.questions.size(), 1u);
        EXPECT_EQ(t.platform.questions[0].substr(0, t.platform.questions[0].find('\n')),
                  "The file already exists!!!!");
        EXPECT_EQ(t.platform.questionButtons[0], (std::vector<std::string>{"Replace", "Cancel"}));
        EXPECT_TRUE(t.platform.messages.empty());
        EXPECT_EQ(t.dir.list(), std::vector<std::string>{"p.txt"});
    }
}

TEST(SaveCommands, CancelWritesNothing) {
    SaveFixture t;
    t.dir.write("old.txt", "old");
    form11::SaveNormal1Click(t.ws);  // no answer scripted: the dialog is cancelled
    t.platform.saveAnswers.push_back(std::nullopt);
    form11::Save1Click(t.ws);
    EXPECT_TRUE(t.platform.messages.empty());
    EXPECT_EQ(t.dir.list(), std::vector<std::string>{"old.txt"});
}

TEST(SaveCommands, NoDrawnPatternIsRefusedBeforeTheDialog) {
    struct Case {
        const char* name;
        void (*prepare)(PlotFixture&);
    };
    const std::vector<Case> cases = {
        {"before any calculation", [](PlotFixture&) {}},
        // A calculation that stopped before its drawing: span still belongs to the old pattern.
        {"pattern not drawn yet",
         [](PlotFixture& t) {
             t.setWorkedExample();
             form11::Spectrum1Click(t.ws);
             t.setPattern(78, 4, {{77, 50.0}, {78, 100.0}}, 78.0, 78.0);
         }},
    };
    for (const auto& c : cases) {
        for (auto command : {form11::SaveNormal1Click, form11::Save1Click}) {
            SCOPED_TRACE(c.name);
            PlotFixture t;
            c.prepare(t);
            t.platform.saveAnswers.push_back(t.dir.file("p.txt"));
            command(t.ws);
            EXPECT_EQ(t.platform.messages, std::vector<std::string>{form11::kNoPatternMessage});
            EXPECT_EQ(t.platform.saveAnswers.size(), 1u) << "the dialog was not shown";
            EXPECT_FALSE(t.dir.exists("p.txt"));
        }
    }
}

TEST(SaveCommands, FailedWriteLeavesTheOldFileWhole) {
    for (FileOp op : {FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Close, FileOp::Rename}) {
        SCOPED_TRACE(static_cast<int>(op));
        SaveFixture t;
        t.dir.write("p.txt", "old content\r\n");
        t.platform.saveAnswers.push_back(t.dir.file("p.txt"));
        t.platform.askAnswers.push_back(0);  // Replace
        {
            tess::testing::ScopedFileFault fault([op](FileOp at, const std::string& path) {
                if (at == op) throw InOutError("disk failed at " + path);
            });
            EXPECT_THROW(form11::SaveNormal1Click(t.ws), InOutError);
        }
        EXPECT_EQ(t.platform.questions.size(), 1u);
        EXPECT_EQ(t.dir.read("p.txt"), "old content\r\n");
        EXPECT_EQ(t.dir.list(), std::vector<std::string>{"p.txt"}) << "no temporary file left";
    }
}

TEST(SaveCommands, UnwritablePlaceIsAnInOutError) {
    SaveFixture t;
    t.platform.saveAnswers.push_back(t.dir.file("no-such-folder/p.txt"));
    EXPECT_THROW(form11::SaveNormal1Click(t.ws), InOutError);
    EXPECT_TRUE(t.platform.messages.empty());
}

}  // namespace
}  // namespace tess::testing
