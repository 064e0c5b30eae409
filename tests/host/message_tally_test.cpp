// The counting message sink: counts per code and property, and the rules both of our hosts hold an
// effect to (known codes, terminated captions, property indices in range, 131 and 132 in pairs),
// checked without allocating; and the reference host with a recording or a counting sink.
#include "host/message_tally.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/allocation_probe.h"
#include "host/module_library.h"
#include "host/reference_host.h"
#include "tests/common/probe_support.h"

namespace kestrivox::host {
namespace {

// The three arguments of one Count call; for message 27, b holds the address of a PropertyRecord
// as an integer.
struct Sent {
    int32_t code, a;
    intptr_t b;
};

// The unterminated form fills all CaptionBytes with 'x', leaving no zero byte inside the caption.
PropertyRecord Declaration(int32_t index, bool terminated) {
    PropertyRecord record;
    std::memset(&record, 0, sizeof record);
    std::memset(record.caption, terminated ? 0 : 'x', CaptionBytes);
    record.index = index;
    return record;
}

TEST(MessageTally, RulesOnEveryMessage) {
    // The cases keep these records as integer addresses, so the records must outlive the loop
    // below.
    PropertyRecord good = Declaration(3, true), unterminated = Declaration(2, false), beyond = Declaration(6, true);
    const auto at = [](const PropertyRecord& r) { return reinterpret_cast<intptr_t>(&r); };
    struct Case {
        const char* what;
        // With 6, indices 0 to 5 are in range and 6 or -1 is a problem; with 0, a change of
        // property 99 is accepted.
        int32_t propertyCount;
        std::vector<Sent> messages;
        uint32_t problems;
        const char* first;  // a part of the first problem's words ("" when none)
    } cases[] = {
        {"a clean change", 6, {{131, 0, 0}, {29, 1, 0}, {132, 0, 0}, {27, 1, at(good)}}, 0, ""},
        {"132 without 131", 6, {{132, 0, 0}}, 1, "132 without 131"},
        {"131 inside 131", 6, {{131, 0, 0}, {131, 0, 0}, {132, 0, 0}, {132, 0, 0}}, 1, "inside a direction change"},
        {"an unknown code", 6, {{4, 1, 2}, {300, 0, 0}}, 2, "unknown message code 4 (1, 2)"},
        {"29 out of range", 6, {{29, 6, 0}, {29, -1, 0}}, 2, "message 29 names property 6"},
        {"29 for an effect with its own panel", 0, {{29, 99, 0}}, 0, ""},
        {"27 without a record", 6, {{27, 1, 0}}, 1, "carries no record"},
        {"27 beyond the panel", 6, {{27, 1, at(beyond)}}, 1, "declares property 6"},
        {"27 with an open caption", 6, {{27, 1, at(unterminated)}}, 1, "caption of property 2 is not terminated"},
    };
    for (const Case& c : cases) {
        // A fresh tally for each case keeps an open 131 or an earlier problem from carrying over.
        MessageTally tally(c.propertyCount);
        for (const Sent& m : c.messages) tally.Count(m.code, m.a, m.b);
        EXPECT_EQ(tally.problemCount(), c.problems) << c.what << ": " << tally.firstProblem();
        // An empty expected text is found at position 0 of any string, so the cases without a
        // problem pass this check too.
        EXPECT_NE(std::string(tally.firstProblem()).find(c.first), std::string::npos)
            << c.what << ": " << tally.firstProblem();
        // Messages that break a rule still count towards the total.
        EXPECT_EQ(tally.counts().total, c.messages.size()) << c.what;
    }
}

TEST(MessageTally, CountsPerCodeAndPropertyWithoutAllocating) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    MessageTally tally(6);
    PropertyRecord record = Declaration(5, true);
    // Opened after the tally and the record exist, so that the Count calls alone are measured.
    ProbeScope scope;
    tally.Count(MsgDeclareProperty, 1, reinterpret_cast<intptr_t>(&record));
    for (int i = 0; i < 3; ++i) tally.Count(MsgPropertyChanged, 4, 0);
    tally.Count(MsgDirectionEnd, 0, 0);  // a problem, in words, still without the heap
    tally.Count(1000, 0, 0);
    // The counts are taken before the checks, because the std::string built further down may
    // allocate.
    const ProbeCounts counts = scope.counts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.locks, 0u);
    // Index 5 is the highest that a tally of six properties accepts.
    EXPECT_EQ(tally.counts().declared[5], 1u);
    EXPECT_EQ(tally.counts().changed[4], 3u);
    EXPECT_EQ(tally.counts().byCode[MsgPropertyChanged], 3u);
    EXPECT_EQ(tally.counts().otherCodes, 1u);
    // The lone 132 and the unknown code 1000 are the two problems; the first stays in firstProblem
    // while lastProblem moves on.
    EXPECT_EQ(tally.problemCount(), 2u);
    EXPECT_STREQ(tally.firstProblem(), "message 132 without 131");
    EXPECT_NE(std::string(tally.lastProblem()).find("unknown message code 1000"), std::string::npos);
}

