// An output file that appears only when complete: written under a temporary
// name in the same folder, renamed over the final name by Commit, removed on
// failure, on destruction without Commit, and on SIGINT/SIGTERM/SIGHUP.
#ifndef KESTRIVOX_TOOLS_PENDING_FILE_H
#define KESTRIVOX_TOOLS_PENDING_FILE_H

#include <string>

namespace kestrivox::tools {

class PendingFile {
public:
    // Creates the temporary file; throws RuntimeError naming `finalPath` when
    // its folder cannot be written.
    explicit PendingFile(std::string finalPath);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& finalPath() const { return finalPath_; }
    const std::string& tempPath() const { return tempPath_; }
    // The open descriptor; whoever takes it with ReleaseDescriptor closes it.
    int descriptor() const { return fd_; }
    int ReleaseDescriptor();

    // Renames the finished file to its final name. Throws RuntimeError on failure
    // (the temporary is removed).
    void Commit();

private:
    std::string finalPath_;
    std::string tempPath_;
    int fd_ = -1;
    int slot_ = -1;  // place in the signal-cleanup table
    bool committed_ = false;
};

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_PENDING_FILE_H
