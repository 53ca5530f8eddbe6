#include "QtCanvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "PictureExport.h"
#include "Text.h"

namespace tess::ui {

namespace {

QPen toQPen(const Pen& pen) {
    // A flat cap makes Qt's one-pixel lines half open: the end point stays unpainted.
    QPen p(ToQColor(pen.Colour), pen.Width <= 1 ? 0 : pen.Width, Qt::SolidLine, Qt::FlatCap,
           Qt::MiterJoin);
    p.setCosmetic(pen.Width <= 1);
    if (pen.Style == PenStyle::Dot) p.setDashPattern({1, 1});  // every other pixel
    return p;
}

// On a denser screen a one-pixel line is a band one logical pixel wide, its edges on whole
// logical pixels: centred half a pixel into the row or column that a standard screen paints, so
// that it covers the same place, only with more device pixels. Its dots are logical pixels too.
QPen toDenseQPen(const Pen& pen) {
    QPen p(ToQColor(pen.Colour), std::max(1, pen.Width), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (pen.Style == PenStyle::Dot) p.setDashPattern({1, 1});
    return p;
}

}  // namespace

bool QtCanvas::Drawn::operator==(const Drawn& o) const {
    return kind == o.kind && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 &&
           pen.Width == o.pen.Width && pen.Colour == o.pen.Colour && pen.Style == o.pen.Style &&
           brush.Colour == o.brush.Colour && font.Size == o.font.Size &&
           font.Colour == o.font.Colour && text == o.text;
}

QtCanvas::QtCanvas(int width, int height, double devicePixelRatio)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      dpr_(devicePixelRatio > 0 ? devicePixelRatio : 1.0) {
    freshImage();
}

void QtCanvas::freshImage() {
    QImage fresh(static_cast<int>(std::ceil(width_ * dpr_)),
                 static_cast<int>(std::ceil(height_ * dpr_)), QImage::Format_RGB32);
    // Font sizes are points; 96 pixels per inch is the layout's scale on a standard screen.
    fresh.setDotsPerMeterX(3780);
    fresh.setDotsPerMeterY(3780);
    fresh.setDevicePixelRatio(dpr_);
    fresh.fill(Qt::white);
    image_ = std::move(fresh);
    ++pictureRevision_;
    shown_.clear();
    matched_ = 0;
    comparing_ = false;
}

QPainter& QtCanvas::painter() const {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        if (fontSize_ >= 0) painter_->setFont(qfont_);
    }
    return *painter_;
}

void QtCanvas::flushLines() const {
    if (lines_.empty()) return;
    painter_->setPen(linesPen_);
    painter_->drawLines(lines_.data(), static_cast<int>(lines_.size()));
    lines_.clear();
}

void QtCanvas::useFontSize(int size) const {
    if (size == fontSize_ && metrics_) return;
    fontSize_ = size;
    qfont_ = QFont();
    qfont_.setPointSize(size);
    // The label of the upper x limit starts 3 % of the range before the frame's end, 4 % of the
    // picture's width before its edge: in the usual sans-serif typeface "108.00" would be cut
    // there, so the labels are set condensed (the typeface itself is left to the platform).
    qfont_.setStretch(QFont::Condensed);
    metrics_.emplace(qfont_, &image_);
    texts_.clear();
    if (painter_) painter_->setFont(qfont_);
}

void QtCanvas::resize(int width, int height, double devicePixelRatio) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (devicePixelRatio <= 0) devicePixelRatio = 1.0;
    if (width == width_ && height == height_ && devicePixelRatio == dpr_) return;
    finish();
    width_ = width;
    height_ = height;
    dpr_ = devicePixelRatio;
    freshImage();
    // The labels' metrics belong to the image's resolution.
    metrics_.reset();
    texts_.clear();
}

QImage QtCanvas::picture() const {
    if (dpr_ == 1.0) return image();
    settle();
    QtCanvas standard(width_, height_, 1.0);
    for (const Drawn& d : shown_) {
        standard.pen = d.pen;
        standard.brush = d.brush;
        standard.font = d.font;
        switch (d.kind) {
            case Drawn::Rect:
                standard.Rectangle(d.x1, d.y1, d.x2, d.y2);
                break;
            case Drawn::Line:
                standard.MoveTo(d.x1, d.y1);
                standard.LineTo(d.x2, d.y2);
                break;
            case Drawn::Text:
                standard.TextOut(d.x1, d.y1, d.text);
                break;
        }
    }
    return standard.image();
}

