// "Calculate Isotopic Distribution Pattern": the stick spectrum with its range boxes above, the
// formula, charge, threshold and FW below, and the hidden tables the Option menu shows.
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Anchors.h"
#include "Binding.h"
#include "ExportDialogs.h"
#include "GridView.h"
#include "HrmsPanel.h"
#include "MeasuredPanel.h"
#include "Palette.h"
#include "QtCanvas.h"
#include "composition/HandOff.h"
#include "core/Errors.h"
#include "isotopes/Abundance.h"
#include "isotopes/Pattern.h"
#include "isotopes/Plot.h"
#include "isotopes/RoundedCounts.h"
#include "isotopes/Save.h"

namespace tess::ui {

namespace {

// Image1: shows the spectrum canvas's picture as it stands; the picture stays between redraws.
// When the window grows, or moves to a screen of another density, the picture takes the new size
// or density and the plot is drawn again on it, with the range it showed.
class ImageView : public QWidget {
  public:
    ImageView(App& app, QtCanvas& canvas, QWidget* parent)
        : QWidget(parent), app_(app), canvas_(canvas) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // The window reached a screen of another density: drawn again once this paint is over.
        if (devicePixelRatioF() != canvas_.devicePixelRatio() && !refitQueued_) {
            refitQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                refitQueued_ = false;
                fit();
            });
        }
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.drawImage(0, 0, canvas_.image());
        shown_ = canvas_.pictureRevision();
    }
    void resizeEvent(QResizeEvent*) override { fit(); }
    void showEvent(QShowEvent*) override { fit(); }

  public:
    // Shown again only when the picture changed: a calculation that redraws the same picture (the
    // same formula calculated again) leaves the widget as it is.
    void follow() {
        if (canvas_.pictureRevision() != shown_) update();
    }

  private:
    void fit() {
        const double dpr = devicePixelRatioF();
        if (size() == QSize(canvas_.Width(), canvas_.Height()) && dpr == canvas_.devicePixelRatio())
            return;
        canvas_.resize(width(), height(), dpr);
        // Not a command of the user's: a range that cannot be drawn (equal limits) was reported
        // when it was entered, and the picture then stays blank instead of saying so again.
        try {
            form11::Spectrum1Click(app_.ws, RangeMode{true, false, false});
        } catch (const PlatformError&) {
        }
        app_.refreshWindow(11);
    }

    App& app_;
    QtCanvas& canvas_;
    bool refitQueued_ = false;
    // The picture's revision when the widget last painted it.
    unsigned long long shown_ = ~0ULL;
};

QLabel* colouredLabel(const QString& text, const QString& colour, QWidget* parent, int left,
                      int top) {
    auto* l = new QLabel(text, parent);
    l->setAutoFillBackground(true);
    // The colours stay in a dark palette, and so the text on them stays black.
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: black; }").arg(colour));
    l->move(L(left), L(top));
    l->adjustSize();
    return l;
}

