// Placeholder window; the window's own work replaces it.
#include <QWidget>

#include "Binding.h"

namespace tess::ui {

namespace {
class Unit8 : public Unit {
public:
    explicit Unit8(App& app) : w_(app.mainWindow(), Qt::Window) { w_.setWindowTitle(QStringLiteral("Experimental Data Obtained for Elements and Fragments")); }
    QWidget* window() override { return &w_; }
    void refresh() override {}

private:
    QWidget w_;
};
}  // namespace

std::unique_ptr<Unit> makeUnit8(App& app) { return std::make_unique<Unit8>(app); }

}  // namespace tess::ui
