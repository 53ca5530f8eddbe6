// "Input": the name of a new fragment group.
#include <QLabel>
#include <QPushButton>

#include "Binding.h"
#include "fragments/PickLists.h"

namespace tess::ui {

namespace {

class Unit6 : public Unit {
  public:
    explicit Unit6(App& app) : app_(app), w_(app.mainWindow(), Qt::Window) {
        w_.setWindowTitle(QStringLiteral("Input"));
        w_.setFixedSize(L(254), L(111));
        auto* label = new QLabel(QStringLiteral("Enter New Group Name"), &w_);
        label->move(L(32), L(8));
        label->adjustSize();
        edit1_ = new EditView(app.ws.Form6.Edit1, &w_, 32, 30, 195);
        edit1_->setObjectName(QStringLiteral("Edit1"));
        auto* ok = new QPushButton(QStringLiteral("OK"), &w_);
        ok->setObjectName(QStringLiteral("OK1"));
        place(ok, 40, 72, 75, 25);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &w_);
        cancel->setObjectName(QStringLiteral("Cancel"));
        place(cancel, 144, 72, 75, 25);
        const auto okClick = [this] { app_.runCommand([this] { form6::OK1Click(app_.ws); }); };
        QObject::connect(ok, &QPushButton::clicked, &w_, okClick);
        QObject::connect(edit1_, &QLineEdit::returnPressed, &w_, okClick);
        QObject::connect(cancel, &QPushButton::clicked, &w_,
                         [this] { app_.runCommand([this] { form6::CancelClick(app_.ws); }); });
    }
    QWidget* window() override { return &w_; }
    void refresh() override {
        edit1_->refresh();
        // Each time the dialog is opened its text is selected, so that typing replaces it.
        const unsigned shown = app_.ws.Form6.Window.shown;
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

std::unique_ptr<Unit> makeUnit6(App& app) { return std::make_unique<Unit6>(app); }

}  // namespace tess::ui
