#pragma once
// Where the file-save dialog opens. Never in the data folder: a pattern saved there by accident
// (or a name chosen there) must not land among the files Tessaline itself reads.
#include <string>
#include <vector>

namespace tess {

// The first of `candidates` (in order: the folder last saved to, the user's documents folder,
// the home folder) that is an existing folder and neither the data folder nor inside it; the
// folder around the data folder when none is. Folders are compared with links resolved.
std::string SaveDialogFolder(const std::vector<std::string>& candidates,
                             const std::string& dataFolder);

}  // namespace tess
