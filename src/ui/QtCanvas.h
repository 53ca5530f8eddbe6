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
        settle();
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
    // Counts the times the picture was painted again from white because a redraw differed from
    // the one it shows: a redraw that repeats the picture leaves it as it is.
    unsigned long long repaints() const { return repaints_; }
    // Changes whenever the picture's pixels may have changed (the redraw so far taken into
    // account): a window whose picture has the same number need not show it again.
    unsigned long long pictureRevision() const {
        settle();
        return pictureRevision_;
    }

  private:
    // One drawing operation with the pen, brush and font it was given, as the plot asked for it.
    struct Drawn {
        enum Kind { Rect, Line, Text } kind;
        int x1, y1, x2, y2;
        Pen pen;
        Brush brush;
        Font font;
        std::string text;
        bool operator==(const Drawn& o) const;
    };

    // Every operation since the last clearing of the whole picture is kept, and a redraw that
    // begins with the same clearing as the picture shown is compared with it instead of painted:
    // the window redraws the plot after every command, and mostly nothing in it changed. At the
    // first operation that differs, the picture is painted again from white up to it, and from
    // there on as the operations come.
    void take(Drawn&& d);
    // The picture shows exactly the operations of the redraw so far: a redraw that stopped short
    // of the one shown is painted again.
    void settle() const;
    void repaintFromWhite() const;
    void paint(const Drawn& d) const;
    void paintRect(const Drawn& d) const;
    void paintLine(const Drawn& d) const;
    void paintText(const Drawn& d) const;
    // A solid line one pixel wide along a row or a column, on a screen of a whole number of
    // device pixels per pixel, is a rectangle of device pixels: filled directly, without a
    // painter's path for each of the plot's thousands of ticks and sticks. False when the line is
    // not of that kind.
    bool fillAxisLine(const Drawn& d, double x0, double y0, double x1, double y1) const;

    // One painter serves a whole painting, from its first operation until the picture is read or
    // resized: a painter per line and per label cost more than the drawing itself.
    QPainter& painter() const;
    void finish() const {
        flushLines();
        painter_.reset();
    }
    // Solid lines in one pen are drawn together, in one call, when anything else is painted or
    // the pen changes.
    void flushLines() const;
    // The labels' font at the canvas's font size, and the texts set in it: a redraw lays out the
    // same few hundred labels as the one before it.
    void useFontSize(int size) const;
    void freshImage();

    int width_, height_;
    double dpr_;
    mutable QImage image_;
    mutable std::unique_ptr<QPainter> painter_;
    mutable std::vector<QLineF> lines_;
    mutable QPen linesPen_;
    mutable int fontSize_ = -1;
    mutable QFont qfont_;
    mutable std::optional<QFontMetrics> metrics_;
    // Each label text laid out once in that font: its width and its shaped glyphs, which a
    // redraw paints again without measuring or shaping it anew.
    struct SetText {
        int width = 0;
        QStaticText glyphs;
    };
    mutable std::unordered_map<std::string, SetText> texts_;
    int penX_ = 0, penY_ = 0;
    unsigned long long revision_ = 0;
    mutable unsigned long long repaints_ = 0;
    mutable unsigned long long pictureRevision_ = 0;
    // The operations the picture shows, since the last clearing of the whole of it. While
    // `comparing_`, the redraw in progress has repeated the first `matched_` of them.
    mutable std::vector<Drawn> shown_;
    mutable size_t matched_ = 0;
    mutable bool comparing_ = false;
};

}  // namespace tess::ui
