// Pin buffers as a host hands them to Process: plain ones give the caller's input and buffers of the
// declared size; guarded ones catch each way an effect can misuse them, with the pin and place named.
#include "host/pin_buffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kestrivox::host {
namespace {

TEST(PinBuffers, PlainBuffersHandTheCallersInputAndAtLeastOneValue) {
    PinBuffers buffers;
    PinInfo frame{}, empty{};
    frame.valueCount = 16;
    buffers.Configure(std::vector<PinInfo>{frame, empty});
    std::vector<double> input(16, 1.0);
    buffers.SetInput(input.data());
    EXPECT_EQ(buffers.inputs()[0]->data, input.data());
    EXPECT_EQ(buffers.Output(0).size(), 16u);
    EXPECT_EQ(buffers.Output(1).size(), 1u);
    EXPECT_EQ(buffers.outputs()[1]->data, buffers.Output(1).data());
    buffers.SetOutputNull(1, true);
    EXPECT_EQ(buffers.outputs()[1]->data, nullptr);
    EXPECT_EQ(buffers.Violations(), "");
}

// An effect's conduct on pins of 8 and 1 values: writes every value it should, then `fault`.
struct Conduct {
    const char* what;
    std::function<void(PinData** in, PinData** out)> fault;
    const char* violation;  // a part of the words; "" for a clean call
};

TEST(PinBuffers, GuardedBuffersCatchEveryMisuse) {
    const Conduct cases[] = {
        {"clean", [](PinData**, PinData**) {}, ""},
        {"one before the start", [](PinData**, PinData** out) { out[0]->data[-1] = 0.0; },
         "output pin 0 was written 1 values before its start"},
        {"past the end", [](PinData**, PinData** out) { out[0]->data[8] = 0.0; },
         "output pin 0 was written past its end: value 8 of a pin of 8 values"},
        {"far past the end", [](PinData**, PinData** out) { out[1]->data[63] = 0.0; },
         "output pin 1 was written past its end: value 63"},
        {"the input", [](PinData** in, PinData**) { in[0]->data[3] = 9.0; },
         "the input buffer was written at value 3 of 8"},
        {"the input's guard", [](PinData** in, PinData**) { in[0]->data[8] = 9.0; },
         "the input buffer was written at value 8 of 8"},
        {"a value left out", [](PinData**, PinData** out) { out[0]->data[5] = UnwrittenMarker(); },
         "output pin 0: value 5 of 8 was not written"},
    };
    for (const Conduct& c : cases) {
        PinBuffers buffers(PinGuard::Guarded);
        const int32_t values[] = {8, 1};
        buffers.Configure(values, 8);
        std::vector<double> input(8, 0.5);
        buffers.LoadInput(input.data(), 8);
        PinData** out = buffers.outputs();
        EXPECT_EQ(out[2]->data, nullptr) << "one more pin than declared, with no data";
        for (int pin = 0; pin < 2; ++pin)
            for (int32_t i = 0; i < values[pin]; ++i) out[pin]->data[i] = i;
        c.fault(buffers.inputs(), out);
        const std::string found = buffers.Violations();
        if (c.violation[0] == '\0')
            EXPECT_EQ(found, "") << c.what;
        else
            EXPECT_NE(found.find(c.violation), std::string::npos) << c.what << ": " << found;
    }
}

TEST(PinBuffers, GuardedNullPinsMustStayUntouchedAndChoicesSurviveConfigure) {
    PinBuffers buffers(PinGuard::Guarded);
    buffers.SetOutputNull(1, true);
    const int32_t values[] = {4, 4};
    buffers.Configure(values, 4);
    std::vector<double> input(4, 0.0);
    buffers.LoadInput(input.data(), 4);
    EXPECT_EQ(buffers.outputs()[1]->data, nullptr);
    for (int32_t i = 0; i < 4; ++i) buffers.outputs()[0]->data[i] = 1.0;
    EXPECT_EQ(buffers.Violations(), "");
    // A null pin whose buffer changes anyway (an effect that kept an old pointer).
    const_cast<double*>(buffers.Output(1).data())[2] = 1.0;
    EXPECT_NE(buffers.Violations().find("output pin 1 was handed as null but its buffer was written"),
              std::string::npos);
    buffers.ClearOutputNulls();
    buffers.LoadInput(input.data(), 4);
    EXPECT_NE(buffers.outputs()[1]->data, nullptr);
    EXPECT_TRUE(std::isnan(buffers.Output(1)[0])) << "every value starts as the unwritten marker";
}

}  // namespace
}  // namespace kestrivox::host
