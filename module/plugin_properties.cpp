// The property panel: six declarations, and reads and writes by index with
// their clamps and notices.
#include <cmath>
#include <cstring>

#include "array/source_motion.h"
#include "module/plugin.h"

namespace kestrivox::module {
namespace {

constexpr char CaptionMicCount[] = "Num Mic";
constexpr char CaptionDirection[] = "Source Direction [deg]";
constexpr char CaptionLayout[] = "Output structure";
constexpr char CaptionSpacing[] = "Mic Distance [m]";
constexpr char CaptionAliasDistance[] = "Spatial-Alias Critical Distance[m]";
constexpr char CaptionMotionSpeed[] = "Circolar Source Moving";
constexpr char CaptionSerial[] = "Serial";
constexpr char CaptionParallel[] = "Parallel";

template <std::size_t N>
void CopyCaption(char (&dst)[CaptionBytes], const char (&src)[N]) {
    static_assert(N <= CaptionBytes);
    std::memcpy(dst, src, N);
}

// A zeroed record with the fields every declaration has.
template <std::size_t N>
void FillDeclaration(PropertyRecord& record, const char (&caption)[N], uint8_t settable, int32_t type, int32_t size,
                     int32_t index, const void* block) {
    std::memset(&record, 0, sizeof(record));
    CopyCaption(record.caption, caption);
    record.settable = settable;
    record.valueType = type;
    record.valueSize = size;
    record.index = index;
    record.block = block;
}

// Values arrive through untyped pointers with no promise of alignment.
template <typename T>
T ReadValue(const void* value) {
    T v;
    std::memcpy(&v, value, sizeof(T));
    return v;
}

template <typename T>
void WriteValue(void* value, T v) {
    std::memcpy(value, &v, sizeof(T));
}

}  // namespace

void PlugIn::DeclareProperties() {
    PropertyRecord record;

    // 1: direction, with its range.
    RangeBlock range;
    std::memset(&range, 0, sizeof(range));
    range.kind = BlockKindRange;
    range.size = static_cast<int32_t>(sizeof(RangeBlock));
    range.one = 1;
    range.zero2 = 0;
    range.upper = array::DirectionMaxDeg;
    range.lower = array::DirectionMinDeg;
    FillDeclaration(record, CaptionDirection, 1, PropertyTypeDouble, 8, PropDirection, &range);
    Notify(MsgDeclareProperty, 1, reinterpret_cast<intptr_t>(&record));

    // 5: sweep speed, a list of four items pointing at speedValues.
    ListItem items[4];
    std::memset(items, 0, sizeof(items));
    CopyCaption(items[0].caption, "Fast");
    items[0].value = &speedValues[3];
    CopyCaption(items[1].caption, "Medium");
    items[1].value = &speedValues[2];
    CopyCaption(items[2].caption, "Slow");
    items[2].value = &speedValues[1];
    CopyCaption(items[3].caption, "None");
    items[3].value = &speedValues[0];
    ListBlock list;
    std::memset(&list, 0, sizeof(list));
    list.kind = BlockKindList;
    list.size = static_cast<int32_t>(sizeof(ListBlock));
    list.count = 4;
    list.items = items;
    FillDeclaration(record, CaptionMotionSpeed, 1, PropertyTypeInt32, 4, PropMotionSpeed, &list);
    Notify(MsgDeclareProperty, 1, reinterpret_cast<intptr_t>(&record));

    // 4: alias distance, read-only.
    FillDeclaration(record, CaptionAliasDistance, 0, PropertyTypeDouble, 8, PropAliasDistance, nullptr);
    Notify(MsgDeclareProperty, 0, reinterpret_cast<intptr_t>(&record));

    // 3: spacing.
    FillDeclaration(record, CaptionSpacing, 1, PropertyTypeDouble, 8, PropSpacing, nullptr);
    Notify(MsgDeclareProperty, 1, reinterpret_cast<intptr_t>(&record));

    // 0: microphone count.
    FillDeclaration(record, CaptionMicCount, 1, PropertyTypeInt32, 4, PropMicCount, nullptr);
    Notify(MsgDeclareProperty, 1, reinterpret_cast<intptr_t>(&record));

    // 2: layout, with the captions of its two values.
    LabelPairBlock labels;
    std::memset(&labels, 0, sizeof(labels));
    labels.kind = BlockKindLabelPair;
    labels.size = static_cast<int32_t>(sizeof(LabelPairBlock));
    CopyCaption(labels.captionOne, CaptionSerial);
    CopyCaption(labels.captionZero, CaptionParallel);
    labels.zero = 0;
    FillDeclaration(record, CaptionLayout, 1, PropertyTypeFlag, 1, PropLayout, &labels);
    Notify(MsgDeclareProperty, 1, reinterpret_cast<intptr_t>(&record));
}

void PlugIn::SetProperty(int32_t index, const void* value, int32_t) {
    if (value == nullptr) {
        return;
    }
    switch (index) {
        case PropMicCount: SetMicCount(ReadValue<int32_t>(value)); break;
        case PropDirection: SetDirection(ReadValue<double>(value)); break;
        case PropLayout: SetLayout(ReadValue<uint8_t>(value)); break;
        case PropSpacing: SetSpacing(ReadValue<double>(value)); break;
        case PropMotionSpeed: SetMotionSpeed(ReadValue<int32_t>(value)); break;
        default:  // the alias distance is read-only; other indices do not exist
            break;
    }
}

int32_t PlugIn::GetProperty(int32_t index, void* value) {
    if (value == nullptr) {
        return 0;
    }
    switch (index) {
        case PropMicCount: WriteValue<int32_t>(value, micCount); break;
        case PropDirection: WriteValue<double>(value, directionDeg); break;
        case PropLayout: WriteValue<uint8_t>(value, serialLayout); break;
        case PropSpacing: WriteValue<double>(value, micSpacing); break;
        case PropAliasDistance: WriteValue<double>(value, aliasDistance); break;
        case PropMotionSpeed: WriteValue<int32_t>(value, motionSpeed); break;
        default: break;
    }
    return 0;
}

// Every "equal" test compares the value as received, before clamping.

void PlugIn::SetMicCount(int32_t requested) noexcept {
    // After a failed change the effect has no microphones (count 0), and any
    // write, 0 included, retries.
    if (requested == micCount && micCount >= MinMicCount) {
        return;
    }
    const int32_t count = requested < MinMicCount ? MinMicCount : requested > MaxMicCount ? MaxMicCount : requested;
    if (count == micCount) {
        // 600 at 500, or 0 at 1: the host hears of the write as of any other,
        // but buffers, filters and stream stay, so no output is lost.
        RelayoutPins();
        Notify(MsgPropertyChanged, PropMicCount, 0);
        return;
    }
    FreeMicBuffers();
    micCount = count;
    // On failure the effect is left with no microphones, arrays and count in step.
    (void)AllocateMicBuffers();
    RelayoutPins();
    DesignFilters();
    Notify(MsgPropertyChanged, PropMicCount, 0);
}

void PlugIn::SetLayout(uint8_t requested) noexcept {
    if (requested == serialLayout) {
        return;
    }
    serialLayout = requested;
    Notify(MsgPropertyChanged, PropLayout, 0);
    RelayoutPins();
}

void PlugIn::SetSpacing(double requested) noexcept {
    // A NaN would pass every clamp and poison every filter for good.
    if (std::isnan(requested) || requested == micSpacing) {
        return;
    }
    const double spacing = requested < MinMicSpacing   ? MinMicSpacing
                           : requested > MaxMicSpacing ? MaxMicSpacing
                                                       : requested;
    micSpacing = spacing;
    DesignFilters();
    Notify(MsgPropertyChanged, PropSpacing, 0);
}

void PlugIn::SetMotionSpeed(int32_t requested) noexcept {
    if (requested == motionSpeed) {
        return;
    }
    motionSpeed = requested;
    blocksPerStep = array::BlocksPerStepFor(requested, blocksPerStep);
    blockCounter = 0;
    sweepStepOwed = 1;
    Notify(MsgPropertyChanged, PropMotionSpeed, 0);
}

}  // namespace kestrivox::module
