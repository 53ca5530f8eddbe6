#include "data/SettledFile.h"

#include <sys/stat.h>

#include <ctime>

#include "core/FolderWatch.h"
#include "data/GroupReader.h"

namespace tess::data {

std::optional<FileIdentity> SettledIdentity(const std::string& path, bool* watchable) {
    if (watchable) *watchable = false;
    // One call for the usual plain file; a link is followed with a second.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    const bool here = WatchedHere(st);
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Only a plain file keeps its content while its identity stays: a FIFO or a device does not.
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    const std::optional<FileIdentity> id = IdentityOfStat(st);
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    constexpr long long kNsPerSecond = 1'000'000'000;
    const long long nowNs = static_cast<long long>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
    if (nowNs - id->modifiedNs <= kNsPerSecond) return std::nullopt;
    if (watchable) *watchable = here;
    return id;
}

chem::FormulaLibrary::Group GroupFileCache::Read(const std::string& dir, const std::string& name,
                                                 int nelem) {
    const std::string path = JoinPath(dir, name);
    // Taken before the read: a change during the read shows at the next use.
    const std::optional<FileIdentity> id = name.empty() ? std::nullopt : SettledIdentity(path);
    const auto it = entries_.find(path);
    if (id && it != entries_.end() && it->second.identity == *id && it->second.nelem == nelem) {
        chem::FormulaLibrary::Group group = it->second.group;
        group.file = name;
        return group;
    }
    GroupFileRead read = ReadGroupFile(dir, name, nelem);
    chem::FormulaLibrary::Group group{name, std::move(read.fragments), read.errorText};
    if (id)
        entries_[path] = {*id, nelem, group};
    else if (it != entries_.end())
        entries_.erase(it);
    return group;
}

}  // namespace tess::data
