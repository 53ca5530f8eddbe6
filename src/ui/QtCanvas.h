#pragma once
// The spectrum's drawing surface in the program: a QImage painted with QPainter, with the
// semantics the plot is written for: a line leaves its end point unpainted, text sits on an opaque
// box of the brush colour, font sizes are points at 96 pixels per inch.
#include <QImage>

#include "core/Canvas.h"

namespace tess::ui {

class QtCanvas : public Canvas {
  public:
    QtCanvas(int width, int height);
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void TextOut(int x, int y, const std::string& text) override;

    const QImage& image() const { return image_; }
    // A new white picture of another size, for a window the user enlarged; the plot redraws on it.
    void resize(int width, int height);
    // Counts the clearings of the picture: every redraw starts with one.
    unsigned long long revision() const { return revision_; }

  private:
    QImage image_;
    int penX_ = 0, penY_ = 0;
    unsigned long long revision_ = 0;
};

}  // namespace tess::ui
