// The isotope window as a user meets it: the Qt canvas paints what the plot asks for with the
// semantics the plot relies on, the window shows the picture and the boxes, and its buttons,
// spin edits and menus steer the plot, the hidden tables and the saves.
#include <QApplication>
#include <QClipboard>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <random>

#include "Binding.h"
#include "GridView.h"
#include "Locale.h"
#include "PictureExport.h"
#include "PictureInk.h"
#include "QtCanvas.h"
#include "Recording.h"
#include "isotopes/Plot.h"

using namespace tess;
using tess::ui::GridView;
using tess::ui::QtCanvas;

namespace {

using testing::countInk;

const QRgb kBlackPixel = qRgb(0, 0, 0);
const QRgb kWhitePixel = qRgb(255, 255, 255);
const QRgb kRedPixel = qRgb(255, 0, 0);
const QRgb kBluePixel = qRgb(0, 0, 255);

// A recording platform whose spectrum canvas is the real one, at the laid-out 1116 x 585.
class PaintingPlatform : public testing::RecordingPlatform {
  public:
    Canvas& SpectrumCanvas() override { return qtCanvas; }
    QtCanvas qtCanvas{1116, 585};
};

// The worked example of the pattern calculation: bins 71, 73, 75 at 100, 66.667, 11.111, mz 71,
// lz 4, centroid 72, fw 71; drawn over 68 .. 74 with the sticks at masses 67 .. 73.
void fillWorkedExample(Workspace& ws) {
    TForm11& f = ws.Form11;
    f.mz = 71;
    f.lz = 4;
    f.mc.assign(84, 0.0);
    f.mc[71] = 100.0;
    f.mc[73] = 200.0 / 3;
    f.mc[75] = 100.0 / 9;
    f.wcal = 72.0;
    ws.fw = 71.0;
}

int countColour(const QImage& img, QRect box, QRgb colour) {
    int n = 0;
    box = box.intersected(img.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) n += img.pixel(x, y) == colour;
    return n;
}

QStringList actionTexts(QMenu* menu) {
    QStringList texts;
    // As shown: without the marks of the access letters.
    for (QAction* a : menu->actions()) texts << a->text().remove(QLatin1Char('&'));
    return texts;
}

QAction* findAction(QWidget* win, const char* name) {
    return win->findChild<QAction*>(QString::fromLatin1(name));
}

// The picture as Qt's painter draws it, operation by operation, with the canvas's semantics: the
// oracle for the canvas's own filling of lines. Lines and rectangles go through QPainter with the
// pens the canvas once used for them (a cosmetic pen and flat caps on a standard screen, a band
// one logical pixel wide on a denser one), texts are set afresh in the labels' font.
class PainterReference : public Canvas {
  public:
    PainterReference(int width, int height, double dpr)
        : width_(width),
          height_(height),
          dpr_(dpr),
          image_(static_cast<int>(std::ceil(width * dpr)),
                 static_cast<int>(std::ceil(height * dpr)), QImage::Format_RGB32) {
        image_.setDotsPerMeterX(3780);
        image_.setDotsPerMeterY(3780);
        image_.setDevicePixelRatio(dpr);
        image_.fill(Qt::white);
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Rectangle(int x1, int y1, int x2, int y2) override {
        long long l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2),
                  b = std::max(y1, y2);
        if (r - l < 1 || b - t < 1) return;
        const long long m = ui::kClipMargin;
        l = std::max(l, -m);
        t = std::max(t, -m);
        r = std::min(r, width_ + m);
        b = std::min(b, height_ + m);
        if (r <= l || b <= t) return;
        QPainter p(&image_);
        const QRect rect(int(l), int(t), int(r - l), int(b - t));
        p.fillRect(rect, colour(brush.Colour));
        if (dpr_ == 1.0) {
            QPen outline(colour(pen.Colour), 0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
            outline.setCosmetic(true);
            p.setPen(outline);
            p.drawRect(rect.adjusted(0, 0, -1, -1));
        } else {
            p.setPen(QPen(colour(pen.Colour), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    void MoveTo(int x, int y) override {
        penX_ = x;
        penY_ = y;
    }
    void LineTo(int x, int y) override {
        double x0 = penX_, y0 = penY_, x1 = x, y1 = y;
        penX_ = x;
        penY_ = y;
        if (x0 == x1 && y0 == y1) return;
        const bool vertical = std::abs(y1 - y0) > std::abs(x1 - x0);
        if (vertical && y1 < y0) {
            y0 += 1;
            y1 += 1;
        } else if (!vertical && x1 < x0) {
            x0 += 1;
            x1 += 1;
        }
        QPen qpen;
        if (dpr_ == 1.0) {
            qpen = QPen(colour(pen.Colour), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            qpen.setCosmetic(true);
        } else {
            qpen = QPen(colour(pen.Colour), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            (vertical ? x0 : y0) += 0.5;
            (vertical ? x1 : y1) += 0.5;
        }
        if (pen.Style == PenStyle::Dot) qpen.setDashPattern({1, 1});
        if (!ui::ClipSegment(x0, y0, x1, y1, width_, height_)) return;
        QPainter p(&image_);
        p.setPen(qpen);
        p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
    }
    void TextOut(int x, int y, const std::string& text) override {
        QFont f;
        f.setPointSize(font.Size);
        f.setStretch(QFont::Condensed);
        const QFontMetrics m(f, &image_);
        const QString s = QString::fromStdString(text);
        const int w = m.horizontalAdvance(s), h = m.height();
        if (x >= width_ || y >= height_ || x + w <= 0 || y + h <= 0) return;
        const QPoint at = ui::textInside(x, y, w, h, width_, height_);
        QPainter p(&image_);
        p.setFont(f);
        p.fillRect(QRect(at.x(), at.y(), w, h), colour(brush.Colour));
        p.setPen(colour(font.Colour));
        p.drawText(at.x(), at.y() + m.ascent(), s);
    }
    const QImage& image() const { return image_; }

  private:
    static QColor colour(Color c) { return QColor(c.r, c.g, c.b); }
    long long width_, height_;
    double dpr_;
    QImage image_;
    int penX_ = 0, penY_ = 0;
};

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
    return differ;
}

// One drawing operation, for pictures written as tables.
struct Op {
    enum Kind { Clear, Line, Text, Box } kind;
    int x0, y0, x1, y1;
    Color colour = kBlack;
    const char* text = "";
    PenStyle style = PenStyle::Solid;
};

void draw(Canvas& c, const std::vector<Op>& ops) {
    for (const Op& o : ops) {
        switch (o.kind) {
            case Op::Clear:
                c.brush.Colour = o.colour;
                c.pen.Colour = o.colour;
                c.Rectangle(o.x0, o.y0, o.x1, o.y1);
                c.brush.Colour = kWhite;
                break;
            case Op::Box:
                c.brush.Colour = o.colour;
                c.pen.Colour = kBlack;
                c.Rectangle(o.x0, o.y0, o.x1, o.y1);
                c.brush.Colour = kWhite;
                break;
            case Op::Line:
                c.pen.Colour = o.colour;
                c.pen.Style = o.style;
                c.MoveTo(o.x0, o.y0);
                c.LineTo(o.x1, o.y1);
                c.pen.Style = PenStyle::Solid;
                break;
            case Op::Text:
                c.font.Size = 10;
                c.font.Colour = o.colour;
                c.TextOut(o.x0, o.y0, o.text);
                break;
        }
    }
}

// A plot-like picture on 240 x 130: the clearing beyond every edge, a frame, ticks, labels, a
// dotted line, then 400 sticks of random heights and colours that cross the labels, some reaching
// past the edges, and lines along and beyond the edges.
std::vector<Op> plotLikePicture(unsigned seed) {
    std::vector<Op> ops{{Op::Clear, -5, -5, 250, 140, kWhite},
                        {Op::Line, 20, 120, 20, 4},
                        {Op::Line, 20, 4, 230, 4},
                        {Op::Line, 230, 4, 230, 120},
                        {Op::Line, 230, 120, 20, 120},
                        {Op::Text, 2, 10, 0, 0, kBlack, "120.00"},
                        {Op::Text, 60, 20, 0, 0, kBlue, "C13000H21000 (Charge:1)"},
                        {Op::Line, 120, 118, 120, 8, kBlue, "", PenStyle::Dot},
                        {Op::Text, 200, 120, 0, 0, kRed, "1234.5678"},
                        {Op::Box, 150, 40, 190, 60, kRed}};
    for (int x = 20; x < 230; x += 7) ops.push_back({Op::Line, x, 120, x, 124});
    for (int y = 4; y < 120; y += 10) ops.push_back({Op::Line, 20, y, 16, y});
    std::mt19937 random(seed);
    auto between = [&random](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    const Color colours[] = {kBlack, kBlue, kRed, {0, 128, 0}};
    for (int k = 0; k < 400; ++k) {
        const int x = between(-3, 243);
        ops.push_back({Op::Line, x, between(100, 135), x, between(-6, 125), colours[k % 4]});
    }
    for (int k = 0; k < 60; ++k) {
        const int y = between(-3, 133);
        ops.push_back({Op::Line, between(-8, 120), y, between(100, 250), y, colours[k % 4]});
    }
    // Along every edge, each way, and far beyond the picture.
    for (const Op& o : std::vector<Op>{{Op::Line, 0, 0, 240, 0},
                                       {Op::Line, 239, 130, 239, 0},
                                       {Op::Line, 240, 129, 0, 129},
                                       {Op::Line, 0, 0, 0, 130},
                                       {Op::Line, -1000000000, 50, 1000000000, 50},
                                       {Op::Line, 77, 1000000000, 77, -1000000000},
                                       {Op::Line, 300, 20, 300, 90},
                                       {Op::Line, 10, -2, 10, -40},
                                       {Op::Line, 30, 60, 31, 60},
                                       {Op::Line, 31, 62, 30, 62},
                                       {Op::Line, 44, 70, 44, 69},
                                       {Op::Line, 44, 69, 44, 70},
                                       {Op::Line, 50, 50, 50, 50}})
        ops.push_back(o);
    ops.push_back({Op::Text, 100, 60, 0, 0, kBlack, "100.00"});
    ops.push_back({Op::Line, 110, 100, 110, 40});
    return ops;
}

}  // namespace

class IsotopeWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { tess::testing::UsePointDecimals(); }

    // The canvas fills the plot's one-pixel lines along rows and columns itself: the picture is
    // the one Qt's painter draws, pixel for pixel, at 100 % and 200 % (and at 150 %, where the
    // painter still draws them), with the labels, boxes and dotted lines between them in order.
    void linesFilledDirectlyMatchThePainter_data() {
        QTest::addColumn<double>("dpr");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("standard screen") << 1.0 << 1u;
        QTest::newRow("standard screen, other sticks") << 1.0 << 2u;
        QTest::newRow("200 %") << 2.0 << 1u;
        QTest::newRow("200 %, other sticks") << 2.0 << 3u;
        QTest::newRow("150 %") << 1.5 << 1u;
    }
    void linesFilledDirectlyMatchThePainter() {
        QFETCH(double, dpr);
        QFETCH(unsigned, seed);
        const std::vector<Op> ops = plotLikePicture(seed);
        PainterReference expected(240, 130, dpr);
        draw(expected, ops);
        QtCanvas canvas(240, 130, dpr);
        draw(canvas, ops);
        QCOMPARE(canvas.image().size(), expected.image().size());
        const int differ = differingPixels(canvas.image(), expected.image());
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));
        QVERIFY(countColour(canvas.image(), canvas.image().rect(), kRedPixel) > 100);
        // The clipboard's picture is the standard screen's, drawn by the painter the same way.
        PainterReference standard(240, 130, 1.0);
        draw(standard, ops);
        QCOMPARE(differingPixels(canvas.picture(), standard.image()), 0);
    }

    // The worked example and a 300-stick pattern laid out as the window lays them out, at 100 %
    // and 200 %: the same picture as the painter's.
    void plotMatchesThePainter_data() {
        QTest::addColumn<double>("dpr");
        QTest::addColumn<bool>("wide");
        QTest::newRow("worked example") << 1.0 << false;
        QTest::newRow("worked example, 200 %") << 2.0 << false;
        QTest::newRow("wide pattern") << 1.0 << true;
        QTest::newRow("wide pattern, 200 %") << 2.0 << true;
    }
    void plotMatchesThePainter() {
        QFETCH(double, dpr);
        QFETCH(bool, wide);
        PaintingPlatform platform;
        platform.qtCanvas.resize(1116, 585, dpr);
        testing::TempDir dir;
        Workspace ws(platform, dir.path());
        fillWorkedExample(ws);
        if (wide) {
            // Some 300 bins of a broad envelope around bin 400, every one drawn.
            TForm11& f = ws.Form11;
            f.mz = 400;
            f.lz = 150;
            f.mc.assign(3 * 150 + 400 + 1, 0.0);
            for (int i = 250; i <= 550; ++i)
                f.mc[i] = 100.0 * std::exp(-0.5 * std::pow((i - 400) / 40.0, 2));
            f.wcal = 400.0;
            ws.fw = 400.0;
        }
        form11::Spectrum1Click(ws);
        PainterReference expected(1116, 585, dpr);
        form11::PaintSpectrum(form11::LayoutAsDrawn(ws, 1116, 585), expected);
        const QImage& got = platform.qtCanvas.image();
        QCOMPARE(got.size(), expected.image().size());
        const int differ = differingPixels(got, expected.image());
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));
        QVERIFY(countColour(got, got.rect(), kBlackPixel) > (wide ? 20000 : 2000) * dpr * dpr);
    }

    // A redraw that repeats the picture shown leaves it as it is; one that differs anywhere (a
    // stick, a label, a colour, one operation fewer or more, another clearing colour, drawing on
    // top) shows exactly its own picture: the one a fresh canvas gives it.
    void aRedrawShowsItsOwnPicture_data() {
        QTest::addColumn<double>("dpr");
        QTest::addColumn<int>("change");
        const char* names[] = {"the same",       "a stick",      "a label",
                               "a colour",       "one fewer",    "one more",
                               "another clear",  "drawn on top", "the first differs",
                               "only the clear", "read halfway"};
        for (double dpr : {1.0, 2.0})
            for (int change = 0; change < 11; ++change)
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2 %").arg(names[change]).arg(dpr * 100)))
                    << dpr << change;
    }
    void aRedrawShowsItsOwnPicture() {
        QFETCH(double, dpr);
        QFETCH(int, change);
        const std::vector<Op> first = plotLikePicture(1);
        std::vector<Op> second = first;
        std::vector<Op> onTop;
        switch (change) {
            case 1:
                second[200].y1 -= 7;
                break;
            case 2:
                second[5].text = "100.00";
                break;
            case 3:
                second[300].colour = kRed;
                break;
            case 4:
                second.pop_back();
                break;
            case 5:
                second.push_back({Op::Line, 5, 5, 5, 100, kRed});
                break;
            case 6:
                second[0].colour = {255, 255, 0};
                break;
            case 7:
                onTop.push_back({Op::Line, 60, 125, 60, 2, kRed});
                onTop.push_back({Op::Text, 60, 60, 0, 0, kBlue, "72.00"});
                break;
            case 8:
                second[1].x0 += 1;
                break;
            case 9:
                second.resize(1);
                break;
        }
        QtCanvas canvas(240, 130, dpr);
        draw(canvas, first);
        const QImage before = canvas.image();
        const auto repaints = canvas.repaints();
        const auto revision = canvas.pictureRevision();
        draw(canvas, second);
        if (change == 10) {
            // Read while the redraw is under way: the picture so far, then the rest.
            std::vector<Op> half(first.begin(), first.begin() + 100);
            QtCanvas fresh(240, 130, dpr);
            draw(fresh, half);
            draw(canvas, half);
            QCOMPARE(differingPixels(canvas.image(), fresh.image()), 0);
            draw(canvas, std::vector<Op>(first.begin() + 100, first.end()));
        }
        draw(canvas, onTop);
        QtCanvas fresh(240, 130, dpr);
        draw(fresh, second);
        draw(fresh, onTop);
        const int differ = differingPixels(canvas.image(), fresh.image());
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));
        PainterReference expected(240, 130, dpr);
        draw(expected, second);
        draw(expected, onTop);
        QCOMPARE(differingPixels(canvas.image(), expected.image()), 0);
        QCOMPARE(differingPixels(canvas.picture(), fresh.picture()), 0);
        if (change == 0) {
            // Nothing painted again, and the window need not show it again.
            QCOMPARE(canvas.repaints(), repaints);
            QCOMPARE(canvas.pictureRevision(), revision);
            QCOMPARE(canvas.image(), before);
        } else {
            // The window is told to show it again.
            QVERIFY(canvas.pictureRevision() != revision);
        }
    }

