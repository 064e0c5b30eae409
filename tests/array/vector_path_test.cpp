// One switch for the whole process: for every value of KESTRIVOX_FFT_BASELINE
// the engine's kernels and the filter design's take the same path, and the
// path is the one the value names. Each case runs in a child process, since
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

// Runs the choice in a child with the variable as given; bit 0 of the result
// is the array's answer, bit 1 the engine's; -1 when the child did not exit.
// arrayFirst: which layer asks first (the first question makes the choice).
int ChoicesInChild(const SwitchCase& c, bool arrayFirst) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (c.value)
            setenv("KESTRIVOX_FFT_BASELINE", c.value->c_str(), 1);
        else
            unsetenv("KESTRIVOX_FFT_BASELINE");
        int array, engine;
        if (arrayFirst) {
            array = kestrivox::array::detail::UseVectorKernels() ? 1 : 0;
            engine = FftUsesVectorKernels();
        } else {
            engine = FftUsesVectorKernels();
            array = kestrivox::array::detail::UseVectorKernels() ? 1 : 0;
        }
        _exit((engine == 1 ? 2 : 0) | array);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(VectorPath, EngineAndFilterDesignFollowOneSwitch) {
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
