// Several reference hosts on several threads at once: every message reaches
// the host of the effect that sent it, construction included.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/module_library.h"
#include "host/reference_host.h"

namespace {

using kestrivox::host::ModuleLibrary;
using kestrivox::host::ReferenceHost;

// These indices must match the constants of the same names in the echo module.
constexpr int32_t PropFrame = 3, PropChannels = 4;

// The module is opened once and shared, while each round builds a fresh host. The threads thus
// construct and run effects of the same library side by side.
TEST(HostThreads, MessagesOfConcurrentHostsStayApart) {
    std::string error;
    auto module = ModuleLibrary::Open(ECHO_MODULE_PATH, error);
    ASSERT_NE(module, nullptr) << error;

    constexpr int Threads = 8;
    constexpr int Rounds = 40;
    std::atomic<int> failures{0};
    // One slot per thread: a thread writes its own entry alone and the main thread reads them
    // after the joins, so no lock is needed.
    std::vector<std::string> reports(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // t is captured by value because the loop variable changes while the threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < Rounds; ++round) {
                ReferenceHost host;
                int32_t frames = 16 + t;  // each thread's host answers message 11 differently
                host.SetInitialFrameSize(frames);
                std::string loadError;
                if (!host.Load(*module, loadError)) {
                    reports[t] = loadError;
                    ++failures;
                    return;
                }
                host.SetPropertyInt(PropChannels, 1 + (t % 4));
                std::vector<double> input(static_cast<std::size_t>(frames), 1.0);
                host.Process(input.data(), frames);
                // The expected log is 2 settings requests, then 3 messages (pins cleared, new pin
                // count, property changed), then one info per pin, which is 2 + t % 4. For t = 5
                // there are two channels, so 8 messages, and the last channel turns an input of
                // 1.0 into 2.0.
                bool ok = host.GetPropertyInt(PropFrame) == frames && host.log().size() == 2u + 3u + 2u + t % 4 &&
                          host.micCount() == 1 + t % 4 && host.MicOutput(t % 4)[0] == 1.0 + t % 4 &&
                          host.problems().empty();
                if (!ok) {
                    reports[t] = "thread " + std::to_string(t) + " round " + std::to_string(round) + ": frame " +
                                 std::to_string(host.GetPropertyInt(PropFrame)) + ", " +
                                 std::to_string(host.log().size()) + " messages";
                    ++failures;
                    return;
                }
            }
        });
    }
    // All threads must be joined before the reports are read and before the module goes out of
    // scope.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    for (const std::string& report : reports)
        if (!report.empty()) ADD_FAILURE() << report;
}

}  // namespace
