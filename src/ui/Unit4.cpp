// "Form4", the fragment pick list: composition and name of every fragment of the current group.
#include "Anchors.h"
#include "Binding.h"
#include "GridView.h"
#include "fragments/PickLists.h"

namespace tess::ui {

namespace {

class Unit4 : public Unit {
  public:
    explicit Unit4(App& app) : app_(app), w_(app.mainWindow(), Qt::Window) {
        TForm4& f = app.ws.Form4;
        w_.setWindowTitle(QStringLiteral("Form4"));
        // Opened by a click on the library's Composition box, the list stands beside it while the
        // box keeps the keyboard for a formula typed there; a click in the list picks from it.
        w_.setAttribute(Qt::WA_ShowWithoutActivating);
        grid_ = new GridView(f.StringGrid1, &w_, 0, 0, {149, 265});
        grid_->setObjectName(QStringLiteral("StringGrid1"));
        place(grid_, 0, 0, 445, 438);
        QObject::connect(grid_, &GridView::selectCell, grid_, [this](int c, int r) {
            app_.runCommand([this, c, r] { form4::StringGrid1SelectCell(app_.ws, c, r); });
        });
        QObject::connect(grid_, &GridView::doubleClicked, grid_, [this] {
            app_.runCommand([this] { form4::StringGrid1DblClick(app_.ws); });
        });
        grid_->setFitContents(true);
        grid_->setToolTip(
            QStringLiteral("Double-click a fragment, or press Enter, to show it in the library"));
        // The list fills the window, however large the user makes it.
        (new AnchorLayout(&w_, QSize(L(445), L(438))))->add(grid_, kFill);
    }
    QWidget* window() override { return &w_; }
    void refresh() override {
        grid_->refresh();
        grid_->setSelected(app_.ws.Form4.Sel.Col, app_.ws.Form4.Sel.Row);
    }

  private:
    App& app_;
    QWidget w_;
    GridView* grid_;
};

}  // namespace

std::unique_ptr<Unit> makeUnit4(App& app) { return std::make_unique<Unit4>(app); }

}  // namespace tess::ui
