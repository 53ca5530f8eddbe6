// "Input Value": one atom count of the fragment being edited in the library.
#include <QPushButton>

#include "Binding.h"
#include "fragments/PickLists.h"

namespace tess::ui {

namespace {

class Unit5 : public Unit {
  public:
    explicit Unit5(App& app) : app_(app), w_(app.mainWindow(), Qt::Window) {
        w_.setWindowTitle(QStringLiteral("Input Value"));
        w_.setFixedSize(L(189), L(104));
        edit1_ = new EditView(app.ws.Form5.Edit1, &w_, 66, 16, 83);
        edit1_->setObjectName(QStringLiteral("Edit1"));
        auto* ok = new QPushButton(QStringLiteral("OK"), &w_);
        ok->setObjectName(QStringLiteral("OK1"));
        place(ok, 66, 46, 65, 25);
        const auto okClick = [this] { app_.runCommand([this] { form5::OK1Click(app_.ws); }); };
        QObject::connect(ok, &QPushButton::clicked, &w_, okClick);
        QObject::connect(edit1_, &QLineEdit::returnPressed, &w_, okClick);
    }
    QWidget* window() override { return &w_; }
    void refresh() override {
        edit1_->refresh();
        // Each time the dialog is opened its text is selected, so that typing replaces it.
        const unsigned shown = app_.ws.Form5.Window.shown;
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

std::unique_ptr<Unit> makeUnit5(App& app) { return std::make_unique<Unit5>(app); }

}  // namespace tess::ui
