// Placeholder window; the window's own work replaces it.
#include <QWidget>

#include "Binding.h"

namespace tess::ui {

namespace {
class Unit3 : public Unit {
public:
    explicit Unit3(App& app) : w_(app.mainWindow(), Qt::Window) { w_.setWindowTitle(QStringLiteral("Fragment")); }
    QWidget* window() override { return &w_; }
    void refresh() override {}

private:
    QWidget w_;
};
}  // namespace

std::unique_ptr<Unit> makeUnit3(App& app) { return std::make_unique<Unit3>(app); }

}  // namespace tess::ui
