#pragma once
// The drawing surface of the spectrum plot. Pen, brush and font stay set from one drawing to the
// next, as on the platform's canvas. The program draws on a QImage; tests draw on a recorder.
#include <cstdint>
#include <string>

namespace tess {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};
inline constexpr Color kBlue{0, 0, 255};
inline constexpr Color kRed{255, 0, 0};

enum class PenStyle { Solid, Dot };

struct Pen {
    int Width = 1;
    Color Colour = kBlack;
    PenStyle Style = PenStyle::Solid;
};
struct Brush {
    Color Colour = kWhite;
};
struct Font {
    int Size = 10;  // points
    Color Colour = kBlack;
};

class Canvas {
  public:
    virtual ~Canvas() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    Pen pen;
    Brush brush;
    Font font;

    // Fills the rectangle spanned by the two corners (any order) with the brush, outlined by the
    // pen.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // Draws from the current point to (x, y) without painting (x, y) itself; (x, y) becomes
    // current.
    virtual void LineTo(int x, int y) = 0;
    // Text with its top-left corner at (x, y) on an opaque background of the brush colour.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
};

// A picture nobody sees, at the isotope window's laid-out size: the calculation's closing redraw
// still lays out and checks every position where no window shows it (command line, benchmarks).
class NullCanvas : public Canvas {
  public:
    int Width() const override { return 1116; }
    int Height() const override { return 585; }
    void Rectangle(int, int, int, int) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void TextOut(int, int, const std::string&) override {}
};

}  // namespace tess
