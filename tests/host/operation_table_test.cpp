// The operation table is the interface: a host calls operation n through slot
// n of the table, whatever names the effect's compiler saw. Each test here
// calls a slot by its index (Itanium ABI: the virtual destructor takes slots 0
// and 1, so operation n >= 2 sits in slot n) on an effect whose overrides
// record which operation ran and with which arguments. Swapping two
// declarations in the header makes these fail.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "module/host/qz_effect.h"

namespace {

// One recorded call. Arguments of every type are widened to int64_t, addresses included, so a
// single vector comparison checks their number, order and values at once.
struct Call {
    int op;
    std::vector<int64_t> args;
    bool operator==(const Call&) const = default;
};

// Shared by every test here, and RecordingEffect's destructor appends to it too, so an effect that
// goes out of scope leaves an entry behind. Clear it right before the call under test.
std::vector<Call> calls;  // what the recording effect saw, in order

// Each override records a fixed operation number of its own, independent of the slot it was
// reached through; that is what exposes a moved declaration. The int32_t overrides also return
// 1000 plus that number, so the result identifies the operation a second time.
class RecordingEffect final : public QZEffect {
public:
    // Both destructor slots record operation 1, because both run this body; whether the memory is
    // freed as well does not show in the record.
    ~RecordingEffect() override { calls.push_back({1, {}}); }
    void GetEffectName(char* name) override { calls.push_back({2, {Addr(name)}}); }
    void Reset() override { calls.push_back({3, {}}); }
    int32_t Process(PinData** in, PinData** out, int32_t w) override {
        calls.push_back({4, {Addr(in), Addr(out), w}});
        return 1004;
    }
    void HostHook1() override { calls.push_back({5, {}}); }
    bool GetPinName(int32_t pin, int32_t direction, char* name) override {
        calls.push_back({6, {pin, direction, Addr(name)}});
        return true;
    }
    int32_t KeepInputPins() override { return Record(7, {}); }
    int32_t KeepOutputPins() override { return Record(8, {}); }
    int32_t ChangeInputPins(int32_t a, int32_t b) override { return Record(9, {a, b}); }
    int32_t ChangeOutputPins(int32_t a, int32_t b) override { return Record(10, {a, b}); }
    // The pointer is recorded as an address and never read, so a caller may pass storage of any
    // type.
    void SetProperty(int32_t index, const void* value, int32_t w) override {
        calls.push_back({11, {index, Addr(value), w}});
    }
    int32_t GetProperty(int32_t index, void* value) override { return Record(12, {index, Addr(value)}); }
    int32_t GetPinInfo(int32_t pin, int32_t direction, PinInfo* info) override {
        return Record(13, {pin, direction, Addr(info)});
    }
    int32_t HostHook2() override { return Record(14, {}); }
    int32_t HostHook3(int32_t w0) override { return Record(15, {w0}); }
    int32_t HostHook4(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5, int32_t w6) override {
        return Record(16, {w0, w1, w2, w3, w4, w5, w6});
    }
    int32_t HostHook5(int32_t w0, int32_t w1) override { return Record(17, {w0, w1}); }
    void HostHook6() override { calls.push_back({18, {}}); }
    void HostHook7() override { calls.push_back({19, {}}); }
    void SampleRateChanged(int32_t rate, int32_t flag) override { calls.push_back({20, {rate, flag}}); }
    void FrameSizeChanged(int32_t size, int32_t flag) override { calls.push_back({21, {size, flag}}); }
    void HostHook8(int32_t w0, int32_t w1, int32_t w2) override { calls.push_back({22, {w0, w1, w2}}); }
    int32_t HostHook9(int32_t w0, int32_t w1, int32_t w2) override { return Record(23, {w0, w1, w2}); }
    // With eleven words and the object in front, the arguments no longer fit in the registers of
    // the usual 64-bit calling conventions. This case therefore also covers arguments passed on
    // the stack.
    int32_t HostHook10(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5, int32_t w6, int32_t w7,
                       int32_t w8, int32_t w9, int32_t w10) override {
        return Record(24, {w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10});
    }
    int32_t HostHook11(int32_t w0, int32_t w1, int32_t w2, int32_t w3) override { return Record(25, {w0, w1, w2, w3}); }
    void DeclareProperties() override { calls.push_back({26, {}}); }

private:
    // Going through intptr_t sign-extends on a 32-bit target: 0xFFFFD000 becomes -12288. That does
    // no harm as long as the expected values take the same conversion.
    static int64_t Addr(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }
    // Record(16, ...) returns 1016, which is the result the row for slot 16 expects.
    static int32_t Record(int op, std::vector<int64_t> args) {
        calls.push_back({op, std::move(args)});
        return 1000 + op;
    }
};

// Calls slot `slot` of the effect's table as the host's loader would: a plain
// function taking the object first, then the operation's arguments.
template <class R, class... A>
R CallSlot(QZEffect* effect, int slot, A... args) {
    using Fn = R (*)(QZEffect*, A...);
    // The object's first word is its table pointer. It is copied out with memcpy because reading
    // it through a cast pointer would break the aliasing rules.
    void* const* table = nullptr;
    std::memcpy(&table, static_cast<const void*>(effect), sizeof table);
    Fn fn = nullptr;
    // Copies the bits of the slot into a function pointer, which relies on code and data pointers
    // having the same size. Fn is built from the types of the arguments at the call, not from the
    // header, so callers must spell out int32_t and pointer types exactly; a bare nullptr would
    // deduce the wrong type.
    std::memcpy(&fn, &table[slot], sizeof fn);
    // The object goes in as an ordinary first argument, which is where the ABI puts `this`.
    return fn(effect, args...);
}

// These four only lend their addresses to the slot cases. Static storage keeps the addresses
// fixed, so the expected arguments, built once, still match on every call.
char nameBuffer[32];
PinData* pinArrays[2];
PinInfo pinRecord;
double propertyValue;

// Must convert exactly as RecordingEffect::Addr does, since the expected addresses are compared
// with the recorded ones.
int64_t Addr(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// One row for each operation. The slot number doubles as the operation number the recording effect
// must report.
struct SlotCase {
    int slot;
    const char* operation;
    // -1 cannot be mistaken for a real result here: the recording effect returns 1000 plus the
    // operation number, or a bool mapped to 0 or 1.
    int64_t result;  // -1: no result
    std::vector<int64_t> args;
    // A plain function pointer, so the lambdas cannot capture anything and each repeats its slot
    // number in its body. Change both places together when a row moves.
    int64_t (*invoke)(QZEffect*);
};

// Built on the first call and kept. Each row needs a lambda of its own because the return and
// argument types, and so the CallSlot instantiation, differ from slot to slot.
const std::vector<SlotCase>& SlotCases() {
    static const std::vector<SlotCase> cases = {
        {2,
         "GetEffectName",
         -1,
         {Addr(nameBuffer)},
         [](QZEffect* e) -> int64_t {
             CallSlot<void>(e, 2, static_cast<char*>(nameBuffer));
             return -1;
         }},
        {3,
         "Reset",
         -1,
         {},
         [](QZEffect* e) -> int64_t {
             CallSlot<void>(e, 3);
             return -1;
         }},
        {4,
         "Process",
         1004,
         {Addr(&pinArrays[0]), Addr(&pinArrays[1]), 77},
         [](QZEffect* e) -> int64_t { return CallSlot<int32_t>(e, 4, &pinArrays[0], &pinArrays[1], int32_t{77}); }},
        {5,
         "HostHook1",
         -1,
         {},
         [](QZEffect* e) -> int64_t {
             CallSlot<void>(e, 5);
             return -1;
         }},
        {6,
         "GetPinName",
         1,
         {3, 1, Addr(nameBuffer)},
         [](QZEffect* e) -> int64_t {
             // The slot must be called as returning bool, since only that much of the return
             // register is defined; the result is then mapped to 1 or 0 to fit the row.
             return CallSlot<bool>(e, 6, int32_t{3}, int32_t{1}, static_cast<char*>(nameBuffer)) ? 1 : 0;
         }},
        {7, "KeepInputPins", 1007, {}, [](QZEffect* e) -> int64_t { return CallSlot<int32_t>(e, 7); }},
        {8, "KeepOutputPins", 1008, {}, [](QZEffect* e) -> int64_t { return CallSlot<int32_t>(e, 8); }},
        {9,
         "ChangeInputPins",
         1009,
         {5, 6},
         [](QZEffect* e) -> int64_t { return CallSlot<int32_t>(e, 9, int32_t{5}, int32_t{6}); }},
        {10,
         "ChangeOutputPins",
         1010,
         {7, 8},
         [](QZEffect* e) -> int64_t { return CallSlot<int32_t>(e, 10, int32_t{7}, int32_t{8}); }},
        {11,
         "SetProperty",
         -1,
         {4, Addr(&propertyValue), 9},
         [](QZEffect* e) -> int64_t {
             // Without the cast the deduced parameter would be double*, not the const void* that
             // SetProperty takes.
             CallSlot<void>(e, 11, int32_t{4}, static_cast<const void*>(&propertyValue), int32_t{9});
             return -1;
         }},
        {12,
         "GetProperty",
         1012,
         {2, Addr(&propertyValue)},
         [](QZEffect* e) -> int64_t {
             return CallSlot<int32_t>(e, 12, int32_t{2}, static_cast<void*>(&propertyValue));
         }},
        {13,
         "GetPinInfo",
         1013,
         {1, 1, Addr(&pinRecord)},
         [](QZEffect* e) -> int64_t { return CallSlot<int32_t>(e, 13, int32_t{1}, int32_t{1}, &pinRecord); }},
        {14, "HostHook2", 1014, {}, [](QZEffect* e) -> int64_t { return CallSlot<int32_t>(e, 14); }},
        {15, "HostHook3", 1015, {31}, [](QZEffect* e) -> int64_t { return CallSlot<int32_t>(e, 15, int32_t{31}); }},
        {16,
         "HostHook4",
         1016,
         {1, 2, 3, 4, 5, 6, 7},
         [](QZEffect* e) -> int64_t {
             return CallSlot<int32_t>(e, 16, int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}, int32_t{6},
                                      int32_t{7});
         }},
        {17,
         "HostHook5",
         1017,
         {8, 9},
         [](QZEffect* e) -> int64_t { return CallSlot<int32_t>(e, 17, int32_t{8}, int32_t{9}); }},
        {18,
         "HostHook6",
         -1,
         {},
         [](QZEffect* e) -> int64_t {
             CallSlot<void>(e, 18);
             return -1;
         }},
        {19,
         "HostHook7",
         -1,
         {},
         [](QZEffect* e) -> int64_t {
             CallSlot<void>(e, 19);
             return -1;
         }},
        {20,
         "SampleRateChanged",
         -1,
         {44100, 1},
         [](QZEffect* e) -> int64_t {
             CallSlot<void>(e, 20, int32_t{44100}, int32_t{1});
             return -1;
         }},
        {21,
         "FrameSizeChanged",
         -1,
         {256, 0},
         [](QZEffect* e) -> int64_t {
             // Slots 20 and 21 have the same signature, so a swap between them would run without
             // trouble; the recorded operation number is what tells them apart.
             CallSlot<void>(e, 21, int32_t{256}, int32_t{0});
             return -1;
         }},
        {22,
         "HostHook8",
         -1,
         {10, 11, 12},
         [](QZEffect* e) -> int64_t {
             CallSlot<void>(e, 22, int32_t{10}, int32_t{11}, int32_t{12});
             return -1;
         }},
        {23,
         "HostHook9",
         1023,
         {13, 14, 15},
         [](QZEffect* e) -> int64_t { return CallSlot<int32_t>(e, 23, int32_t{13}, int32_t{14}, int32_t{15}); }},
        {24,
         "HostHook10",
         1024,
         {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         [](QZEffect* e) -> int64_t {
             // All eleven values differ, so a dropped, repeated or shifted argument changes the
             // recorded vector.
             return CallSlot<int32_t>(e, 24, int32_t{21}, int32_t{22}, int32_t{23}, int32_t{24}, int32_t{25},
                                      int32_t{26}, int32_t{27}, int32_t{28}, int32_t{29}, int32_t{30}, int32_t{31});
         }},
        {25,
         "HostHook11",
         1025,
         {41, 42, 43, 44},
         [](QZEffect* e) -> int64_t {
             return CallSlot<int32_t>(e, 25, int32_t{41}, int32_t{42}, int32_t{43}, int32_t{44});
         }},
        {26,
         "DeclareProperties",
         -1,
         {},
         [](QZEffect* e) -> int64_t {
             CallSlot<void>(e, 26);
             return -1;
         }},
    };
    return cases;
}

TEST(OperationTable, EachSlotRunsItsOperationWithItsArguments) {
    RecordingEffect effect;
    // 26 - 2 + 1 = 25 rows; a deleted row would otherwise go unnoticed.
    ASSERT_EQ(SlotCases().size(), 25u) << "operations 2 to 26";
    for (const SlotCase& c : SlotCases()) {
        calls.clear();
        int64_t result = c.invoke(&effect);
        // This has to be fatal: the checks below index calls[0], which does not exist if nothing
        // was recorded.
        ASSERT_EQ(calls.size(), 1u) << "slot " << c.slot << " (" << c.operation << ")";
        // If the header declared Process ahead of Reset, slot 3 would record operation 4 and fail
        // here.
        EXPECT_EQ(calls[0].op, c.slot) << "slot " << c.slot << " should run " << c.operation << " but ran operation "
                                       << calls[0].op;
        EXPECT_EQ(calls[0].args, c.args) << c.operation << ": arguments arrived in another order";
        EXPECT_EQ(result, c.result) << c.operation;
    }
}

TEST(OperationTable, TheDestructorTakesTheFirstTwoSlots) {
    // Slot 0 destroys without freeing: run it on an object in our own storage.
    alignas(RecordingEffect) unsigned char storage[sizeof(RecordingEffect)];
    // Raw storage gets no automatic destructor call, so slot 0 is the only thing that ends this
    // object's life.
    QZEffect* placed = new (storage) RecordingEffect();
    calls.clear();
    CallSlot<void>(placed, 0);
    EXPECT_EQ(calls, (std::vector<Call>{{1, {}}}));

    // Slot 1 destroys and frees: what UnLoadEffect's `delete` runs.
    QZEffect* heap = new RecordingEffect();
    calls.clear();
    // The object is gone after this call, so heap must be neither used nor deleted again. The
    // record survives because it lives in calls.
    CallSlot<void>(heap, 1);
    EXPECT_EQ(calls, (std::vector<Call>{{1, {}}}));
}

TEST(OperationTable, BaseClassDefaultsSitInTheSameSlots) {
    // The defaults of QZEffect are reached through the same slots.
    struct Bare final : QZEffect {
    } bare;
    // Bare overrides no operation, so every result below comes from QZEffect itself. The casts
    // give CallSlot the PinData** types it needs to deduce.
    EXPECT_EQ(CallSlot<int32_t>(&bare, 4, static_cast<PinData**>(nullptr), static_cast<PinData**>(nullptr), int32_t{0}),
              1);
    EXPECT_FALSE(CallSlot<bool>(&bare, 6, int32_t{0}, int32_t{0}, static_cast<char*>(nameBuffer)));
    EXPECT_EQ(CallSlot<int32_t>(&bare, 14), 0);
    EXPECT_EQ(CallSlot<int32_t>(&bare, 16, 1, 2, 3, 4, 5, 6, 7), 1);
    EXPECT_EQ(CallSlot<int32_t>(&bare, 17, 1, 2), 1);
    EXPECT_EQ(CallSlot<int32_t>(&bare, 25, 1, 2, 3, 4), 0);
}

TEST(OperationTable, HostViewMembersFollowTheTablePointer) {
    // The host reads these fields at fixed places after the table pointer.
    RecordingEffect effect;
    // The cast to QZEffect* comes first so that offsets are measured from the base subobject,
    // where the table pointer sits.
    const auto* base = reinterpret_cast<const unsigned char*>(static_cast<QZEffect*>(&effect));
    const auto* callback = reinterpret_cast<const unsigned char*>(&effect.hostCallback);
    EXPECT_EQ(callback - base, static_cast<std::ptrdiff_t>(sizeof(void*)));
    // Callback and words are each checked at an exact distance, one pointer apart: offsets 4 and 8
    // on a 32-bit target, 8 and 16 on a 64-bit one.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&effect.hostWords) - callback,
              static_cast<std::ptrdiff_t>(sizeof(void*)));
    // For the later members only the order is checked, not the distance between them.
    EXPECT_LT(reinterpret_cast<const unsigned char*>(&effect.hostFlag),
              reinterpret_cast<const unsigned char*>(&effect.hostParam1));
    EXPECT_LT(reinterpret_cast<const unsigned char*>(&effect.hostParam2),
              reinterpret_cast<const unsigned char*>(&effect.hostWordC));
    calls.clear();
}

}  // namespace
