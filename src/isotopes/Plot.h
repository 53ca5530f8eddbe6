#pragma once
// The stick spectrum of the isotope window: relative intensity up, m/z to the right.
#include <string>

namespace tess {

class Workspace;
struct TForm11;

// How a redraw takes its x range (the hidden check boxes keep-range, reset-lower, reset-upper).
// A handler passes them to its one redraw only.
struct RangeMode {
    bool keepRange = false;
    bool resetLower = false;
    bool resetUpper = false;
};

namespace form11 {

// Shown by the commands that need a pattern (Copy, Save Normal, Save Special) before the first
// calculation has drawn one.
inline constexpr const char* kNoPatternMessage =
    "There is no isotope pattern yet: press Calculate first.";

// True when mc holds the whole calculation window mz - lz .. mz + lz, that is once a calculation
// has built its pattern, and the last calculation did not stop part-way (an error, Cancel). Before
// that a redraw does nothing at all.
bool PatternReady(const TForm11& f);

// The intensity of bin ii; bins outside mc (only possible at the edges of a tiny pattern, e.g. a
// formula without atoms, where mc is the single bin 0) count as 0.
double BinIntensity(const TForm11& f, int ii);

// The number of bins of the calculation window above 0.001 %: the half-width of what is drawn
// and saved. The worked example (100, 66.667, 11.111 at bins 71, 73, 75) has 3.
int SignificantBins(const TForm11& f);

// Pixel column and row of a data point in the world window of the last redraw. Throws
// DivisionByZero for a world window without width or height, and InvalidOperation when the pixel
// would not be a finite number within +-1e9 (e.g. an x range of 1e-300 around the pattern).
int fx(const TForm11& f, double x);
int fy(const TForm11& f, double y);

// Paints the whole spectrum from scratch on the platform's spectrum canvas; sets span, the plot
// state and the boxes fw1, Edit1 .. Edit4. Does nothing before a pattern exists.
void Spectrum1Click(Workspace& ws, RangeMode mode = {});

// "Apply" (both buttons) and the hidden "ReDraw": the limits typed in Edit1 and Edit2.
void Button1Click(Workspace& ws);
void ReDraw1Click(Workspace& ws);
// "Reset" beside Edit1 / Edit2: that limit back to automatic, the other as typed.
void Button3Click(Workspace& ws);
void Button4Click(Workspace& ws);
// Charge changed; threshold changed: redraw with the automatic range.
void SpinEdit1Change(Workspace& ws);
void SpinEdit2Change(Workspace& ws);
// File > Copy: redraw with the automatic range, then the picture goes to the clipboard, and
// beside it the plotted bins as tab-separated text (PatternTable).
void Copy1Click(Workspace& ws);
// File > Exit: hides the window; the picture and the plot state stay.
void Exit1Click(Workspace& ws);
// Option menu toggles of the hidden tables and range boxes; none of them redraws.
void ShowMSData1Click(Workspace& ws);
void ShowWorkingElems1Click(Workspace& ws);
void ShowMSRange1Click(Workspace& ws);

}  // namespace form11

}  // namespace tess