    void lineLeavesItsEndPointUnpainted() {
        QtCanvas c(40, 20);
        c.MoveTo(2, 5);
        c.LineTo(12, 5);
        c.MoveTo(20, 15);
        c.LineTo(20, 3);
        const QImage& img = c.image();
        for (int x = 2; x <= 11; ++x) QCOMPARE(img.pixel(x, 5), kBlackPixel);
        QCOMPARE(img.pixel(12, 5), kWhitePixel);
        QCOMPARE(img.pixel(1, 5), kWhitePixel);
        for (int y = 4; y <= 15; ++y) QCOMPARE(img.pixel(20, y), kBlackPixel);
        QCOMPARE(img.pixel(20, 3), kWhitePixel);
        QCOMPARE(img.pixel(20, 16), kWhitePixel);
        // A line to its own start paints nothing: a stick of intensity 0.
        c.MoveTo(30, 10);
        c.LineTo(30, 10);
        QCOMPARE(img.pixel(30, 10), kWhitePixel);
    }

    void dottedPenPaintsEveryOtherPixel() {
        QtCanvas c(20, 40);
        c.pen.Colour = kBlue;
        c.pen.Style = PenStyle::Dot;
        c.MoveTo(10, 35);
        c.LineTo(10, 3);
        const QImage& img = c.image();
        int blue = 0;
        for (int y = 4; y <= 35; ++y) {
            const bool on = img.pixel(10, y) == kBluePixel;
            blue += on;
            if (y > 4)
                QVERIFY2(!(on && img.pixel(10, y - 1) == kBluePixel),
                         qPrintable(QString::number(y)));
            QVERIFY(on || img.pixel(10, y) == kWhitePixel);
        }
        QVERIFY2(blue >= 14 && blue <= 18, qPrintable(QString::number(blue)));
    }

