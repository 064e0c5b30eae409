// The files of one run (IN, OUT, the plot, the direction track) must be
// different files: one named twice would be overwritten by another output or
// replaced while it is read.
#ifndef KESTRIVOX_TOOLS_DISTINCT_FILES_H
#define KESTRIVOX_TOOLS_DISTINCT_FILES_H

#include <optional>
#include <string>
#include <vector>

namespace kestrivox::tools {

struct NamedFile {
    std::string role;                 // "IN", "OUT", "the --plot file"
    std::optional<std::string> path;  // unset: not given
};

// Throws UsageError when two of `files` are the same file: the same device and
// inode where both exist, the same resolved path where they do not. Two names
// of one character device (/dev/null) are fine: nothing is replaced there.
void RefuseSharedFiles(const std::vector<NamedFile>& files);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_DISTINCT_FILES_H
