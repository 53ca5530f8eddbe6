#pragma once
// The mapping of the plot from data (m/z, percent) to pixels: the world window onto a picture of
// width x height pixels, gxmin at column 0 and gymin at the bottom row.
#include <cmath>
#include <string>

#include "core/Errors.h"
#include "core/NumberText.h"

namespace tess {

struct PlotWorld {
    double dxmin = 0, dxmax = 0;  // only for the message of a range that cannot be drawn
    double gxmin = 0, gxmax = 0, gymin = 0, gymax = 0;
    int width = 0, height = 0;

    // Far beyond any picture, yet leaves room for height - row and for the canvas's arithmetic.
    static constexpr long double kMaxPixel = 1e9L;

    // RoundEven(width (x - gxmin) / (gxmax - gxmin)), the product taken first. Throws
    // DivisionByZero for a world window without width, InvalidOperation when the pixel would not
    // be a finite number within +-1e9 (e.g. an x range of 1e-300 around the pattern).
    int fx(double x) const {
        const long double den = static_cast<long double>(gxmax) - gxmin;
        if (den == 0) throw DivisionByZero();
        // Limits near the largest double make the world window overflow to infinity.
        if (!std::isfinite(gxmin) || !std::isfinite(gxmax)) cannotDraw();
        const long double v = width * (static_cast<long double>(x) - gxmin) / den;
        if (!std::isfinite(v) || std::fabs(v) > kMaxPixel) cannotDraw();
        return static_cast<int>(RoundEven(v));
    }

    // height - RoundEven(height (y - gymin) / (gymax - gymin)).
    int fy(double y) const {
        const long double den = static_cast<long double>(gymax) - gymin;
        if (den == 0) throw DivisionByZero();
        const long double v = height * (static_cast<long double>(y) - gymin) / den;
        // Only an intensity that is no number gets here (the y range is always -6 .. 121.2).
        if (!std::isfinite(v) || std::fabs(v) > kMaxPixel) throw InvalidOperation();
        return height - static_cast<int>(RoundEven(v));
    }

    [[noreturn]] void cannotDraw() const {
        throw InvalidOperation(
            "The x range " + GeneralText(dxmin) + " .. " + GeneralText(dxmax) +
            " cannot be drawn: it is too wide, or too narrow for the pattern to fit a picture");
    }
};

// fx and fy for the many points of one picture: the world's own checks made once, the same
// arithmetic and the same exceptions per point.
class PlotMapper {
  public:
    explicit PlotMapper(const PlotWorld& w)
        : w_(w),
          denx_(static_cast<long double>(w.gxmax) - w.gxmin),
          deny_(static_cast<long double>(w.gymax) - w.gymin),
          xReady_(denx_ != 0 && std::isfinite(w.gxmin) && std::isfinite(w.gxmax)),
          yReady_(deny_ != 0) {}

    int fx(double x) const {
        if (!xReady_) return w_.fx(x);  // throws as PlotWorld does
        const long double v = w_.width * (static_cast<long double>(x) - w_.gxmin) / denx_;
        if (!(std::fabs(v) <= PlotWorld::kMaxPixel)) w_.cannotDraw();  // also no number
        return static_cast<int>(RoundEvenChecked(v));
    }
    int fy(double y) const {
        if (!yReady_) return w_.fy(y);
        const long double v = w_.height * (static_cast<long double>(y) - w_.gymin) / deny_;
        if (!(std::fabs(v) <= PlotWorld::kMaxPixel)) throw InvalidOperation();
        return w_.height - static_cast<int>(RoundEvenChecked(v));
    }

  private:
    const PlotWorld& w_;
    long double denx_, deny_;
    bool xReady_, yReady_;
};

}  // namespace tess
