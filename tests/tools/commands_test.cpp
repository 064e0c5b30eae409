// The command surface: help for each command, `info` as a host sees the
// module, `demo` and `process` without input writing the demo files, and the
// default module location next to the executable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/tools/signals.h"
#include "tests/tools/tool_runner.h"

namespace kestrivox::testing {
namespace {

// Runs the command-line tool as a child program and checks its exit code, its two output streams
// and the files it leaves behind. Every test makes its own scratch folder and passes it to the
// run, so relative names such as out.wav land there and no state passes between tests. Runs that
// need the effect mostly name it with --module, while the last two tests leave that out to
// exercise the lookup. Expected texts are matched as substrings, so spacing and rounding inside
// them count but the text around them may change. The exit codes seen here are 0 for success, 1
// for a run that fails and 2 for a call without a command.
TEST(Commands, HelpForEveryCommand) {
    ScratchFolder folder;
    struct HelpCase {
        std::vector<std::string> args;
        std::string usage;
    };
    const HelpCase cases[] = {
        {{"--help"}, "Usage: kestrivox COMMAND [options]"},
        {{"process", "--help"}, "Usage: kestrivox process IN OUT [options]"},
        {{"process", "-h"}, "Usage: kestrivox process IN OUT [options]"},
        {{"demo", "--help"}, "Usage: kestrivox demo [options]"},
        {{"info", "--help"}, "Usage: kestrivox info [options]"},
    };
    for (const HelpCase& c : cases) {
        ToolResult r = RunTool(c.args, folder.path());
        EXPECT_EQ(r.exitCode, 0) << c.args[0];
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << c.args[0] << ": " << r.out;
        EXPECT_EQ(r.err, "");
    }
    ToolResult process = RunTool({"process", "--help"}, folder.path());
    for (const char* option : {"--mics", "--spacing", "--direction", "--sweep", "--layout", "--frame", "--format",
                               "--align", "--direction-track", "--plot", "--module", "--channel", "--quiet"})
        EXPECT_NE(process.out.find(option), std::string::npos) << option << " is documented";
    EXPECT_NE(process.out.find("without samples is refused"), std::string::npos);

    ToolResult bare = RunTool({}, folder.path());
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_NE(bare.err.find("Usage: kestrivox COMMAND"), std::string::npos);
}

// The two commands share options but not defaults, so each help text is held to its own numbers.
// The newline closing the -q lines matters: without it, process's "no progress bar" would also
// match demo's longer line.
TEST(Commands, HelpGivesEachCommandsOwnDefaults) {
    ScratchFolder folder;
    ToolResult demo = RunTool({"demo", "--help"}, folder.path());
    ToolResult process = RunTool({"process", "--help"}, folder.path());
    ASSERT_EQ(demo.exitCode, 0);
    ASSERT_EQ(process.exitCode, 0);
    for (const char* line : {"microphones, 1 to 500 (default 8)", "0 to 100 (default 0.1)", "-90 to 90 (default 30)",
                             "-q, --quiet         no progress bar and no summary\n"})
        EXPECT_NE(demo.out.find(line), std::string::npos) << "demo --help lacks \"" << line << "\":\n" << demo.out;
    // process prints no summary, so -q hides only the progress bar.
    for (const char* line : {"microphones, 1 to 500 (default 4)", "0 to 100 (default 0.01)", "-90 to 90 (default 0)",
                             "-q, --quiet         no progress bar\n"})
        EXPECT_NE(process.out.find(line), std::string::npos) << "process --help lacks \"" << line << "\"";
}

// Compares the printed declarations with literal texts, so a renamed property, a changed range or
// a different latency in the module fails here even if the tool itself is unchanged.
TEST(Commands, InfoShowsWhatTheModuleDeclares) {
    ScratchFolder folder;
    ToolResult r = RunTool({"info", "--module", KESTRIVOX_MODULE_PATH}, folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* text :
         {"Display name:  Kestrivox", "Type code:     75", "\"Num Mic\"", "\"Source Direction [deg]\"",
          "range -90 to 90", "\"Output structure\"", "1 = \"Serial\", 0 = \"Parallel\"", "\"Mic Distance [m]\"",
          "\"Spatial-Alias Critical Distance[m]\"", "read-only", "\"Circolar Source Moving\"",
          "list: \"Fast\" = 3, \"Medium\" = 2, \"Slow\" = 1, \"None\" = 0", "Mic[0]", "Mic[3]", "Source Direction",
          "type 320", "Latency:       1536 samples", "arrives on Mic[0] at sample 1536"})
        EXPECT_NE(r.out.find(text), std::string::npos) << "missing \"" << text << "\" in:\n" << r.out;
    // Declarations in the order the effect sends them: 1, 5, 4, 3, 0, 2.
    std::size_t last = 0;
    // `find` returns the first match, and pin names such as Mic[0] contain "[0]" too. The check
    // therefore relies on the declarations being printed ahead of the pins.
    for (const char* index : {"[1]", "[5]", "[4]", "[3]", "[0]", "[2]"}) {
        std::size_t at = r.out.find(index);
        ASSERT_NE(at, std::string::npos) << index;
        EXPECT_GT(at, last) << index << " out of order";
        last = at;
    }
}

TEST(Commands, InfoShowsTheLargestApertureTheFiltersHold) {
    // 511 samples at 48 kHz are 511 x 343.7 / 48000 = 3.65897 m of path: that aperture at
    // 90 degrees, twice it at 30; a negative direction may reach 512 samples.
    struct Case {
        std::vector<std::string> options;
        std::string line;
    };
    // The first figure depends on the direction: 3.65897 m divided by sin 30 = 0.5 gives 7.31795
    // m. At 96 kHz and -90 degrees the 512 samples give 512 x 343.7 / 96000 = 1.83307 m, while the
    // any-direction figure keeps to the 511 that both signs allow, 1.82949 m. At 0 degrees the
    // sine is zero, so no aperture is too large and the line says "any" instead of dividing.
    const Case cases[] = {
        {{"--direction", "30"}, "Largest aperture: 7.31795 m at 48000 Hz and 30 degrees; 3.65897 m at any direction"},
        {{"--direction", "-90", "--rate", "96000"},
         "Largest aperture: 1.83307 m at 96000 Hz and -90 degrees; 1.82949 m at any direction"},
        {{}, "Largest aperture: any at 0 degrees (broadside: no delays); 3.65897 m at any direction"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"info", "--module", KESTRIVOX_MODULE_PATH};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolResult r = RunTool(args, folder.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << "missing \"" << c.line << "\" in:\n" << r.out;
    }
    // A single microphone takes the singular in the heading; the layout and frame size shown are
    // the defaults, as neither is given.
    ToolResult one = RunTool({"info", "--module", KESTRIVOX_MODULE_PATH, "--mics", "1"}, folder.path());
    EXPECT_NE(one.out.find("Pins (Parallel layout, 1 microphone, frames of 1024)"), std::string::npos) << one.out;
}

// In the serial layout one pin carries all microphones, so a frame holds 6 x 512 = 3072 values and
// no pin per microphone may be listed.
TEST(Commands, InfoShowsTheSerialPins) {
    ScratchFolder folder;
    ToolResult r =
        RunTool({"info", "--module", KESTRIVOX_MODULE_PATH, "--layout", "serial", "--mics", "6", "--frame", "512"},
                folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("All Mic"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3072 values per frame"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Mic[1]"), std::string::npos) << r.out;
}

TEST(Commands, InfoPrintsHowTheArrayIsRun) {
    ScratchFolder folder;
    // The longest delay decides the plan: 63 gaps x 0.0237 m x sin 37 x 48000 / 343.7 is about
    // 125.5 samples, which one instance holds.
    ToolResult fits =
        RunTool({"info", "--module", KESTRIVOX_MODULE_PATH, "--mics", "64", "--spacing", "0.0237", "--direction", "37"},
                folder.path());
    ASSERT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_NE(fits.out.find("Plan:           one effect instance"), std::string::npos) << fits.out;
    // With 500 microphones the same formula over 499 gaps gives 994.0 samples, too long for one
    // instance. The array is cut into 4 x 125 microphones, numbered from 0, so the last group is
    // 375-499.
    ToolResult split = RunTool(
        {"info", "--module", KESTRIVOX_MODULE_PATH, "--mics", "500", "--spacing", "0.0237", "--direction", "37"},
        folder.path());
    ASSERT_EQ(split.exitCode, 0) << split.err;
    for (const char* line : {"up to 994.0 samples", "4 sub-arrays of 125 microphones", "Instances:      7",
                             "Extra latency:", "Memory:", "Accuracy:", "mics 375-499"})
        EXPECT_NE(split.out.find(line), std::string::npos) << line << " in:\n" << split.out;
}

// A sweep runs on one effect instance and passes through 90 degrees, so the limit is checked there
// and not at the starting direction of 0. With the default spacing of 0.01 m, 499 gaps are 4.99 m,
// or 4.99 x 48000 / 343.7 = 696.9 samples, more than the filters hold.
TEST(Commands, ProcessRefusesASweepBeyondTheWindow) {
    ScratchFolder folder;
    WriteAudio(folder / "in.wav", {48000, {std::vector<double>(4800, 0.25)}});
    ToolResult r =
        RunTool({"process", "in.wav", "out.wav", "--module", KESTRIVOX_MODULE_PATH, "--mics", "500", "--sweep", "slow"},
                folder.path());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("a sweeping source reaches delays of 696.9 samples at 90 degrees"), std::string::npos)
        << r.err;
    struct stat info;
    // `stat` failing means the file is absent: the refusal must come before the output is created,
    // not leave an empty or partial file.
    EXPECT_NE(stat((folder / "out.wav").c_str(), &info), 0) << "nothing is written";
}

TEST(Commands, DemoWritesItsFilesAndSaysSo) {
    ScratchFolder folder;
    ToolResult r = RunTool({"demo", "--module", KESTRIVOX_MODULE_PATH}, folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole folder listing is compared, in order, so a leftover temporary file fails the test
    // as surely as a missing output.
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"kestrivox-demo.svg", "kestrivox-demo.wav"}));
    Audio out = ReadAudio(folder / "kestrivox-demo.wav");
    EXPECT_EQ(out.channels.size(), 8u);
    EXPECT_EQ(out.rate, 48000);
    for (const char* text : {"8 microphones", "30 degrees", "wrote kestrivox-demo.wav", "wrote kestrivox-demo.svg"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << " in:\n" << r.out;
}

// With no IN and OUT names, process takes the demo's path but still honours its own options. The
// exact listing also shows that the given names replace the default kestrivox-demo ones and do not
// add to them.
TEST(Commands, ProcessWithoutInputRunsTheDemo) {
    ScratchFolder folder;
    ToolResult r = RunTool(
        {"process", "--module", KESTRIVOX_MODULE_PATH, "--output", "mine.wav", "--plot", "mine.svg", "--mics", "3"},
        folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"mine.svg", "mine.wav"}));
    EXPECT_EQ(ReadAudio(folder / "mine.wav").channels.size(), 3u);
}

