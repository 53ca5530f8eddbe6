// "Found" for an element: the found percentage of the selected element cell of the fitting window.
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "Binding.h"
#include "fitting/Fitting.h"

namespace tess::ui {

namespace {

class Unit10 : public Unit {
  public:
    explicit Unit10(App& app) : app_(app), w_(app.mainWindow(), Qt::Window) {
        w_.setWindowTitle(QStringLiteral("Found"));
        auto* label = new QLabel(QStringLiteral("Input Found in %"), &w_);
        label->move(L(32), L(8));
        label->adjustSize();
        // Our font runs wider than the original's: the dialog grows to keep its label whole.
        w_.setFixedSize(std::max(L(177), label->x() + label->width() + L(8)), L(108));
        edit1_ = new EditView(app.ws.Form10.Edit1, &w_, 32, 30, 121);
        edit1_->setObjectName(QStringLiteral("Edit1"));
        auto* ok = new QPushButton(QStringLiteral("OK"), &w_);
        ok->setObjectName(QStringLiteral("OK1"));
        place(ok, 55, 75, 75, 25);
        const auto okClick = [this] { app_.runCommand([this] { form10::OK1Click(app_.ws); }); };
        QObject::connect(ok, &QPushButton::clicked, &w_, okClick);
        // Enter in the box does what OK does.
        QObject::connect(edit1_, &QLineEdit::returnPressed, &w_, okClick);
    }
    QWidget* window() override { return &w_; }
    void refresh() override {
        edit1_->refresh();
        // Each time the dialog is opened its text is selected, so that typing replaces it.
        const unsigned shown = app_.ws.Form10.Window.shown;
        if (shown != shown_) {
            shown_ = shown;
            edit1_->selectAll();
            edit1_->setFocus();
        }
    }

  private:
    App& app_;
    QWidget w_;
    EditView* edit1_;
    unsigned shown_ = 0;
};

}  // namespace

std::unique_ptr<Unit> makeUnit10(App& app) { return std::make_unique<Unit10>(app); }

}  // namespace tess::ui
