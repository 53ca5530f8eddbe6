// "Numerical Values for the Isotpic Abundances Installed": the abundance table, read-only.
#include <QMainWindow>
#include <QMenuBar>

#include "Binding.h"
#include "GridView.h"
#include "isotopes/Abundance.h"

namespace tess::ui {

namespace {

class Unit12 : public Unit {
  public:
    explicit Unit12(App& app) : app_(app), win_(app.mainWindow(), Qt::Window) {
        win_.setWindowTitle(
            QStringLiteral("Numerical Values for the Isotpic Abundances Installed"));
        grid_ = new GridView(app.ws.Form12.StringGrid1, &win_, 1, 0, {}, 70, 25);
        grid_->setObjectName(QStringLiteral("StringGrid1"));
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(L(13));
        grid_->setFont(font);
        // The window opens with the table at its described size (smaller only on a screen too
        // small for it, down to half of it: 1920 x 1080 at 200 % is 960 logical pixels wide);
        // the table stretches with the window.
        grid_->setMinimumSize(L(1201) / 2, L(605) / 2);
        grid_->setFitContents(true);
        win_.setCentralWidget(grid_);
        QAction* close = win_.menuBar()->addAction(QStringLiteral("&Close"), &win_, [this] {
            app_.runCommand([this] { form12::Close1Click(app_.ws); });
        });
        close->setObjectName(QStringLiteral("Close"));
        win_.adjustSize();
        win_.resize(L(1201), L(605) + win_.menuBar()->sizeHint().height());
    }

    QWidget* window() override { return &win_; }
    void refresh() override { grid_->refresh(); }

  private:
    App& app_;
    QMainWindow win_;
    GridView* grid_;
};

}  // namespace

std::unique_ptr<Unit> makeUnit12(App& app) { return std::make_unique<Unit12>(app); }

}  // namespace tess::ui
