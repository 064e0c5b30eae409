// An output file that appears only when complete: written under a temporary
// name in the same folder, renamed over the final name by Commit, removed on
// failure, on destruction without Commit, and on SIGINT/SIGTERM/SIGHUP.
// A character device or a FIFO (/dev/null, /dev/stdout, a named pipe) is
// written through instead, as Unix tools do; a directory or another special
// file is refused. A symbolic link stays: the file it names is replaced.
#ifndef KESTRIVOX_TOOLS_PENDING_FILE_H
#define KESTRIVOX_TOOLS_PENDING_FILE_H

#include <string>
#include <vector>

namespace kestrivox::tools {

class PendingFile {
public:
    // Creates the temporary file (or opens the device or FIFO); throws
    // RuntimeError naming `finalPath` when that fails or the name is refused.
    explicit PendingFile(std::string finalPath);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& finalPath() const { return finalPath_; }
    const std::string& tempPath() const { return tempPath_; }
    // Whether the output goes straight to a device or FIFO (nothing to rename).
    bool writesThrough() const { return writeThrough_; }
    // The open descriptor; whoever takes it with ReleaseDescriptor closes it.
    int descriptor() const { return fd_; }
    int ReleaseDescriptor();

    // Closes the descriptor if still held; RuntimeError on failure.
    void Close();
    // Renames the finished file to its final name. Throws RuntimeError on failure
    // (the temporary is removed).
    void Commit();
    // After Commit: removes the file from its final name again (a later output failed).
    void Withdraw();

private:
    std::string finalPath_;
    std::string targetPath_;  // what Commit replaces: finalPath_, or the file a link there names
    std::string tempPath_;
    int fd_ = -1;
    int slot_ = -1;  // place in the signal-cleanup table
    bool writeThrough_ = false;
    bool committed_ = false;
};

// Commits every file, or none: when one rename fails, the ones already in
// place are withdrawn and the error is thrown.
void CommitAll(const std::vector<PendingFile*>& files);

// The temporary name for `name` in a folder whose names hold at most
// `nameMax` bytes: ".NAME.kestrivox-XXXXXX", with NAME shortened to fit.
std::string TemporaryName(const std::string& name, long nameMax);

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_PENDING_FILE_H
