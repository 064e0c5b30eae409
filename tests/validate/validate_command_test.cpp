// The `kestrivox validate` command end to end: one line per check, the
// closing "N passed, N failed" line, the exit status, and on failure the seed
// and the command line that reproduces it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/common/loaded_module.h"

namespace kestrivox::testing {
namespace {

// Runs the real command line program through a shell and judges it by its text and exit status
// alone. `RunValidate` gathers both into a `CommandResult`, and each test searches the output for
// the pieces it needs, printing the whole output when one is missing. The statuses told apart are
// 0 for success, 1 for a failed check or a module that is not there, and 2 for a usage error.
struct CommandResult {
    std::string output;
    // Stays -1 when the command could not be started, a value no normal exit gives.
    int exitStatus = -1;
};

CommandResult RunValidate(const std::string& arguments) {
    CommandResult result;
    // `2>&1` joins the error stream to the pipe, so error messages can be searched as well.
    const std::string command = std::string(KESTRIVOX_CLI_PATH) + " validate " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) result.output += buffer.data();
    // `pclose` waits for the command to end and returns its wait status, not its exit code, which
    // has to be unpacked below.
    const int status = pclose(pipe);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(ValidateCommand, PassingRunPrintsOneLinePerCheckAndTheTotals) {
    if (ModulePath().empty()) GTEST_SKIP() << "built without the effect module";
    const CommandResult r =
        RunValidate("--module " + ModulePath() + " --level 1 --seed 42 --check module.description,signal.first_call");
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("seed 42"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("PASS  module.description"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("PASS  signal.first_call"), std::string::npos) << r.output;
    // The leading newline ties the match to the start of a line, so "12 passed" would not do.
    EXPECT_NE(r.output.find("\n2 passed, 0 failed\n"), std::string::npos) << r.output;
}

TEST(ValidateCommand, FailingRunExitsNonZeroWithTheSeedToReproduce) {
    if (ModulePath().empty()) GTEST_SKIP() << "built without the effect module";
    const CommandResult r = RunValidate(std::string("--module ") + FAULTY_WRITES_PAST_PATH +
                                        " --level 1 --seed 7 --check module.description,signal.buffers");
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    EXPECT_NE(r.output.find("FAIL  signal.buffers"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("written past its end"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n1 passed, 1 failed\n"), std::string::npos) << r.output;
    // The command to repeat names only the check that failed, not the whole selection.
    EXPECT_NE(r.output.find("--seed 7 --check signal.buffers"), std::string::npos) << r.output;
}

// Needs no effect module, so unlike the tests above it has no skip.
TEST(ValidateCommand, UsageErrorsAndAMissingModule) {
    // Levels run from 1 to 5, so 6 is the first one too high.
    EXPECT_EQ(RunValidate("--level 6").exitStatus, 2);
    EXPECT_EQ(RunValidate("--check no.such.check").exitStatus, 2);
    EXPECT_EQ(RunValidate("--seed -3").exitStatus, 2);
    const CommandResult missing = RunValidate("--module /nonexistent/kestrivox.so");
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.output.find("/nonexistent/kestrivox.so"), std::string::npos) << missing.output;
    EXPECT_EQ(RunValidate("--help").exitStatus, 0);
    const CommandResult list = RunValidate("--list");
    EXPECT_EQ(list.exitStatus, 0);
    EXPECT_NE(list.output.find("faults.mic_count_change"), std::string::npos) << list.output;
}

}  // namespace
}  // namespace kestrivox::testing
