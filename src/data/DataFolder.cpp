#include "data/DataFolder.h"

#include <algorithm>
#include <vector>

#include "core/Errors.h"
#include "core/TextFile.h"
#include "data/IsotopeMasses.h"

namespace tess {

namespace {

// The lines of Kestra.ini as they are on the disk now, or none when it cannot be read.
std::vector<std::string> configLines(const std::string& dir) {
    try {
        return ReadLines(JoinPath(dir, kConfigFileName));
    } catch (const PlatformError&) {
        return {};
    }
}

}  // namespace

bool NameStaysInDataFolder(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

std::string OwnDataFileMessage(const std::string& path) {
    return "\"" + path +
           "\" is one of Tessaline's own data files, the files Tessaline itself reads (Kestra.ini, "
           "the element table, a group file, abundances.txt or masses.txt): nothing is ever saved "
           "or "
           "exported over it. Choose another name.";
}

bool IsOwnDataFile(const std::string& dataFolder, const std::vector<std::string>& loadedNames,
                   const std::string& path) {
    std::vector<std::string> names = configLines(dataFolder);  // element table, then groups
    names.push_back(kConfigFileName);
    names.insert(names.end(), loadedNames.begin(), loadedNames.end());
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());

    // The abundance file is opened by its bare name in the current folder.
    std::vector<std::string> paths = {data::kAbundanceFileName,
                                      JoinPath(dataFolder, data::kAbundanceFileName)};
    // So is the isotope-masses file beside it.
    paths.push_back(kMassesFileName);
    paths.push_back(JoinPath(dataFolder, kMassesFileName));
    for (const std::string& n : names) paths.push_back(JoinPath(dataFolder, n));

    if (const auto target = IdentityOf(path)) {
        for (const std::string& p : paths)
            if (const auto id = IdentityOf(p); id && id->SameFile(*target)) return true;
        return false;
    }
    // Nothing there yet: would the new file take an own file's place (a missing group file)?
    const std::string target = WriteTarget(path);
    const auto folder = IdentityOf(FolderOf(target));
    if (!folder) return false;
    const std::string base = BaseNameOf(target);
    for (const std::string& p : paths) {
        if (BaseNameOf(p) != base) continue;
        if (const auto f = IdentityOf(FolderOf(p)); f && f->SameFile(*folder)) return true;
    }
    return false;
}

void RecoverDataFolder(const std::string& dir) {
    const std::string config = JoinPath(dir, kConfigFileName);
    if (!FileExists(config)) {
        RemoveStaleTemporaries(dir);
        return;
    }
    std::vector<std::string> listed;
    try {
        listed = ReadLines(config);
    } catch (const PlatformError&) {
        // Without the list no interrupted creation can be told from a finished one.
        RemoveStaleTemporaries(dir);
        return;
    }
    RemoveStaleTemporaries(dir, [&listed](const std::string& name) {
        return std::find(listed.begin(), listed.end(), name) != listed.end();
    });
}

}  // namespace tess
