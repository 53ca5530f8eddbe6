#pragma once
// The spectrum's drawing surface in the program: a QImage painted with QPainter.
#include <QImage>

#include "core/Canvas.h"

namespace tess::ui {

class QtCanvas : public Canvas {
public:
    QtCanvas(int width, int height) : image_(width, height, QImage::Format_RGB32) { image_.fill(Qt::white); }
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void Rectangle(int, int, int, int) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void TextOut(int, int, const std::string&) override {}

    const QImage& image() const { return image_; }

private:
    QImage image_;
};

}  // namespace tess::ui
