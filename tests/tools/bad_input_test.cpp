// Every bad invocation ends with a clear "kestrivox: error: ..." line, the
// documented exit code (1 runtime, 2 usage) and no output file, partial or
// temporary, left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tools/signals.h"
#include "tests/tools/tool_runner.h"

namespace kestrivox::testing {
namespace {

// Runs the tool with arguments that must fail and checks the exit code, the stderr text, the empty
// stdout and the folder contents after each run. The fixture's tests are tables of BadCase rows
// handed to Check, which compares the folder with the listing SetUp took once its input files were
// written. The last test works without the fixture: it starts a long run, waits until a temporary
// file shows up, interrupts the run and makes the same folder comparison.
constexpr int32_t Rate = 48000;

// One failing run. args begins with the tool's command word, message is only a fragment that
// stderr must contain, and env can be left out by rows that need no extra variables.
struct BadCase {
    const char* what;
    std::vector<std::string> args;  // "@" stands for the module path
    int exitCode;
    std::string message;
    std::map<std::string, std::string> env = {};
};

// Replaces an argument only if it is exactly "@"; the character inside a longer argument stays as
// it is.
std::string ModuleArg(const std::string& a) { return a == "@" ? std::string(KESTRIVOX_MODULE_PATH) : a; }

// GoogleTest builds a new fixture object for each test, so tests do not share a folder, but the
// rows of one table do. A file left by one row therefore fails the later rows as well, and the
// first failure is the one to look at.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        WriteAudio(folder / "mono.wav", {Rate, {Sine(4000, Rate, 300)}});
        WriteAudio(folder / "stereo.wav", {Rate, {Sine(4000, Rate, 300), Sine(4000, Rate, 500)}});
        // One channel with no samples: a readable file, so the refusal must come from its length
        // and not from its format.
        WriteAudio(folder / "empty.wav", {Rate, {std::vector<double>{}}});
        // The .wav name is right and only the content is wrong. The module tests use the same file
        // as something that exists but is no shared library.
        std::FILE* text = std::fopen((folder / "text.wav").c_str(), "w");
        std::fputs("not audio at all\n", text);
        std::fclose(text);
        ::mkdir((folder / "adir").c_str(), 0755);
        // The listing comes last, after every input exists. A file created below this line would
        // count as left behind in each check.
        before = folder.List();
    }

    // Uses EXPECT throughout, so one bad row reports all its differences and the rest of the table
    // still runs.
    void Check(const BadCase& c) {
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(ModuleArg(a));
        ToolResult r = RunTool(args, folder.path(), c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\nstderr: " << r.err;
        // rfind with position 0 can match only at the very start, which makes this a starts-with
        // test.
        EXPECT_EQ(r.err.rfind("kestrivox: error: ", 0), 0u)
            << c.what << ": stderr starts with the error line: " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos)
            << c.what << ": expected \"" << c.message << "\" in: " << r.err;
        // The error line may be followed by at most two more lines, for example a usage hint.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n') <= 3, true) << c.what << ": short message";
        // Compares the whole listing, so a leftover temporary file is noticed under whatever name
        // it has.
        EXPECT_EQ(folder.List(), before) << c.what << ": a file was left behind";
        EXPECT_EQ(r.out, "") << c.what;
    }

    ScratchFolder folder;
    std::vector<std::string> before;
};

// These command lines are well formed and the trouble lies in the file, hence exit code 1. That
// holds for channel 3 too, since only the opened file shows that it has two channels; channel 0 is
// wrong for any file and is a usage error in the option table.
TEST_F(BadInput, InputProblemsAreRuntimeErrors) {
    const BadCase cases[] = {
        {"missing input",
         {"process", "nothere.wav", "out.wav", "--module", "@"},
         1,
         "cannot read 'nothere.wav': No such file or directory"},
        {"unreadable input", {"process", "text.wav", "out.wav", "--module", "@"}, 1, "cannot read 'text.wav'"},
        {"input is a folder", {"process", "adir", "out.wav", "--module", "@"}, 1, "it is a directory"},
        {"multichannel without --channel",
         {"process", "stereo.wav", "out.wav", "--module", "@"},
         1,
         "'stereo.wav' has 2 channels; choose one with --channel K (1 to 2)"},
        {"channel the file lacks",
         {"process", "stereo.wav", "out.wav", "--channel", "3", "--module", "@"},
         1,
         "'stereo.wav' has no channel 3"},
        {"zero-length input", {"process", "empty.wav", "out.wav", "--module", "@"}, 1, "'empty.wav' holds no samples"},
    };
    for (const BadCase& c : cases) Check(c);
}

