// The stick spectrum: geometry on the laid-out image of 1116 x 585 pixels, order and colours of
// the drawing, the x range of every kind of redraw, position labels and the failures.
//
// Pixel numbers come from the mapping column = 1116 (x - gxmin) / (gxmax - gxmin) and
// row = 585 - 585 (y + 6) / 127.2, rounded half to even, with the world window widened by 5.5 %
// of the x range on the left, 1.5 % on the right, 6 below and 1.2 above 0 .. 120. Because every
// x offset is a fraction of the range, the frame, ticks and labels land on the same pixels
// whatever the range: frame 1116 * 0.055 / 1.07 = 57.4 -> 57 and 1116 * 1.055 / 1.07 = 1100.4;
// rows 585 - 585 * 6 / 127.2 = 557 and 585 - 579.5 -> 6.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PlotFixture.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "isotopes/Plot.h"

namespace tess::testing {
namespace {

// The calls of one redraw, cut into the parts it draws in order. Every part's call kinds are
// checked while cutting, so a call out of order fails here.
struct Picture {
    CanvasCall clear;
    std::vector<CanvasCall> frame, xTicks, yTicks, yLabels, xLabels, average, positionLabels,
        sticks;
    CanvasCall title, averageLabel;
};

Picture Split(const std::vector<CanvasCall>& calls, int nBins) {
    Picture p;
    size_t i = 0;
    auto take = [&](CanvasCall::Kind kind) {
        if (i >= calls.size()) {
            ADD_FAILURE() << "picture ends early at call " << i;
            return CanvasCall{};
        }
        EXPECT_EQ(calls[i].kind, kind) << "call " << i;
        return calls[i++];
    };
    p.clear = take(CanvasCall::Rectangle);
    p.frame.push_back(take(CanvasCall::MoveTo));
    for (int k = 0; k < 4; ++k) p.frame.push_back(take(CanvasCall::LineTo));
    for (int k = 0; k < nBins; ++k) {
        p.xTicks.push_back(take(CanvasCall::MoveTo));
        p.xTicks.push_back(take(CanvasCall::LineTo));
    }
    for (int k = 0; k <= 12; ++k) {
        p.yTicks.push_back(take(CanvasCall::MoveTo));
        p.yTicks.push_back(take(CanvasCall::LineTo));
        if (k % 2 == 0) p.yLabels.push_back(take(CanvasCall::TextOut));
    }
    p.title = take(CanvasCall::TextOut);
    for (int k = 0; k < 3; ++k) p.xLabels.push_back(take(CanvasCall::TextOut));
    p.average.push_back(take(CanvasCall::MoveTo));
    p.average.push_back(take(CanvasCall::LineTo));
    p.averageLabel = take(CanvasCall::TextOut);
    while (i < calls.size() && calls[i].kind == CanvasCall::TextOut)
        p.positionLabels.push_back(calls[i++]);
    for (int k = 0; k < nBins; ++k) {
        p.sticks.push_back(take(CanvasCall::MoveTo));
        p.sticks.push_back(take(CanvasCall::LineTo));
    }
    EXPECT_EQ(i, calls.size()) << "calls after the last stick";
    return p;
}

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};
Point At(const CanvasCall& c) { return {c.x1, c.y1}; }
void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

// ---------------------------------------------------------------------------------------------

struct GeometryCase {
    const char* name;
    int charge;
    const char* lower;  // typed limits for Apply; nullptr: the automatic range
    const char* upper;
};

TEST(PlotGeometry, SamePixelsForEveryRange) {
    const std::vector<GeometryCase> cases = {
        {"automatic, charge 1", 1, nullptr, nullptr}, {"automatic, charge 2", 2, nullptr, nullptr},
        {"applied 70 .. 90", 1, "70", "90"},          {"applied reversed 90 .. 70", 1, "90", "70"},
        {"applied 0 .. 20000", 1, "0", "20000"},      {"applied 0 .. 1e300", 1, "0", "1e300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotFixture t;
        t.setWorkedExample();
        t.f.SpinEdit1.SetValue(c.charge);
        t.calls().clear();
        if (c.lower) {
            t.f.Edit1.Text = c.lower;
            t.f.Edit2.Text = c.upper;
            form11::Button1Click(t.ws);
        } else {
            form11::Spectrum1Click(t.ws);
        }
        const Picture p = Split(t.calls(), 7);

        // The clearing rectangle covers the whole image and its outline (its outermost pixels,
        // right and bottom edges excluded) lies outside.
        EXPECT_LE(std::min(p.clear.x1, p.clear.x2), -1);
        EXPECT_GE(std::max(p.clear.x1, p.clear.x2), 1117);
        EXPECT_LE(std::min(p.clear.y1, p.clear.y2), -1);
        EXPECT_GE(std::max(p.clear.y1, p.clear.y2), 586);

        const std::vector<Point> frame = {{57, 557}, {57, 6}, {1100, 6}, {1100, 557}, {57, 557}};
        for (size_t k = 0; k < 5; ++k) EXPECT_EQ(At(p.frame[k]), frame[k]) << "frame corner " << k;

        // Y ticks every 10 %: from the frame to column 42 (1116 * 0.04 / 1.07 = 41.7).
        for (int k = 0; k <= 12; ++k) {
            EXPECT_EQ(p.yTicks[2 * k].x1, 57);
            EXPECT_EQ(p.yTicks[2 * k + 1].x1, 42);
            EXPECT_EQ(p.yTicks[2 * k].y1, p.yTicks[2 * k + 1].y1);
        }
        EXPECT_EQ(p.yTicks[0].y1, 557);
        EXPECT_EQ(p.yTicks[24].y1, 6);
        // Y labels from column 5 (1116 * 0.005 / 1.07 = 5.2), 0.00 .. 120.00.
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(p.yLabels[k].x1, 5);
            EXPECT_EQ(p.yLabels[k].text, FixedText(20.0 * k));
        }
        // X ticks from row 557 down to row 564 (1.5 below 0: 585 - 20.7).
        for (size_t k = 0; k < p.xTicks.size(); k += 2) {
            EXPECT_EQ(p.xTicks[k].y1, 557);
            EXPECT_EQ(p.xTicks[k + 1].y1, 564);
        }
        // X labels with their top at row 567; dxmin's at column 37 (36.5), dxmax's at 1069.
        for (const auto& l : p.xLabels) EXPECT_EQ(l.y1, 567);
        EXPECT_EQ(p.xLabels[0].x1, 37);
        EXPECT_EQ(p.xLabels[2].x1, 1069);
        EXPECT_EQ(At(p.title), (Point{68, 10}));
        EXPECT_EQ(p.averageLabel.y1, 38);
    }
}

TEST(PlotDrawing, WorkedExampleInOrderWithItsPensAndColours) {
    PlotFixture t;
    t.setWorkedExample();
    t.f.Formula.Text = "Cl2";
    form11::Spectrum1Click(t.ws);

    EXPECT_EQ(t.f.span, 3);
    EXPECT_EQ(t.f.dxmin, 68.0);
    EXPECT_EQ(t.f.dxmax, 74.0);
    const Picture p = Split(t.calls(), 7);

    EXPECT_EQ(p.clear.brush.Colour, kWhite);
    EXPECT_EQ(p.clear.pen.Colour, kBlack);
    for (const auto* part : {&p.frame, &p.xTicks, &p.yTicks, &p.sticks})
        for (const auto& c : *part) {
            EXPECT_EQ(c.pen.Colour, kBlack);
            EXPECT_EQ(c.pen.Style, PenStyle::Solid);
            EXPECT_EQ(c.pen.Width, 1);
        }
    for (const auto* part : {&p.yLabels, &p.xLabels})
        for (const auto& c : *part) {
            EXPECT_EQ(c.font.Colour, kBlack);
            EXPECT_EQ(c.font.Size, 10);
            EXPECT_EQ(c.brush.Colour, kWhite);
        }
    EXPECT_EQ(p.title.text, "Cl2 (Charge:1)");
    EXPECT_EQ(p.title.font.Colour, kBlack);

    // Range 68 .. 74 (w 6), world window 67.67 .. 74.09: the average 71 maps to
    // 1116 * 3.33 / 6.42 = 578.9 -> 579.
    EXPECT_EQ(p.xLabels[0].text, "68.00");
    EXPECT_EQ(p.xLabels[1].text, "71.00");
    EXPECT_EQ(p.xLabels[2].text, "74.00");
    EXPECT_EQ(At(p.average[0]), (Point{579, 557}));
    EXPECT_EQ(At(p.average[1]), (Point{579, 6}));
    EXPECT_EQ(p.average[1].pen.Colour, kBlue);
    EXPECT_EQ(p.average[1].pen.Style, PenStyle::Dot);
    EXPECT_EQ(p.averageLabel.text, "71.00");
    EXPECT_EQ(p.averageLabel.font.Colour, kRed);
    EXPECT_EQ(p.averageLabel.x1, 584);  // 71.03 -> 584.1

    // Bins 71 and 73 lie at masses 70 and 72 (shifted by fw - wcal = -1) and pass the threshold
    // 1: 70 is left of the average, so its label starts 0.3 further left, at 69.7 -> 352.9;
    // the label of 72 starts at its stick, column 1116 * 4.33 / 6.42 = 752.7 -> 753. Their tops
    // are 3 above the peaks: 103 -> 585 - 501.3 = 84 and 69.67 -> 585 - 348.0 = 237.
    ASSERT_EQ(p.positionLabels.size(), 2u);
    EXPECT_EQ(p.positionLabels[0].text, "70.00");
    EXPECT_EQ(At(p.positionLabels[0]), (Point{353, 84}));
    EXPECT_EQ(p.positionLabels[1].text, "72.00");
    EXPECT_EQ(At(p.positionLabels[1]), (Point{753, 237}));
    for (const auto& l : p.positionLabels) EXPECT_EQ(l.font.Colour, kBlue);

    // Sticks for bins 68 .. 74 at masses 67 .. 73 from row 557; the 66.667 stick of mass 72
    // reaches row 585 - 334.2 = 251. Empty bins paint nothing (end point = start point).
    // X ticks stand at the unshifted bins 68 .. 74, one column step (173.8) right of the sticks.
    EXPECT_EQ(At(p.sticks[6]), (Point{405, 557}));  // mass 70: 1116 * 2.33 / 6.42 = 405.0
    EXPECT_EQ(p.sticks[7].x1, 405);
    EXPECT_NEAR(p.sticks[7].y1, 97, 1);  // 100 %: 585 - 585 * 106 / 127.2 = 585 - 487.5
    EXPECT_EQ(At(p.sticks[10]), (Point{753, 557}));
    EXPECT_EQ(At(p.sticks[11]), (Point{753, 251}));
    for (int k : {0, 1, 2, 4, 6})
        EXPECT_EQ(At(p.sticks[2 * k + 1]), At(p.sticks[2 * k])) << "empty bin " << k;
    EXPECT_EQ(p.xTicks[6].x1, 579);  // the tick of bin 71 stands at 71, on the average line
}

// ---------------------------------------------------------------------------------------------

struct RangeCase {
    const char* name;
    std::function<void(PlotFixture&)> act;
    double dxmin, dxmax;
    const char* edit1;
    const char* edit2;
};

void Apply(PlotFixture& t, const char* lower, const char* upper) {
    t.f.Edit1.Text = lower;
    t.f.Edit2.Text = upper;
    form11::Button1Click(t.ws);
}

TEST(PlotRange, EveryKindOfRedraw) {
    // mz 78 with three significant bins (77, 78, 79): the automatic range is (78 -+ 3) / z.
    const std::vector<RangeCase> cases = {
        {"automatic, charge 1", [](PlotFixture& t) { form11::Spectrum1Click(t.ws); }, 75, 81, "75",
         "81"},
        {"charge changed to 2", [](PlotFixture& t) { t.f.SpinEdit1.SetValue(2); }, 37.5, 40.5,
         "37.5", "40.5"},
        {"apply 70 .. 90", [](PlotFixture& t) { Apply(t, "70", "90"); }, 70, 90, "70", "90"},
        {"hidden redraw takes the typed limits",
         [](PlotFixture& t) {
             t.f.Edit1.Text = "71.5";
             t.f.Edit2.Text = "84";
             form11::ReDraw1Click(t.ws);
         },
         71.5, 84, "71.5", "84"},
        {"apply then left reset",
         [](PlotFixture& t) {
             Apply(t, "70", "90");
             form11::Button3Click(t.ws);
         },
         75, 90, "75", "90"},
        {"apply then right reset",
         [](PlotFixture& t) {
             Apply(t, "70", "90");
             form11::Button4Click(t.ws);
         },
         70, 81, "70", "81"},
        {"charge 2, apply, left reset",
         [](PlotFixture& t) {
             t.f.SpinEdit1.SetValue(2);
             Apply(t, "30", "50");
             form11::Button3Click(t.ws);
         },
         37.5, 50, "37.5", "50"},
        {"apply then threshold change",
         [](PlotFixture& t) {
             Apply(t, "70", "90");
             t.f.SpinEdit2.SetValue(5);
         },
         75, 81, "75", "81"},
        {"apply then charge change",
         [](PlotFixture& t) {
             Apply(t, "70", "90");
             t.f.SpinEdit1.SetValue(2);
         },
         37.5, 40.5, "37.5", "40.5"},
        {"reversed limits are accepted", [](PlotFixture& t) { Apply(t, "90", "70"); }, 90, 70, "90",
         "70"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotFixture t;
        t.setPattern(78, 4, {{77, 50.0}, {78, 100.0}, {79, 50.0}}, 78.0, 78.0);
        c.act(t);
        EXPECT_EQ(t.f.dxmin, c.dxmin);
        EXPECT_EQ(t.f.dxmax, c.dxmax);
        EXPECT_EQ(t.f.Edit1.Text, c.edit1);
        EXPECT_EQ(t.f.Edit2.Text, c.edit2);
        EXPECT_EQ(t.f.Edit3.Text, "0.00");
        EXPECT_EQ(t.f.Edit4.Text, "120.00");
        EXPECT_EQ(t.f.span, 3);
    }
}

TEST(PlotRange, CopyDrawsAndCopiesTheAutomaticRange) {
    PlotFixture t;
    t.setPattern(78, 4, {{77, 50.0}, {78, 100.0}, {79, 50.0}}, 78.0, 78.0);
    Apply(t, "70", "90");
    t.calls().clear();
    form11::Copy1Click(t.ws);
    EXPECT_EQ(t.f.Edit1.Text, "75");
    EXPECT_EQ(t.f.Edit2.Text, "81");
    EXPECT_EQ(t.platform.clipboardCopies, 1);
    // The clipboard gets the picture the window shows: exactly one redraw, the automatic one.
    const Picture p = Split(t.platform.clipboardPicture, 7);
    EXPECT_EQ(p.xLabels[0].text, "75.00");
    EXPECT_EQ(p.xLabels[2].text, "81.00");
    EXPECT_EQ(t.platform.clipboardPicture.size(), t.calls().size());
}

TEST(PlotRange, CommaLocaleReadsAndShowsCommas) {
    ScopedDecimalSeparator comma(',');
    PlotFixture t;
    t.setPattern(78, 4, {{77, 50.0}, {78, 100.0}, {79, 50.0}}, 78.0, 78.0);
    Apply(t, "70,5", "90");
    EXPECT_EQ(t.f.dxmin, 70.5);
    EXPECT_EQ(t.f.Edit1.Text, "70,5");
    EXPECT_EQ(t.f.Edit3.Text, "0,00");
    EXPECT_EQ(t.f.Edit4.Text, "120,00");
    const Picture p = Split(t.calls(), 7);
    EXPECT_EQ(p.xLabels[0].text, "70,50");
}

// ---------------------------------------------------------------------------------------------

struct LabelCase {
    const char* name;
    std::map<int, double> bins;  // mz 71, lz 4, wcal 72, fw 71: bin ii at mass ii - 1
    int threshold;
    bool showPositions;
    int span;
    std::vector<std::string> labels;  // position label texts, in bin order
};

TEST(PlotLabels, SignificanceAndThreshold) {
    const std::vector<LabelCase> cases = {
        {"worked example",
         {{71, 100.0}, {73, 200.0 / 3}, {75, 100.0 / 9}},
         1,
         true,
         3,
         {"70.00", "72.00"}},
        // 0.001 itself is not significant: one bin counts, the window is 70 .. 72.
        {"a bin of exactly 0.001", {{71, 100.0}, {72, 0.001}}, 1, true, 1, {"70.00"}},
        {"just above 0.001", {{71, 100.0}, {72, 0.0011}}, 1, true, 2, {"70.00"}},
        // A bin equal to the threshold gets no label, one just above it does.
        {"a bin of exactly t",
         {{71, 100.0}, {72, 1.0}, {73, 1.0001}},
         1,
         true,
         3,
         {"70.00", "72.00"}},
        {"threshold 50", {{71, 100.0}, {72, 50.0}, {73, 50.5}}, 50, true, 3, {"70.00", "72.00"}},
        // With t = 0 every non-zero bin of the window is labelled, significant or not.
        {"t = 0", {{71, 100.0}, {72, 0.0005}}, 0, true, 1, {"70.00", "71.00"}},
        {"ShowvPosition cleared", {{71, 100.0}, {73, 50.0}}, 1, false, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotFixture t;
        t.setPattern(71, 4, c.bins, 72.0, 71.0);
        t.f.SpinEdit2.SetValue(c.threshold);
        t.f.CheckBox1.Checked = c.showPositions;
        t.calls().clear();
        form11::Spectrum1Click(t.ws);
        EXPECT_EQ(t.f.span, c.span);
        const Picture p = Split(t.calls(), 2 * c.span + 1);
        std::vector<std::string> texts;
        for (const auto& l : p.positionLabels) texts.push_back(l.text);
        EXPECT_EQ(texts, c.labels);
    }
}

TEST(PlotLabels, PeakAtTheAverageIsLabelledAtThePeak) {
    PlotFixture t;
    // wcal = mz = fw = 71: bin 71 lies exactly at the average, bin 70 left of it, 72 right.
    t.setPattern(71, 4, {{70, 50.0}, {71, 100.0}, {72, 50.0}}, 71.0, 71.0);
    form11::Spectrum1Click(t.ws);
    const Picture p = Split(t.calls(), 7);
    ASSERT_EQ(p.positionLabels.size(), 3u);
    const int stick70 = p.sticks[4].x1, stick71 = p.sticks[6].x1, stick72 = p.sticks[8].x1;
    EXPECT_EQ(p.average[0].x1, stick71);
    EXPECT_EQ(p.positionLabels[1].text, "71.00");
    EXPECT_EQ(p.positionLabels[1].x1, stick71);
    EXPECT_EQ(p.positionLabels[2].x1, stick72);
    // 5 % of the range of 6 is 0.3, 52.2 columns at 173.8 columns per unit.
    EXPECT_EQ(p.positionLabels[0].x1, stick70 - 52);
}

TEST(PlotLabels, ShowvPositionTakesEffectAtTheNextRedraw) {
    PlotFixture t;
    t.setWorkedExample();
    form11::Spectrum1Click(t.ws);
    const auto before = t.calls();
    t.f.CheckBox1.Checked = false;
    EXPECT_EQ(t.calls().size(), before.size());
    form11::Spectrum1Click(t.ws);
    EXPECT_EQ(t.calls().size(), 2 * before.size() - 2);
}

struct TextCase {
    double fw;
    int charge;
    const char* formula;
    const char* fw1;
    const char* title;
    const char* average;
};

TEST(PlotTexts, FwBoxTitleAndAverageLabel) {
    const std::vector<TextCase> cases = {
        // The FW box cuts the general text to 8 characters; the labels round to 2 decimals.
        {180.15588, 1, "C6H12O6", "180.1558", "C6H12O6 (Charge:1)", "180.16"},
        {71.0, 3, "Cl2", "23.66666", "Cl2 (Charge:3)", "23.67"},
        {71.0, 2, "C6H6", "35.5", "C6H6 (Charge:2)", "35.50"},
        {71.0, 1, "", "71", " (Charge:1)", "71.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fw1);
        PlotFixture t;
        t.setPattern(71, 4, {{71, 100.0}, {73, 200.0 / 3}, {75, 100.0 / 9}}, 72.0, c.fw);
        t.f.Formula.Text = c.formula;
        t.f.SpinEdit1.SetValue(c.charge);
        t.calls().clear();
        form11::Spectrum1Click(t.ws);
        EXPECT_EQ(t.f.fw1.Text, c.fw1);
        const Picture p = Split(t.calls(), 7);
        EXPECT_EQ(p.title.text, c.title);
        EXPECT_EQ(p.averageLabel.text, c.average);
        EXPECT_EQ(p.xLabels[1].text, c.average);
    }
}

// ---------------------------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    std::function<void(PlotFixture&)> act;
    enum { Conversion, DivZero, Invalid } error;
    const char* edit1;  // what the boxes show afterwards
    const char* edit2;
};

TEST(PlotFailures, StopAfterTheDescribedEffectsWithThePictureWhole) {
    const std::vector<FailureCase> cases = {
        {"lower limit no number", [](PlotFixture& t) { Apply(t, "7O", "90"); },
         FailureCase::Conversion, "7O", "90"},
        {"upper limit no number", [](PlotFixture& t) { Apply(t, "70", ""); },
         FailureCase::Conversion, "70", ""},
        // Equal limits: the boxes already show them when the first mapping divides by zero.
        {"equal limits", [](PlotFixture& t) { Apply(t, "80", "80"); }, FailureCase::DivZero, "80",
         "80"},
        // Reset to the automatic lower limit 68 with 68 typed as the upper one.
        {"equal limits by a reset",
         [](PlotFixture& t) {
             t.f.Edit1.Text = "50";
             t.f.Edit2.Text = "68";
             form11::Button3Click(t.ws);
         },
         FailureCase::DivZero, "68", "68"},
        // Limits too close together for the pattern to fit a picture, or so far apart that the
        // world window overflows: a clear error instead of a wrapped pixel.
        {"range of 1e-300", [](PlotFixture& t) { Apply(t, "0", "1e-300"); }, FailureCase::Invalid,
         "0", "1E-300"},
        {"peaks a billion pixels away", [](PlotFixture& t) { Apply(t, "1000000", "1000000.001"); },
         FailureCase::Invalid, "1000000", "1000000.001"},
        {"range of 3.4e308", [](PlotFixture& t) { Apply(t, "-1.7e308", "1.7e308"); },
         FailureCase::Invalid, "-1.7E308", "1.7E308"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotFixture t;
        t.setWorkedExample();
        form11::Spectrum1Click(t.ws);
        const size_t drawn = t.calls().size();
        try {
            c.act(t);
            ADD_FAILURE() << "no error";
        } catch (const ConversionError&) {
            EXPECT_EQ(c.error, FailureCase::Conversion);
        } catch (const DivisionByZero&) {
            EXPECT_EQ(c.error, FailureCase::DivZero);
        } catch (const InvalidOperation& e) {
            EXPECT_EQ(c.error, FailureCase::Invalid);
            EXPECT_NE(std::string(e.what()).find("cannot be drawn"), std::string::npos) << e.what();
        }
        EXPECT_EQ(t.f.Edit1.Text, c.edit1);
        EXPECT_EQ(t.f.Edit2.Text, c.edit2);
        EXPECT_EQ(t.calls().size(), drawn) << "nothing painted";
        // The next automatic redraw draws the normal picture with a solid frame.
        t.calls().clear();
        form11::Spectrum1Click(t.ws);
        const Picture p = Split(t.calls(), 7);
        EXPECT_EQ(p.frame[1].pen.Style, PenStyle::Solid);
        EXPECT_EQ(t.f.Edit1.Text, "68");
    }
}

TEST(PlotFailures, ChargeZeroStopsBeforeAnythingChanges) {
    PlotFixture t;
    t.setWorkedExample();
    form11::Spectrum1Click(t.ws);
    const size_t drawn = t.calls().size();
    EXPECT_THROW(t.f.SpinEdit1.SetText("0"), DivisionByZero);
    EXPECT_EQ(t.f.fw1.Text, "71");
    EXPECT_EQ(t.f.Edit1.Text, "68");
    EXPECT_EQ(t.calls().size(), drawn);
    // A charge that is no integer counts as 1, a threshold that is none as 0.
    t.f.SpinEdit1.SetText("x");
    EXPECT_EQ(t.f.fw1.Text, "71");
    t.calls().clear();
    t.f.SpinEdit2.SetText("");
    // Threshold 0: every non-zero bin of 68 .. 74 is labelled, that is 71 and 73.
    EXPECT_EQ(Split(t.calls(), 7).positionLabels.size(), 2u);
}

TEST(PlotNoPattern, RedrawsDoNothingAndCopyExplains) {
    PlotFixture t;
    form11::Spectrum1Click(t.ws);
    Apply(t, "0.0", "1.0");
    form11::Button3Click(t.ws);
    form11::Button4Click(t.ws);
    t.f.SpinEdit1.SetValue(2);
    t.f.SpinEdit2.SetValue(5);
    EXPECT_TRUE(t.calls().empty());
    EXPECT_TRUE(t.platform.messages.empty());
    EXPECT_EQ(t.f.fw1.Text, "");
    form11::Copy1Click(t.ws);
    EXPECT_EQ(t.platform.clipboardCopies, 0);
    EXPECT_EQ(t.platform.messages, std::vector<std::string>{form11::kNoPatternMessage});

    // An mc that does not reach the end of the calculation window is no pattern either.
    t.f.mz = 71;
    t.f.lz = 4;
    t.f.mc.assign(75, 100.0);
    form11::Spectrum1Click(t.ws);
    EXPECT_TRUE(t.calls().empty());
}

TEST(PlotNoPattern, FormulaWithoutAtomsDrawsBinsOutsideMcAsEmpty) {
    // The calculation of a formula without atoms leaves mc as the single bin 0 at 100, mz = lz =
    // 0 and wcal 0; one bin is significant, so the window -1 .. 1 reaches beyond both ends of mc.
    PlotFixture t;
    t.setPattern(0, 0, {{0, 100.0}}, 0.0, 0.0);
    form11::Spectrum1Click(t.ws);
    EXPECT_EQ(t.f.span, 1);
    EXPECT_EQ(t.f.dxmin, -1.0);
    EXPECT_EQ(t.f.dxmax, 1.0);
    const Picture p = Split(t.calls(), 3);
    EXPECT_EQ(At(p.sticks[1]), At(p.sticks[0]));
    EXPECT_LT(p.sticks[3].y1, p.sticks[2].y1);
    EXPECT_EQ(At(p.sticks[5]), At(p.sticks[4]));
    ASSERT_EQ(p.positionLabels.size(), 1u);
    EXPECT_EQ(p.positionLabels[0].text, "0.00");
}

TEST(PlotWindow, ExitHidesAndOptionTogglesDoNotRedraw) {
    PlotFixture t;
    t.setWorkedExample();
    t.f.Window.Show();
    form11::Spectrum1Click(t.ws);
    const size_t drawn = t.calls().size();
    form11::Exit1Click(t.ws);
    EXPECT_FALSE(t.f.Window.Visible);
    EXPECT_EQ(t.f.span, 3);

    form11::ShowMSData1Click(t.ws);
    form11::ShowWorkingElems1Click(t.ws);
    form11::ShowMSRange1Click(t.ws);
    EXPECT_TRUE(t.f.StringGrid2Visible);
    EXPECT_TRUE(t.f.StringGrid1Visible);
    EXPECT_TRUE(t.f.Edit5.Visible && t.f.Edit6.Visible);
    form11::ShowMSData1Click(t.ws);
    form11::ShowWorkingElems1Click(t.ws);
    form11::ShowMSRange1Click(t.ws);
    EXPECT_FALSE(t.f.StringGrid2Visible);
    EXPECT_FALSE(t.f.StringGrid1Visible);
    EXPECT_FALSE(t.f.Edit5.Visible || t.f.Edit6.Visible);
    EXPECT_EQ(t.calls().size(), drawn);
}

// Both limits at one m/z: said in words, not as a division by zero; nothing is drawn.
TEST(PlotRange, AnEmptyRangeIsSaidInWords) {
    PlotFixture t;
    t.setPattern(78, 3, {{77, 50.0}, {78, 100.0}, {79, 50.0}}, 78.0, 78.0);
    form11::Spectrum1Click(t.ws);
    const size_t drawn = t.calls().size();
    try {
        Apply(t, "78", "78");
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The plot range is empty: lower and upper m/z are both 78. Enter a lower limit "
                  "below the upper one.");
    }
    EXPECT_EQ(t.calls().size(), drawn);
}

}  // namespace
}  // namespace tess::testing
