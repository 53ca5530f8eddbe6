// Placeholder window; the window's own work replaces it.
#include <QWidget>

#include "Binding.h"

namespace tess::ui {

namespace {
class Unit12 : public Unit {
public:
    explicit Unit12(App& app) : w_(app.mainWindow(), Qt::Window) { w_.setWindowTitle(QStringLiteral("Numerical Values for the Isotpic Abundances Installed")); }
    QWidget* window() override { return &w_; }
    void refresh() override {}

private:
    QWidget w_;
};
}  // namespace

std::unique_ptr<Unit> makeUnit12(App& app) { return std::make_unique<Unit12>(app); }

}  // namespace tess::ui
