#include "isotopes/PlotLayout.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "isotopes/DrawnBins.h"
#include "isotopes/ExactMass.h"
#include "isotopes/MassOfBin.h"
#include "isotopes/Plot.h"
#include "isotopes/PlotWorld.h"

namespace tess::form11 {

namespace {

// The pattern drawn is the ion's when the window names one: the title says which.
std::string IonInTitle(const TForm11& f) {
    return f.ionActive && !f.exact.ionLabel.empty() ? " " + f.exact.ionLabel : std::string();
}

// Position of bin ii: its mass divided by the magnitude of the charge.
double peakPosition(const Workspace& ws, int ii, int zAbs) { return MassOfBin(ws, ii) / zAbs; }

}  // namespace

std::string AxisPercentText(double v) {
    // Every multiple of 20 from -120 to 120, made once for each decimal separator.
    struct Texts {
        char separator = 0;
        std::array<std::string, 13> text;
    };
    thread_local Texts cache;
    const double k = (v + 120) / 20;
    if (!(k >= 0 && k <= 12 && k == std::floor(k))) return FixedText(v);
    const char separator = formatSettings().DecimalSeparator;
    if (cache.separator != separator) {
        for (int i = 0; i <= 12; ++i) cache.text[i] = FixedText(20.0 * i - 120);
        cache.separator = separator;
    }
    return cache.text[static_cast<size_t>(k)];
}

PlotRange PlotRangeOf(const Workspace& ws, const RangeMode& mode) {
    const TForm11& f = ws.Form11;
    PlotRange r;
    r.z = f.SpinEdit1.Value();
    if (r.z == 0) throw DivisionByZero(kChargeZeroMessage);
    // |INT_MIN| does not fit an int; no ion carries two billion charges anyway.
    r.zAbs = r.z == INT_MIN ? INT_MAX : std::abs(r.z);
    r.a = PatternWeight(ws) / r.zAbs;

    // Significant bins; their count is also the half-width of the plotting window.
    r.ll = SignificantBins(f);
    r.lo = f.mz - r.ll;
    r.hi = f.mz + r.ll;

    // Range: automatic, or as the caller left it, with either limit reset to automatic.
    const double autoLower = static_cast<double>(f.mz - r.ll) / r.zAbs;
    const double autoUpper = static_cast<double>(f.mz + r.ll) / r.zAbs;
    r.dxmin = mode.keepRange ? f.dxmin : autoLower;
    r.dxmax = mode.keepRange ? f.dxmax : autoUpper;
    if (mode.resetLower) r.dxmin = autoLower;
    if (mode.resetUpper) r.dxmax = autoUpper;

    // Y range and the world window; the wide left and bottom margins hold the labels.
    r.dymin = 0;
    r.dymax = 120;
    // A measured list hangs below the base line, on the same scale.
    if (f.measured.loaded) r.dymin = -120;
    const double w = r.w();
    r.gxmin = r.dxmin - 0.055 * w;
    r.gxmax = r.dxmax + 0.015 * w;
    r.gymin = r.dymin - 0.05 * (r.dymax - r.dymin);
    r.gymax = r.dymax + 0.01 * (r.dymax - r.dymin);
    return r;
}

PlotLayout LayoutSpectrum(const Workspace& ws, const PlotRange& r, int width, int height) {
    // Both limits at one m/z leave nothing to spread over the picture's width (the range boxes
    // show them already).
    if (r.dxmin == r.dxmax)
        throw DivisionByZero("The plot range is empty: lower and upper m/z are both " +
                             GeneralText(r.dxmin) + ". Enter a lower limit below the upper one.");
    const TForm11& f = ws.Form11;
    const PlotWorld world{r.dxmin, r.dxmax, r.gxmin, r.gxmax, r.gymin, r.gymax, width, height};
    const PlotMapper map(world);
    auto at = [&](double x, double y) { return PlotPoint{map.fx(x), map.fy(y)}; };
    const double w = r.w();
    const double a = r.a;

    PlotLayout l;
    l.width = width;
    l.height = height;

    // Clear, a margin beyond the world window on every side. The margin of 10 data units points
    // outward also when the x axis runs reversed (lower limit above the upper one), and grows
    // with ranges wider than 10, where 10 units shrink below a pixel and the outline would show
    // at the picture's edge.
    const double margin = std::copysign(std::max(10.0, std::fabs(w)), w);
    l.clear = {at(r.gxmin - margin, r.gymin - 10), at(r.gxmax + margin, r.gymax + 10)};

    // Data frame.
    l.frame = {at(r.dxmin, r.dymin), at(r.dxmin, r.dymax), at(r.dxmax, r.dymax),
               at(r.dxmax, r.dymin), at(r.dxmin, r.dymin)};

    // X ticks at the unshifted bin positions.
    l.xTicks.reserve(static_cast<size_t>(std::max(0, r.hi - r.lo + 1)));
    for (int ii = r.lo; ii <= r.hi; ++ii) {
        const double x = static_cast<double>(ii) / r.zAbs;
        l.xTicks.push_back({at(x, r.dymin), at(x, r.dymin - 1.5)});
    }

    // Y ticks every 10 %, labels every 20 %.
    l.yTicks.reserve(13);
    l.yLabels.reserve(7);
    for (int i = 0; i <= 12; ++i) {
        l.yTicks.push_back({at(r.dxmin, 10.0 * i), at(r.dxmin - 0.015 * w, 10.0 * i)});
        if (i % 2 == 0)
            l.yLabels.push_back(
                {at(r.dxmin - 0.05 * w, 10.0 * i + 1.3), AxisPercentText(10.0 * i), kBlack});
    }

    // Title: the charge with its sign, as typed.
    l.title = {at(r.dxmin + 0.01 * w, r.dymax - 1),
               f.Formula.Text + IonInTitle(f) + " (Charge:" + IntToStr(r.z) + ")", kBlack};

    // X labels: both limits and the average.
    const double labelY = r.dymin - 2;
    NumberTextMemo& texts = f.texts;
    l.xLabels = {PlotLabel{at(r.dxmin - 0.02 * w, labelY), texts.Fixed(r.dxmin), kBlack},
                 PlotLabel{at(a - 0.02 * w, labelY), texts.Fixed(a), kBlack},
                 PlotLabel{at(r.dxmax - 0.03 * w, labelY), texts.Fixed(r.dxmax), kBlack}};

    // Average line and its label.
    l.average = {at(a, r.dymin), at(a, r.dymax)};
    l.averageLabel = {at(a + 0.005 * w, r.dymax - 7), texts.Fixed(a), kRed};

    // The bins drawn: the window's, moved to the masses on the axis for a large molecule.
    const int shift = DrawnBinShift(ws, r.ll);

    // Position labels above the threshold; left of the average they end near their peak.
    if (f.CheckBox1.Checked) {
        const int t = f.SpinEdit2.Value();
        for (int ii = r.lo + shift; ii <= r.hi + shift; ++ii) {
            const double v = BinIntensity(f, ii);
            if (!(v > t)) continue;
            const double p = peakPosition(ws, ii, r.zAbs);
            // The label option, and abundances that disagree with the atomic weights (where the
            // positions lie away from the isotopes' masses): the bin centroid m/z where known.
            const chem::CentroidBin* b =
                f.ExactLabels.Checked || PeaksPlacedExactly(ws) ? CentroidOfBin(ws, ii) : nullptr;
            l.positionLabels.push_back({at(p < a ? p - 0.05 * w : p, v + 3),
                                        b ? chem::MzText(b->mz) : texts.Fixed(p), kBlue});
        }
    }

    // Sticks from the base line up to each bin's intensity.
    l.sticks.reserve(static_cast<size_t>(std::max(0, r.hi - r.lo + 1)));
    for (int ii = r.lo + shift; ii <= r.hi + shift; ++ii) {
        const double p = peakPosition(ws, ii, r.zAbs);
        l.sticks.push_back({at(p, 0.0), at(p, BinIntensity(f, ii))});
    }
    LayoutMeasured(ws, r, width, height, l);
    return l;
}

namespace {

bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// A field added to PlotRange must join this comparison.
static_assert(sizeof(PlotRange) == 96, "compare every field of PlotRange in SameRange");
bool SameRange(const PlotRange& a, const PlotRange& b) {
    return a.z == b.z && a.zAbs == b.zAbs && SameBits(a.a, b.a) && a.ll == b.ll && a.lo == b.lo &&
           a.hi == b.hi && SameBits(a.dxmin, b.dxmin) && SameBits(a.dxmax, b.dxmax) &&
           SameBits(a.dymin, b.dymin) && SameBits(a.dymax, b.dymax) && SameBits(a.gxmin, b.gxmin) &&
           SameBits(a.gxmax, b.gxmax) && SameBits(a.gymin, b.gymin) && SameBits(a.gymax, b.gymax);
}

bool SameBins(const std::vector<double>& kept, const TForm11& f, int lo, int hi) {
    if (hi < lo) return kept.empty();
    if (kept.size() != static_cast<size_t>(hi - lo) + 1) return false;
    for (int ii = lo; ii <= hi; ++ii)
        if (!SameBits(kept[static_cast<size_t>(ii - lo)], BinIntensity(f, ii))) return false;
    return true;
}

}  // namespace

const PlotLayout& KeptLayoutSpectrum(const Workspace& ws, const PlotRange& r, int width, int height,
                                     KeptLayout& k) {
    const TForm11& f = ws.Form11;
    const bool keyed = !f.measured.loaded && !f.ExactLabels.Checked && !PeaksPlacedExactly(ws);
    const char separator = formatSettings().DecimalSeparator;
    const int threshold = f.SpinEdit2.Value();
    const double weight = PatternWeight(ws);
    const int shift = DrawnBinShift(ws, r.ll);
    if (keyed && k.valid && SameRange(k.range, r) && k.width == width && k.height == height &&
        k.formula == f.Formula.Text && k.ionActive == f.ionActive &&
        k.ionLabel == f.exact.ionLabel && k.positions == f.CheckBox1.Checked &&
        k.threshold == threshold && SameBits(k.weight, weight) && SameBits(k.wcal, f.wcal) &&
        k.mz == f.mz && k.separator == separator && SameBins(k.bins, f, r.lo + shift, r.hi + shift))
        return k.layout;
    k.valid = false;
    k.layout = LayoutSpectrum(ws, r, width, height);
    if (!keyed) return k.layout;
    k.range = r;
    k.width = width;
    k.height = height;
    k.formula = f.Formula.Text;
    k.ionActive = f.ionActive;
    k.ionLabel = f.exact.ionLabel;
    k.positions = f.CheckBox1.Checked;
    k.threshold = threshold;
    k.weight = weight;
    k.wcal = f.wcal;
    k.mz = f.mz;
    k.separator = separator;
    k.bins.clear();
    for (int ii = r.lo + shift; ii <= r.hi + shift; ++ii) k.bins.push_back(BinIntensity(f, ii));
    k.valid = true;
    return k.layout;
}

PlotLayout LayoutAsDrawn(const Workspace& ws, int width, int height) {
    return LayoutSpectrum(ws, PlotRangeOf(ws, RangeMode{.keepRange = true}), width, height);
}

void PaintSpectrum(const PlotLayout& l, Canvas& c) {
    auto line = [&c](const PlotSegment& s) {
        c.MoveTo(s.from.x, s.from.y);
        c.LineTo(s.to.x, s.to.y);
    };
    auto text = [&c, &l](const PlotLabel& t) {
        c.font.Size = l.fontSize;
        c.font.Colour = t.colour;
        c.TextOut(t.at.x, t.at.y, t.text);
    };

    c.pen.Width = 1;
    c.pen.Colour = kBlack;
    c.pen.Style = PenStyle::Solid;
    c.brush.Colour = kWhite;
    c.Rectangle(l.clear.from.x, l.clear.from.y, l.clear.to.x, l.clear.to.y);

    c.MoveTo(l.frame[0].x, l.frame[0].y);
    for (size_t k = 1; k < l.frame.size(); ++k) c.LineTo(l.frame[k].x, l.frame[k].y);

    for (const PlotSegment& s : l.xTicks) line(s);
    for (size_t i = 0; i < l.yTicks.size(); ++i) {
        line(l.yTicks[i]);
        if (i % 2 == 0 && i / 2 < l.yLabels.size()) text(l.yLabels[i / 2]);
    }

    text(l.title);
    for (const PlotLabel& t : l.xLabels) text(t);

    c.pen.Width = 1;
    c.pen.Colour = kBlue;
    c.pen.Style = PenStyle::Dot;
    line(l.average);
    text(l.averageLabel);

    c.pen.Style = PenStyle::Solid;
    c.pen.Width = 1;
    c.pen.Colour = kBlack;

    for (const PlotLabel& t : l.positionLabels) text(t);
    // Sticks last, so that they cross the labels they meet.
    for (const PlotSegment& s : l.sticks) line(s);

    if (!l.mirrored) return;
    line(l.baseLine);
    for (size_t i = 0; i < l.mirrorTicks.size(); ++i) {
        line(l.mirrorTicks[i]);
        if (i % 2 == 1 && i / 2 < l.mirrorLabels.size()) text(l.mirrorLabels[i / 2]);
    }
    for (size_t k = 0; k < l.legend.size(); ++k) {
        c.pen.Colour = l.legend[k].colour;
        line(l.legendKeys[k]);
        text(l.legend[k]);
    }
    c.pen.Colour = kMeasuredColour;
    for (const PlotSegment& s : l.measuredSticks) line(s);
    c.pen.Colour = kBlack;
}

}  // namespace tess::form11
