#pragma once
// The small modeless dialogs of one edit box with OK (and Cancel): the amount dialog, the count
// input, the new-group name and the two "Found" dialogs.
#include <functional>

#include "Binding.h"

namespace tess::ui {

struct InputDialogLayout {
    const char* caption;
    int clientWidth, clientHeight;
    int editLeft, editTop, editWidth;
    int okLeft, okTop, okWidth = 75;
    const char* label = nullptr;  // none when null
    int labelLeft = 0, labelTop = 0;
    bool cancel = false;
    int cancelLeft = 0, cancelTop = 0;
};

class InputDialog : public Unit {
  public:
    using Handler = std::function<void(Workspace&)>;
    // `form` is the dialog's window state, whose `shown` tells when it was opened again.
    InputDialog(App& app, const InputDialogLayout& layout, EditBox& edit, const WindowState& form,
                Handler ok, Handler cancel = {});
    QWidget* window() override { return &w_; }
    void refresh() override;

  private:
    App& app_;
    const WindowState& form_;
    QWidget w_;
    EditView* edit1_;
    unsigned shown_ = 0;
};

}  // namespace tess::ui
