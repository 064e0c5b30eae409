// The files `kestrivox process` writes: never one of its own inputs or outputs
// twice, devices and FIFOs written through rather than replaced, other special
// files refused, names up to the file system's limit, and a run that fails on
// any output leaves none of them in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/tools/signals.h"
#include "tests/tools/tool_runner.h"

namespace kestrivox::testing {
namespace {

// Runs the tool on a small input in a scratch folder and judges it by its exit code, its error
// text and what is left on disk. Most tests list the folder before the run, or know its exact
// contents, and compare afterwards, so whatever a test plants there must exist before the listing
// is taken. File types are read without following links, which exposes a link, node or FIFO that
// was swapped for a regular file. A clash between names is expected to end with exit code 2, and
// an output that cannot be written with 1.
constexpr int32_t Rate = 48000;

class OutputFiles : public ::testing::Test {
protected:
    // Each test starts with a one-channel input of 3000 samples, so a.wav belongs in every
    // expected listing.
    void SetUp() override { WriteAudio(folder / "a.wav", {Rate, {Sine(3000, Rate, 300)}}); }
    ToolResult Run(std::vector<std::string> args) {
        // The arguments arrive by value, so appending the module path leaves a caller's case table
        // unchanged.
        args.push_back("--module");
        args.push_back(KESTRIVOX_MODULE_PATH);
        return RunTool(args, folder.path());
    }
    // Uses lstat, so a symbolic link reports S_IFLNK and not the type of its target. A missing
    // name gives 0, which equals no file type and so fails the comparisons below.
    mode_t TypeOf(const std::string& name) {
        struct stat st {};
        return ::lstat((folder / name).c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    }
    ScratchFolder folder;
};

struct SharedCase {
    const char* what;
    std::vector<std::string> args;
    // Searched for directly after "kestrivox: error: ", so it must be the beginning of the message
    // but may stop early, as in the two link cases.
    std::string message;
};

TEST_F(OutputFiles, NoFileIsNamedTwice) {
    // A hard link is a second name for the same inode, so comparing or normalising path text
    // cannot detect this clash.
    ASSERT_EQ(::link((folder / "a.wav").c_str(), (folder / "hard.wav").c_str()), 0);
    ASSERT_EQ(::symlink("a.wav", (folder / "soft.wav").c_str()), 0);
    // The directory has to exist, because the system walks through sub before it applies the "..",
    // and sub/../a.wav would not resolve without it.
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
    const std::string original = ReadText(folder / "a.wav");
    const std::vector<std::string> before = folder.List();
    const SharedCase cases[] = {
        {"OUT is IN", {"process", "a.wav", "a.wav"}, "IN 'a.wav' and OUT 'a.wav' are the same file"},
        {"OUT is IN by another path",
         {"process", "a.wav", "sub/../a.wav"},
         "IN 'a.wav' and OUT 'sub/../a.wav' are the same file"},
        {"OUT is a hard link to IN", {"process", "a.wav", "hard.wav"}, "IN 'a.wav' and OUT 'hard.wav'"},
        {"OUT is a symbolic link to IN", {"process", "a.wav", "soft.wav"}, "IN 'a.wav' and OUT 'soft.wav'"},
        {"the track is IN",
         {"process", "a.wav", "o.wav", "--direction-track", "a.wav"},
         "IN 'a.wav' and the --direction-track file 'a.wav' are the same file"},
        {"the plot is OUT",
         {"process", "a.wav", "o.wav", "--plot", "o.wav"},
         "OUT 'o.wav' and the --plot file 'o.wav' are the same file"},
        {"plot and track, neither there yet",
         {"process", "a.wav", "o.wav", "--plot", "x.csv", "--direction-track", "./sub/../x.csv"},
         "the --plot file 'x.csv' and the --direction-track file './sub/../x.csv'"},
        {"demo output and plot",
         {"demo", "--output", "d.wav", "--plot", "d.wav"},
         "the --output file 'd.wav' and the --plot file 'd.wav' are the same file"},
    };
    for (const SharedCase& c : cases) {
        ToolResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find("kestrivox: error: " + c.message), std::string::npos) << c.what << ": " << r.err;
        // Also proves that no o.wav, x.csv or d.wav was created on the way to the refusal.
        EXPECT_EQ(folder.List(), before) << c.what;
        EXPECT_EQ(ReadText(folder / "a.wav"), original) << c.what << ": the input was changed";
    }
    // One device named twice replaces nothing. (Devices are reached through links
    // in the scratch folder throughout, so a tool that replaced them replaces only the link.)
    ASSERT_EQ(::symlink("/dev/null", (folder / "null").c_str()), 0);
    // The same two options were refused above for one shared regular file; for a shared device the
    // run must succeed.
    ToolResult r = Run({"process", "a.wav", "o.wav", "--plot", "null", "--direction-track", "./null"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Writing to a temporary file and renaming it over the target would turn a link, node or FIFO into
// a regular file, so the types are checked again after each run.
TEST_F(OutputFiles, DevicesAndFifosAreWrittenThrough) {
    ASSERT_EQ(::symlink("/dev/null", (folder / "null.svg").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder / "null.w64").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder / "null.csv").c_str()), 0);
    ToolResult r = Run({"process", "a.wav", "null.w64", "--plot", "null.svg", "--direction-track", "null.csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(TypeOf("null.svg"), S_IFLNK) << "the link to /dev/null stays";
    EXPECT_EQ(TypeOf("null.w64"), S_IFLNK);
    struct stat st {};
    // Follows the link by asking for the device itself: with root's rights, a rename onto the
    // resolved path could have replaced it.
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A private device node (only root may make one).
    if (::mknod((folder / "node.svg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        ToolResult n = Run({"process", "a.wav", "o.wav", "--plot", "node.svg"});
        EXPECT_EQ(n.exitCode, 0) << n.err;
        EXPECT_EQ(TypeOf("node.svg"), S_IFCHR) << "the node was replaced";
    }

    // FIFOs: the track as text, OUT as an AU stream (a type libsndfile writes to a pipe).
    ASSERT_EQ(::mkfifo((folder / "track.csv").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((folder / "out.au").c_str(), 0644), 0);
    std::string track, audio;
    // Opening a FIFO for reading blocks until a writer opens it, and read returns 0 once the last
    // writer has closed. If the open fails, the loop body never runs and the string stays empty.
    auto drain = [](std::string path, std::string* into) {
        int fd = ::open(path.c_str(), O_RDONLY);
        char buffer[65536];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) into->append(buffer, buffer + n);
        if (fd >= 0) ::close(fd);
    };
    // The readers must be running before the tool starts, since its own open for writing may wait
    // for them. One thread per FIFO means the order in which the tool opens them does not matter.
    std::thread trackReader(drain, folder / "track.csv", &track), audioReader(drain, folder / "out.au", &audio);
    ToolResult f = Run({"process", "a.wav", "out.au", "--mics", "2", "--direction-track", "track.csv"});
    // A reader still waiting (the run failed before opening its FIFO) sees an end instead.
    for (const char* name : {"track.csv", "out.au"}) {
        // With O_NONBLOCK this open fails at once when no reader is left, so it cannot hang after
        // a normal run.
        int fd = ::open((folder / name).c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    // Join before reading the strings. No ASSERT may stand between starting the threads and this
    // point, because returning early would destroy a joinable thread and terminate the test
    // program.
    trackReader.join();
    audioReader.join();
    EXPECT_EQ(f.exitCode, 0) << f.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(track.rfind("time_s,direction_deg\n0.000000,0\n", 0), 0u) << track.substr(0, 80);
    EXPECT_EQ(audio.rfind(".snd", 0), 0u) << "an AU stream";
    // 2 channels of floats over the input and its flush, after the header.
    EXPECT_GE(audio.size(), static_cast<std::size_t>((3000 + Latency) * 2 * 4));
    EXPECT_EQ(TypeOf("track.csv"), S_IFIFO);
    EXPECT_EQ(TypeOf("out.au"), S_IFIFO);
}

TEST_F(OutputFiles, ALinkStaysAndTheFileItNamesIsReplaced) {
    ASSERT_EQ(::mkdir((folder / "real").c_str(), 0755), 0);
    // The old file has one channel and the run asks for three, so the channel count tells old
    // content from new.
    WriteAudio(folder / "real/out.wav", {Rate, {Sine(100, Rate, 300)}});
    ASSERT_EQ(::chmod((folder / "real/out.wav").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real/out.wav", (folder / "link.wav").c_str()), 0);
    // The program's own standard output through a link, as /dev/stdout is one: captured to a file here.
    ASSERT_EQ(::symlink("/proc/self/fd/1", (folder / "stdout.svg").c_str()), 0);
    ToolResult r = Run({"process", "a.wav", "link.wav", "--mics", "3", "--plot", "stdout.svg"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(TypeOf("link.wav"), S_IFLNK);
    EXPECT_EQ(TypeOf("stdout.svg"), S_IFLNK);
    EXPECT_EQ(ReadAudio(folder / "real/out.wav").channels.size(), 3u) << "the file the link names is the output";
    struct stat st {};
    ASSERT_EQ(::stat((folder / "real/out.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file's permissions stay";
    EXPECT_NE(r.out.find("<svg"), std::string::npos) << "the plot went to standard output";
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"a.wav", "link.wav", "real", "stdout.svg"}));
}

TEST_F(OutputFiles, DirectoriesAndOtherSpecialFilesAreRefused) {
    ASSERT_EQ(::mkdir((folder / "adir").c_str(), 0755), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder / "sock.csv";
    // The strict comparison leaves room for a terminating zero, which the zeroed address supplies
    // after the copy.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // Binding is what creates the socket file, so it must come before the listing; nothing needs
    // to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::vector<std::string> before = folder.List();
    ToolResult d = Run({"process", "a.wav", "o.wav", "--plot", "adir"});
    EXPECT_EQ(d.exitCode, 1) << d.err;
    EXPECT_NE(d.err.find("cannot write 'adir': it is a directory"), std::string::npos) << d.err;
    ToolResult s = Run({"process", "a.wav", "o.wav", "--direction-track", "sock.csv"});
    EXPECT_EQ(s.exitCode, 1) << s.err;
    EXPECT_NE(s.err.find("cannot write 'sock.csv': it is a special file"), std::string::npos) << s.err;
    EXPECT_EQ(TypeOf("sock.csv"), S_IFSOCK);
    EXPECT_EQ(folder.List(), before);
    ::close(sock);
}

TEST_F(OutputFiles, NamesUpToTheFileSystemsLimitWork) {
    // The limit is counted in bytes and belongs to the file system holding the folder. A result of
    // -1, for an error or no limit, fails the next check.
    const long limit = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 20);
    // With a limit of 255 the lengths are 237, 254 and 255. A temporary name made by lengthening
    // the output's name could exceed the limit here although the output's own name fits.
    for (long length : {limit - 18, limit - 1, limit}) {
        const std::string out = std::string(static_cast<std::size_t>(length) - 4, 'o') + ".wav";
        const std::string plot = std::string(static_cast<std::size_t>(length) - 4, 'p') + ".svg";
        const std::string track = std::string(static_cast<std::size_t>(length) - 4, 't') + ".csv";
        ToolResult r = Run({"process", "a.wav", out, "--plot", plot, "--direction-track", track});
        ASSERT_EQ(r.exitCode, 0) << length << " bytes: " << r.err;
        EXPECT_EQ(folder.List(), (std::vector<std::string>{"a.wav", out, plot, track})) << length << " bytes";
        // Clears the folder so the next length again starts with a.wav alone.
        for (const std::string& name : {out, plot, track}) ::unlink((folder / name).c_str());
    }
}

TEST_F(OutputFiles, AFailedOutputLeavesNoneInPlace) {
    // The plot is written last, onto a device that is always full.
    ASSERT_EQ(::symlink("/dev/full", (folder / "full.svg").c_str()), 0);
    const std::vector<std::string> before = folder.List();
    ToolResult r = Run({"process", "a.wav", "o.wav", "--direction-track", "t.csv", "--plot", "full.svg"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write 'full.svg': No space left on device"), std::string::npos) << r.err;
    // Neither o.wav nor t.csv existed before, so an equal listing also rules out leftover
    // temporary files.
    EXPECT_EQ(folder.List(), before) << "OUT or the track was left in place";
    EXPECT_EQ(TypeOf("full.svg"), S_IFLNK);
}

}  // namespace
}  // namespace kestrivox::testing
