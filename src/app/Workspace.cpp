/*
 * Wires the shared state together at construction and hands out parts of it by request. Spin-edit
 * changes run through handlers that get this same object, and a file guard consults its current
 * file names. The folder watch and the data load are both put off until first needed.
 */
#include "app/Workspace.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "app/Initialize.h"
#include "core/FolderWatch.h"
#include "data/DataFolder.h"
#include "fragments/Library.h"
#include "isotopes/Plot.h"

namespace tess {

Workspace::Workspace(Platform& p, std::string startDir)
    : platform(p), dirinfo0(std::move(startDir)), ownFiles_([this](const std::string& path) {
          // The list is built anew at each check, so files loaded after construction count too;
          // capping at kMaxGroups keeps the index inside groupf even if ngroup is larger.
          std::vector<std::string> loaded = {elemsfile};
          for (int i = 1; i <= std::min(ngroup, kMaxGroups); ++i) loaded.push_back(groupf[i]);
          return IsOwnDataFile(dirinfo0, loaded, path) ? OwnDataFileMessage(path) : std::string();
      }) {
    // The change actions of the spin edits whose changes do work.
    Form3.SpinEdit1.OnChange = [this] { form3::SpinEdit1Change(*this); };
    Form3.SpinEdit2.OnChange = [this] { form3::SpinEdit2Change(*this); };
    Form11.SpinEdit1.OnChange = [this] { form11::SpinEdit1Change(*this); };
    Form11.SpinEdit2.OnChange = [this] { form11::SpinEdit2Change(*this); };
}

// Defined here because the header only forward-declares FolderWatch, and unique_ptr needs the
// complete type to delete it.
Workspace::~Workspace() = default;

// A returned reference lasts only until a later call finds a new epoch and replaces the watch, so
// don't store it.
FolderWatch& Workspace::DataFolderWatch() const {
    // After a change of working directory, bare names mean another folder: watched afresh.
    if (!dataFolderWatch_ || dataFolderWatch_->Epoch() != WorkingDirectoryEpoch())
        dataFolderWatch_ = std::make_unique<FolderWatch>(".");
    return *dataFolderWatch_;
}

WindowState& Workspace::Window(int n) {
    switch (n) {
        case 1:
            return Form1.Window;
        case 2:
            return Form2.Window;
        case 3:
            return Form3.Window;
        case 4:
            return Form4.Window;
        case 5:
            return Form5.Window;
        case 6:
            return Form6.Window;
        case 7:
            return Form7.Window;
        case 8:
            return Form8.Window;
        case 9:
            return Form9.Window;
        case 10:
            return Form10.Window;
        case 11:
            return Form11.Window;
        case 12:
            return Form12.Window;
    }
    throw std::out_of_range("no window " + std::to_string(n));
}

void LazyLoadGuard(Workspace& ws) {
    // The flag is set after the load returns: an exception leaves it 0.
    if (ws.init_check == 0) {
        form1::Initialize1Click(ws);
        ws.init_check = 1;
    }
}

void Exit1Click(Workspace& ws) { ws.exitRequested = true; }

}  // namespace tess
