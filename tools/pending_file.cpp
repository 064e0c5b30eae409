/*
 * Writes output under a temporary name and moves it into place with one rename, so a reader of the
 * final path sees the old file or the finished one. The constructor creates the temporary and
 * enters it in a fixed table that the signal handler reads; Commit or the destructor frees that
 * entry. CommitAll works on several such files and takes back those already in place when a later
 * one fails. Devices and FIFOs skip the temporary and the rename.
 */
#include "tools/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "tools/cli_common.h"

namespace kestrivox::tools {

namespace {

// Temporary paths to remove if a signal ends the program; plain character
// arrays, so the handler only calls unlink.
constexpr int MaxPending = 8;
constexpr std::size_t MaxPathBytes = 4096;
char pendingPaths[MaxPending][MaxPathBytes];
volatile sig_atomic_t pendingUsed[MaxPending];

extern "C" void RemovePendingOnSignal(int signal) {
    for (int i = 0; i < MaxPending; ++i)
        if (pendingUsed[i] != 0) ::unlink(pendingPaths[i]);
    // With the default action restored, raising the signal again ends the process as killed by it,
    // so the parent sees the signal and not a normal exit.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallHandlersOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, RemovePendingOnSignal);
}

int Remember(const std::string& path) {
    // A path too long for its slot, or one that finds no slot free, gets -1: the signal handler
    // does not know it, and its removal rests on the destructor.
    if (path.size() >= MaxPathBytes) return -1;
    for (int i = 0; i < MaxPending; ++i) {
        if (pendingUsed[i] == 0) {
            std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
            pendingUsed[i] = 1;
            return i;
        }
    }
    return -1;
}

void Forget(int slot) {
    if (slot >= 0) pendingUsed[slot] = 0;
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string TemporaryName(const std::string& name, long nameMax) {
    static const std::string Suffix = ".kestrivox-XXXXXX";
    const std::size_t room = nameMax > 0 ? static_cast<std::size_t>(nameMax) : 255;
    std::string kept = name;
    // The suffix has 17 bytes and the leading dot one, so with 255 allowed a name keeps at most
    // 237: one of 250 bytes loses its last 13.
    if (1 + kept.size() + Suffix.size() > room) kept.resize(room > 1 + Suffix.size() ? room - 1 - Suffix.size() : 0);
    return "." + kept + Suffix;
}

PendingFile::PendingFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
    if (finalPath_.empty() || finalPath_.back() == '/')
        throw RuntimeError("cannot write '" + finalPath_ + "': not a file name");
    struct stat info {};
    const bool exists = ::stat(finalPath_.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) throw RuntimeError("cannot write '" + finalPath_ + "': it is a directory");
        if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode))
            throw RuntimeError("cannot write '" + finalPath_ +
                               "': it is a special file (not a regular file, character device or FIFO)");
        // A device or a FIFO is written through; replacing it would lose the node.
        fd_ = ::open(finalPath_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) throw RuntimeError("cannot write '" + finalPath_ + "': " + std::strerror(errno));
        writeThrough_ = true;
        return;
    }
    // A link to a regular file (say /dev/stdout redirected to one) stays a link: the file it
    // names is the one replaced, from a temporary in that file's folder.
    targetPath_ = finalPath_;
    struct stat link {};
    if (exists && ::lstat(finalPath_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(finalPath_.c_str(), resolved) != nullptr) targetPath_ = resolved;
    }
    std::string folder = FolderOf(targetPath_);
    errno = 0;
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    std::string pattern = (folder == "/" ? "" : folder) + "/" + TemporaryName(NameOf(targetPath_), nameMax);
    // No signal may end the program between creating the file and noting it for removal.
    InstallHandlersOnce();
    sigset_t all, previous;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous);
    // mkstemp replaces the six X in pattern itself, so the name is remembered and stored only
    // after this call.
    fd_ = ::mkstemp(pattern.data());
    int savedErrno = errno;
    if (fd_ >= 0) slot_ = Remember(pattern);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd_ < 0) throw RuntimeError("cannot write '" + finalPath_ + "': " + std::strerror(savedErrno));
    tempPath_ = pattern;
    // mkstemp makes the file private; the finished file gets the permissions of the
    // file it replaces, or the usual ones.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, exists ? (info.st_mode & 07777) : (0666 & ~mask));
}

PendingFile::~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
    Forget(slot_);
}

int PendingFile::ReleaseDescriptor() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void PendingFile::Close() {
    if (fd_ < 0) return;
    // The member is cleared before the close, so after a failed close the destructor does not
    // close the same number again.
    int fd = ReleaseDescriptor();
    if (::close(fd) != 0) throw RuntimeError("cannot write '" + finalPath_ + "': " + std::strerror(errno));
}

void PendingFile::Commit() {
    // Closing first lets a write error that shows up only at close stop the rename, with the old
    // file still untouched.
    Close();
    if (writeThrough_) {
        committed_ = true;
        return;
    }
    if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0)
        throw RuntimeError("cannot write '" + finalPath_ + "': " + std::strerror(errno));
    committed_ = true;
    Forget(slot_);
    // The freed slot may go to another file, and the destructor must not free it a second time.
    slot_ = -1;
}

void PendingFile::Withdraw() {
    // Commit marks a device as committed too; the second test keeps its node from being unlinked.
    if (committed_ && !writeThrough_) ::unlink(targetPath_.c_str());
}

void CommitAll(const std::vector<PendingFile*>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            files[i]->Commit();
        } catch (...) {
            for (std::size_t j = 0; j < i; ++j) files[j]->Withdraw();
            throw;
        }
    }
}

}  // namespace kestrivox::tools
