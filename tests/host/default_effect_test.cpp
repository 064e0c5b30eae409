// An effect that replaces nothing: the answers of every default operation, and
// the defaults that pass a message through to the host and return its answer.
#include <gtest/gtest.h>

#include <cstring>

#include "host/reference_host.h"
#include "module/host/qz_effect.h"

namespace {

using kestrivox::host::MessageCodes;
using kestrivox::host::ReferenceHost;

// Overrides nothing, so calls on it reach the defaults of QZEffect. The fixture attaches one to a
// ReferenceHost, and the tests read both the returned value and the host's log: plain defaults
// must leave the log empty, while pass-through defaults must send one message and return the
// answer configured in the host. Effects that were not attached show the starting values and the
// answers given without a host.
class BareEffect final : public QZEffect {};

class DefaultEffectTest : public ::testing::Test {
protected:
    void SetUp() override { host.Attach(&effect); }
    // Unloading here ends the attachment while both objects still exist.
    void TearDown() override { host.Unload(); }

    // Members are destroyed in reverse order, so the effect, declared first, outlives the host
    // that was given its address.
    BareEffect effect;
    ReferenceHost host;
};

TEST_F(DefaultEffectTest, OperationsWithoutMessagesGiveTheirDefaults) {
    // The pin has no data and the count is 0, so this checks the answer of Process and not any
    // sample handling.
    PinData input{nullptr};
    PinData* inputs[1] = {&input};
    PinData* outputs[1] = {&input};
    EXPECT_EQ(effect.Process(inputs, outputs, 0), 1);

    char name[32];
    // The fill has no zero byte, so even a lone string terminator written by the default would be
    // noticed.
    std::memset(name, 0x7A, sizeof name);
    EXPECT_FALSE(effect.GetPinName(0, PinInput, name));
    EXPECT_FALSE(effect.GetPinName(0, PinOutput, name));
    for (char c : name) EXPECT_EQ(c, 0x7A) << "GetPinName wrote into the buffer";

    PinInfo info;
    // A nonzero pattern also reveals a default that merely clears fields.
    std::memset(&info, 0x3C, sizeof info);
    PinInfo before = info;
    EXPECT_EQ(effect.GetPinInfo(0, PinOutput, &info), 0);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0) << "GetPinInfo wrote into the record";

    double value = 12.5;
    EXPECT_EQ(effect.GetProperty(0, &value), 0);
    EXPECT_EQ(value, 12.5);

    EXPECT_EQ(effect.HostHook2(), 0);
    EXPECT_EQ(effect.HostHook3(5), 0);
    // Hooks 4 and 5 answer 1, unlike the other hooks checked here, which answer 0.
    EXPECT_EQ(effect.HostHook4(1, 2, 3, 4, 5, 6, 7), 1);
    EXPECT_EQ(effect.HostHook5(1, 2), 1);
    EXPECT_EQ(effect.HostHook9(1, 2, 3), 0);
    EXPECT_EQ(effect.HostHook10(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), 0);
    EXPECT_EQ(effect.HostHook11(1, 2, 3, 4), 0);

    // None of these talks to the host.
    EXPECT_TRUE(host.log().empty()) << host.log().size() << " messages";
}

TEST_F(DefaultEffectTest, NameAndStateOperationsDoNothing) {
    char name[12];
    std::memset(name, 0x41, sizeof name);
    effect.GetEffectName(name);
    for (char c : name) EXPECT_EQ(c, 0x41);
    // No result is checked for these calls; what the test can observe is that the host received no
    // message and no declaration.
    effect.Reset();
    effect.SetProperty(0, &name, 0);
    effect.SampleRateChanged(44100, 1);
    effect.FrameSizeChanged(256, 1);
    effect.DeclareProperties();
    effect.HostHook1();
    effect.HostHook6();
    effect.HostHook7();
    effect.HostHook8(1, 2, 3);
    EXPECT_TRUE(host.log().empty());
    EXPECT_TRUE(host.declarations().empty());
}

// Holds the message that an operation must send, as a code with arguments a and b, and a function
// that makes the call through the base class.
struct PassThroughCase {
    const char* operation;
    int32_t code;
    int32_t a;
    int32_t b;
    int32_t (*call)(QZEffect&);
};

// The two Change operations use unequal arguments, such as 3 and 9, so swapping first and second
// would be caught.
const PassThroughCase kPassThrough[] = {
    {"KeepInputPins", MsgKeepInputPins, 0, 0, [](QZEffect& e) { return e.KeepInputPins(); }},
    {"KeepOutputPins", MsgKeepOutputPins, 0, 0, [](QZEffect& e) { return e.KeepOutputPins(); }},
    {"ChangeInputPins", MsgSetInputPins, 3, 9, [](QZEffect& e) { return e.ChangeInputPins(3, 9); }},
    {"ChangeOutputPins", MsgSetOutputPins, 0, 4, [](QZEffect& e) { return e.ChangeOutputPins(0, 4); }},
};

TEST_F(DefaultEffectTest, PassThroughDefaultsReturnTheHostsAnswer) {
    // The four answers differ by offset, so reading the wrong one fails: base -7 gives -7, -6, -5
    // and -4. Negative and large values also show that the answer is not reduced to 0 or 1.
    for (int32_t answer : {0, 1, -7, 123456}) {
        host.answers().setInputPins = answer;
        host.answers().setOutputPins = answer + 1;
        host.answers().keepInputPins = answer + 2;
        host.answers().keepOutputPins = answer + 3;
        for (const PassThroughCase& c : kPassThrough) {
            // Clearing per case lets the checks below take entry 0 as the message of this one
            // call.
            host.ClearLog();
            int32_t expected = c.code == MsgSetInputPins    ? answer
                               : c.code == MsgSetOutputPins ? answer + 1
                               : c.code == MsgKeepInputPins ? answer + 2
                                                            : answer + 3;
            EXPECT_EQ(c.call(effect), expected) << c.operation << " with host answer base " << answer;
            ASSERT_EQ(host.log().size(), 1u) << c.operation;
            EXPECT_EQ(host.log()[0].code, c.code) << c.operation;
            EXPECT_EQ(host.log()[0].a, c.a) << c.operation;
            EXPECT_EQ(host.log()[0].b, c.b) << c.operation;
        }
    }
}

TEST_F(DefaultEffectTest, WithoutAHostThePassThroughDefaultsAnswerZero) {
    // The fixture's effect is already attached, so a separate one is needed to have no host.
    BareEffect lonely;
    EXPECT_EQ(lonely.KeepInputPins(), 0);
    EXPECT_EQ(lonely.KeepOutputPins(), 0);
    EXPECT_EQ(lonely.ChangeInputPins(1, 2), 0);
    EXPECT_EQ(lonely.ChangeOutputPins(1, 2), 0);
}

TEST_F(DefaultEffectTest, HostDataMembersStartAsTheHostExpects) {
    BareEffect fresh;
    EXPECT_EQ(fresh.hostCallback, nullptr);
    EXPECT_EQ(fresh.hostFlag, 0);
    EXPECT_EQ(fresh.hostParam1, 0);
    EXPECT_EQ(fresh.hostWordA, 0);
    EXPECT_EQ(fresh.hostWordB, 0);
    EXPECT_EQ(fresh.hostParam2, 0);
    // Among the members checked here, this is the one that starts with a nonzero value.
    EXPECT_EQ(fresh.hostWordC, 2);
    EXPECT_EQ(effect.hostCallback, &ReferenceHost::Callback) << "Attach hands over the host's callback";
}

}  // namespace