TEST(Commands, FindsTheModuleNextToTheBuiltExecutable) {
    // No --module and no KESTRIVOX_MODULE: build/tools/kestrivox finds build/module/kestrivox.so.
    ScratchFolder folder;
    ToolResult r = RunTool({"info"}, folder.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only the tail of the path is checked, since the part before it depends on where the build
    // tree lies.
    EXPECT_NE(r.out.find("module/kestrivox.so"), std::string::npos) << r.out;
    // The variable is set for this run alone. Matching the label together with the full path shows
    // that the value was used as given.
    ToolResult env = RunTool({"info"}, folder.path(), {{"KESTRIVOX_MODULE", KESTRIVOX_MODULE_PATH}});
    ASSERT_EQ(env.exitCode, 0) << env.err;
    EXPECT_NE(env.out.find(std::string("Module:        ") + KESTRIVOX_MODULE_PATH), std::string::npos) << env.out;
}

TEST(Commands, FindsTheModuleInTheInstalledLayout) {
    // prefix/bin/kestrivox finds prefix/lib/kestrivox/kestrivox.so; with neither
    // place filled it names both.
    ScratchFolder prefix;
    // `mkdir` makes one level at a time, so "lib" has to come before "lib/kestrivox".
    for (const char* dir : {"bin", "lib", "lib/kestrivox"}) ASSERT_EQ(::mkdir((prefix / dir).c_str(), 0755), 0);
    ASSERT_TRUE(CopyFile(KESTRIVOX_TOOL_PATH, prefix / "bin/kestrivox"));
    // The copied program is started from the prefix, so its lookup starts at the copy's folder,
    // where neither place holds a module yet. This run must stay ahead of the module copy below.
    ToolResult missing = RunProgram(prefix / "bin/kestrivox", {"info"}, prefix.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot find the effect module"), std::string::npos) << missing.err;
    // The message shows the places as they are built from the program's folder, with "bin/.." left
    // in; tidying the paths would break these two checks.
    EXPECT_NE(missing.err.find("bin/../lib/kestrivox/kestrivox.so"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("bin/../module/kestrivox.so"), std::string::npos) << missing.err;

    ASSERT_TRUE(CopyFile(KESTRIVOX_MODULE_PATH, prefix / "lib/kestrivox/kestrivox.so"));
    ToolResult found = RunProgram(prefix / "bin/kestrivox", {"info"}, prefix.path());
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_NE(found.out.find("/lib/kestrivox/kestrivox.so"), std::string::npos) << found.out;
}

}  // namespace
}  // namespace kestrivox::testing
