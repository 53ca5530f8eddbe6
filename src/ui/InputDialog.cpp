#include "InputDialog.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace tess::ui {

InputDialog::InputDialog(App& app, const InputDialogLayout& layout, EditBox& edit,
                         const WindowState& form, Handler ok, Handler cancel)
    : app_(app), form_(form), w_(app.mainWindow(), Qt::Window) {
    w_.setWindowTitle(QString::fromUtf8(layout.caption));
    int width = L(layout.clientWidth);
    if (layout.label) {
        auto* label = new QLabel(QString::fromUtf8(layout.label), &w_);
        label->move(L(layout.labelLeft), L(layout.labelTop));
        label->adjustSize();
        // Our font runs wider than the original's: the dialog grows to keep its label whole.
        width = std::max(width, label->x() + label->width() + L(8));
    }
    // The title bar keeps the caption whole beside the window manager's buttons.
    QFont titleFont = w_.font();
    titleFont.setBold(true);
    width = std::max(width, QFontMetrics(titleFont).horizontalAdvance(w_.windowTitle()) + L(150));
    w_.setFixedSize(width, L(layout.clientHeight));
    edit1_ = new EditView(edit, &w_, layout.editLeft, layout.editTop, layout.editWidth);
    edit1_->setObjectName(QStringLiteral("Edit1"));
    auto* okButton = new QPushButton(QStringLiteral("OK"), &w_);
    okButton->setObjectName(QStringLiteral("OK1"));
    place(okButton, layout.okLeft, layout.okTop, layout.okWidth, 25);
    const auto okClick = [this, ok] { app_.runCommand([this, ok] { ok(app_.ws); }); };
    QObject::connect(okButton, &QPushButton::clicked, &w_, okClick);
    // Enter in the box does what OK does.
    QObject::connect(edit1_, &QLineEdit::returnPressed, &w_, okClick);
    if (layout.cancel) {
        auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), &w_);
        cancelButton->setObjectName(QStringLiteral("Cancel"));
        place(cancelButton, layout.cancelLeft, layout.cancelTop, 75, 25);
        QObject::connect(cancelButton, &QPushButton::clicked, &w_,
                         [this, cancel] { app_.runCommand([this, cancel] { cancel(app_.ws); }); });
    }
}

void InputDialog::refresh() {
    edit1_->refresh();
    // Each time the dialog is opened its text is selected, so that typing replaces it.
    if (form_.shown != shown_) {
        shown_ = form_.shown;
        edit1_->selectAll();
        edit1_->setFocus();
    }
}

}  // namespace tess::ui