// The echo module (another translation unit, loaded with dlopen) under either sink: the same counts,
// and only the recording host keeps a log and declarations.
TEST(ReferenceHostSinks, RecordingAndCountingSeeTheSameMessages) {
    std::string error;
    std::unique_ptr<ModuleLibrary> module = ModuleLibrary::Open(ECHO_MODULE_PATH, error);
    ASSERT_NE(module, nullptr) << error;
    ReferenceHost recording, counting;
    // The sink is chosen before Load, so the two settings requests sent during construction go
    // through it as well.
    counting.SetMessageSink(MessageSink::Count);
    for (ReferenceHost* host : {&recording, &counting}) {
        ASSERT_TRUE(host->Load(*module, error)) << error;
        host->DeclareProperties();
        // Switching to serial makes the echo send five messages: pins cleared, a count of 2, two
        // pin infos and the property change.
        host->SetPropertyByte(2, 1);  // the echo's layout: re-declares its pins
        EXPECT_TRUE(host->problems().empty());
        EXPECT_EQ(host->tally().problemCount(), 0u) << host->tally().firstProblem();
    }
    // Comparing the whole per-code table catches a message that one sink drops or files under
    // another code.
    EXPECT_EQ(recording.tally().counts().byCode, counting.tally().counts().byCode);
    EXPECT_EQ(recording.tally().counts().total, recording.log().size());
    EXPECT_TRUE(counting.log().empty());
    EXPECT_TRUE(counting.declarations().empty());
    EXPECT_FALSE(recording.declarations().empty());
    // The counting host keeps no log, yet it must still act on the pin messages, or its view of
    // the outputs would be stale.
    EXPECT_EQ(counting.outputPins().size(), recording.outputPins().size()) << "both follow the pin messages";
}

TEST(ReferenceHostSinks, CountingDeclarationsAllocatesNothing) {
    KESTRIVOX_SKIP_WITHOUT_PROBE();
    std::string error;
    std::unique_ptr<ModuleLibrary> module = ModuleLibrary::Open(ECHO_MODULE_PATH, error);
    ASSERT_NE(module, nullptr) << error;
    ReferenceHost host;
    host.SetMessageSink(MessageSink::Count);
    ASSERT_TRUE(host.Load(*module, error)) << error;
    ProbeCounts counts;
    {
        // Loading is done by now, so its allocations stay out of the measurement; the block ends
        // the scope before the checks run.
        ProbeScope scope;
        host.DeclareProperties();
        counts = scope.counts();
    }
    // Without this check, a host that received no declarations at all would also pass with zero
    // allocations.
    EXPECT_GT(host.tally().counts().byCode[MsgDeclareProperty], 0u);
    EXPECT_EQ(counts.allocations, 0u) << "declarations are counted, not copied";
}

}  // namespace
}  // namespace kestrivox::host