    void farAwayPointsAreClippedNotWrapped() {
        QtCanvas c(40, 20);
        c.MoveTo(-1000000000, 10);
        c.LineTo(1000000000, 10);
        c.Rectangle(-1000000000, -1000000000, 1000000000,
                    1000000000);  // white fill, outline far out
        c.MoveTo(5, -1000000000);
        c.LineTo(5, 1000000000);
        c.TextOut(1000000000, 5, "far");
        c.TextOut(-1000000000, 5, "far");
        const QImage& img = c.image();
        QCOMPARE(img.pixel(0, 10), kWhitePixel);
        QCOMPARE(img.pixel(5, 0), kBlackPixel);
        QCOMPARE(img.pixel(5, 19), kBlackPixel);
        QCOMPARE(countColour(img, img.rect(), kBlackPixel), 20);
    }

    void rectangleAndTextOnTheBrushColour() {
        QtCanvas c(60, 40);
        c.brush.Colour = kRed;
        c.pen.Colour = kRed;
        c.Rectangle(0, 0, 60, 40);
        QCOMPARE(countColour(c.image(), c.image().rect(), kRedPixel), 60 * 40);

        // Columns 5 .. 14 and rows 5 .. 9, the outline on the outermost of them.
        c.brush.Colour = kWhite;
        c.pen.Colour = kBlack;
        c.Rectangle(15, 10, 5, 5);
        const QImage& img = c.image();
        for (QPoint p : {QPoint(5, 5), QPoint(14, 5), QPoint(5, 9), QPoint(14, 9), QPoint(10, 5)})
            QCOMPARE(img.pixel(p), kBlackPixel);
        QCOMPARE(img.pixel(10, 7), kWhitePixel);
        QCOMPARE(img.pixel(15, 7), kRedPixel);
        QCOMPARE(img.pixel(10, 10), kRedPixel);

        // Text on an opaque white box whose top-left corner is the given point; 10 points at 96
        // pixels per inch are about 13 pixels.
        c.font.Colour = kBlue;
        c.font.Size = 10;
        c.TextOut(20, 15, "88");
        QCOMPARE(img.pixel(20, 15), kWhitePixel);
        QCOMPARE(img.pixel(19, 15), kRedPixel);
        QCOMPARE(img.pixel(20, 14), kRedPixel);
        QVERIFY(countInk(img, QRect(20, 15, 30, 20), kBluePixel) > 10);
        int rows = 0;
        while (15 + rows < 40 && img.pixel(20, 15 + rows) != kRedPixel) ++rows;
        QVERIFY2(rows >= 12 && rows <= 22, qPrintable(QString::number(rows)));
    }

