// Placeholder window; the window's own work replaces it.
#include <QWidget>

#include "Binding.h"

namespace tess::ui {

namespace {
class Unit10 : public Unit {
public:
    explicit Unit10(App& app) : w_(app.mainWindow(), Qt::Window) { w_.setWindowTitle(QStringLiteral("Found")); }
    QWidget* window() override { return &w_; }
    void refresh() override {}

private:
    QWidget w_;
};
}  // namespace

std::unique_ptr<Unit> makeUnit10(App& app) { return std::make_unique<Unit10>(app); }

}  // namespace tess::ui
