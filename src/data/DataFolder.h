#pragma once
// The data folder as a whole: which files in it are Tessaline's own, which names from Kestra.ini
// may be written, and the clean-up after an instance that was killed while writing.
#include <string>
#include <vector>

#include "data/DataSet.h"

namespace tess {

using data::kConfigFileName;

// True when writing to `path` would write over a file Tessaline itself reads: Kestra.ini, the
// element table, any group file Kestra.ini lists (read afresh from the disk, so that groups added
// by another window count too), abundances.txt or masses.txt. Files are compared by identity
// (device and inode, links followed), so another spelling of the path or a link to the file is
// caught; a path where nothing is yet is compared by folder identity and name.
// `dataFolder` is the folder the data files are read from, `loadedNames` the element table's and
// the groups' names as loaded (Kestra.ini is read afresh as well).
bool IsOwnDataFile(const std::string& dataFolder, const std::vector<std::string>& loadedNames,
                   const std::string& path);

// Why a file the user named is not written at `path`, when IsOwnDataFile says it is one.
std::string OwnDataFileMessage(const std::string& path);

// True when a file name from Kestra.ini stays inside the data folder: not absolute and no ".."
// part. Other names are read, never written ("../elsewhere/notes.txt", "/etc/x").
bool NameStaysInDataFolder(const std::string& name);

// Removes what a killed instance left in the data folder `dir`: temporaries nobody holds, and a
// new group file whose creation was interrupted before Kestra.ini listed it. The caller holds
// the folder's lock (FolderLock), so that no live instance is creating a group meanwhile.
void RecoverDataFolder(const std::string& dir);

}  // namespace tess
