// The measured half of the spectrum picture: the list's sticks hang from the base line, so that
// each measured peak stands straight below the calculated one it should match.
#include <algorithm>
#include <cmath>

#include "app/Workspace.h"
#include "core/NumberText.h"
#include "isotopes/PlotLayout.h"
#include "isotopes/PlotWorld.h"

namespace tess::form11 {

void LayoutMeasured(const Workspace& ws, const PlotRange& r, int width, int height, PlotLayout& l) {
    const MeasuredPeaks& m = ws.Form11.measured;
    if (!m.loaded) return;
    const PlotWorld world{r.dxmin, r.dxmax, r.gxmin, r.gxmax, r.gymin, r.gymax, width, height};
    const PlotMapper map(world);
    auto at = [&](double x, double y) { return PlotPoint{map.fx(x), map.fy(y)}; };
    const double w = r.w();
    l.mirrored = true;
    l.baseLine = {at(r.dxmin, 0), at(r.dxmax, 0)};
    for (int i = 1; i <= 12; ++i) {
        l.mirrorTicks.push_back({at(r.dxmin, -10.0 * i), at(r.dxmin - 0.015 * w, -10.0 * i)});
        if (i % 2 == 0)
            l.mirrorLabels.push_back(
                {at(r.dxmin - 0.05 * w, -10.0 * i + 1.3), FixedText(10.0 * i), kBlack});
    }

    // Percent of the strongest matched measured peak, or of the strongest peak when nothing
    // matched; a peak above the frame is cut at its edge.
    double scale = m.matched ? m.report.measuredScale : 0;
    if (!(scale > 0))
        for (const chem::Peak& p : m.peaks) scale = std::max(scale, p.intensity);
    const double lo = std::min(r.dxmin, r.dxmax), hi = std::max(r.dxmin, r.dxmax);
    if (scale > 0)
        for (const chem::Peak& p : m.peaks) {
            if (p.mz < lo || p.mz > hi) continue;
            const double v = std::min(p.intensity / scale * 100, 120.0);
            l.measuredSticks.push_back({at(p.mz, 0), at(p.mz, -v)});
        }

    // Legend at the top right, inside the frame.
    const double keyX = r.dxmax - 0.25 * w, textX = r.dxmax - 0.22 * w;
    std::string measured = "measured";
    if (m.matched) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f", m.report.score);
        measured += ", score " + std::string(buf);
    }
    const double rows[2] = {r.dymax - 4, r.dymax - 12};
    l.legendKeys = {{at(keyX, rows[0]), at(keyX + 0.02 * w, rows[0])},
                    {at(keyX, rows[1]), at(keyX + 0.02 * w, rows[1])}};
    l.legend = {{at(textX, rows[0] + 3), "calculated", kBlack},
                {at(textX, rows[1] + 3), measured, kMeasuredColour}};
}

}  // namespace tess::form11
