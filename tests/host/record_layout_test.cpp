// The byte layout of every record the host and an effect exchange. The header
// pins it with static_asserts; this test prints the figures of the target it
// runs on and checks the i386 layout byte for byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "module/host/qz_effect.h"

namespace {

constexpr bool Is32Bit = sizeof(void*) == 4;

struct LayoutCase {
    const char* what;
    std::size_t actual;
    std::size_t i386;    // the host's layout
    std::size_t x86_64;  // addresses widened to 8 bytes
};

const LayoutCase kLayouts[] = {
    {"sizeof(PinInfo)", sizeof(PinInfo), 60, 60},
    {"PinInfo::pinType", offsetof(PinInfo, pinType), 4, 4},
    {"PinInfo::isSampled", offsetof(PinInfo, isSampled), 8, 8},
    {"PinInfo::valueCount", offsetof(PinInfo, valueCount), 12, 12},
    {"PinInfo::valueCount2", offsetof(PinInfo, valueCount2), 16, 16},
    {"PinInfo::zero2", offsetof(PinInfo, zero2), 20, 20},
    {"sizeof(PropertyRecord)", sizeof(PropertyRecord), 300, 304},
    {"PropertyRecord::settable", offsetof(PropertyRecord, settable), 280, 280},
    {"PropertyRecord::valueType", offsetof(PropertyRecord, valueType), 284, 284},
    {"PropertyRecord::valueSize", offsetof(PropertyRecord, valueSize), 288, 288},
    {"PropertyRecord::index", offsetof(PropertyRecord, index), 292, 292},
    {"PropertyRecord::block", offsetof(PropertyRecord, block), 296, 296},
    {"sizeof(RangeBlock)", sizeof(RangeBlock), 32, 32},
    {"RangeBlock::one", offsetof(RangeBlock, one), 8, 8},
    {"RangeBlock::zero2", offsetof(RangeBlock, zero2), 12, 12},
    {"RangeBlock::upper", offsetof(RangeBlock, upper), 16, 16},
    {"RangeBlock::lower", offsetof(RangeBlock, lower), 24, 24},
    {"sizeof(ListBlock)", sizeof(ListBlock), 16, 24},
    {"ListBlock::count", offsetof(ListBlock, count), 8, 8},
    {"ListBlock::items", offsetof(ListBlock, items), 12, 16},
    {"sizeof(ListItem)", sizeof(ListItem), 288, 296},
    {"ListItem::value", offsetof(ListItem, value), 280, 280},
    {"ListItem::unset", offsetof(ListItem, unset), 284, 288},
    {"sizeof(LabelPairBlock)", sizeof(LabelPairBlock), 572, 572},
    {"LabelPairBlock::captionOne", offsetof(LabelPairBlock, captionOne), 8, 8},
    {"LabelPairBlock::captionZero", offsetof(LabelPairBlock, captionZero), 288, 288},
    {"LabelPairBlock::zero", offsetof(LabelPairBlock, zero), 568, 568},
    {"sizeof(PinData)", sizeof(PinData), 4, 8},
};

TEST(RecordLayout, SizesAndOffsetsMatchTheHostLayout) {
    std::printf("record layout on a %zu-bit target:\n", sizeof(void*) * 8);
    for (const LayoutCase& c : kLayouts) {
        std::size_t expected = Is32Bit ? c.i386 : c.x86_64;
        std::printf("  %-30s %4zu\n", c.what, c.actual);
        EXPECT_EQ(c.actual, expected) << c.what << " on a " << sizeof(void*) * 8 << "-bit target";
    }
}

TEST(RecordLayout, BlocksReportTheirOwnSizeInTheirSizeWord) {
    // A host walks a block by its size word, so the word must be the real size.
    EXPECT_EQ(offsetof(RangeBlock, size), 4u);
    EXPECT_EQ(offsetof(ListBlock, size), 4u);
    EXPECT_EQ(offsetof(LabelPairBlock, size), 4u);
    EXPECT_EQ(CaptionBytes, 280u);
}

TEST(RecordLayout, CallbackArgumentBIsAddressWide) {
    // Message 7, 9 and 27 pass record addresses through b.
    EXPECT_EQ(sizeof(intptr_t), sizeof(void*));
}

}  // namespace
