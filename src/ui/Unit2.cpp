// "Form2", the amount dialog: the Scale of the selected formula line.
#include <QPushButton>

#include "Binding.h"
#include "composition/Editing.h"

namespace tess::ui {

namespace {

class Unit2 : public Unit {
  public:
    explicit Unit2(App& app) : app_(app), w_(app.mainWindow(), Qt::Window) {
        w_.setWindowTitle(QStringLiteral("Form2"));
        w_.setFixedSize(L(170), L(114));
        edit1_ = new EditView(app.ws.Form2.Edit1, &w_, 24, 24, 121);
        edit1_->setObjectName(QStringLiteral("Edit1"));
        auto* ok = new QPushButton(QStringLiteral("OK"), &w_);
        ok->setObjectName(QStringLiteral("OK1"));
        place(ok, 48, 71, 75, 25);
        const auto okClick = [this] { app_.runCommand([this] { form2::OK1Click(app_.ws); }); };
        QObject::connect(ok, &QPushButton::clicked, &w_, okClick);
        // Enter in the box does what OK does.
        QObject::connect(edit1_, &QLineEdit::returnPressed, &w_, okClick);
    }
    QWidget* window() override { return &w_; }
    void refresh() override {
        edit1_->refresh();
        // Each time the dialog is opened its text is selected, so that typing replaces it.
        const unsigned shown = app_.ws.Form2.Window.shown;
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

std::unique_ptr<Unit> makeUnit2(App& app) { return std::make_unique<Unit2>(app); }

}  // namespace tess::ui
