/*
 * Picks the first candidate that is an existing folder outside the data folder, comparing
 * link-resolved paths but returning the candidate as spelled.
 */
#include "core/SaveFolder.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

namespace tess {

namespace {

std::string resolved(const std::string& path) {
    std::unique_ptr<char, decltype(&::free)> p(::realpath(path.c_str(), nullptr), &::free);
    return p ? std::string(p.get()) : std::string();
}

bool within(const std::string& folder, const std::string& root) {
    // The data folder could not be resolved, so no candidate is rejected for lying inside it.
    if (root.empty()) return false;
    if (folder == root) return true;
    // The closing slash keeps siblings apart: /a/database does not start with /a/data/.
    const std::string prefix = root == "/" ? root : root + "/";
    return folder.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string SaveDialogFolder(const std::vector<std::string>& candidates,
                             const std::string& dataFolder) {
    const std::string data = resolved(dataFolder.empty() ? "." : dataFolder);
    for (const std::string& c : candidates) {
        if (c.empty()) continue;
        struct stat st;
        if (::stat(c.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (within(resolved(c), data)) continue;
        return c;
    }
    // Every candidate lies in the data folder (it was started in the home folder): the folder
    // around it, then.
    const size_t slash = data.find_last_of('/');
    // No slash means the data folder was not resolved; a slash at 0, as in /data, means its parent
    // is the root.
    if (slash == std::string::npos || slash == 0) return "/";
    return data.substr(0, slash);
}

}  // namespace tess
