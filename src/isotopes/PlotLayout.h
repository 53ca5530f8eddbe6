#pragma once
// The stick spectrum in two steps: a layout that turns the pattern and the plot's controls into
// numbers (the x range, the world window, and every pixel position and text of the picture), and
// a painting step that draws a layout on any Canvas. The window, the clipboard and the exported
// PNG and SVG pictures paint the same layout, each at its own size.
#include <array>
#include <string>
#include <vector>

#include "core/Canvas.h"

namespace tess {

class Workspace;
struct RangeMode;

// The numbers of one redraw that do not depend on the picture's size: what the boxes show and
// what the layout maps onto pixels. Positions are m/z = mass / |z|: an anion of charge -2 is drawn
// at the same m/z as the cation of charge 2, and only its title shows the sign.
struct PlotRange {
    int z = 1;     // the charge as typed, sign included (the title)
    int zAbs = 1;  // |z|, the divisor of every position
    double a = 0;  // fw / |z|: the average m/z, where the dotted line stands
    int ll = 0;    // significant bins: the plotting window's half-width and span
    int lo = 0;    // plotting window mz - ll .. mz + ll
    int hi = 0;
    double dxmin = 0, dxmax = 0;  // the data frame's x edges in m/z
    double dymin = 0, dymax = 120;
    double gxmin = 0, gxmax = 0, gymin = 0, gymax = 0;  // the world window mapped onto the picture
    double w() const { return dxmax - dxmin; }
};

struct PlotPoint {
    int x = 0, y = 0;
    bool operator==(const PlotPoint&) const = default;
};
struct PlotSegment {
    PlotPoint from, to;
    bool operator==(const PlotSegment&) const = default;
};
// A text whose top-left corner is `at`, on an opaque box of the background colour.
struct PlotLabel {
    PlotPoint at;
    std::string text;
    Color colour = kBlack;
    bool operator==(const PlotLabel&) const = default;
};

// Every pixel position and text of one picture of `width` x `height` pixels, in drawing order.
// The worked example (bins 71, 73, 75; range 68 .. 74) on 1116 x 585 has its frame from
// (57, 557) to (1100, 6), the average line at column 579 and the label "70.00" at (353, 84).
struct PlotLayout {
    int width = 0, height = 0;
    int fontSize = 10;  // points, every text
    PlotSegment clear;  // the clearing rectangle's corners, beyond the picture on every side
    std::array<PlotPoint, 5> frame;
    std::vector<PlotSegment> xTicks;  // one per bin of the plotting window
    std::vector<PlotSegment> yTicks;  // 13, every 10 %
    std::vector<PlotLabel> yLabels;   // 7, every 20 %; yLabels[k] belongs to yTicks[2 k]
    PlotLabel title;
    std::array<PlotLabel, 3> xLabels;       // dxmin, a, dxmax
    PlotSegment average;                    // dotted, blue
    PlotLabel averageLabel;                 // red
    std::vector<PlotLabel> positionLabels;  // blue, bins above the threshold
    std::vector<PlotSegment> sticks;        // one per bin of the plotting window

    // A measured peak list, when one is loaded: the y range runs down to -120 and the measured
    // sticks hang from the base line, mirrored below the calculated ones, with a legend. All
    // empty without a list, and the picture is the one above.
    bool mirrored = false;
    PlotSegment baseLine;                     // intensity 0 across the frame
    std::vector<PlotSegment> mirrorTicks;     // every 10 % below the base line
    std::vector<PlotLabel> mirrorLabels;      // every 20 %, as positive percentages
    std::vector<PlotSegment> measuredSticks;  // in kMeasuredColour
    std::vector<PlotSegment> legendKeys;      // a short stick per legend line
    std::vector<PlotLabel> legend;            // "calculated", "measured ..."

    bool operator==(const PlotLayout&) const = default;
};

// The layout the window painted last, with everything it was made from. A redraw from the same
// inputs (a calculation of an unchanged formula, the same range and controls) paints it again
// instead of laying out every tick, stick and label afresh. A picture with a measured list or
// exact labels is laid out afresh each time: they are not part of the key.
struct KeptLayout {
    bool valid = false;
    // The inputs, compared bit for bit (a negative zero is not a zero here).
    PlotRange range;
    int width = 0, height = 0;
    std::string formula, ionLabel;
    bool ionActive = false;
    bool positions = false;
    int threshold = 0;
    double weight = 0, wcal = 0;
    int mz = 0;
    char separator = 0;
    std::vector<double> bins;  // the intensities of bins range.lo .. range.hi
    PlotLayout layout;
};

// The colour of the measured sticks and their legend line.
inline constexpr Color kMeasuredColour{200, 0, 0};

namespace form11 {

// The charge box holds 0: no m/z exists. Shown instead of the division by zero.
inline constexpr const char* kChargeZeroMessage =
    "The charge must not be 0: enter the number of charges of the ion (for example 2, or -2 for "
    "an anion).";

// The range step: significant bins, plotting window, x range by the mode (keep-range takes
// Form11's dxmin and dxmax as the caller left them), y range and world window. Changes nothing.
// Throws DivisionByZero with kChargeZeroMessage for charge 0.
PlotRange PlotRangeOf(const Workspace& ws, const RangeMode& mode);

// FixedText(v), for the percentages of the y axis and its boxes: the multiples of 20 from -120 to
// 120 are made once, not again at every redraw.
std::string AxisPercentText(double v);

// The pixel layout of `range` on a picture of width x height pixels. Changes nothing. Throws
// DivisionByZero for a world window without width, InvalidOperation for a range that puts a
// position beyond +-1e9 pixels (too narrow or too wide to draw).
PlotLayout LayoutSpectrum(const Workspace& ws, const PlotRange& range, int width, int height);

// LayoutSpectrum of the window's picture, taken from `kept` when it was made from the same inputs,
// made afresh into it otherwise. Changes nothing else; throws as LayoutSpectrum does (and then
// keeps nothing).
const PlotLayout& KeptLayoutSpectrum(const Workspace& ws, const PlotRange& range, int width,
                                     int height, KeptLayout& kept);

// The picture the window shows now, laid out at another size: the range of the last redraw, the
// charge, threshold, position switch and formula as they are. For the exported pictures.
PlotLayout LayoutAsDrawn(const Workspace& ws, int width, int height);

// The measured part of a layout (mirrored axis, sticks, legend) when Form11 holds a list.
void LayoutMeasured(const Workspace& ws, const PlotRange& range, int width, int height,
                    PlotLayout& layout);

// Paints a layout from scratch: white clearing rectangle, frame, ticks, labels, the dotted
// average line and its label, position labels and the sticks last, so that they cross the labels.
void PaintSpectrum(const PlotLayout& layout, Canvas& c);

}  // namespace form11

}  // namespace tess