// Exit code 1 is for paths the file system refuses, 2 for a name or format the tool itself
// refuses. In the plot and track rows out.wav could be written, so they also show that a failing
// side file leaves no audio output. The nine-microphone row asks for pcm16 so that the channel
// count, not the sample type, is what FLAC refuses.
TEST_F(BadInput, OutputsThatCannotBeWrittenLeaveNothing) {
    const BadCase cases[] = {
        {"missing folder",
         {"process", "mono.wav", "nofolder/out.wav", "--module", "@"},
         1,
         "cannot write 'nofolder/out.wav': No such file or directory"},
        {"output is a folder", {"process", "mono.wav", "adir", "--module", "@"}, 2, "cannot tell the output format"},
        {"output folder named like a file",
         {"process", "mono.wav", "adir.wav/", "--module", "@"},
         2,
         "cannot tell the output format"},
        {"plot in a missing folder",
         {"process", "mono.wav", "out.wav", "--plot", "nofolder/p.svg", "--module", "@"},
         1,
         "cannot write 'nofolder/p.svg'"},
        {"track in a missing folder",
         {"process", "mono.wav", "out.wav", "--direction-track", "no/t.csv", "--module", "@"},
         1,
         "cannot write 'no/t.csv'"},
        {"FLAC cannot hold floats",
         {"process", "mono.wav", "out.flac", "--module", "@"},
         2,
         "FLAC files cannot hold 4 channels of float samples"},
        {"FLAC holds at most 8 channels",
         {"process", "mono.wav", "out.flac", "--format", "pcm16", "--mics", "9", "--module", "@"},
         2,
         "FLAC files hold at most 8 channels, not 9; write a .wav, .w64, .caf or .rf64 file"},
        {"unknown extension",
         {"process", "mono.wav", "out.xyz", "--module", "@"},
         2,
         "cannot tell the output format from 'out.xyz'"},
    };
    for (const BadCase& c : cases) Check(c);
}

// No row names a module, so the option error must be what gets reported. The out-of-range rows
// expect the number quoted in full: 4294967296 is 2^32 and would turn into 0 if it were narrowed
// to 32 bits before the range check.
TEST_F(BadInput, OptionValuesAreChecked) {
    const BadCase cases[] = {
        {"mics not a number",
         {"process", "mono.wav", "o.wav", "--mics", "eight"},
         2,
         "option '--mics' needs a whole number, not 'eight'"},
        {"mics fractional", {"process", "mono.wav", "o.wav", "--mics", "2.5"}, 2, "needs a whole number"},
        {"mics beyond int32",
         {"process", "mono.wav", "o.wav", "--mics", "99999999999"},
         2,
         "option '--mics' must be a count of microphones, 1 to 500 (the effect clamps other counts), not "
         "99999999999"},
        {"info mics beyond int32",
         {"info", "--mics", "-99999999999"},
         2,
         "option '--mics' must be a count of microphones, 1 to 500"},
        {"rate beyond int32",
         {"info", "--rate", "4294967296"},
         2,
         "option '--rate' must be a rate in hertz, 1 or more, not 4294967296"},
        {"spacing in hexadecimal",
         {"process", "mono.wav", "o.wav", "--spacing", "0x10"},
         2,
         "option '--spacing' needs a finite number, not '0x10'"},
        {"direction in hexadecimal",
         {"process", "mono.wav", "o.wav", "--direction", "0x1p4"},
         2,
         "option '--direction' needs a finite number, not '0x1p4'"},
        {"spacing not a number",
         {"process", "mono.wav", "o.wav", "--spacing", "wide"},
         2,
         "option '--spacing' needs a finite number, not 'wide'"},
        {"spacing overflows", {"process", "mono.wav", "o.wav", "--spacing", "1e999"}, 2, "needs a finite number"},
        {"direction nan", {"process", "mono.wav", "o.wav", "--direction", "nan"}, 2, "needs a finite number"},
        {"direction with unit", {"process", "mono.wav", "o.wav", "--direction=30deg"}, 2, "not '30deg'"},
        {"frame zero",
         {"process", "mono.wav", "o.wav", "--frame", "0"},
         2,
         "option '--frame' must be between 1 and 1048576, not 0"},
        {"channel zero",
         {"process", "stereo.wav", "o.wav", "--channel", "0"},
         2,
         "option '--channel' must be a channel number, 1 or more, not 0"},
        {"sweep choice",
         {"process", "mono.wav", "o.wav", "--sweep", "warp"},
         2,
         "option '--sweep' must be one of none|slow|medium|fast, not 'warp'"},
        {"layout choice", {"process", "mono.wav", "o.wav", "--layout", "diagonal"}, 2, "parallel|serial"},
        {"format choice", {"process", "mono.wav", "o.wav", "--format", "mp3"}, 2, "float|double|pcm16|pcm24"},
        {"missing value", {"process", "mono.wav", "o.wav", "--mics"}, 2, "option '--mics' needs a value (N)"},
        {"unknown option",
         {"process", "mono.wav", "o.wav", "--colour", "red"},
         2,
         "unknown option '--colour' for 'process'"},
        {"missing OUT", {"process", "mono.wav"}, 2, "missing OUT"},
        {"too many names", {"process", "a.wav", "b.wav", "c.wav"}, 2, "too many file names"},
        {"unknown command", {"transmogrify"}, 2, "unknown command 'transmogrify'"},
        {"info option", {"info", "--rate", "fast"}, 2, "option '--rate' needs a whole number"},
        {"demo file name", {"demo", "x.wav"}, 2, "the demo takes no file names"},
    };
    for (const BadCase& c : cases) Check(c);
}

