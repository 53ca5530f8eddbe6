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
    int fx(double x) const;
    // height - RoundEven(height (y - gymin) / (gymax - gymin)); the same exceptions (only an
    // intensity that is no number reaches the second: the y range is always -6 .. 121.2).
    int fy(double y) const;

    [[noreturn]] void cannotDraw() const {
        throw InvalidOperation(
            "The x range " + GeneralText(dxmin) + " .. " + GeneralText(dxmax) +
            " cannot be drawn: it is too wide, or too narrow for the pattern to fit a picture");
    }
};

// fx and fy for the many points of one picture: the world's own checks made once, the same
// arithmetic and the same exceptions per point. PlotWorld's fx and fy are a mapper of one point.
class PlotMapper {
  public:
    explicit PlotMapper(const PlotWorld& w)
        : w_(w),
          denx_(static_cast<long double>(w.gxmax) - w.gxmin),
          deny_(static_cast<long double>(w.gymax) - w.gymin) {
        // Limits near the largest double make the world window overflow to infinity.
        xFault_ = denx_ == 0                                             ? Fault::NoWidth
                  : (!std::isfinite(w.gxmin) || !std::isfinite(w.gxmax)) ? Fault::CannotDraw
                                                                         : Fault::None;
        yFault_ = deny_ == 0 ? Fault::NoWidth : Fault::None;
    }

    int fx(double x) const {
        if (xFault_ == Fault::NoWidth) throw DivisionByZero();
        if (xFault_ == Fault::CannotDraw) w_.cannotDraw();
        const long double v = w_.width * (static_cast<long double>(x) - w_.gxmin) / denx_;
        if (!(std::fabs(v) <= PlotWorld::kMaxPixel)) w_.cannotDraw();  // also no number
        return static_cast<int>(RoundEvenChecked(v));
    }
    int fy(double y) const {
        if (yFault_ == Fault::NoWidth) throw DivisionByZero();
        const long double v = w_.height * (static_cast<long double>(y) - w_.gymin) / deny_;
        if (!(std::fabs(v) <= PlotWorld::kMaxPixel)) throw InvalidOperation();
        return w_.height - static_cast<int>(RoundEvenChecked(v));
    }

  private:
    enum class Fault { None, NoWidth, CannotDraw };
    const PlotWorld& w_;
    long double denx_, deny_;
    Fault xFault_, yFault_;
};

inline int PlotWorld::fx(double x) const { return PlotMapper(*this).fx(x); }
inline int PlotWorld::fy(double y) const { return PlotMapper(*this).fy(y); }

}  // namespace tess
