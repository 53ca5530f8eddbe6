// Placeholder window; the window's own work replaces it.
#include <QWidget>

#include "Binding.h"

namespace tess::ui {

namespace {
class Unit5 : public Unit {
public:
    explicit Unit5(App& app) : w_(app.mainWindow(), Qt::Window) { w_.setWindowTitle(QStringLiteral("Input Value")); }
    QWidget* window() override { return &w_; }
    void refresh() override {}

private:
    QWidget w_;
};
}  // namespace

std::unique_ptr<Unit> makeUnit5(App& app) { return std::make_unique<Unit5>(app); }

}  // namespace tess::ui
