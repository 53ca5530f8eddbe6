// "Experimental Data Obtained for Elements and Fragments": found and calculated percentages of
// the units and the elements, their deviations after a fit, and the optimiser's buttons.
#include <QApplication>
#include <QPushButton>

#include "Binding.h"
#include "GridView.h"
#include "fitting/Fitting.h"

namespace tess::ui {

namespace {

class Unit8 : public Unit {
  public:
    explicit Unit8(App& app) : app_(app), w_(app.mainWindow(), Qt::Window) {
        TForm8& f = app.ws.Form8;
        w_.setWindowTitle(QStringLiteral("Experimental Data Obtained for Elements and Fragments"));
        w_.setFixedSize(L(1030), L(624));

        // No fixed rows: row 0 holds the header texts and is selected like any other row.
        // Our font runs wider than the original's: "Selected", a fitted Scale and an atom count
        // get the room that Composition can spare, so that they are not cut to "Selec...".
        grid1_ = new GridView(f.StringGrid1, &w_, 0, 0, {80, 96, 179, 152, 142}, 64);
        place(grid1_, 0, 0, 687, 289);
        grid2_ = new GridView(f.StringGrid2, &w_, 0, 0, {66, 96, 130, 130, 130, 130}, 130);
        place(grid2_, 0, 295, 687, 282);
        grid3_ = new GridView(f.StringGrid3, &w_, 0, 0, {167}, 64);
        place(grid3_, 701, 0, 320, 289);
        grid4_ = new GridView(f.StringGrid4, &w_, 0, 0, {97}, 97);
        place(grid4_, 702, 295, 320, 282);
        grid1_->setObjectName(QStringLiteral("StringGrid1"));
        grid2_->setObjectName(QStringLiteral("StringGrid2"));
        grid3_->setObjectName(QStringLiteral("StringGrid3"));
        grid4_->setObjectName(QStringLiteral("StringGrid4"));

        auto* optimize =
            button(QStringLiteral("Optimize"), QStringLiteral("Optimize"), 160, 583, 75);
        squares_ = new EditView(f.Squares, &w_, 256, 583, 257);
        squares_->setObjectName(QStringLiteral("Squares"));
        squares_->setReadOnly(true);
        auto* above = button(QStringLiteral("More Found Above"), QStringLiteral("MoreFoundAbove"),
                             648, 583, 153);
        auto* below = button(QStringLiteral("More Found Below"), QStringLiteral("MoreFoundBelow"),
                             807, 583, 153);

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
            app_.runCommand([this] { form8::OptimizeClick(app_.ws); });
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

    void refresh() override {
        const TForm8& f = app_.ws.Form8;
        for (GridView* g : {grid1_, grid2_, grid3_, grid4_}) g->refresh();
        grid1_->setSelected(f.Sel1.Col, f.Sel1.Row);
        grid2_->setSelected(f.Sel2.Col, f.Sel2.Row);
        squares_->refresh();
    }

  private:
    QPushButton* button(const QString& caption, const QString& name, int left, int top, int width) {
        auto* b = new QPushButton(caption, &w_);
        b->setObjectName(name);
        place(b, left, top, width, 25);
        return b;
    }

    App& app_;
    QWidget w_;
    GridView *grid1_, *grid2_, *grid3_, *grid4_;
    EditView* squares_;
};

}  // namespace

std::unique_ptr<Unit> makeUnit8(App& app) { return std::make_unique<Unit8>(app); }

}  // namespace tess::ui
