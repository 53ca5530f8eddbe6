#include "PictureExport.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "Text.h"
#include "core/Errors.h"
#include "core/TextFile.h"

namespace tess::ui {

QColor ToQColor(Color c) { return QColor(c.r, c.g, c.b); }

bool ClipSegment(double& x0, double& y0, double& x1, double& y1, int width, int height) {
    const double xmin = -kClipMargin, ymin = -kClipMargin;
    const double xmax = width + kClipMargin, ymax = height + kClipMargin;
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    const double ax = x0, ay = y0;
    x0 = ax + t0 * dx;
    y0 = ay + t0 * dy;
    x1 = ax + t1 * dx;
    y1 = ay + t1 * dy;
    return true;
}

QPoint textInside(int x, int y, int w, int h, int width, int height) {
    // A glyph's ink may reach the end of its advance: two pixels keep it off the very edge.
    constexpr int kEdge = 2;
    if (x >= 0 && x < width && x + w > width - kEdge) x = std::max(0, width - kEdge - w);
    if (y >= 0 && y < height && y + h > height - kEdge) y = std::max(0, height - kEdge - h);
    return {x, y};
}

PainterCanvas::PainterCanvas(QPainter& painter, int width, int height, bool condensed)
    : p_(painter), width_(width), height_(height), condensed_(condensed) {}

void PainterCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    const int l = std::max(std::min(x1, x2), -kClipMargin);
    const int r = std::min(std::max(x1, x2), width_ + kClipMargin);
    const int t = std::max(std::min(y1, y2), -kClipMargin);
    const int b = std::min(std::max(y1, y2), height_ + kClipMargin);
    if (r <= l || b <= t) return;
    const QRectF rect(l, t, r - l, b - t);
    p_.fillRect(rect, ToQColor(brush.Colour));
    QPen outline(ToQColor(pen.Colour), pen.Width);
    outline.setJoinStyle(Qt::MiterJoin);
    p_.setPen(outline);
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
}

void PainterCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void PainterCanvas::LineTo(int x, int y) {
    double x0 = penX_, y0 = penY_, x1 = x, y1 = y;
    penX_ = x;
    penY_ = y;
    if (x0 == x1 && y0 == y1) return;
    // As in the window: the end point stays unpainted, also for a line running up or left (a
    // stick paints its base pixel, not its top). A line covers the pixels from its start up to
    // its end along its direction and is one pixel wide across it.
    const bool vertical = std::abs(y1 - y0) > std::abs(x1 - x0);
    if (vertical) {
        if (y1 < y0) {
            y0 += 1;
            y1 += 1;
        }
        x0 += 0.5;
        x1 += 0.5;
    } else {
        if (x1 < x0) {
            x0 += 1;
            x1 += 1;
        }
        y0 += 0.5;
        y1 += 0.5;
    }
    if (!ClipSegment(x0, y0, x1, y1, width_, height_)) return;
    QPen qpen(ToQColor(pen.Colour), pen.Width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (pen.Style == PenStyle::Dot) qpen.setDashPattern({1, 1});  // every other pixel
    p_.setPen(qpen);
    p_.drawLine(QPointF(x0, y0), QPointF(x1, y1));
}

void PainterCanvas::TextOut(int x, int y, const std::string& text) {
    QFont f;
    f.setPointSize(font.Size);
    if (condensed_) f.setStretch(QFont::Condensed);
    const QString s = toQt(text);
    const QFontMetrics fm(f, p_.device());
    const int w = fm.horizontalAdvance(s), h = fm.height();
    if (x >= width_ || y >= height_ || static_cast<long long>(x) + w <= 0 ||
        static_cast<long long>(y) + h <= 0)
        return;
    const QPoint at = textInside(x, y, w, h, width_, height_);
    p_.setFont(f);
    p_.fillRect(QRect(at.x(), at.y(), w, h), ToQColor(brush.Colour));
    p_.setPen(ToQColor(font.Colour));
    p_.drawText(at.x(), at.y() + fm.ascent(), s);
}

QImage RenderPng(const PlotLayout& layout, int dpi) {
    const double scale = static_cast<double>(dpi) / kScreenDpi;
    QImage img(static_cast<int>(std::lround(layout.width * scale)),
               static_cast<int>(std::lround(layout.height * scale)), QImage::Format_RGB32);
    // Painted in the layout's units at the screen's 96 per inch, so that 10-point labels keep
    // their size against the frame whatever the resolution.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.scale(scale, scale);
        PainterCanvas c(p, layout.width, layout.height, true);
        form11::PaintSpectrum(layout, c);
    }
    // The file says how large it prints: dpi pixels per inch.
    const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
}

QByteArray RenderSvg(const PlotLayout& layout, const std::string& title) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    gen.setSize(QSize(layout.width, layout.height));
    gen.setViewBox(QRect(0, 0, layout.width, layout.height));
    gen.setResolution(kScreenDpi);
    gen.setTitle(toQt(title));
    gen.setDescription(QStringLiteral("Isotope pattern drawn by Tessaline"));
    {
        QPainter p(&gen);
        PainterCanvas c(p, layout.width, layout.height, false);
        form11::PaintSpectrum(layout, c);
    }
    return buffer.data();
}

QByteArray PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw InOutError("The picture could not be made into a PNG.");
    return bytes;
}

void WritePictureFile(const std::string& path, const QByteArray& bytes) {
    // The program's own safe write: links followed, a read-only file refused, the old file kept
    // until the new one is complete.
    ReplaceFile(path, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace tess::ui
