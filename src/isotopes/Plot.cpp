#include "isotopes/Plot.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/Workspace.h"
#include "core/Canvas.h"
#include "core/CellNumber.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "isotopes/Export.h"
#include "isotopes/MassOfBin.h"
#include "isotopes/PlotLayout.h"
#include "isotopes/PlotWorld.h"

namespace tess::form11 {

namespace {

PlotWorld worldOf(const TForm11& f) {
    return {f.dxmin, f.dxmax, f.gxmin, f.gxmax, f.gymin, f.gymax, f.gwidth, f.gheight};
}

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
    // Bins outside mc count as 0; the rest is one plain loop over the array (a 300 kDa protein's
    // window holds some 290 000 bins).
    const long long lo = std::max(0LL, static_cast<long long>(f.mz) - f.lz);
    const long long hi =
        std::min(static_cast<long long>(f.mc.size()) - 1, static_cast<long long>(f.mz) + f.lz);
    const double* mc = f.mc.data();
    long long ll = 0;  // as wide as the values, so that the compiler counts them in vectors
    for (long long ii = lo; ii <= hi; ++ii) ll += mc[ii] > 0.001 ? 1 : 0;
    return static_cast<int>(ll);
}

int fx(const TForm11& f, double x) { return worldOf(f).fx(x); }
int fy(const TForm11& f, double y) { return worldOf(f).fy(y); }

void Spectrum1Click(Workspace& ws, RangeMode mode) {
    TForm11& f = ws.Form11;
    // Charge or threshold changed, or Apply, before the first calculation: nothing to draw.
    if (!PatternReady(f)) return;

    // Range step; a charge of 0 stops here, before anything has changed.
    const PlotRange r = PlotRangeOf(ws, mode);
    // A measured list is matched against the pattern as it is drawn now.
    UpdateMatch(ws);

    // FW box: the general text cut (not rounded) to 8 characters.
    f.fw1.Text = f.texts.General(r.a).substr(0, 8);
    f.span = r.ll;
    f.dxmin = r.dxmin;
    f.dxmax = r.dxmax;
    f.dymin = r.dymin;
    f.dymax = r.dymax;
    f.gxmin = r.gxmin;
    f.gxmax = r.gxmax;
    f.gymin = r.gymin;
    f.gymax = r.gymax;

    f.Edit1.Text = f.texts.General(f.dxmin);
    f.Edit2.Text = f.texts.General(f.dxmax);
    f.Edit3.Text = AxisPercentText(f.dymin);
    f.Edit4.Text = AxisPercentText(f.dymax);

    Canvas& c = ws.platform.SpectrumCanvas();
    f.gheight = c.Height();
    f.gwidth = c.Width();

    // Every position is laid out before the first stroke: a range that cannot be drawn stops
    // here and the picture stays whole.
    PaintSpectrum(KeptLayoutSpectrum(ws, r, f.gwidth, f.gheight, f.keptLayout), c);
}

namespace {
void applyTypedRange(Workspace& ws, RangeMode mode) {
    TForm11& f = ws.Form11;
    f.dxmin =
        static_cast<double>(FloatAt(f.Edit1.Text, [] { return std::string("Lower m/z limit"); }));
    f.dxmax =
        static_cast<double>(FloatAt(f.Edit2.Text, [] { return std::string("Upper m/z limit"); }));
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
    // Beside the picture, the same bins as a table for a spreadsheet.
    ws.platform.CopyPictureAndText(ws.platform.SpectrumCanvas(),
                                   PatternTable(ws, TableRows::Plotted, {'\t', "\n"}));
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