class Unit11 : public Unit {
  public:
    explicit Unit11(App& app) : app_(app), win_(app.mainWindow(), Qt::Window) {
        TForm11& f = app.ws.Form11;
        win_.setWindowTitle(QStringLiteral("Calculate Isotopic Distribution Pattern"));
        // A column, so that a row can be added above or below the panels.
        auto* central = new QWidget(&win_);
        auto* rows = RowsLayout(central);
        win_.setCentralWidget(central);
        auto* client = new QWidget(central);
        rows->addWidget(client, 1);
        // Under the panels: the counts that the pattern rounded to whole atoms, if any.
        rounded_ = new QLabel(central);
        rounded_->setObjectName(QStringLiteral("RoundedCounts"));
        rounded_->setStyleSheet(
            QStringLiteral("QLabel { color: %1; }")
                .arg(
                    ReadableOn(QColor(0xa0, 0, 0), win_.palette().color(QPalette::Window)).name()));
        rounded_->setContentsMargins(L(10), L(2), L(10), L(4));
        rounded_->hide();
        rows->addWidget(rounded_);

        // Upper panel: the picture and the x range.
        auto* panel1 = new QWidget(client);
        panel1->setObjectName(QStringLiteral("Panel1"));
        place(panel1, 0, 0, 1190, 637);
        panel1->setAutoFillBackground(true);
        QPalette white = panel1->palette();
        white.setColor(QPalette::Window, Qt::white);
        panel1->setPalette(white);

        QtCanvas& canvas = app.platform.spectrumCanvas();
        canvas_ = &canvas;
        image_ = new ImageView(app, canvas, panel1);
        image_->setObjectName(QStringLiteral("Image1"));
        // The canvas is made at the laid-out size scaled to the screen, which the widget matches.
        image_->setGeometry(L(68), L(16), canvas.Width(), canvas.Height());

        // The range boxes are wider than laid out (62 and 63), reaching to the left edge and left
        // of their buttons, so that a limit such as 282.56 or 1234.5625 shows whole.
        edit1_ = edit(f.Edit1, panel1, "Edit1", 3, 604, 125);
        edit2_ = edit(f.Edit2, panel1, "Edit2", 1060, 604, 125);
        edit3_ = edit(f.Edit3, panel1, "Edit3", 3, 503, 56);
        edit4_ = edit(f.Edit4, panel1, "Edit4", 3, 10, 56);
        button(panel1, "Button1", "Apply", 134, 604, [this] { form11::Button1Click(app_.ws); });
        button(panel1, "Button3", "Reset", 187, 603, [this] { form11::Button3Click(app_.ws); });
        button(panel1, "Button4", "Reset", 964, 604, [this] { form11::Button4Click(app_.ws); });
        button(panel1, "Button2", "Apply", 1012, 604, [this] { form11::Button1Click(app_.ws); });

        // The hidden tables lie over the picture; the raw pattern may have hundreds of thousands
        // of rows, so it is a view over the grid, never a copy.
        grid2_ = new GridView(f.StringGrid2, panel1, 1, 0, {69, 214, 88});
        grid2_->setObjectName(QStringLiteral("StringGrid2"));
        place(grid2_, 126, 24, 405, 571);
        grid1_ = new GridView(f.StringGrid1, panel1, 1, 0, {35, 80, 80, 80, 80, 80});
        grid1_->setObjectName(QStringLiteral("StringGrid1"));
        place(grid1_, 691, 31, 471, 151);
        edit5_ = edit(f.Edit5, panel1, "Edit5", 760, 190, 151);
        edit6_ = edit(f.Edit6, panel1, "Edit6", 970, 190, 151);

        // Lower panel.
        auto* panel2 = new QWidget(client);
        panel2->setObjectName(QStringLiteral("Panel2"));
        place(panel2, 0, 637, 1190, 84);
        formula_ = edit(f.Formula, panel2, "Formula", 10, 10, 591);
        formula_->setReadOnly(true);
        // Calculate takes the main window's formula as it is now, and so names it first: the
        // Formula box and the plot's title always belong to the pattern drawn.
        auto* calculate = button(
            panel2, "Calculate", "Calculate", 620, 8, [this] { form1::Mass_SpecClick(app_.ws); },
            90);
        colouredLabel(QStringLiteral("Charge:"), QStringLiteral("red"), panel2, 770, 14);
        spin1_ = new SpinEditView(app, f.SpinEdit1, panel2, 840, 11, 70);
        spin1_->setObjectName(QStringLiteral("SpinEdit1"));
        colouredLabel(QStringLiteral("FW:"), QStringLiteral("fuchsia"), panel2, 955, 14);
        fw1_ = edit(f.fw1, panel2, "fw1", 990, 11, 151);
        check1_ = new CheckView(f.CheckBox1, QStringLiteral("ShowvPosition"), panel2, 30, 41);
        check1_->setObjectName(QStringLiteral("CheckBox1"));
        colouredLabel(QStringLiteral("Threshold:"), QStringLiteral("yellow"), panel2, 170, 45);
        spin2_ = new SpinEditView(app, f.SpinEdit2, panel2, 251, 42, 70);
        spin2_->setObjectName(QStringLiteral("SpinEdit2"));

        QMenuBar* bar = win_.menuBar();
        QMenu* file = bar->addMenu(QStringLiteral("&File"));
        action(
            file, "Save Normal", {}, [this] { form11::SaveNormal1Click(app_.ws); }, 5);
        action(
            file, "Save Special", {}, [this] { form11::Save1Click(app_.ws); }, 5);
        action(file, "Copy", {}, [this] { form11::Copy1Click(app_.ws); });
        action(
            file, "Exit", {}, [this] { form11::Exit1Click(app_.ws); }, 1);
        addExportActions(app_, win_, file);
        QMenu* option = bar->addMenu(QStringLiteral("&Option"));
        action(
            option, "ShowMSData", Qt::Key_F8, [this] { form11::ShowMSData1Click(app_.ws); }, 6);
        action(
            option, "ShowIsotopes", Qt::Key_F9, [this] { form11::ShowIsotopes1Click(app_.ws); }, 4);
        action(
            option, "ShowWorkingElems", Qt::Key_F10,
            [this] { form11::ShowWorkingElems1Click(app_.ws); }, 4);
        action(
            option, "ShowMSRange", Qt::Key_F11, [this] { form11::ShowMSRange1Click(app_.ws); }, 6);

        // Enter in a range box applies the range, as the Apply beside it does.
        for (EditView* e : {edit1_, edit2_})
            QObject::connect(e, &QLineEdit::returnPressed, e, [this] {
                app_.runCommand([this] { form11::Button1Click(app_.ws); });
            });
        // The y-range boxes only show the fixed 0 and 120; Tab passes them by.
        edit3_->setFocusPolicy(Qt::ClickFocus);
        edit4_->setFocusPolicy(Qt::ClickFocus);
        QWidget* order[] = {calculate,
                            spin1_,
                            spin2_,
                            check1_,
                            edit1_,
                            panel1->findChild<QPushButton*>(QStringLiteral("Button1")),
                            panel1->findChild<QPushButton*>(QStringLiteral("Button3")),
                            panel1->findChild<QPushButton*>(QStringLiteral("Button4")),
                            panel1->findChild<QPushButton*>(QStringLiteral("Button2")),
                            edit2_,
                            formula_,
                            fw1_};
        for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

        // The picture takes what the user adds to the window; the range boxes and buttons follow
        // its edges, the shown tables keep their places over it.
        auto* upper = new AnchorLayout(panel1, QSize(L(1190), L(637)));
        upper->add(image_, kFill);
        for (const char* name : {"Edit1", "Button1", "Button3", "Edit3"})
            upper->add(panel1->findChild<QWidget*>(QString::fromLatin1(name)), kBottom);
        for (const char* name : {"Button4", "Button2", "Edit2"})
            upper->add(panel1->findChild<QWidget*>(QString::fromLatin1(name)), kBottomRight);
        upper->add(grid2_, {0, 0, 0, 1});
        upper->add(grid1_, kRight);
        upper->add(edit5_, kRight);
        upper->add(edit6_, kRight);
        auto* whole = new AnchorLayout(client, QSize(L(1195), L(723)));
        whole->add(panel1, kFill);
        whole->add(panel2, {0, 1, 1, 0});
        // Exact masses and the HRMS check, in a row of their own below the described panels.
        hrms_ = new HrmsPanel(app, central);
        rows->addWidget(hrms_);
        // Below it: a measured peak list against the pattern.
        measured_ = new MeasuredPanel(app, central);
        rows->addWidget(measured_);
        // Above Exit, which stays the last entry of the menu.
        measured_->addActions(file,
                              file->actions().isEmpty() ? nullptr : file->actions().constLast());
        win_.adjustSize();
    }

