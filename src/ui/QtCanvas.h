#pragma once
// The spectrum's drawing surface in the program: a QImage painted with QPainter, with the
// semantics the plot is written for: a line leaves its end point unpainted, text sits on an opaque
// box of the brush colour, font sizes are points at 96 pixels per inch.
//
// Coordinates are the window's (logical) pixels whatever the screen's density: the image holds
// devicePixelRatio device pixels per logical pixel, so that a 200 % screen shows sharp lines and
// text, while the plot's geometry, Width() and Height() stay those of a standard screen.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Canvas.h"

namespace tess::ui {

class QtCanvas : public Canvas {
  public:
    QtCanvas(int width, int height, double devicePixelRatio = 1.0);
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void TextOut(int x, int y, const std::string& text) override;

    // The picture as painted so far (the painting of a redraw ends here), in device pixels and
    // marked with its device pixel ratio: for the window.
    const QImage& image() const {
        finish();
        return image_;
    }
    // The same picture at one pixel per logical pixel (Width() x Height()), as a standard screen
    // shows it: for the clipboard, whose bitmap keeps the window picture's size on every screen.
    QImage picture() const;
    double devicePixelRatio() const { return dpr_; }
    // A new white picture of another size or density, for a window the user enlarged or moved to
    // another screen; the plot redraws on it.
    void resize(int width, int height) { resize(width, height, dpr_); }
    void resize(int width, int height, double devicePixelRatio);
    // Counts the clearings of the picture: every redraw starts with one.
    unsigned long long revision() const { return revision_; }

  private:
    // One painter serves a whole redraw, from its first operation until the picture is read or
    // resized: a painter per line and per label cost more than the drawing itself.
    QPainter& painter();
    void finish() const {
        flushLines();
        painter_.reset();
    }
    // Solid lines in one pen are drawn together, in one call, when anything else is painted or
    // the pen changes: a 300 kDa protein's plot has some 4 000 ticks and sticks.
    void flushLines() const;
    // The labels' font at the canvas's font size, and the texts set in it: a redraw lays out the
    // same few hundred labels as the one before it.
    void useFontSize(int size);
    void freshImage();

    // Above one device pixel per pixel the drawing is kept since the last clearing of the whole
    // picture, so that picture() paints it again at one pixel per pixel: the same pixels as on a
    // standard screen, where scaling the dense image down would blur them.
    struct Drawn {
        enum Kind { Rect, Line, Text } kind;
        int x1, y1, x2, y2;
        Pen pen;
        Brush brush;
        Font font;
        std::string text;
    };
    void record(Drawn::Kind kind, int x1, int y1, int x2, int y2, const std::string& text = {});

    int width_, height_;
    double dpr_;
    QImage image_;
    mutable std::unique_ptr<QPainter> painter_;
    mutable std::vector<QLineF> lines_;
    QPen linesPen_;
    int fontSize_ = -1;
    QFont qfont_;
    std::optional<QFontMetrics> metrics_;
    // Each label text laid out once in that font: its width and its shaped glyphs, which a
    // redraw paints again without measuring or shaping it anew.
    struct SetText {
        int width = 0;
        QStaticText glyphs;
    };
    std::unordered_map<std::string, SetText> texts_;
    int penX_ = 0, penY_ = 0;
    unsigned long long revision_ = 0;
    std::vector<Drawn> drawn_;
};

}  // namespace tess::ui
