// "Form2", the amount dialog: the Scale of the selected formula line.
#include "InputDialog.h"
#include "composition/Editing.h"

namespace tess::ui {

std::unique_ptr<Unit> makeUnit2(App& app) {
    Workspace& ws = app.ws;
    return std::make_unique<InputDialog>(app,
                                         InputDialogLayout{"Form2", 170, 114, 24, 24, 121, 48, 71},
                                         ws.Form2.Edit1, ws.Form2.Window, form2::OK1Click);
}

}  // namespace tess::ui
