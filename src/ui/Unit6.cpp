// Placeholder window; the window's own work replaces it.
#include <QWidget>

#include "Binding.h"

namespace tess::ui {

namespace {
class Unit6 : public Unit {
public:
    explicit Unit6(App& app) : w_(app.mainWindow(), Qt::Window) { w_.setWindowTitle(QStringLiteral("Input")); }
    QWidget* window() override { return &w_; }
    void refresh() override {}

private:
    QWidget w_;
};
}  // namespace

std::unique_ptr<Unit> makeUnit6(App& app) { return std::make_unique<Unit6>(app); }

}  // namespace tess::ui
