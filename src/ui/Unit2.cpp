// Placeholder window; the window's own work replaces it.
#include <QWidget>

#include "Binding.h"

namespace tess::ui {

namespace {
class Unit2 : public Unit {
public:
    explicit Unit2(App& app) : w_(app.mainWindow(), Qt::Window) { w_.setWindowTitle(QStringLiteral("Form2")); }
    QWidget* window() override { return &w_; }
    void refresh() override {}

private:
    QWidget w_;
};
}  // namespace

std::unique_ptr<Unit> makeUnit2(App& app) { return std::make_unique<Unit2>(app); }

}  // namespace tess::ui