void QtCanvas::take(Drawn&& d) {
    // A rectangle over the whole picture hides everything drawn before it: a redraw starts here.
    if (d.kind == Drawn::Rect) {
        const int l = std::min(d.x1, d.x2), r = std::max(d.x1, d.x2);
        const int t = std::min(d.y1, d.y2), b = std::max(d.y1, d.y2);
        if (l <= 0 && t <= 0 && r >= width_ && b >= height_) {
            if (!shown_.empty() && shown_.front() == d) {
                // The picture shown begins the same way: compared from here, not painted.
                comparing_ = true;
                matched_ = 1;
                return;
            }
            comparing_ = false;
            shown_.clear();
        }
    }
    if (comparing_) {
        if (matched_ < shown_.size() && shown_[matched_] == d) {
            ++matched_;
            return;
        }
        // The first difference: the picture as far as the redraw came, then on as it comes.
        settle();
    }
    shown_.push_back(std::move(d));
    paint(shown_.back());
}

void QtCanvas::settle() const {
    if (!comparing_) return;
    comparing_ = false;
    if (matched_ == shown_.size()) return;
    shown_.resize(matched_);
    repaintFromWhite();
}

void QtCanvas::repaintFromWhite() const {
    ++repaints_;
    flushLines();
    // The painter may hold a copy of the image's state; it starts again on the white picture.
    painter_.reset();
    image_.fill(Qt::white);
    for (const Drawn& d : shown_) paint(d);
}

void QtCanvas::paint(const Drawn& d) const {
    ++pictureRevision_;
    switch (d.kind) {
        case Drawn::Rect:
            paintRect(d);
            break;
        case Drawn::Line:
            paintLine(d);
            break;
        case Drawn::Text:
            paintText(d);
            break;
    }
}

void QtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    ++revision_;
    take(Drawn{Drawn::Rect, x1, y1, x2, y2, pen, brush, font, {}});
}

