// "Double Click!", the group pick list: one row per listed group file.
#include "Anchors.h"
#include "Binding.h"
#include "GridView.h"
#include "fragments/PickLists.h"

namespace tess::ui {

namespace {

// Input goes one way and display the other: the grid's signals run form7 handlers on the workspace
// through runCommand, and refresh() copies the workspace back into the grid.
class Unit7 : public Unit {
  public:
    explicit Unit7(App& app) : app_(app), w_(app.mainWindow(), Qt::Window) {
        TForm7& f = app.ws.Form7;
        w_.setWindowTitle(QStringLiteral("Double Click!"));
        grid_ = new GridView(f.StringGrid1, &w_, 0, 0, {300});
        grid_->setObjectName(QStringLiteral("StringGrid1"));
        place(grid_, 0, 0, 331, 398);
        QObject::connect(grid_, &GridView::selectCell, grid_, [this](int c, int r) {
            app_.runCommand([this, c, r] { form7::StringGrid1SelectCell(app_.ws, c, r); });
        });
        // The signal carries no cell, so the handler can learn the chosen row only from the
        // workspace.
        QObject::connect(grid_, &GridView::doubleClicked, grid_, [this] {
            app_.runCommand([this] { form7::StringGrid1DblClick(app_.ws); });
        });
        grid_->setFitContents(true);
        grid_->setToolTip(
            QStringLiteral("Double-click a group, or press Enter, to open it in the library"));
        // The list fills the window, however large the user makes it.
        (new AnchorLayout(&w_, QSize(L(331), L(398))))->add(grid_, kFill);
    }
    QWidget* window() override { return &w_; }
    void refresh() override {
        grid_->refresh();
        // The list has a single column, so only the row is kept and the column is fixed at 0.
        grid_->setSelected(0, app_.ws.Form7.SelRow);
    }

  private:
    App& app_;
    // Held by value yet parented to the main window, so this unit must be destroyed first; grid_
    // is its child and needs no delete.
    QWidget w_;
    GridView* grid_;
};

}  // namespace

std::unique_ptr<Unit> makeUnit7(App& app) { return std::make_unique<Unit7>(app); }

}  // namespace tess::ui
