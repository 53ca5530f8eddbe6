// "Input": the name of a new fragment group.
#include "InputDialog.h"
#include "fragments/PickLists.h"

namespace tess::ui {

std::unique_ptr<Unit> makeUnit6(App& app) {
    Workspace& ws = app.ws;
    return std::make_unique<InputDialog>(
        app,
        InputDialogLayout{"Input", 254, 111, 32, 30, 195, 40, 72, 75, "Enter New Group Name", 32, 8,
                          true, 144, 72},
        ws.Form6.Edit1, ws.Form6.Window, form6::OK1Click, form6::CancelClick);
}

}  // namespace tess::ui