void QtCanvas::paintRect(const Drawn& d) const {
    // The rectangle covers columns left .. right - 1 and rows top .. bottom - 1, the outline on its
    // outermost pixels. Far corners are clipped in 64 bits, where they cannot overflow.
    long long l = std::min(d.x1, d.x2), r = std::max(d.x1, d.x2), t = std::min(d.y1, d.y2),
              b = std::max(d.y1, d.y2);
    if (r - l < 1 || b - t < 1) return;
    const long long m = static_cast<long long>(kClipMargin);
    l = std::max(l, -m);
    t = std::max(t, -m);
    r = std::min(r, static_cast<long long>(width_) + m);
    b = std::min(b, static_cast<long long>(height_) + m);
    if (r <= l || b <= t) return;
    flushLines();
    QPainter& p = painter();
    const QRect rect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l),
                     static_cast<int>(b - t));
    p.fillRect(rect, ToQColor(d.brush.Colour));
    p.setBrush(Qt::NoBrush);
    if (dpr_ == 1.0) {
        QPen outline = toQPen(d.pen);
        outline.setCapStyle(Qt::SquareCap);
        p.setPen(outline);
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    } else {
        p.setPen(toDenseQPen(d.pen));
        p.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void QtCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void QtCanvas::LineTo(int x, int y) {
    const int fromX = penX_, fromY = penY_;
    penX_ = x;
    penY_ = y;
    take(Drawn{Drawn::Line, fromX, fromY, x, y, pen, brush, font, {}});
}

bool QtCanvas::fillAxisLine(const Drawn& d, double x0, double y0, double x1, double y1) const {
    if (d.pen.Width > 1 || d.pen.Style != PenStyle::Solid) return false;
    const int k = static_cast<int>(dpr_);
    if (k < 1 || k != dpr_) return false;
    const bool vertical = x0 == x1;
    if (!vertical && y0 != y1) return false;
    // The painter's one-pixel line covers the pixels from the smaller end up to the larger one,
    // which it leaves out (the caller moved a line running up or left by one pixel for that);
    // on a dense screen the pixel is a k x k block.
    long long across = static_cast<long long>(vertical ? x0 : y0);
    long long from = static_cast<long long>(vertical ? std::min(y0, y1) : std::min(x0, x1));
    long long to = static_cast<long long>(vertical ? std::max(y0, y1) : std::max(x0, x1));
    const long long acrossEnd = vertical ? width_ : height_, alongEnd = vertical ? height_ : width_;
    if (across < 0 || across >= acrossEnd) return true;
    from = std::max(from, 0LL);
    to = std::min(to, alongEnd);
    if (to <= from) return true;
    flushLines();
    const QRgb colour = ToQColor(d.pen.Colour).rgb();
    // In device pixels: columns c0 .. c1 - 1, rows r0 .. r1 - 1.
    const long long c0 = (vertical ? across : from) * k, c1 = (vertical ? across + 1 : to) * k;
    const long long r0 = (vertical ? from : across) * k, r1 = (vertical ? to : across + 1) * k;
    // The image is not shared while it is painted (the painter detached it when it began, and
    // no copy is taken before it ends): the pixels are written where the painter writes them.
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    for (long long row = r0; row < r1; ++row) {
        auto* line = reinterpret_cast<QRgb*>(bits + row * stride);
        std::fill(line + c0, line + c1, colour);
    }
    return true;
}

void QtCanvas::paintLine(const Drawn& d) const {
    double x0 = d.x1, y0 = d.y1, x1 = d.x2, y1 = d.y2;
    if (x0 == x1 && y0 == y1) return;
    // Qt's half-open one-pixel lines always leave out the end with the larger coordinate along
    // the main direction. A line running up or left must leave out its end point instead (a stick
    // from the base line up to its intensity paints its base pixel, not its top), so it moves one
    // pixel along that direction: from 557 up to 97 paints rows 557 .. 98, as Qt's 98 .. 557.
    const bool vertical = std::abs(y1 - y0) > std::abs(x1 - x0);
    if (vertical && y1 < y0) {
        y0 += 1;
        y1 += 1;
    } else if (!vertical && x1 < x0) {
        x0 += 1;
        x1 += 1;
    }
    if (fillAxisLine(d, x0, y0, x1, y1)) return;
    const bool dense = dpr_ != 1.0;
    if (dense && d.pen.Width <= 1) {
        if (vertical) {
            x0 += 0.5;
            x1 += 0.5;
        } else {
            y0 += 0.5;
            y1 += 0.5;
        }
    }
    if (!ClipSegment(x0, y0, x1, y1, width_, height_)) return;
    QPainter& p = painter();
    const QPen qpen = dense ? toDenseQPen(d.pen) : toQPen(d.pen);
    if (!lines_.empty() && qpen != linesPen_) flushLines();
    if (d.pen.Style != PenStyle::Solid) {
        // A dotted line's dots start at its own first point.
        flushLines();
        p.setPen(qpen);
        p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
        return;
    }
    linesPen_ = qpen;
    lines_.emplace_back(QPointF(x0, y0), QPointF(x1, y1));
}

void QtCanvas::TextOut(int x, int y, const std::string& text) {
    take(Drawn{Drawn::Text, x, y, 0, 0, pen, brush, font, text});
}

void QtCanvas::paintText(const Drawn& d) const {
    useFontSize(d.font.Size);
    auto known = texts_.find(d.text);
    if (known == texts_.end()) {
        if (texts_.size() > 4096) texts_.clear();
        const QString s = toQt(d.text);
        SetText set;
        set.width = metrics_->horizontalAdvance(s);
        set.glyphs.setText(s);
        set.glyphs.setTextFormat(Qt::PlainText);
        set.glyphs.setPerformanceHint(QStaticText::AggressiveCaching);
        set.glyphs.prepare(QTransform(), qfont_);
        known = texts_.emplace(d.text, std::move(set)).first;
    }
    const int x = d.x1, y = d.y1;
    const long long w = known->second.width, h = metrics_->height();
    // Wholly outside the picture: nothing to paint.
    if (x >= width_ || y >= height_ || x + w <= 0 || y + h <= 0) return;
    // A label that would run past the right or bottom edge ends just inside it instead: the upper x
    // limit's label in a small window, the position label of a peak near the frame's end.
    const QPoint at = textInside(x, y, static_cast<int>(w), static_cast<int>(h), width_, height_);
    flushLines();
    QPainter& p = painter();
    const QRect box(at.x(), at.y(), static_cast<int>(w), static_cast<int>(h));
    p.fillRect(box, ToQColor(d.brush.Colour));
    p.setPen(ToQColor(d.font.Colour));
    // A static text stands with the top of its line at the point, its baseline an ascent below.
    p.drawStaticText(at, known->second.glyphs);
}

}  // namespace tess::ui
