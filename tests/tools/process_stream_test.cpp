// `kestrivox process` over the whole length of its input and nothing more in
// memory: memory does not grow with the input, a sweep keeps its tail, an
// input shorter than its header is told, and so is float output that is not finite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/signals.h"
#include "tests/tools/tool_runner.h"

namespace kestrivox::testing {
namespace {

constexpr int32_t Rate = 48000;

class ProcessStream : public ::testing::Test {
protected:
    ToolResult Process(const std::string& in, const std::string& out, const std::vector<std::string>& options) {
        std::vector<std::string> args = {"process", in, out, "--module", KESTRIVOX_MODULE_PATH};
        args.insert(args.end(), options.begin(), options.end());
        return RunTool(args, folder.path());
    }
    ScratchFolder folder;
};

// A 16-bit sine of `seconds`, written a second at a time (the test keeps no copy).
void WriteLongSine(const std::string& path, int seconds) {
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<double> second = Sine(Rate, Rate, 440, 0.3);  // whole periods: seconds join smoothly
    for (int s = 0; s < seconds; ++s) sf_writef_double(f, second.data(), Rate);
    sf_close(f);
}

double Energy(const std::vector<double>& x) {
    double e = 0;
    for (double v : x) e += v * v;
    return e;
}

TEST_F(ProcessStream, MemoryDoesNotGrowWithTheInputLength) {
    // Holding 5 minutes as doubles alone would take 115 MB.
    WriteLongSine(folder / "short.wav", 10);
    WriteLongSine(folder / "long.wav", 300);
    ToolResult shortRun = Process("short.wav", "short-out.wav", {"--mics", "2", "--format", "pcm16"});
    ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
    ToolResult longRun = Process("long.wav", "long-out.wav", {"--mics", "2", "--format", "pcm16"});
    ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
    // Only the header is read back: the peak the kernel reports for a spawned program counts
    // the test's own peak too, so the test keeps no large buffer.
    SF_INFO info{};
    SNDFILE* out = sf_open((folder / "long-out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(out, nullptr);
    sf_close(out);
    EXPECT_EQ(info.frames, 300 * Rate + Latency);
    EXPECT_LT(longRun.peakKilobytes, 64 * 1024) << "peak resident set of the 5-minute run in KB";
    EXPECT_LT(longRun.peakKilobytes - shortRun.peakKilobytes, 16 * 1024)
        << "5 minutes: " << longRun.peakKilobytes << " KB, 10 seconds: " << shortRun.peakKilobytes << " KB";
}

TEST_F(ProcessStream, AnOutputTheFileTypeCannotHoldIsRefusedFromTheHeader) {
    // A header that promises 2^30 frames over 1000 real ones: 4 mics of floats need 17 GB,
    // which a WAV cannot hold; the refusal comes before the input is read.
    WriteAudio(folder / "in.wav", {Rate, {Sine(1000, Rate, 300)}});
    {
        std::FILE* f = std::fopen((folder / "in.wav").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::vector<unsigned char> bytes(4096);
        std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
        std::string head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        std::size_t data = head.find("data");
        ASSERT_NE(data, std::string::npos);
        const uint32_t claimed = (1u << 30) * 4u - 4u;  // bytes of 2^30 float samples, almost
        unsigned char size[4] = {static_cast<unsigned char>(claimed), static_cast<unsigned char>(claimed >> 8),
                                 static_cast<unsigned char>(claimed >> 16), static_cast<unsigned char>(claimed >> 24)};
        std::fseek(f, static_cast<long>(data + 4), SEEK_SET);
        std::fwrite(size, 1, 4, f);
        std::fclose(f);
    }
    const std::vector<std::string> before = folder.List();
    ToolResult r = Process("in.wav", "out.wav", {});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("more than this file type holds; write a .w64, .rf64 or .caf file"), std::string::npos)
        << r.err;
    EXPECT_LT(r.peakKilobytes, 64 * 1024);
    EXPECT_EQ(folder.List(), before);
}

TEST_F(ProcessStream, ASweepKeepsTheTailOfEveryMicrophone) {
    // An impulse on the last sample: the sweep has turned the source far from
    // where it started, so the last microphones' copies come out late.
    std::vector<double> x(5 * Rate, 0.0);
    x.back() = 1.0;
    WriteAudio(folder / "in.wav", {Rate, {x}});
    ToolResult r =
        Process("in.wav", "out.wav", {"--mics", "16", "--spacing", "0.05", "--sweep", "fast", "--format", "double"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Audio out = ReadAudio(folder / "out.wav");
    ASSERT_EQ(out.channels.size(), 16u);
    for (int m = 0; m < 16; ++m)
        EXPECT_NEAR(Energy(out.channels[static_cast<std::size_t>(m)]), 1.0, 0.01) << "Mic[" << m << "]";
}

TEST_F(ProcessStream, AnInputShorterThanItsHeaderIsTold) {
    // 24000 frames promised, the file cut after 10000 (16-bit mono: 2 bytes a frame).
    WriteAudio(folder / "in.wav", {Rate, {Sine(24000, Rate, 300)}}, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    WriteAudio(folder / "in.aiff", {Rate, {Sine(24000, Rate, 300)}}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    for (const char* name : {"in.wav", "in.aiff"}) {
        struct stat st {};
        ASSERT_EQ(::stat((folder / name).c_str(), &st), 0);
        const off_t header = st.st_size - 2 * 24000;
        ASSERT_EQ(::truncate((folder / name).c_str(), header + 2 * 10000), 0);
    }
    for (const char* name : {"in.wav", "in.aiff"}) {
        ToolResult r = Process(name, "out.wav", {"--mics", "2"});
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
        EXPECT_NE(r.err.find("kestrivox: warning: '" + std::string(name) +
                             "' is shorter than its header says: 24000 frames promised, 10000 read"),
                  std::string::npos)
            << name << ": " << r.err;
        EXPECT_EQ(ReadAudio(folder / "out.wav").frames(), 10000 + Latency) << name;
    }
    WriteAudio(folder / "whole.wav", {Rate, {Sine(24000, Rate, 300)}}, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ToolResult r = Process("whole.wav", "out.wav", {"--mics", "2"});
    EXPECT_EQ(r.err, "") << "a complete file: no warning";
}

TEST_F(ProcessStream, APipeIsReadAsItComesAndCannotBePlotted) {
    // The same WAV fed through a FIFO: read once, as a stream; a plot would need it twice.
    WriteAudio(folder / "file.wav", {Rate, {Sine(6000, Rate, 300)}});
    const std::string bytes = ReadText(folder / "file.wav");
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0644), 0);
    auto feed = [&](const std::vector<std::string>& options) {
        std::thread writer([&] {
            int fd = ::open((folder / "pipe.wav").c_str(), O_WRONLY);
            for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
                ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            if (fd >= 0) ::close(fd);
        });
        ToolResult r = Process("pipe.wav", "out.wav", options);
        // A writer still waiting (the run never opened the FIFO) finds a reader and ends.
        int fd = ::open((folder / "pipe.wav").c_str(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (fd >= 0) ::close(fd);
        return r;
    };
    ToolResult streamed = feed({"--mics", "2"});
    ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
    ASSERT_EQ(Process("file.wav", "ref.wav", {"--mics", "2"}).exitCode, 0);
    EXPECT_EQ(ReadAudio(folder / "out.wav").channels, ReadAudio(folder / "ref.wav").channels);

    ToolResult plotted = feed({"--mics", "2", "--plot", "p.svg"});
    EXPECT_EQ(plotted.exitCode, 1);
    EXPECT_NE(plotted.err.find("--plot reads the input twice"), std::string::npos) << plotted.err;
    EXPECT_FALSE(FileExists(folder / "p.svg"));
}

TEST_F(ProcessStream, FloatOutputThatIsNotFiniteIsCounted) {
    // ±3e38 is a float, but the filters' ripple carries it past the float range.
    std::vector<double> x(4000, 0.0);
    for (std::size_t n = 1000; n < 3000; ++n) x[n] = (n % 2 == 0 ? 3e38 : -3e38);
    WriteAudio(folder / "in.wav", {Rate, {x}});
    ToolResult asDouble = Process("in.wav", "d.wav", {"--mics", "3", "--direction", "20", "--format", "double"});
    ASSERT_EQ(asDouble.exitCode, 0) << asDouble.err;
    long long beyond = 0;
    for (const auto& ch : ReadAudio(folder / "d.wav").channels)
        for (double v : ch) beyond += std::fabs(v) > 3.4028234663852886e38;
    ASSERT_GT(beyond, 0) << "the fixture must overflow float";
    EXPECT_EQ(asDouble.err, "") << "doubles hold it";

    ToolResult asFloat = Process("in.wav", "f.wav", {"--mics", "3", "--direction", "20"});
    ASSERT_EQ(asFloat.exitCode, 0) << asFloat.err;
    long long infinite = 0;
    for (const auto& ch : ReadAudio(folder / "f.wav").channels)
        for (double v : ch) infinite += !std::isfinite(v);
    ASSERT_GT(infinite, 0);
    EXPECT_NE(asFloat.err.find("kestrivox: warning: " + std::to_string(infinite) +
                               " samples in 'f.wav' are not finite numbers"),
              std::string::npos)
        << infinite << " infinite samples; stderr: " << asFloat.err;
    EXPECT_NE(asFloat.err.find("--format double"), std::string::npos) << asFloat.err;
}

}  // namespace
}  // namespace kestrivox::testing
