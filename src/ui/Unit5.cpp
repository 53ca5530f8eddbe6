// "Input Value": one atom count of the fragment being edited in the library.
#include "InputDialog.h"
#include "fragments/PickLists.h"

namespace tess::ui {

std::unique_ptr<Unit> makeUnit5(App& app) {
    Workspace& ws = app.ws;
    return std::make_unique<InputDialog>(
        app, InputDialogLayout{"Input Value", 189, 104, 66, 16, 83, 66, 46, 65}, ws.Form5.Edit1,
        ws.Form5.Window, form5::OK1Click);
}

}  // namespace tess::ui
