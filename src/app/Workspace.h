#pragma once
// Everything the windows share, created once at start-up and alive until exit. Handlers receive it
// by reference; there are no real globals.
#include <array>
#include <memory>
#include <string>

#include "app/Form1.h"
#include "chem/ElementTable.h"
#include "composition/Form2.h"
#include "core/Platform.h"
#include "core/TextFile.h"
#include "data/DataSet.h"
#include "data/SettledFile.h"
#include "fitting/Forms.h"
#include "fragments/Forms.h"
#include "isotopes/Forms.h"

namespace tess {

class FolderWatch;

using data::kMaxGroups;

class Workspace {
  public:
    // `startDir` is the process's current directory at start-up; every data file but the
    // abundance file is opened relative to it.
    Workspace(Platform& platform, std::string startDir);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    Platform& platform;

    // Shared globals of the main window's module.
    std::string dirinfo0;
    int nelem = 44;
    std::string elemsfile;
    int ngroup = 0;
    std::array<std::string, kMaxGroups + 1> groupf;  // slots 1..100
    int init_check = 0;
    double fw = 0;
    // The element list as loaded (symbols, and the weights that are numbers), for the typed
    // code; the described handlers read Form1.StringGrid2 as before.
    chem::ElementTable elements;
    // The group files as last read for typed formulas (a cache: reading through it changes
    // nothing a window shows, so const handlers may use it).
    mutable data::GroupFileCache groupFiles;
    int xmouse = 0;
    int ymouse = 0;

    // Set by File > Exit; the binding ends the event loop when it sees it.
    bool exitRequested = false;

    // The windows, in the order they are created.
    TForm1 Form1;
    TForm2 Form2;
    TForm3 Form3;
    TForm4 Form4;
    TForm5 Form5;
    TForm6 Form6;
    TForm7 Form7;
    TForm8 Form8;
    TForm9 Form9;
    TForm10 Form10;
    TForm11 Form11;
    TForm12 Form12;

    // The window of number n (1..12), for the binding.
    WindowState& Window(int n);

    // The watch of the current folder, where the abundance and masses files are read, made at its
    // first use and again after a change of folder: a click then need not ask the file system
    // whether they changed.
    FolderWatch& DataFolderWatch() const;

  private:
    mutable std::unique_ptr<FolderWatch> dataFolderWatch_;
    // While the workspace lives, no file a user names is written over its data files.
    OwnFileGuard ownFiles_;
};

// Runs the data-file load the first time a guarded command needs it; a load that fails leaves the
// program unloaded, so the next guarded command tries again.
void LazyLoadGuard(Workspace& ws);

// File > Exit of the main window: ends the program at once.
void Exit1Click(Workspace& ws);

}  // namespace tess
