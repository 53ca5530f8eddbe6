// "Found" for an element: the found percentage of the selected element cell.
#include "InputDialog.h"
#include "fitting/Fitting.h"

namespace tess::ui {

std::unique_ptr<Unit> makeUnit10(App& app) {
    Workspace& ws = app.ws;
    return std::make_unique<InputDialog>(
        app,
        InputDialogLayout{"Found", 177, 108, 32, 30, 121, 55, 75, 75, "Input Found in %", 32, 8},
        ws.Form10.Edit1, ws.Form10.Window, form10::OK1Click);
}

}  // namespace tess::ui
