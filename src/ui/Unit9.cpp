// "Found" for a unit: the found percentage of the selected unit cell of the fitting window.
#include "InputDialog.h"
#include "fitting/Fitting.h"

namespace tess::ui {

std::unique_ptr<Unit> makeUnit9(App& app) {
    Workspace& ws = app.ws;
    return std::make_unique<InputDialog>(
        app,
        InputDialogLayout{"Found", 197, 107, 32, 30, 121, 56, 60, 75,
                          "Input Found for this Unit in %", 8, 8},
        ws.Form9.Edit1, ws.Form9.Window, form9::OK1Click);
}

}  // namespace tess::ui
