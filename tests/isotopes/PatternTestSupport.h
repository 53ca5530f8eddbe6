#pragma once
// A workspace with a small element table typed into the main window's grids and an abundance file
// in a scratch folder that is made the process's current directory for the test (the file is
// opened by its bare name, as the program does).
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "Recording.h"
#include "app/Workspace.h"
#include "core/FolderWatch.h"
#include "core/NumberText.h"

namespace tess::testing {

// Makes `dir` the current directory until the end of the scope.
class ScopedCurrentDir {
  public:
    explicit ScopedCurrentDir(const std::string& dir) {
        char buf[4096];
        if (::getcwd(buf, sizeof buf)) saved_ = buf;
        try {
            ChangeWorkingDirectory(dir);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    ~ScopedCurrentDir() {
        if (saved_.empty()) return;
        try {
            ChangeWorkingDirectory(saved_);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

  private:
    std::string saved_;
};

// One element of the test's element table and its abundance line.
struct TestElement {
    std::string symbol;
    std::string weight;  // as in the element list
    int width = 0;
    std::vector<std::pair<int, std::string>>
        isotopes;             // (offset, abundance text); first is offset 0
    std::string total = "0";  // row 1 of the totals table
};

// The 21 tab-separated fields of an abundance line: Width, p1..p9, x0..x9, symbol. isotopes[0] is
// the offset-0 slot; its offset is ignored.
inline std::string AbundanceLine(int width,
                                 const std::vector<std::pair<int, std::string>>& isotopes,
                                 const std::string& symbol) {
    std::vector<std::string> f(21, "0");
    f[0] = std::to_string(width);
    for (size_t k = 0; k < isotopes.size() && k < 10; ++k) {
        if (k > 0) f[k] = std::to_string(isotopes[k].first);
        f[10 + k] = isotopes[k].second;
    }
    f[20] = symbol;
    std::string line;
    for (size_t i = 0; i < f.size(); ++i) line += (i ? "\t" : "") + f[i];
    return line;
}

// Records the progress a long command reports, and answers Cancel from the `stopAt`-th report on
// (counted from 1; 0: never).
class ProgressPlatform : public RecordingPlatform {
  public:
    bool KeepGoing(const std::string& what, double fraction) override {
        progress.emplace_back(what, fraction);
        return stopAt == 0 || static_cast<int>(progress.size()) < stopAt;
    }
    void ProgressDone() override { ++progressDone; }

    std::vector<std::pair<std::string, double>> progress;
    int progressDone = 0;
    int stopAt = 0;
};

// What the pause between saving a data file and pressing Calculate gives a person: the data
// folder's watch has counted the change. Its thread does so within microseconds by itself; a test
// that writes a file and calculates at once must not race it.
inline void AfterDataFileEdit(const Workspace& ws) { ws.DataFolderWatch().CaughtUpMark(); }

struct PatternFixture {
    ProgressPlatform platform;
    TempDir dir;
    ScopedCurrentDir cwd{dir.path()};
    Workspace ws{platform, dir.path()};
    TForm11& f = ws.Form11;

    // Types the element table into the main window (symbols row 1, weights row 2, totals row 1 of
    // the totals table, as a completed composition calculation leaves them), sets fw, and writes
    // abundances.txt with one line per element.
    void setElements(const std::vector<TestElement>& elements, double fw) {
        const int n = static_cast<int>(elements.size());
        ws.nelem = n;
        for (CellGrid* g : {&ws.Form1.StringGrid2, &ws.Form1.StringGrid3, &ws.Form1.StringGrid4})
            g->SetColCount(n + 1);
        std::string file;
        for (int k = 1; k <= n; ++k) {
            const TestElement& e = elements[k - 1];
            ws.Form1.StringGrid2.SetCell(k, form1::ElementRow::Symbol, e.symbol);
            ws.Form1.StringGrid2.SetCell(k, form1::ElementRow::Weight, e.weight);
            ws.Form1.StringGrid4.SetCell(k, form1::TotalsRow::Symbol, e.symbol);
            ws.Form1.StringGrid4.SetCell(k, form1::TotalsRow::Total, e.total);
            file += AbundanceLine(e.width, e.isotopes, e.symbol) + "\r\n";
        }
        dir.write("abundances.txt", file);
        ws.fw = fw;
    }

    void setTotal(int k, const std::string& total) {
        ws.Form1.StringGrid4.SetCell(k, form1::TotalsRow::Total, total);
    }
};

// The element of the worked example: weight 35.5, Width 2, 75 % at offset 0 and 25 % at +2.
inline TestElement WorkedExampleElement(const std::string& total = "2") {
    return {"Cl", "35.5", 2, {{0, "75"}, {2, "25"}}, total};
}

inline uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

}  // namespace tess::testing
