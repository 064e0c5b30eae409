// One switch for the whole process: for every value of KESTRIVOX_FFT_BASELINE
// the engine's kernels and the filter design's take the same path, and the
// path is the one the value names. Each case runs in a fresh process, since
// both choices are made once per process.
#include "array/vector_path.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "fft/real_fft.h"

namespace {

struct SwitchCase {
    std::optional<std::string> value;  // nullopt: the variable is unset
    bool baseline;                     // the value asks for the portable kernels
};

bool CpuHasAvx2AndFma() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

constexpr char ChildOrderVariable[] = "KESTRIVOX_TEST_CHOICE_ORDER";  // "array" or "engine": which asks first

// In a child started by ChoicesInChild: asks both layers in the order given
// and exits with bit 0 the array's answer, bit 1 the engine's.
[[noreturn]] void ReportChoicesAndExit(const std::string& order) {
    int array, engine;
    if (order == "array") {
        array = kestrivox::array::detail::UseVectorKernels() ? 1 : 0;
        engine = FftUsesVectorKernels();
    } else {
        engine = FftUsesVectorKernels();
        array = kestrivox::array::detail::UseVectorKernels() ? 1 : 0;
    }
    _exit((engine == 1 ? 2 : 0) | array);
}

// Runs the choice in a fresh process (this test binary again, running only
// this test): a forked copy would inherit a choice an earlier test of the
// same process has made. Bit 0 of the result is the array's answer, bit 1 the
// engine's; -1 when the child did not run or exit.
int ChoicesInChild(const SwitchCase& c, bool arrayFirst) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (c.value)
            setenv("KESTRIVOX_FFT_BASELINE", c.value->c_str(), 1);
        else
            unsetenv("KESTRIVOX_FFT_BASELINE");
        setenv(ChildOrderVariable, arrayFirst ? "array" : "engine", 1);
        execl("/proc/self/exe", "vector_path_child", "--gtest_filter=VectorPath.EngineAndFilterDesignFollowOneSwitch",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    return code <= 3 ? code : -1;
}

TEST(VectorPath, EngineAndFilterDesignFollowOneSwitch) {
    if (const char* order = std::getenv(ChildOrderVariable)) ReportChoicesAndExit(order);
    const SwitchCase cases[] = {
        {std::nullopt, false}, {"", false},   {"0", false},    {"1", true},
        {"00", true},          {"yes", true}, {"false", true}, {" 0", true},
    };
    const bool vectorCpu = CpuHasAvx2AndFma();
#if defined(__x86_64__)
    const bool arrayHasVectorKernels = true;
#else
    const bool arrayHasVectorKernels = false;
#endif
    for (const SwitchCase& c : cases) {
        const std::string name = c.value ? "\"" + *c.value + "\"" : std::string("unset");
        const bool engineVector = vectorCpu && !c.baseline;
        const bool arrayVector = engineVector && arrayHasVectorKernels;
        for (const bool arrayFirst : {true, false}) {
            SCOPED_TRACE("KESTRIVOX_FFT_BASELINE " + name + (arrayFirst ? ", array asks first" : ", engine first"));
            const int got = ChoicesInChild(c, arrayFirst);
            ASSERT_GE(got, 0) << "the child did not exit";
            EXPECT_EQ((got & 2) != 0, engineVector) << "engine's path";
            EXPECT_EQ((got & 1) != 0, arrayVector) << "filter design's path";
        }
    }
}

}  // namespace
