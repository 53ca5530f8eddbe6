// The isotope window's exports: an SVG rendered back shows the window's picture, a PNG at 2x and
// 300 dpi keeps the geometry, labels at the edges stay whole, and the File menu's Export
// Picture..., Export Table... and Copy (picture and table in one clipboard entry) as a user meets
// them.
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

#include "Binding.h"
#include "ExportDialogs.h"
#include "PictureExport.h"
#include "PictureInk.h"
#include "QtCanvas.h"
#include "Recording.h"
#include "isotopes/Export.h"
#include "isotopes/Plot.h"
#include "isotopes/PlotLayout.h"

using namespace tess;
using tess::ui::QtCanvas;

namespace {

using testing::countInk;

const QRgb kBlackPixel = qRgb(0, 0, 0);
const QRgb kWhitePixel = qRgb(255, 255, 255);
const QRgb kBluePixel = qRgb(0, 0, 255);

class PaintingPlatform : public testing::RecordingPlatform {
  public:
    explicit PaintingPlatform(int w = 1116, int h = 585) : qtCanvas(w, h) {}
    Canvas& SpectrumCanvas() override { return qtCanvas; }
    QtCanvas qtCanvas;
};

// The worked example: bins 71, 73, 75 at 100, 66.667, 11.111, fw 71, wcal 72, drawn over 68 .. 74.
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
    f.Formula.Text = "Cl2";
}

// Ruthenium at charge 2 with a long formula: labels at both ends of the picture.
void fillRuthenium(Workspace& ws) {
    TForm11& f = ws.Form11;
    f.mz = 641;
    f.lz = 30;
    f.mc.assign(3 * 30 + 641 + 1, 0.0);
    const double ru[] = {11.09, 4.01,  11.55, 29.56, 38.70, 62.62, 100.0,
                         56.74, 94.59, 34.71, 36.91, 11.79, 5.82,  1.60};
    for (int k = 0; k < 14; ++k) f.mc[635 + k] = ru[k];
    f.wcal = 641.45;
    ws.fw = 640.53;
    f.Formula.Text = "C30H24Cl2N6Ru";
    f.SpinEdit1.SetValue(2);
}

QImage renderSvg(const QByteArray& svg, QSize size) {
    QSvgRenderer r(svg);
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    r.render(&p);
    return img;
}

// Columns of the picture that hold ink of the colour, over the rows of the box.
bool inkInColumns(const QImage& img, int x0, int x1, int y0, int y1) {
    return countInk(img, QRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1), kBlackPixel) > 0;
}

}  // namespace

class ExportWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        formatSettings().DecimalSeparator = '.';
        ui::exportHooks() = {};
    }

    void textStaysInside_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QPoint>("expected");
        // A box of 50 x 18 on a picture of 1116 x 585: it ends two pixels before the edge.
        QTest::newRow("inside") << 100 << 100 << QPoint(100, 100);
        QTest::newRow("ends at the edge") << 1066 << 100 << QPoint(1064, 100);
        QTest::newRow("ends two pixels before it") << 1064 << 100 << QPoint(1064, 100);
        QTest::newRow("past the right edge") << 1090 << 100 << QPoint(1064, 100);
        QTest::newRow("past the bottom edge") << 100 << 580 << QPoint(100, 565);
        QTest::newRow("past both") << 1100 << 575 << QPoint(1064, 565);
        QTest::newRow("starts outside: stays") << 1200 << 100 << QPoint(1200, 100);
        QTest::newRow("starts left of it: stays") << -20 << 100 << QPoint(-20, 100);
    }
    void textStaysInside() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QPoint, expected);
        QCOMPARE(ui::textInside(x, y, 50, 18, 1116, 585), expected);
    }

    void svgRendersBackAsTheWindowsPicture() {
        PaintingPlatform platform;
        testing::TempDir dir;
        Workspace ws(platform, dir.path());
        fillWorkedExample(ws);
        form11::Spectrum1Click(ws);
        const QImage& window = platform.qtCanvas.image();
        const QByteArray svg =
            ui::RenderSvg(form11::LayoutAsDrawn(ws, 1116, 585), "Cl2 (Charge:1)");
        QVERIFY(svg.contains("<svg"));
        QVERIFY(svg.contains("70.00"));  // the texts stay texts
        const QImage back = renderSvg(svg, QSize(1116, 585));

        // Key pixels: corners white, frame corners black, the 100 % stick at column 405 up to
        // row 98, the 66.667 stick at 753 up to row 252, white above them.
        const QPoint white[] = {{0, 0},    {1115, 0},  {0, 584},    {1115, 584}, {300, 300},
                                {405, 90}, {753, 230}, {1101, 300}, {56, 300}};
        const QPoint black[] = {{57, 557},  {57, 6},    {1100, 6}, {1100, 557}, {600, 6},
                                {405, 556}, {405, 300}, {405, 99}, {753, 252},  {753, 557}};
        for (QPoint p : white) {
            QCOMPARE(window.pixel(p), kWhitePixel);
            QVERIFY2(back.pixel(p) == kWhitePixel,
                     qPrintable(QStringLiteral("white at %1,%2").arg(p.x()).arg(p.y())));
        }
        for (QPoint p : black) {
            QCOMPARE(window.pixel(p), kBlackPixel);
            QVERIFY2(back.pixel(p) == kBlackPixel,
                     qPrintable(QStringLiteral("black at %1,%2").arg(p.x()).arg(p.y())));
        }
        // The dotted blue average line at column 579, every other pixel.
        const QRect dotted(579, 200, 1, 100);
        QVERIFY(countInk(back, dotted, kBluePixel) >= 40);
        QVERIFY(countInk(back, dotted, kWhitePixel) >= 40);
        // Labels where the window has them: title, average label (red), position labels (blue),
        // the x labels below the frame.
        QVERIFY(countInk(back, QRect(68, 10, 120, 20), kBlackPixel) > 10);
        QVERIFY(countInk(back, QRect(584, 38, 60, 20), qRgb(255, 0, 0)) > 10);
        QVERIFY(countInk(back, QRect(353, 84, 50, 20), kBluePixel) > 10);
        QVERIFY(countInk(back, QRect(37, 567, 40, 18), kBlackPixel) > 10);
        QVERIFY(countInk(back, QRect(1060, 567, 56, 18), kBlackPixel) > 10);
    }

    void pngKeepsTheGeometryAtEveryResolution_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1x") << 96 << QSize(1116, 585);
        QTest::newRow("2x") << 192 << QSize(2232, 1170);
        QTest::newRow("300 dpi") << 300 << QSize(3488, 1828);
    }
    void pngKeepsTheGeometryAtEveryResolution() {
        QFETCH(int, dpi);
        QFETCH(QSize, size);
        PaintingPlatform platform;
        testing::TempDir dir;
        Workspace ws(platform, dir.path());
        fillWorkedExample(ws);
        form11::Spectrum1Click(ws);
        const QImage img = ui::RenderPng(form11::LayoutAsDrawn(ws, 1116, 585), dpi);
        QCOMPARE(img.size(), size);
        QCOMPARE(img.dotsPerMeterX(), static_cast<int>(std::lround(dpi / 0.0254)));
        const double s = dpi / 96.0;
        auto at = [s](double x, double y) {
            return QPoint(static_cast<int>(x * s + s / 2), static_cast<int>(y * s + s / 2));
        };
        for (QPoint p : {at(57, 557), at(57, 6), at(1100, 6), at(1100, 557), at(405, 300)})
            QCOMPARE(img.pixel(p), kBlackPixel);
        for (QPoint p : {at(0, 0), at(300, 300), at(405, 90), at(1110, 580)})
            QCOMPARE(img.pixel(p), kWhitePixel);
        // The labels grow with the picture: the title's ink is s^2 times the window's, roughly.
        const int ink = countInk(img, QRect(at(68, 10), at(188, 30)), kBlackPixel);
        QVERIFY2(ink > 60 * s * s, qPrintable(QString::number(ink)));
    }

    void everyLabelWholeInASmallWindow() {
        // The window's picture as the desktop lays it out (1116 x 585 at 120 per inch makes
        // 893 x 468 pixels at 96): the upper limit's label ends inside the picture.
        PaintingPlatform platform(893, 468);
        testing::TempDir dir;
        Workspace ws(platform, dir.path());
        fillRuthenium(ws);
        form11::Spectrum1Click(ws);
        const QImage& img = platform.qtCanvas.image();
        const PlotLayout l = form11::LayoutAsDrawn(ws, 893, 468);
        const PlotLabel& upper = l.xLabels[2];
        QVERIFY(inkInColumns(img, upper.at.x - 10, 892, upper.at.y, 467));
        // Nothing of a label reaches the last column: it ends before the edge.
        QCOMPARE(countInk(img, QRect(892, 0, 1, 468), kBlackPixel), 0);

        // The SVG and the PNG of the same picture: whole labels at the right edge too.
        for (const auto& picture :
             {ui::RenderPng(l, 96), renderSvg(ui::RenderSvg(l, l.title.text), QSize(893, 468))}) {
            if (qEnvironmentVariableIsSet("TESSALINE_SAVE_PICTURES"))
                picture.save(
                    QStringLiteral("/tmp/exports-small-%1.png").arg(picture.dotsPerMeterX()));
            QVERIFY(inkInColumns(picture, upper.at.x - 10, 892, upper.at.y, 467));
            QCOMPARE(countInk(picture, QRect(892, 0, 1, 468), kBlackPixel), 0);
        }
    }

    void fileMenuExportsAndCopies() {
        testing::TempDir dir;
        ui::App app(dir.path());
        std::vector<std::string> messages;
        app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
        auto* win = static_cast<QMainWindow*>(app.window(11));
        auto* exportPicture = win->findChild<QAction*>(QStringLiteral("ExportPicture"));
        auto* exportTable = win->findChild<QAction*>(QStringLiteral("ExportTable"));
        QVERIFY(exportPicture && exportTable);

        // Before a pattern: the message, no dialog, no file.
        bool asked = false;
        ui::exportHooks().picture = [&]() -> std::optional<ui::PictureRequest> {
            asked = true;
            return std::nullopt;
        };
        exportPicture->trigger();
        QVERIFY(!asked);
        QCOMPARE(messages, std::vector<std::string>{form11::kNoPatternMessage});

        fillWorkedExample(app.ws);
        app.runCommand([&] {
            app.ws.Form11.SpinEdit1.SetValue(2);
            form11::Spectrum1Click(app.ws);
            app.ws.Form11.Window.Show();
        });

        ui::exportHooks().picture = [&]() -> std::optional<ui::PictureRequest> {
            return ui::PictureRequest{dir.file("p.svg"), ui::PictureRequest::Svg, 1116, 96};
        };
        exportPicture->trigger();
        ui::exportHooks().picture = [&]() -> std::optional<ui::PictureRequest> {
            return ui::PictureRequest{dir.file("p.png"), ui::PictureRequest::Png, 800, 192};
        };
        exportPicture->trigger();
        ui::exportHooks().table = [&]() -> std::optional<ui::TableRequest> {
            return ui::TableRequest{dir.file("p.csv"), form11::TableRows::Significant};
        };
        exportTable->trigger();
        QCOMPARE(messages.size(), size_t{1});

        const std::string svg = dir.read("p.svg");
        QVERIFY(svg.find("Cl2 (Charge:2)") != std::string::npos);
        QImage png;
        QVERIFY(png.loadFromData(QByteArray::fromStdString(dir.read("p.png")), "PNG"));
        // 800 wide at the window picture's proportions, twice the pixels.
        const QtCanvas& shown = app.platform.spectrumCanvas();
        QCOMPARE(
            png.size(),
            QSize(1600, 2 * static_cast<int>(std::lround(800.0 * shown.Height() / shown.Width()))));
        QCOMPARE(dir.read("p.csv"), std::string("m/z,intensity_percent,bin,nominal_mass,mz\r\n"
                                                "35.0000,100,71,,\r\n36.0000,66.6667,73,,\r\n"
                                                "37.0000,11.1111,75,,\r\n"));

        // Copy: one clipboard entry with the picture and the plotted bins as columns.
        win->findChild<QAction*>(QStringLiteral("Copy"))->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasImage());
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32),
                 app.platform.spectrumCanvas().image());
        QVERIFY(data->text().startsWith(
            QStringLiteral("m/z\tintensity_percent\tbin\tnominal_mass\tmz\n33.5000\t0\t68\t\t\n")));
    }
};

QTEST_MAIN(ExportWindowTest)
#include "ExportWindowTest.moc"