    // A label's glyphs are laid out once and painted again at every redraw: the picture is the
    // one that setting the text afresh in the same font gives, at a standard and a dense screen,
    // for the first painting of a text and for its repeats, in any colour and at the edge.
    void aLabelPaintedAgainMatchesTheTextSetAfresh_data() {
        QTest::addColumn<double>("dpr");
        QTest::newRow("standard screen") << 1.0;
        QTest::newRow("200 %") << 2.0;
    }
    void aLabelPaintedAgainMatchesTheTextSetAfresh() {
        QFETCH(double, dpr);
        struct Label {
            int x, y;
            const char* text;
            Color colour;
        };
        const Label labels[] = {{10, 10, "285.0547", kBlue},   {10, 40, "100.00", kBlack},
                                {90, 40, "285.0547", kRed},    {10, 70, "C6H6 (Charge:1)", kBlack},
                                {150, 70, "78.11", kBlue},     {10, 100, "\u2212120.00", kBlack},
                                {200, 120, "1234.5678", kBlue}};
        QtCanvas canvas(240, 130, dpr);
        QImage expected(static_cast<int>(240 * dpr), static_cast<int>(130 * dpr),
                        QImage::Format_RGB32);
        expected.setDotsPerMeterX(3780);
        expected.setDotsPerMeterY(3780);
        expected.setDevicePixelRatio(dpr);
        expected.fill(Qt::white);
        QFont font;
        font.setPointSize(10);
        font.setStretch(QFont::Condensed);
        {
            QPainter p(&expected);
            p.setFont(font);
            const QFontMetrics m(font, &expected);
            for (const Label& l : labels) {
                const QString s = QString::fromUtf8(l.text);
                const int w = m.horizontalAdvance(s), h = m.height();
                // The last label runs past the right and bottom edges and ends two pixels inside
                // them.
                const int x = std::min(l.x, 240 - 2 - w), y = std::min(l.y, 130 - 2 - h);
                p.fillRect(QRect(x, y, w, h), Qt::white);
                p.setPen(QColor(l.colour.r, l.colour.g, l.colour.b));
                p.drawText(x, y + m.ascent(), s);
            }
        }
        for (int round = 0; round < 2; ++round) {
            canvas.brush.Colour = kWhite;
            canvas.pen.Colour = kWhite;
            canvas.Rectangle(-5, -5, 250, 140);
            canvas.font.Size = 10;
            for (const Label& l : labels) {
                canvas.font.Colour = l.colour;
                canvas.TextOut(l.x, l.y, l.text);
            }
            const QImage& got = canvas.image();
            QCOMPARE(got.size(), expected.size());
            int differ = 0;
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x)
                    differ += got.pixel(x, y) != expected.pixel(x, y);
            QVERIFY2(
                differ == 0,
                qPrintable(QStringLiteral("round %1: %2 pixels differ").arg(round).arg(differ)));
            QVERIFY(countInk(got, got.rect(), kBluePixel) > 20);
        }
    }

    // On a 200 % screen the canvas keeps the standard screen's geometry and paints every one of
    // its pixels as a 2 x 2 block of the colour a standard screen gives it: lines in each
    // direction with their end point left out, dots, outlines and far-off points in their place.
    void denseCanvasPaintsTheStandardPixelsAsBlocks_data() {
        QTest::addColumn<int>("drawing");
        QTest::newRow("line right") << 0;
        QTest::newRow("line left") << 1;
        QTest::newRow("stick up") << 2;
        QTest::newRow("line down") << 3;
        QTest::newRow("dotted up") << 4;
        QTest::newRow("dotted right") << 5;
        QTest::newRow("outlined rectangle") << 6;
        QTest::newRow("one-pixel rectangle") << 7;
        QTest::newRow("far-off points") << 8;
        QTest::newRow("along the edges") << 9;
    }
    void denseCanvasPaintsTheStandardPixelsAsBlocks() {
        QFETCH(int, drawing);
        auto draw = [drawing](Canvas& c) {
            auto line = [&c](int x0, int y0, int x1, int y1) {
                c.MoveTo(x0, y0);
                c.LineTo(x1, y1);
            };
            c.pen.Colour = drawing == 4 || drawing == 5 ? kBlue : kBlack;
            if (drawing == 4 || drawing == 5) c.pen.Style = PenStyle::Dot;
            c.brush.Colour = kRed;
            switch (drawing) {
                case 0:
                    line(2, 5, 30, 5);
                    break;
                case 1:
                    line(30, 7, 2, 7);
                    break;
                case 2:
                    line(20, 27, 20, 3);
                    break;
                case 3:
                    line(11, 3, 11, 27);
                    break;
                case 4:
                    line(10, 28, 10, 3);
                    break;
                case 5:
                    line(3, 9, 36, 9);
                    break;
                case 6:
                    c.Rectangle(35, 25, 5, 5);
                    break;
                case 7:
                    c.Rectangle(8, 8, 9, 9);
                    break;
                case 8:
                    line(-1000000000, 10, 1000000000, 10);
                    line(5, -1000000000, 5, 1000000000);
                    c.Rectangle(-1000000000, -1000000000, 30, 1000000000);
                    break;
                case 9:
                    line(0, 0, 40, 0);
                    line(39, 30, 39, 0);
                    line(40, 29, 0, 29);
                    line(0, 0, 0, 30);
                    break;
            }
        };
        QtCanvas standard(40, 30);
        QtCanvas dense(40, 30, 2.0);
        draw(standard);
        draw(dense);
        QCOMPARE(dense.Width(), 40);
        QCOMPARE(dense.Height(), 30);
        const QImage& s = standard.image();
        const QImage& d = dense.image();
        QCOMPARE(d.size(), QSize(80, 60));
        QCOMPARE(d.devicePixelRatio(), 2.0);
        QVERIFY(countColour(s, s.rect(), kWhitePixel) < 40 * 30);  // something was drawn
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                for (int k = 0; k < 4; ++k)
                    QVERIFY2(d.pixel(2 * x + k % 2, 2 * y + k / 2) == s.pixel(x, y),
                             qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        // The clipboard's picture is the standard screen's, pixel for pixel.
        QCOMPARE(dense.picture(), s);
    }

    // The worked example at 200 %: the window's picture has twice the pixels each way, the
    // frame and the sticks in the places of the standard picture, the labels set at the denser
    // resolution (more distinct ink pixels than the standard picture's labels scaled up), and
    // the clipboard gets the standard picture itself, also after the window was resized.
    void workedExampleOnADenseScreen() {
        PaintingPlatform standardPlatform;
        testing::TempDir dir1;
        Workspace standardWs(standardPlatform, dir1.path());
        fillWorkedExample(standardWs);
        form11::Spectrum1Click(standardWs);
        const QImage standard = standardPlatform.qtCanvas.image();

        PaintingPlatform platform;
        platform.qtCanvas.resize(1116, 585, 2.0);
        testing::TempDir dir2;
        Workspace ws(platform, dir2.path());
        fillWorkedExample(ws);
        form11::Spectrum1Click(ws);
        const QImage dense = platform.qtCanvas.image();
        QCOMPARE(dense.size(), QSize(2232, 1170));
        for (QPoint p : {QPoint(57, 557), QPoint(57, 6), QPoint(1100, 6), QPoint(1100, 557),
                         QPoint(600, 6), QPoint(1101, 300), QPoint(56, 300), QPoint(405, 556),
                         QPoint(405, 99), QPoint(405, 90), QPoint(753, 252), QPoint(753, 230)})
            for (int k = 0; k < 4; ++k)
                QCOMPARE(dense.pixel(2 * p.x() + k % 2, 2 * p.y() + k / 2), standard.pixel(p));
        // The title from (68, 10) is set at the dense resolution, not a standard picture scaled
        // up: many of its 2 x 2 blocks hold more than one colour.
        int mixed = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = 68; x < 188; ++x) {
                const QRgb first = dense.pixel(2 * x, 2 * y);
                mixed += dense.pixel(2 * x + 1, 2 * y) != first ||
                         dense.pixel(2 * x, 2 * y + 1) != first ||
                         dense.pixel(2 * x + 1, 2 * y + 1) != first;
            }
        QVERIFY2(mixed > 50, qPrintable(QString::number(mixed)));
        QVERIFY(countInk(dense, QRect(136, 20, 240, 40), kBlackPixel) > 40);
        QCOMPARE(platform.qtCanvas.picture(), standard);

        // Another size and density: drawn again, the picture as on a standard screen.
        platform.qtCanvas.resize(900, 500, 1.5);
        form11::Spectrum1Click(ws, RangeMode{true, false, false});
        QCOMPARE(platform.qtCanvas.image().size(), QSize(1350, 750));
        QtCanvas& s = standardPlatform.qtCanvas;
        s.resize(900, 500);
        form11::Spectrum1Click(standardWs, RangeMode{true, false, false});
        QCOMPARE(platform.qtCanvas.picture(), s.image());
    }

    void workedExampleOnTheLaidOutImage() {
        PaintingPlatform platform;
        testing::TempDir dir;
        Workspace ws(platform, dir.path());
        fillWorkedExample(ws);
        // An old picture in red: the redraw's clearing must cover every pixel of it.
        platform.qtCanvas.brush.Colour = kRed;
        platform.qtCanvas.Rectangle(0, 0, 1116, 585);
        form11::Spectrum1Click(ws);
        const QImage& img = platform.qtCanvas.image();

        for (QPoint p :
             {QPoint(0, 0), QPoint(1115, 0), QPoint(0, 584), QPoint(1115, 584), QPoint(300, 300)})
            QCOMPARE(img.pixel(p), kWhitePixel);
        // Frame corners: columns 57 and 1100, rows 6 and 557.
        for (QPoint p :
             {QPoint(57, 557), QPoint(57, 6), QPoint(1100, 6), QPoint(1100, 557), QPoint(600, 6)})
            QCOMPARE(img.pixel(p), kBlackPixel);
        QCOMPARE(img.pixel(1101, 300), kWhitePixel);
        QCOMPARE(img.pixel(56, 300), kWhitePixel);
        // The 100 % stick of mass 70 at column 405 reaches row 97 or 98 (row 487.5 from the
        // bottom), the 66.667 stick of mass 72 at column 753 up to row 252.
        QCOMPARE(img.pixel(405, 556), kBlackPixel);
        QCOMPARE(img.pixel(405, 300), kBlackPixel);
        QCOMPARE(img.pixel(405, 99), kBlackPixel);
        QCOMPARE(img.pixel(405, 90), kWhitePixel);
        QCOMPARE(img.pixel(753, 252), kBlackPixel);
        QCOMPARE(img.pixel(753, 230), kWhitePixel);
        QCOMPARE(img.pixel(753, 557), kBlackPixel);
        // Dotted blue average line at column 579, red average label from (584, 38), blue
        // position labels from (353, 84) and (753, 237), black title from (68, 10).
        QVERIFY(countColour(img, QRect(579, 200, 1, 100), kBluePixel) >= 40);
        QVERIFY(countColour(img, QRect(579, 200, 1, 100), kWhitePixel) >= 40);
        QVERIFY(countInk(img, QRect(584, 38, 60, 20), kRedPixel) > 10);
        QVERIFY(countInk(img, QRect(353, 84, 50, 20), kBluePixel) > 10);
        QVERIFY(countInk(img, QRect(753, 237, 50, 14), kBluePixel) > 10);
        QVERIFY(countInk(img, QRect(68, 10, 120, 20), kBlackPixel) > 10);
        // Red is only in the average label.
        QCOMPARE(countInk(img, img.rect(), kRedPixel),
                 countInk(img, QRect(584, 38, 60, 20), kRedPixel));
    }

    // The measured-peaks row is one line until a list is read; then it makes room for what was
    // read and the per-peak table, and Clear gives the room back to the plot.
    void measuredRowGrowsWithAList() {
        testing::TempDir dir;
        ui::App app(dir.path());
        app.platform.messageHook = [](const std::string&) {};
        fillWorkedExample(app.ws);
        app.ws.Form11.Formula.Text = "Cl2";
        app.runCommand([&] {
            form11::Spectrum1Click(app.ws);
            app.ws.Form11.Window.Show();
        });
        auto* win = static_cast<QMainWindow*>(app.window(11));
        QWidget* panel = win->findChild<QWidget*>(QStringLiteral("MeasuredPanel"));
        QWidget* table = win->findChild<QWidget*>(QStringLiteral("MatchTable"));
        QWidget* image = win->findChild<QWidget*>(QStringLiteral("Image1"));
        QCOMPARE(panel->height(), ui::L(62));
        QVERIFY(!table->isVisible());
        const int plotHeight = image->height();

        QGuiApplication::clipboard()->setText(QStringLiteral("70 100\n72 65\n"));
        win->findChild<QPushButton*>(QStringLiteral("PastePeaks"))->click();
        QVERIFY(app.ws.Form11.measured.loaded);
        QCoreApplication::sendPostedEvents();
        win->layout()->activate();
        QCOMPARE(panel->height(), ui::L(132));
        QVERIFY(table->isVisible());
        QVERIFY(table->geometry().bottom() < panel->height());

        win->findChild<QPushButton*>(QStringLiteral("ClearPeaks"))->click();
        QCoreApplication::sendPostedEvents();
        win->layout()->activate();
        QCOMPARE(panel->height(), ui::L(62));
        QVERIFY(!table->isVisible());
        QCOMPARE(image->height(), plotHeight);
    }

    void upperLimitLabelFitsThePicture() {
        // Ruthenium: mz 101 with seven significant bins, drawn over 94 .. 108; the label
        // "108.00" starts at column 1069 and must end before the picture does.
        PaintingPlatform platform;
        testing::TempDir dir;
        Workspace ws(platform, dir.path());
        TForm11& f = ws.Form11;
        f.mz = 101;
        f.lz = 8;
        f.mc.assign(3 * 8 + 101 + 1, 0.0);
        const double ru[] = {17.559, 0, 5.927, 40.444, 39.937, 54.073, 100.0, 0, 59.017};
        for (int k = 0; k < 9; ++k) f.mc[96 + k] = ru[k];
        f.wcal = 101.07;
        ws.fw = 101.07;
        form11::Spectrum1Click(ws);
        QCOMPARE(f.Edit2.Text, std::string("108"));
        const QImage& img = platform.qtCanvas.image();
        QVERIFY(countInk(img, QRect(1069, 567, 36, 18), kBlackPixel) > 10);
        QCOMPARE(countColour(img, QRect(1108, 560, 8, 25), kWhitePixel), 8 * 25);
    }

    void windowShowsThePlotAndSteersIt() {
        testing::TempDir dir;
        ui::App app(dir.path());
        std::vector<std::string> messages;
        app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
        fillWorkedExample(app.ws);
        app.ws.Form11.Formula.Text = "Cl2";
        app.runCommand([&] {
            form11::Spectrum1Click(app.ws);
            app.ws.Form11.Window.Show();
        });
        auto* win = static_cast<QMainWindow*>(app.window(11));
        QVERIFY(win->isVisible());
        QCOMPARE(win->windowTitle(), QStringLiteral("Calculate Isotopic Distribution Pattern"));
        auto text = [&](const char* name) {
            return win->findChild<QLineEdit*>(QString::fromLatin1(name))->text();
        };
        QCOMPARE(text("Edit1"), QStringLiteral("68"));
        QCOMPARE(text("Edit2"), QStringLiteral("74"));
        QCOMPARE(text("Edit3"), QStringLiteral("0.00"));
        QCOMPARE(text("Edit4"), QStringLiteral("120.00"));
        QCOMPARE(text("fw1"), QStringLiteral("71"));
        QCOMPARE(text("Formula"), QStringLiteral("Cl2"));

        // Image1 shows the canvas's picture.
        QWidget* image = win->findChild<QWidget*>(QStringLiteral("Image1"));
        const QImage& picture = app.platform.spectrumCanvas().image();
        QCOMPARE(image->size(), picture.size());
        QCOMPARE(image->grab().toImage().convertToFormat(QImage::Format_RGB32), picture);

        // Apply with typed limits, then Reset of the lower one.
        auto* edit1 = win->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        auto* edit2 = win->findChild<QLineEdit*>(QStringLiteral("Edit2"));
        edit1->selectAll();
        QTest::keyClicks(edit1, "70");
        edit2->selectAll();
        QTest::keyClicks(edit2, "90");
        QTest::mouseClick(win->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
        QCOMPARE(app.ws.Form11.dxmin, 70.0);
        QCOMPARE(app.ws.Form11.dxmax, 90.0);
        QTest::mouseClick(win->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
        QCOMPARE(edit1->text(), QStringLiteral("68"));
        QCOMPARE(edit2->text(), QStringLiteral("90"));
        // Equal limits: the empty range said in words, the boxes showing the limits.
        edit1->selectAll();
        QTest::keyClicks(edit1, "90");
        QTest::mouseClick(win->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        QCOMPARE(messages, std::vector<std::string>{
                               "The plot range is empty: lower and upper m/z are both 90. Enter a "
                               "lower limit below the upper one."});

        // The charge box redraws with the automatic range: (71 -+ 3) / 2.
        win->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"))->stepBy(1);
        QCOMPARE(app.ws.Form11.SpinEdit1.Value(), 2);
        QCOMPARE(edit1->text(), QStringLiteral("34"));
        QCOMPARE(edit2->text(), QStringLiteral("37"));
        QCOMPARE(text("fw1"), QStringLiteral("35.5"));

        // File menu: Copy puts the picture on the clipboard; Save Normal writes the file.
        QMenu* file = win->menuBar()->actions().at(0)->menu();
        QMenu* option = win->menuBar()->actions().at(1)->menu();
        QCOMPARE(actionTexts(file),
                 (QStringList{"Save Normal", "Save Special", "Export Picture\u2026",
                              "Export Table\u2026", "Copy", "Paste Peaks", "Open Peaks\u2026", "",
                              "Exit"}));
        QCOMPARE(actionTexts(option),
                 (QStringList{"ShowMSData", "ShowIsotopes", "ShowWorkingElems", "ShowMSRange"}));
        QCOMPARE(findAction(win, "ShowMSData")->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(findAction(win, "ShowIsotopes")->shortcut(), QKeySequence(Qt::Key_F9));
        QCOMPARE(findAction(win, "ShowWorkingElems")->shortcut(), QKeySequence(Qt::Key_F10));
        QCOMPARE(findAction(win, "ShowMSRange")->shortcut(), QKeySequence(Qt::Key_F11));

        findAction(win, "Copy")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 picture);

        app.platform.saveNameHook = [&]() -> std::optional<std::string> {
            return dir.file("p.txt");
        };
        findAction(win, "Save Normal")->trigger();
        QCOMPARE(QByteArray::fromStdString(dir.read("p.txt")).left(18),
                 QByteArray("   67.00\t  0.000\r\n"));

        // Option menu: the hidden tables and boxes come and go, Exit hides the window.
        auto* grid2 = win->findChild<GridView*>(QStringLiteral("StringGrid2"));
        auto* edit5 = win->findChild<QLineEdit*>(QStringLiteral("Edit5"));
        QVERIFY(!grid2->isVisible() && !edit5->isVisible());
        findAction(win, "ShowMSData")->trigger();
        findAction(win, "ShowMSRange")->trigger();
        QVERIFY(grid2->isVisible() && edit5->isVisible());
        findAction(win, "ShowIsotopes")->trigger();
        QVERIFY(app.window(12)->isVisible());
        findAction(app.window(12), "Close")->trigger();
        QVERIFY(!app.window(12)->isVisible());
        findAction(win, "Exit")->trigger();
        QVERIFY(!win->isVisible());
        QVERIFY(!app.ws.Form11.Window.Visible);
        QCOMPARE(messages.size(), size_t{1});
    }

    void rawPatternTableIsAViewOverTheGrid() {
        testing::TempDir dir;
        ui::App app(dir.path());
        // A pattern array of 200 001 bins, as a large protein leaves it.
        std::vector<double> mc(200001, 0.0);
        for (int ii = 100000; ii < 100100; ++ii) mc[ii] = ii - 99999.0;
        app.ws.Form11.StringGrid2.Assign(mc, 100000, 100099);
        app.runCommand([&] { form11::ShowMSData1Click(app.ws); });
        auto* grid2 = app.window(11)->findChild<GridView*>(QStringLiteral("StringGrid2"));
        QCOMPARE(grid2->model()->rowCount(), 200000);
        QCOMPARE(grid2->model()->columnCount(), 3);
        QCOMPARE(grid2->model()->index(100000 - 1, 2).data().toString(), QStringLiteral("Calcd"));
        QCOMPARE(grid2->model()->index(5, 0).data().toString(), QStringLiteral("6"));
    }
};

QTEST_MAIN(IsotopeWindowTest)
#include "IsotopeWindowTest.moc"