    void beforeCommand() override {
        formulaBefore_ = app_.ws.Form11.Formula.Text;
        revisionBefore_ = canvas_->revision();
    }

    // A calculation that stopped (an error, Cancel) after the hand-off had named its formula
    // leaves the picture of the formula before: the box names that one again.
    void afterCommand() override {
        EditBox& formula = app_.ws.Form11.Formula;
        if (canvas_->revision() == revisionBefore_ && formula.Text != formulaBefore_ &&
            canvas_->revision() > 0)
            formula.Text = formulaBefore_;
    }

    QWidget* window() override { return &win_; }

    void refresh() override {
        const TForm11& f = app_.ws.Form11;
        for (EditView* e : {edit1_, edit2_, edit3_, edit4_, edit5_, edit6_, formula_, fw1_})
            e->refresh();
        spin1_->refresh();
        spin2_->refresh();
        check1_->refresh();
        grid1_->setVisible(f.StringGrid1Visible);
        grid2_->setVisible(f.StringGrid2Visible);
        // A hidden table need not follow every pass of a calculation; it catches up when shown.
        if (f.StringGrid1Visible) grid1_->refresh();
        if (f.StringGrid2Visible) grid2_->refresh();
        hrms_->refresh();
        const QString rounded = QString::fromStdString(form11::RoundedCountWarning(f));
        if (rounded_->text() != rounded) rounded_->setText(rounded);
        rounded_->setVisible(!rounded.isEmpty());
        image_->follow();
        measured_->refresh();
    }

  private:
    EditView* edit(EditBox& model, QWidget* parent, const char* name, int left, int top,
                   int width) {
        auto* e = new EditView(model, parent, left, top, width);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    }

    QPushButton* button(QWidget* parent, const char* name, const char* caption, int left, int top,
                        std::function<void()> handler, int width = 45) {
        auto* b = new QPushButton(QString::fromLatin1(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        place(b, left, top, width, 31);
        QObject::connect(b, &QPushButton::clicked, b,
                         [this, handler] { app_.runCommand(handler); });
        return b;
    }

    // mnemonic: the position of the menu's access letter in the text.
    void action(QMenu* menu, const char* text, QKeySequence shortcut, std::function<void()> handler,
                int mnemonic = 0) {
        QString caption = QString::fromLatin1(text);
        caption.insert(mnemonic, QLatin1Char('&'));
        QAction* a = menu->addAction(caption, &win_, [this, handler] { app_.runCommand(handler); });
        a->setObjectName(QString::fromLatin1(text));
        if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    }

    App& app_;
    QLabel* rounded_ = nullptr;
    QMainWindow win_;
    QtCanvas* canvas_;
    std::string formulaBefore_;
    unsigned long long revisionBefore_ = 0;
    ImageView* image_;
    EditView *edit1_, *edit2_, *edit3_, *edit4_, *edit5_, *edit6_, *formula_, *fw1_;
    SpinEditView *spin1_, *spin2_;
    CheckView* check1_;
    MeasuredPanel* measured_;
    GridView *grid1_, *grid2_;
    HrmsPanel* hrms_;
};

}  // namespace

std::unique_ptr<Unit> makeUnit11(App& app) { return std::make_unique<Unit11>(app); }

}  // namespace tess::ui
