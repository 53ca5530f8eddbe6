// "Experimental Data Obtained for Elements and Fragments": found and calculated percentages of
// the units and the elements, their deviations after a fit, and the optimiser's buttons.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "Anchors.h"
#include "Binding.h"
#include "GridView.h"
#include "VerdictPanel.h"
#include "fitting/Fitting.h"

namespace tess::ui {

namespace {

// True when the formula or its results no longer match what Found_Matching (or the last fit)
// copied into the data tables: a line added, removed or changed since.
bool outOfDate(const Workspace& ws) {
    const TForm8& f8 = ws.Form8;
    if (f8.Window.shown == 0) return false;
    const CellGrid& formula = ws.Form1.StringGrid1;
    const CellGrid& units = f8.StringGrid1;
    if (units.RowCount() != formula.RowCount()) return true;
    for (int r = form1::kFirstLine; r < formula.RowCount(); ++r)
        if (units.Cell(form8::UnitCol::Scale, r) != formula.Cell(form1::FormulaCol::Scale, r) ||
            units.Cell(form8::UnitCol::Composition, r) !=
                formula.Cell(form1::FormulaCol::Composition, r))
            return true;
    // A fit may leave rows below the results as they were; only the rows both tables have count.
    const CellGrid& results = ws.Form1.StringGrid5;
    const CellGrid& elements = f8.StringGrid2;
    const int rows = std::min(results.RowCount(), elements.RowCount());
    for (int r = form1::kFirstLine; r < rows; ++r)
        for (int c : {form8::ElementCol::Elem, form8::ElementCol::Count, form8::ElementCol::Calcd})
            if (elements.Cell(c, r) != results.Cell(c, r)) return true;
    return false;
}

class Unit8 : public Unit {
  public:
    explicit Unit8(App& app) : app_(app), w_(app.mainWindow(), Qt::Window) {
        TForm8& f = app.ws.Form8;
        w_.setWindowTitle(QStringLiteral("Experimental Data Obtained for Elements and Fragments"));
        // A column: a line that says when the tables are out of date, the tables and buttons at
        // their described places, and a hint; a panel may be added to it.
        auto* rows = RowsLayout(&w_);
        stale_ = new QLabel(
            QStringLiteral("The formula has changed: press Found_Matching to update."), &w_);
        stale_->setObjectName(QStringLiteral("OutOfDate"));
        stale_->setStyleSheet(QStringLiteral(
            "QLabel { background: #fff0a8; color: #8b0000; font-weight: bold; padding: 4px; }"));
        stale_->hide();
        rows->addWidget(stale_);
        // The tables and their buttons above, the verdict below, each in a scroll area and the
        // two in a splitter: every control stays reachable in a window that fits the screen,
        // at any scale.
        auto* split = new QSplitter(Qt::Vertical, &w_);
        split->setObjectName(QStringLiteral("VerdictSplitter"));
        split->setChildrenCollapsible(false);
        rows->addWidget(split, 1);
        auto* tablesScroll = new QScrollArea(split);
        tablesScroll->setObjectName(QStringLiteral("TablesScroll"));
        tablesScroll->setWidgetResizable(true);
        tablesScroll->setFrameShape(QFrame::NoFrame);
        split->addWidget(tablesScroll);
        auto* client = new QWidget;
        tablesScroll->setWidget(client);
        auto* hint = new QLabel(
            QStringLiteral("Click a Found cell to enter a found %. Double-click a line's Opt cell "
                           "to mark it Selected, then Optimize fits the Scales of the selected "
                           "lines."),
            &w_);
        hint->setObjectName(QStringLiteral("Hint"));
        hint->setWordWrap(true);
        hint->setContentsMargins(L(4), L(2), L(4), L(4));
        rows->addWidget(hint);

        // No fixed rows: row 0 holds the header texts and is selected like any other row.
        // Our font runs wider than the original's: "Selected", a fitted Scale and an atom count
        // get the room that Composition can spare, so that they are not cut to "Selec...".
        QWidget* parent = client;
        client_ = client;
        grid1_ = new GridView(f.StringGrid1, parent, 0, 0, {80, 96, 179, 152, 142}, 64);
        place(grid1_, 0, 0, 687, 289);
        grid2_ = new GridView(f.StringGrid2, parent, 0, 0, {66, 96, 130, 130, 130, 130}, 130);
        place(grid2_, 0, 295, 687, 282);
        grid3_ = new GridView(f.StringGrid3, parent, 0, 0, {167}, 64);
        place(grid3_, 701, 0, 320, 289);
        grid4_ = new GridView(f.StringGrid4, parent, 0, 0, {97}, 97);
        place(grid4_, 702, 295, 320, 282);
        grid1_->setObjectName(QStringLiteral("StringGrid1"));
        grid2_->setObjectName(QStringLiteral("StringGrid2"));
        grid3_->setObjectName(QStringLiteral("StringGrid3"));
        grid4_->setObjectName(QStringLiteral("StringGrid4"));

        auto* optimize =
            button(QStringLiteral("Optimize"), QStringLiteral("Optimize"), 160, 583, 75);
        squares_ = new EditView(f.Squares, parent, 256, 583, 257);
        squares_->setObjectName(QStringLiteral("Squares"));
        squares_->setReadOnly(true);
        auto* above = button(QStringLiteral("More Found Above"), QStringLiteral("MoreFoundAbove"),
                             648, 583, 153);
        auto* below = button(QStringLiteral("More Found Below"), QStringLiteral("MoreFoundBelow"),
                             807, 583, 153);
        for (GridView* g : {grid1_, grid2_, grid3_, grid4_}) g->setFitContents(true);
        grid1_->setToolTip(QStringLiteral(
            "Click a Found cell to enter a found %; double-click an Opt cell to mark the line "
            "Selected for Optimize"));
        grid2_->setToolTip(QStringLiteral("Click a Found cell to enter a found %"));
        grid3_->setToolTip(QStringLiteral("Calculated minus found, after Optimize or Apply"));
        grid4_->setToolTip(QStringLiteral("Calculated minus found, after Optimize or Apply"));
        // The deviation tables get no header texts of their own: their sign is shown in the
        // empty header row.
        for (GridView* g : {grid3_, grid4_})
            g->gridModel()->setRowHint(form8::kHeaderRow,
                                       QString::fromUtf8(verdict::kDeviationName));

        // The data tables take most of what the user adds; the deviation tables the rest.
        auto* anchors = new AnchorLayout(client, QSize(L(1030), L(624)));
        anchors->add(grid1_, {0, 0.7, 0, 0.5});
        anchors->add(grid3_, {0.7, 0.3, 0, 0.5});
        anchors->add(grid2_, {0, 0.7, 0.5, 0.5});
        anchors->add(grid4_, {0.7, 0.3, 0.5, 0.5});
        anchors->add(optimize, kBottom);
        anchors->add(squares_, kBottom);
        anchors->add(above, kBottomRight);
        anchors->add(below, kBottomRight);
        verdict_ = attachVerdictPanel(app_, w_);
        // The tables at their described size and the verdict below, as far as the screen allows;
        // the splitter gives the tables the larger part.
        const QSize design(L(1030) + L(24), L(624) + L(300) + L(60));
        const QRect screen = QGuiApplication::primaryScreen()
                                 ? QGuiApplication::primaryScreen()->availableGeometry()
                                 : QRect(0, 0, 1024, 700);
        w_.resize(std::min(design.width(), screen.width() * 95 / 100),
                  std::min(design.height(), screen.height() * 90 / 100));
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        // The tables with their buttons whole where the window is tall enough, else the larger
        // part; the rest for the verdict.
        const int splitHeight = w_.height() - L(60);
        const int tables = std::min(L(624), splitHeight * 70 / 100);
        split->setSizes({tables, std::max(L(100), splitHeight - tables)});

        QObject::connect(grid1_, &GridView::selectCell, &w_, [this](int c, int r) {
            app_.runCommand([this, c, r] { form8::StringGrid1SelectCell(app_.ws, c, r); });
        });
        QObject::connect(grid1_, &GridView::mouseDown, &w_, [this](int x, int y) {
            app_.runCommand([this, x, y] { form8::StringGrid1MouseDown(app_.ws, x, y); });
        });
        QObject::connect(grid1_, &GridView::clicked, &w_,
                         [this] { app_.runCommand([this] { form8::StringGrid1Click(app_.ws); }); });
        QObject::connect(grid1_, &GridView::doubleClicked, &w_, [this] {
            app_.runCommand([this] { form8::StringGrid1DblClick(app_.ws); });
        });
        QObject::connect(grid2_, &GridView::selectCell, &w_, [this](int c, int r) {
            app_.runCommand([this, c, r] { form8::StringGrid2SelectCell(app_.ws, c, r); });
        });
        QObject::connect(grid2_, &GridView::mouseDown, &w_, [this](int x, int y) {
            app_.runCommand([this, x, y] { form8::StringGrid2MouseDown(app_.ws, x, y); });
        });
        QObject::connect(grid2_, &GridView::clicked, &w_,
                         [this] { app_.runCommand([this] { form8::StringGrid2Click(app_.ws); }); });

        QObject::connect(optimize, &QPushButton::clicked, &w_, [this] {
            // A fit holds the program until it ends; say so with the cursor.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            app_.runCommand("Optimize", [this] {
                form8::OptimizeClick(app_.ws);
                verdict_->fitted();
            });
            QApplication::restoreOverrideCursor();
        });
        QObject::connect(above, &QPushButton::clicked, &w_, [this] {
            app_.runCommand([this] { form8::MoreFoundAboveClick(app_.ws); });
        });
        QObject::connect(below, &QPushButton::clicked, &w_, [this] {
            app_.runCommand([this] { form8::MoreFoundBelowClick(app_.ws); });
        });
    }

    QWidget* window() override { return &w_; }

    // Whatever command changed the formula's Scales, the tables here show the new ones.
    void afterCommand() override { form8::FollowScales(app_.ws); }

    void refresh() override {
        const TForm8& f = app_.ws.Form8;
        stale_->setVisible(outOfDate(app_.ws));
        for (GridView* g : {grid1_, grid2_, grid3_, grid4_}) g->refresh();
        grid1_->setSelected(f.Sel1.Col, f.Sel1.Row);
        grid2_->setSelected(f.Sel2.Col, f.Sel2.Row);
        squares_->refresh();
        verdict_->refresh();
    }

  private:
    QPushButton* button(const QString& caption, const QString& name, int left, int top, int width) {
        auto* b = new QPushButton(caption, client_);
        b->setObjectName(name);
        place(b, left, top, width, 25);
        return b;
    }

    App& app_;
    QWidget w_;
    QWidget* client_ = nullptr;
    QLabel* stale_;
    GridView *grid1_, *grid2_, *grid3_, *grid4_;
    EditView* squares_;
    VerdictPanel* verdict_;
};

}  // namespace

std::unique_ptr<Unit> makeUnit8(App& app) { return std::make_unique<Unit8>(app); }

}  // namespace tess::ui
