#pragma once
// The plot's layout painted into pictures for other programs: a PNG at a chosen width and
// resolution, and an SVG, with the same positions, texts and colours as the window's picture.
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <string>

#include "core/Canvas.h"
#include "isotopes/PlotLayout.h"

namespace tess::ui {

QColor ToQColor(Color c);

// Points this far beyond a picture are never painted: clipping them first keeps Qt's fixed-point
// rasteriser away from the far-off pixels of a zoomed-in range (a billion columns away).
inline constexpr int kClipMargin = 4;

// Clips the segment to the picture widened by kClipMargin (Liang-Barsky). False when nothing of it
// is inside. The window's canvas and the exported pictures share it.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, int width, int height);

// Where a text box of w x h that starts inside a picture of width x height goes so that it ends
// inside it, two pixels before the edge: moved left and up by what would be cut at the right and
// bottom edges. Labels near
// an edge (the upper x limit's, a position label of the last peak) stay whole. A box that starts
// outside stays where it is (it belongs to something outside the frame).
QPoint textInside(int x, int y, int w, int h, int width, int height);

// A Canvas that draws on a painter in the picture's own units, with the window's semantics: a
// line leaves its end point unpainted, a text sits on an opaque box of the brush colour and stays
// inside the picture. Lines are one unit wide and fall on whole pixels, so that a picture scaled
// by the painter stays sharp.
class PainterCanvas : public Canvas {
  public:
    // `condensed`: the labels set condensed, as in the window; an SVG is read by other programs
    // whose typefaces may not know the condensed width, so it is written at the normal width.
    PainterCanvas(QPainter& painter, int width, int height, bool condensed);
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void TextOut(int x, int y, const std::string& text) override;

  private:
    QPainter& p_;
    int width_, height_;
    bool condensed_;
    int penX_ = 0, penY_ = 0;
};

// Resolutions of an exported PNG: the picture's units are pixels at 96 per inch (the screen's),
// and the PNG holds `dpi / 96` pixels per unit, its resolution recorded in the file.
inline constexpr int kScreenDpi = 96;

// The layout painted at dpi / 96 pixels per unit of the layout.
QImage RenderPng(const PlotLayout& layout, int dpi);
// The layout as an SVG document of layout.width x layout.height units.
QByteArray RenderSvg(const PlotLayout& layout, const std::string& title);

// Writes the bytes to `path` as every file of the program is written: through a temporary that
// replaces the file only when complete. Throws InOutError naming the file.
void WritePictureFile(const std::string& path, const QByteArray& bytes);
// PNG bytes of an image.
QByteArray PngBytes(const QImage& image);

}  // namespace tess::ui
