#pragma once
// Reading a data file again only when it changed. A file is known by its identity (device, inode,
// size, modification time). One modified within the last second is not "settled": a second write
// within the file system's timestamp granularity could leave the same identity, so it is read
// again anyway. Every cache of file contents goes through this one rule.
#include <map>
#include <optional>
#include <string>

#include "chem/Formula.h"
#include "core/TextFile.h"

namespace tess::data {

// The identity of the plain file at `path` (links followed) when its content can be trusted to
// stay while the identity does; nothing for a missing file, a FIFO or a device, and a file
// modified within the last second. `watchable`, when given, says whether a watch of the folder
// that holds the name sees every change of the file (WatchedHere: not a link, no second name).
std::optional<FileIdentity> SettledIdentity(const std::string& path, bool* watchable = nullptr);

// Group files as last read, so that a batch of typed formulas does not read every group file
// again for each formula, while an edited file is read again at the next use. The owner keeps it
// as long as it wants the cache (the windows' workspace for the session); nothing is shared
// behind anyone's back.
class GroupFileCache {
  public:
    // The group file dir/name read for an element table of nelem elements, as
    // ReadGroupFile reads it: the fragments read whole and the fault that stopped the read.
    chem::FormulaLibrary::Group Read(const std::string& dir, const std::string& name, int nelem);

  private:
    struct Entry {
        FileIdentity identity;
        int nelem = 0;
        chem::FormulaLibrary::Group group;
    };
    std::map<std::string, Entry> entries_;  // by path
};

}  // namespace tess::data
