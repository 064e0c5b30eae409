/*
 * Compares the files named for one run pairwise and throws on the first pair that is one file.
 * Each given name is turned into an Identity, taken from stat when the file exists and from its
 * resolved path when it does not, and is then checked against the identities gathered before it.
 */
#include "tools/distinct_files.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "tools/cli_common.h"

namespace kestrivox::tools {

namespace {

struct Identity {
    bool exists = false;
    bool device = false;  // a character device
    dev_t dev = 0;
    ino_t ino = 0;
    std::string resolved;  // for a name that does not exist yet
};

// The folder resolved through its links, then the last name as given.
std::string ResolvedPath(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char buffer[PATH_MAX];
    // A folder that can't be resolved leaves the name as given.
    if (::realpath(folder.c_str(), buffer) == nullptr) return path;
    std::string resolved = buffer;
    // The root is dropped before joining, so /out.wav does not become //out.wav.
    return (resolved == "/" ? "" : resolved) + "/" + name;
}

Identity IdentityOf(const std::string& path) {
    Identity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = S_ISCHR(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    } else {
        id.resolved = ResolvedPath(path);
    }
    return id;
}

bool Same(const Identity& a, const Identity& b) {
    if (a.exists != b.exists) return false;
    if (a.exists) return a.dev == b.dev && a.ino == b.ino && !(a.device && b.device);
    return a.resolved == b.resolved;
}

}  // namespace

void RefuseSharedFiles(const std::vector<NamedFile>& files) {
    std::vector<std::pair<const NamedFile*, Identity>> seen;
    for (const NamedFile& file : files) {
        // An optional file that was not given can't clash.
        if (!file.path) continue;
        Identity id = IdentityOf(*file.path);
        for (const auto& [earlier, earlierId] : seen)
            if (Same(earlierId, id))
                throw UsageError(earlier->role + " '" + *earlier->path + "' and " + file.role + " '" + *file.path +
                                 "' are the same file; give each its own");
        // Added after the check, so a file is never compared with itself.
        seen.emplace_back(&file, id);
    }
}

}  // namespace kestrivox::tools
