/*
 * Turns one property declaration into a PropertyDeclaration with its own copies of the captions,
 * bytes and list values, so it can be read after the effect's temporaries are gone.
 * CopyDeclaration takes the record's fields, reads the two words that head the block, and passes
 * the block to the copier for its kind. What is malformed adds a line to `problems`, and the parts
 * already copied are kept.
 */
#include "host/property_copy.h"

#include <cstring>
#include <string>

namespace kestrivox::host {

namespace {

std::vector<uint8_t> Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

// A caption of a fixed 280-byte field; `terminated` tells whether a zero byte ended it.
std::string Caption(const char* field, bool& terminated) {
    // The search stops at the end of the field, so a field without a zero byte yields all of its
    // characters and `terminated` is false.
    std::size_t n = strnlen(field, CaptionBytes);
    terminated = n < CaptionBytes;
    return std::string(field, n);
}

void CopyRange(const void* block, PropertyDeclaration& d) {
    RangeBlock range;
    // The kind alone decides how many bytes are read; a different size word is noted but does not
    // change the copy.
    std::memcpy(&range, block, sizeof range);
    d.blockBytes = Bytes(block, sizeof range);
    d.rangeOne = range.one;
    d.rangeUpper = range.upper;
    d.rangeLower = range.lower;
    if (d.blockSize != static_cast<int32_t>(sizeof(RangeBlock)))
        d.problems.push_back("range block size word " + std::to_string(d.blockSize) + ", expected " +
                             std::to_string(sizeof(RangeBlock)));
}

void CopyList(const void* block, PropertyDeclaration& d) {
    ListBlock list;
    std::memcpy(&list, block, sizeof list);
    d.blockBytes = Bytes(block, sizeof list);
    d.listCount = list.count;
    if (d.blockSize != static_cast<int32_t>(sizeof(ListBlock)))
        d.problems.push_back("list block size word " + std::to_string(d.blockSize) + ", expected " +
                             std::to_string(sizeof(ListBlock)));
    // Checked before an item is read: a count of 4096 passes, while 4097 or -1 ends the copy with
    // the block's bytes and count kept but no items.
    if (list.count < 0 || list.count > MaxListItems) {
        d.problems.push_back("list item count " + std::to_string(list.count) + " out of range");
        return;
    }
    // An empty list may have a null item pointer; only a positive count needs items.
    if (list.count > 0 && list.items == nullptr) {
        d.problems.push_back("list block without items");
        return;
    }
    for (int32_t i = 0; i < list.count; ++i) {
        const ListItem& item = list.items[i];
        ListItemCopy copy;
        // These bytes include the value pointer itself, not what it points to; `value` below holds
        // that.
        copy.raw = Bytes(&item, sizeof item);
        bool terminated = false;
        copy.caption = Caption(item.caption, terminated);
        if (!terminated) d.problems.push_back("list item " + std::to_string(i) + " caption not terminated");
        copy.valuePointerNull = item.value == nullptr;
        if (item.value != nullptr)
            copy.value = *item.value;
        else
            d.problems.push_back("list item " + std::to_string(i) + " has no value");
        // An item with a problem is still added, so positions in `items` match those in the
        // effect's list.
        d.items.push_back(std::move(copy));
    }
}

void CopyLabelPair(const void* block, PropertyDeclaration& d) {
    LabelPairBlock pair;
    std::memcpy(&pair, block, sizeof pair);
    d.blockBytes = Bytes(block, sizeof pair);
    bool oneTerminated = false, zeroTerminated = false;
    d.labelOne = Caption(pair.captionOne, oneTerminated);
    d.labelZero = Caption(pair.captionZero, zeroTerminated);
    // One shared line, so the pair adds it once even when neither caption is terminated.
    if (!oneTerminated || !zeroTerminated) d.problems.push_back("label pair caption not terminated");
    if (d.blockSize != static_cast<int32_t>(sizeof(LabelPairBlock)))
        d.problems.push_back("label pair block size word " + std::to_string(d.blockSize) + ", expected " +
                             std::to_string(sizeof(LabelPairBlock)));
}

}  // namespace

PropertyDeclaration CopyDeclaration(int32_t settableArgument, const PropertyRecord* record) {
    PropertyDeclaration d;
    d.settableArgument = settableArgument;
    if (record == nullptr) {
        d.problems.push_back("declaration without a record");
        return d;
    }
    d.recordBytes = Bytes(record, sizeof *record);
    d.caption = Caption(record->caption, d.captionTerminated);
    if (!d.captionTerminated) d.problems.push_back("caption not terminated");
    d.settable = record->settable;
    d.valueType = record->valueType;
    d.valueSize = record->valueSize;
    d.index = record->index;
    // A record without a block is complete as it stands and counts as no problem.
    if (record->block == nullptr) return d;

    // Every block starts with its kind and size words; the rest depends on the kind.
    int32_t head[2];
    std::memcpy(head, record->block, sizeof head);
    d.hasBlock = true;
    d.blockKind = head[0];
    d.blockSize = head[1];
    switch (d.blockKind) {
        case BlockKindRange: CopyRange(record->block, d); break;
        case BlockKindList: CopyList(record->block, d); break;
        case BlockKindLabelPair: CopyLabelPair(record->block, d); break;
        default:
            // The length of an unknown kind cannot be told, so only the two head words are kept.
            d.blockBytes = Bytes(record->block, sizeof head);
            d.problems.push_back("unknown block kind " + std::to_string(d.blockKind));
            break;
    }
    return d;
}

}  // namespace kestrivox::host
