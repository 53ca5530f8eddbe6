#pragma once
// The amount dialog: edits the Scale of the selected formula line.
#include "core/Controls.h"

namespace tess {

struct TForm2 {
    WindowState Window;
    EditBox Edit1;
};

}  // namespace tess
