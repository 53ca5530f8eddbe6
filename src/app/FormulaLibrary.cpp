/*
 * Gathers the loaded elements and the listed group files, in order, so that group g lands at index
 * g - 1.
 */
#include "app/FormulaLibrary.h"

#include "app/Workspace.h"

namespace tess {

chem::FormulaLibrary FormulaLibraryOf(const Workspace& ws) {
    chem::FormulaLibrary lib;
    lib.elements = ws.elements;
    for (int g = 1; g <= ws.ngroup && g <= kMaxGroups; ++g)
        lib.groups.push_back(ws.groupFiles.Read(ws.dirinfo0, ws.groupf[g], ws.nelem));
    return lib;
}

}  // namespace tess
