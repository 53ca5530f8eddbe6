// The isotope window on a 200 % screen: the plot is painted with two device pixels per pixel of
// the window, while its geometry, the clipboard's bitmap and the exported pictures keep the sizes
// of a standard screen.
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMimeData>
#include <QtTest>

#include "Anchors.h"
#include "Binding.h"
#include "ExportDialogs.h"
#include "Locale.h"
#include "QtCanvas.h"
#include "Recording.h"
#include "isotopes/Plot.h"

using namespace tess;

class DenseScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { tess::testing::UsePointDecimals(); }

    void plotIsPaintedAtTheScreensDensity() {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        testing::TempDir dir;
        ui::App app(dir.path());
        TForm11& f = app.ws.Form11;
        f.mz = 71;
        f.lz = 4;
        f.mc.assign(84, 0.0);
        f.mc[71] = 100.0;
        f.mc[73] = 200.0 / 3;
        f.mc[75] = 100.0 / 9;
        f.wcal = 72.0;
        app.ws.fw = 71.0;
        f.Formula.Text = "Cl2";
        app.runCommand([&] {
            form11::Spectrum1Click(app.ws);
            f.Window.Show();
        });
        auto* win = static_cast<QMainWindow*>(app.window(11));
        QWidget* image = win->findChild<QWidget*>(QStringLiteral("Image1"));
        QVERIFY(image->isVisible());
        const ui::QtCanvas& canvas = app.platform.spectrumCanvas();
        QCOMPARE(image->devicePixelRatioF(), 2.0);
        QCOMPARE(canvas.devicePixelRatio(), 2.0);
        QCOMPARE(QSize(canvas.Width(), canvas.Height()), image->size());
        QCOMPARE(canvas.image().size(), 2 * image->size());
        // The window shows the dense picture pixel for pixel.
        QCOMPARE(image->grab().toImage().convertToFormat(QImage::Format_RGB32), canvas.image());

        // Copy: the bitmap at the window picture's size, as a standard screen shows it.
        win->findChild<QAction*>(QStringLiteral("Copy"))->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasImage());
        const QImage copied =
            qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.size(), image->size());
        ui::QtCanvas standard(canvas.Width(), canvas.Height());
        testing::TempDir dir2;
        struct Painting : testing::RecordingPlatform {
            explicit Painting(Canvas& c) : c_(c) {}
            Canvas& SpectrumCanvas() override { return c_; }
            Canvas& c_;
        } platform(standard);
        Workspace ws(platform, dir2.path());
        ws.Form11.mz = f.mz;
        ws.Form11.lz = f.lz;
        ws.Form11.mc = f.mc;
        ws.Form11.wcal = f.wcal;
        ws.Form11.Formula.Text = f.Formula.Text;
        ws.fw = app.ws.fw;
        form11::Spectrum1Click(ws);
        QCOMPARE(copied, standard.image());

        // An exported PNG keeps its chosen width in pixels at 96 per inch.
        ui::exportHooks().picture = [&]() -> std::optional<ui::PictureRequest> {
            return ui::PictureRequest{dir.file("p.png"), ui::PictureRequest::Png, 800, 96};
        };
        win->findChild<QAction*>(QStringLiteral("ExportPicture"))->trigger();
        QImage png;
        QVERIFY(png.loadFromData(QByteArray::fromStdString(dir.read("p.png")), "PNG"));
        QCOMPARE(png.width(), 800);
    }

    // A window too large for its screen shrinks its plot, never below what a panel laid out
    // inside it needs: the buttons under the plot stay above the panel below it.
    void panelInsideAShrunkWindowKeepsItsButtons() {
        QWidget window;
        auto* panel = new QWidget(&window);
        panel->setGeometry(0, 0, 400, 200);
        auto* lower = new QWidget(&window);
        lower->setGeometry(0, 200, 400, 100);
        auto* plot = new QWidget(panel);
        plot->setGeometry(10, 5, 380, 150);
        auto* button = new QWidget(panel);
        button->setGeometry(10, 160, 60, 30);
        auto* inner = new ui::AnchorLayout(panel, QSize(400, 200));
        inner->add(plot, ui::kFill);
        inner->add(button, ui::kBottom);
        auto* outer = new ui::AnchorLayout(&window, QSize(400, 300));
        outer->add(panel, ui::kFill);
        outer->add(lower, {0, 1, 1, 0});
        QCOMPARE(outer->minimumSize(), QSize(400 - 190, 300 - 75));
        window.resize(outer->minimumSize());
        outer->activate();
        inner->activate();
        QCOMPARE(panel->height(), 125);
        QCOMPARE(plot->height(), 75);  // half of its described height
        QCOMPARE(button->geometry().bottom() + 1, 115);
        QVERIFY(button->geometry().bottom() < panel->height());
        QCOMPARE(lower->y(), panel->height());
    }
};

int main(int argc, char** argv) {
    // Before the application exists: every screen counts two device pixels per pixel.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    DenseScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DenseScreenTest.moc"
