#pragma once
// The spectrum's drawing surface in the program: a QImage painted with QPainter, with the
// semantics the plot is written for: a line leaves its end point unpainted, text sits on an opaque
// box of the brush colour, font sizes are points at 96 pixels per inch.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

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

    // The picture as painted so far (the painting of a redraw ends here).
    const QImage& image() const {
        finish();
        return image_;
    }
    // A new white picture of another size, for a window the user enlarged; the plot redraws on it.
    void resize(int width, int height);
    // Counts the clearings of the picture: every redraw starts with one.
    unsigned long long revision() const { return revision_; }

  private:
    // One painter serves a whole redraw, from its first operation until the picture is read or
    // resized: a painter per line and per label cost more than the drawing itself.
    QPainter& painter();
    void finish() const { painter_.reset(); }
    // The labels' font at the canvas's font size, and the widths of the texts set in it: a redraw
    // lays out the same few hundred labels as the one before it.
    void useFontSize(int size);

    QImage image_;
    mutable std::unique_ptr<QPainter> painter_;
    int fontSize_ = -1;
    QFont qfont_;
    std::optional<QFontMetrics> metrics_;
    std::unordered_map<std::string, int> widths_;
    int penX_ = 0, penY_ = 0;
    unsigned long long revision_ = 0;
};

}  // namespace tess::ui
