#include "isotopes/Plot.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/Workspace.h"
#include "core/Canvas.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "isotopes/MassOfBin.h"

namespace tess::form11 {

namespace {

// Far beyond any picture, yet leaves room for gheight - row and for the canvas's own arithmetic.
constexpr long double kMaxPixel = 1e9L;

[[noreturn]] void cannotDraw(const TForm11& f) {
    throw InvalidOperation(
        "The x range " + GeneralText(f.dxmin) + " .. " + GeneralText(f.dxmax) +
        " cannot be drawn: it is too wide, or too narrow for the pattern to fit a picture");
}

int toPixel(const TForm11& f, long double v) {
    if (!std::isfinite(v) || std::fabs(v) > kMaxPixel) cannotDraw(f);
    return static_cast<int>(RoundEven(v));
}

// Position of bin ii at charge z: its mass divided by the charge.
double peakPosition(const Workspace& ws, int ii, int z) { return MassOfBin(ws, ii) / z; }

}  // namespace

bool PatternReady(const TForm11& f) {
    return !f.calculationStopped && f.lz >= 0 && f.mz - f.lz >= 0 &&
           static_cast<long long>(f.mz) + f.lz < static_cast<long long>(f.mc.size());
}

double BinIntensity(const TForm11& f, int ii) {
    if (ii < 0 || static_cast<size_t>(ii) >= f.mc.size()) return 0.0;
    return f.mc[static_cast<size_t>(ii)];
}

int SignificantBins(const TForm11& f) {
    int ll = 0;
    for (int ii = f.mz - f.lz; ii <= f.mz + f.lz; ++ii)
        if (BinIntensity(f, ii) > 0.001) ++ll;
    return ll;
}

int fx(const TForm11& f, double x) {
    const long double den = static_cast<long double>(f.gxmax) - f.gxmin;
    if (den == 0) throw DivisionByZero();
    // Limits near the largest double make the world window overflow to infinity.
    if (!std::isfinite(f.gxmin) || !std::isfinite(f.gxmax)) cannotDraw(f);
    return toPixel(f, f.gwidth * (static_cast<long double>(x) - f.gxmin) / den);
}

int fy(const TForm11& f, double y) {
    const long double den = static_cast<long double>(f.gymax) - f.gymin;
    if (den == 0) throw DivisionByZero();
    const long double v = f.gheight * (static_cast<long double>(y) - f.gymin) / den;
    // Only an intensity that is no number gets here (the y range is always -6 .. 121.2).
    if (!std::isfinite(v) || std::fabs(v) > kMaxPixel) throw InvalidOperation();
    return f.gheight - static_cast<int>(RoundEven(v));
}

void Spectrum1Click(Workspace& ws, RangeMode mode) {
    TForm11& f = ws.Form11;
    // Charge or threshold changed, or Apply, before the first calculation: nothing to draw.
    if (!PatternReady(f)) return;

    const int z = f.SpinEdit1.Value();
    const int t = f.SpinEdit2.Value();
    if (z == 0) throw DivisionByZero();
    const double a = ws.fw / z;

    // 1. FW box: the general text cut (not rounded) to 8 characters.
    f.fw1.Text = GeneralText(a).substr(0, 8);

    // 2. Significant bins; their count is also the half-width of the plotting window.
    const int ll = SignificantBins(f);
    f.span = ll;
    const int lo = f.mz - ll;
    const int hi = f.mz + ll;

    // 3. Range.
    if (!mode.keepRange) {
        f.dxmin = static_cast<double>(f.mz - ll) / z;
        f.dxmax = static_cast<double>(f.mz + ll) / z;
    }
    if (mode.resetLower) f.dxmin = static_cast<double>(f.mz - ll) / z;
    if (mode.resetUpper) f.dxmax = static_cast<double>(f.mz + ll) / z;

    // 4, 5. Y range and the world window; the wide left and bottom margins hold the labels.
    f.dymin = 0;
    f.dymax = 120;
    const double w = f.dxmax - f.dxmin;
    f.gxmin = f.dxmin - 0.055 * w;
    f.gxmax = f.dxmax + 0.015 * w;
    f.gymin = f.dymin - 0.05 * (f.dymax - f.dymin);
    f.gymax = f.dymax + 0.01 * (f.dymax - f.dymin);

    // 6. Boxes.
    f.Edit1.Text = GeneralText(f.dxmin);
    f.Edit2.Text = GeneralText(f.dxmax);
    f.Edit3.Text = FixedText(f.dymin);
    f.Edit4.Text = FixedText(f.dymax);

    // 7, 8.
    Canvas& c = ws.platform.SpectrumCanvas();
    f.gheight = c.Height();
    f.gwidth = c.Width();
    c.pen.Width = 1;
    c.pen.Colour = kBlack;
    c.brush.Colour = kWhite;

    // The clearing margin of 10 data units points outward also when the x axis runs reversed
    // (lower limit above the upper one), and grows with ranges wider than 10, where 10 units
    // shrink below a pixel and the outline would show at the picture's edge.
    const double margin = std::copysign(std::max(10.0, std::fabs(w)), w);

    // Every x position below maps monotonically, and those tied to the range lie inside the world
    // window, so checking the outermost ones checks them all: a range that cannot be drawn stops
    // here, before the first stroke, and the picture stays whole (a picture drawn halfway would
    // also leave the pen dotted for the next redraw).
    const double pLo = peakPosition(ws, lo, z), pHi = peakPosition(ws, hi, z);
    for (double x : {f.gxmin - margin, f.gxmax + margin, a, a - 0.02 * w, a + 0.005 * w,
                     static_cast<double>(lo) / z, static_cast<double>(hi) / z, pLo, pHi,
                     pLo - 0.05 * w, pHi - 0.05 * w})
        fx(f, x);
    for (int ii = lo; ii <= hi; ++ii) fy(f, BinIntensity(f, ii) + 3);

    // 9. Clear, a margin beyond the world window on every side.
    c.Rectangle(fx(f, f.gxmin - margin), fy(f, f.gymin - 10), fx(f, f.gxmax + margin),
                fy(f, f.gymax + 10));

    // 10. Data frame.
    c.MoveTo(fx(f, f.dxmin), fy(f, f.dymin));
    c.LineTo(fx(f, f.dxmin), fy(f, f.dymax));
    c.LineTo(fx(f, f.dxmax), fy(f, f.dymax));
    c.LineTo(fx(f, f.dxmax), fy(f, f.dymin));
    c.LineTo(fx(f, f.dxmin), fy(f, f.dymin));

    // 11. X ticks at the unshifted bin positions.
    for (int ii = lo; ii <= hi; ++ii) {
        const double x = static_cast<double>(ii) / z;
        c.MoveTo(fx(f, x), fy(f, f.dymin));
        c.LineTo(fx(f, x), fy(f, f.dymin - 1.5));
    }

    // 12. Y ticks every 10 %, labels every 20 %.
    for (int i = 0; i <= 12; ++i) {
        c.MoveTo(fx(f, f.dxmin), fy(f, 10.0 * i));
        c.LineTo(fx(f, f.dxmin - 0.015 * w), fy(f, 10.0 * i));
        if (i % 2 == 0) {
            c.font.Size = 10;
            c.font.Colour = kBlack;
            c.TextOut(fx(f, f.dxmin - 0.05 * w), fy(f, 10.0 * i + 1.3), FixedText(10.0 * i));
        }
    }

    // 13. Title.
    c.font.Size = 10;
    c.font.Colour = kBlack;
    c.TextOut(fx(f, f.dxmin + 0.01 * w), fy(f, f.dymax - 1),
              f.Formula.Text + " (Charge:" + IntToStr(z) + ")");

    // 14. X labels.
    const double labelY = f.dymin - 2;
    c.TextOut(fx(f, f.dxmin - 0.02 * w), fy(f, labelY), FixedText(f.dxmin));
    c.TextOut(fx(f, a - 0.02 * w), fy(f, labelY), FixedText(a));
    c.TextOut(fx(f, f.dxmax - 0.03 * w), fy(f, labelY), FixedText(f.dxmax));

    // 15, 16. Average line and its label.
    c.pen.Width = 1;
    c.pen.Colour = kBlue;
    c.pen.Style = PenStyle::Dot;
    c.MoveTo(fx(f, a), fy(f, f.dymin));
    c.LineTo(fx(f, a), fy(f, f.dymax));
    c.font.Size = 10;
    c.font.Colour = kRed;
    c.TextOut(fx(f, a + 0.005 * w), fy(f, f.dymax - 7), FixedText(a));

    // 17.
    c.pen.Style = PenStyle::Solid;
    c.pen.Width = 1;
    c.pen.Colour = kBlack;

    // 18. Position labels above the threshold; left of the average they end near their peak.
    if (f.CheckBox1.Checked) {
        for (int ii = lo; ii <= hi; ++ii) {
            const double v = BinIntensity(f, ii);
            if (!(v > t)) continue;
            const double p = peakPosition(ws, ii, z);
            c.font.Colour = kBlue;
            c.font.Size = 10;
            c.TextOut(fx(f, p < a ? p - 0.05 * w : p), fy(f, v + 3), FixedText(p));
        }
    }

    // 19. Sticks, last, so that they cross the labels they meet.
    for (int ii = lo; ii <= hi; ++ii) {
        const double p = peakPosition(ws, ii, z);
        c.MoveTo(fx(f, p), fy(f, f.dymin));
        c.LineTo(fx(f, p), fy(f, BinIntensity(f, ii)));
    }
}

namespace {
void applyTypedRange(Workspace& ws, RangeMode mode) {
    TForm11& f = ws.Form11;
    f.dxmin = static_cast<double>(StrToFloat(f.Edit1.Text));
    f.dxmax = static_cast<double>(StrToFloat(f.Edit2.Text));
    Spectrum1Click(ws, mode);
}
}  // namespace

void Button1Click(Workspace& ws) { applyTypedRange(ws, {.keepRange = true}); }
void ReDraw1Click(Workspace& ws) { applyTypedRange(ws, {.keepRange = true}); }
void Button3Click(Workspace& ws) { applyTypedRange(ws, {.keepRange = true, .resetLower = true}); }
void Button4Click(Workspace& ws) { applyTypedRange(ws, {.keepRange = true, .resetUpper = true}); }

void SpinEdit1Change(Workspace& ws) { Spectrum1Click(ws); }
void SpinEdit2Change(Workspace& ws) { Spectrum1Click(ws); }

void Copy1Click(Workspace& ws) {
    if (!PatternReady(ws.Form11)) {
        // An empty picture on the clipboard would pass for a copied spectrum.
        ws.platform.ShowMessage(kNoPatternMessage);
        return;
    }
    Spectrum1Click(ws);
    ws.platform.CopyToClipboard(ws.platform.SpectrumCanvas());
}

void Exit1Click(Workspace& ws) { ws.Form11.Window.Hide(); }

void ShowMSData1Click(Workspace& ws) {
    ws.Form11.StringGrid2Visible = !ws.Form11.StringGrid2Visible;
}

void ShowWorkingElems1Click(Workspace& ws) {
    ws.Form11.StringGrid1Visible = !ws.Form11.StringGrid1Visible;
}

void ShowMSRange1Click(Workspace& ws) {
    TForm11& f = ws.Form11;
    const bool show = !f.Edit5.Visible;
    f.Edit5.Visible = show;
    f.Edit6.Visible = show;
}

}  // namespace tess::form11