// The environment row leaves out --module, because the variable has to supply the path there. The
// list is a vector, not an array, so that the conditional row below can be appended.
TEST_F(BadInput, ModulesThatCannotBeUsedAreRuntimeErrors) {
    std::vector<BadCase> cases = {
        {"module missing",
         {"process", "mono.wav", "out.wav", "--module", "nomodule.so"},
         1,
         "cannot open module 'nomodule.so': No such file or directory"},
        {"module not a library",
         {"process", "mono.wav", "out.wav", "--module", "text.wav"},
         1,
         "'text.wav' is not a loadable shared library"},
        {"environment names a missing module",
         {"process", "mono.wav", "out.wav"},
         1,
         "cannot open module '/no/such/kestrivox.so'",
         {{"KESTRIVOX_MODULE", "/no/such/kestrivox.so"}}},
        {"info with a missing module", {"info", "--module", "nomodule.so"}, 1, "cannot open module"},
        {"demo with a missing module", {"demo", "--module", "nomodule.so"}, 1, "cannot open module"},
    };
#ifdef ECHO_NO_UNLOAD_PATH
    // Present only if the build supplies such a module. The library loads, so the error has to
    // come from looking up its exports.
    cases.push_back({"module lacks an export",
                     {"process", "mono.wav", "out.wav", "--module", ECHO_NO_UNLOAD_PATH},
                     1,
                     "does not export 'UnLoadEffect'"});
#endif
    for (const BadCase& c : cases) Check(c);
}

TEST(InterruptedRun, LeavesNoFileBehind) {
    // A long run, stopped with SIGINT once its temporary output exists.
    ScratchFolder folder;
    // 30 seconds at 48000 Hz are 1,440,000 samples; with 300 microphones this keeps the run busy
    // long enough to be caught midway.
    WriteAudio(folder / "long.wav", {Rate, {Sine(Rate * 30, Rate, 200)}});
    const std::vector<std::string> before = folder.List();
    int pid = SpawnTool(
        {"process", "long.wav", "out.wav", "--mics", "300", "--plot", "p.svg", "--module", KESTRIVOX_MODULE_PATH},
        folder.path());
    // Must stop the test here: kill with a pid of 0 or -1 would signal whole groups of processes,
    // the test runner among them.
    ASSERT_GT(pid, 0);
    bool temporarySeen = false;
    // Up to 20000 polls with a 500 microsecond pause give the tool at least 10 seconds to create
    // its temporary file.
    for (int i = 0; i < 20000 && !temporarySeen; ++i) {
        for (const std::string& name : folder.List())
            if (name.find(".kestrivox-") != std::string::npos) temporarySeen = true;
        if (!temporarySeen) ::usleep(500);
    }
    int status = 0;
    // WNOHANG returns 0 while the child still runs. If it has already ended, this call reaps it
    // and the pid must not be signalled any more, so the test is skipped. The check precedes the
    // assertion below so that a quick run is not mistaken for one without a temporary file.
    if (::waitpid(pid, &status, WNOHANG) == pid) GTEST_SKIP() << "the run finished before it could be interrupted";
    ASSERT_TRUE(temporarySeen) << "no temporary output appeared";
    ::kill(pid, SIGINT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The process must die of SIGINT itself. A handler that cleans up and then exits with a code
    // such as 130 would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    // Covers the temporary file, out.wav and p.svg alike.
    EXPECT_EQ(folder.List(), before) << "an interrupted run left a file";
}

}  // namespace
}  // namespace kestrivox::testing
