#pragma once
// A workspace with a recording platform and a pattern filled in directly, as the calculation
// leaves it, so that the plot and the save commands are tested on their own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Recording.h"
#include "app/Workspace.h"

namespace tess::testing {

struct PlotFixture {
    RecordingPlatform platform;
    TempDir dir;
    Workspace ws{platform, dir.path()};
    TForm11& f = ws.Form11;

    // A normalised pattern: bins `bins` with their intensities, zero elsewhere, mc sized as the
    // calculation sizes it (3 lz + mz + 1 bins).
    void setPattern(int mz, int lz, const std::map<int, double>& bins, double wcal, double fw) {
        f.mz = mz;
        f.lz = lz;
        f.mc.assign(static_cast<size_t>(3 * lz + mz + 1), 0.0);
        for (auto [ii, v] : bins) f.mc.at(static_cast<size_t>(ii)) = v;
        f.wcal = wcal;
        ws.fw = fw;
    }

    // The worked example of the pattern calculation: two atoms of an element of weight 35.5 with
    // isotopes at offsets 0 and 2 (75 : 25) give mz 71, lz 4, the normalised bins 71, 73 and 75 at
    // 100, 66.667 and 11.111 (9 : 6 : 1), centroid 72 and fw 71. Three bins are significant, so
    // the plotting and saved range is 68 .. 74 and bin 75 lies outside it.
    void setWorkedExample() {
        setPattern(71, 4, {{71, 100.0}, {73, 200.0 / 3}, {75, 100.0 / 9}}, 72.0, 71.0);
    }

    std::vector<CanvasCall>& calls() { return platform.canvas.calls; }
};

}  // namespace tess::testing
