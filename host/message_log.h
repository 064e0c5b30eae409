// The reference host's record of every message an effect sent, in order, with
// copies of the records the messages pointed to (taken during the call).
#ifndef KESTRIVOX_HOST_MESSAGE_LOG_H
#define KESTRIVOX_HOST_MESSAGE_LOG_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "module/host/qz_effect.h"

namespace kestrivox::host {

// One list item of a ListBlock, copied with the int32 its value pointer names.
struct ListItemCopy {
    std::string caption;
    int32_t value = 0;
    bool valuePointerNull = false;
    std::vector<uint8_t> raw;  // sizeof(ListItem) bytes as received
};

// A property declaration (message 27), copied during the call: the record, its
// block by kind and the block's items, as raw bytes and as decoded fields.
struct PropertyDeclaration {
    int32_t settableArgument = 0;      // the message's a
    std::vector<uint8_t> recordBytes;  // sizeof(PropertyRecord) bytes
    std::string caption;
    bool captionTerminated = false;  // a zero byte within the 280 caption bytes
    uint8_t settable = 0;
    int32_t valueType = 0;
    int32_t valueSize = 0;
    int32_t index = -1;

    bool hasBlock = false;
    int32_t blockKind = 0;
    int32_t blockSize = 0;            // the block's own size word
    std::vector<uint8_t> blockBytes;  // the block as received (its known size for the kind)

    // BlockKindRange
    uint8_t rangeOne = 0;
    double rangeUpper = 0.0;
    double rangeLower = 0.0;
    // BlockKindList
    int32_t listCount = 0;
    std::vector<ListItemCopy> items;
    // BlockKindLabelPair
    std::string labelOne;   // caption of the flag value 1
    std::string labelZero;  // caption of the flag value 0

    // What the host found malformed while copying, one line each (empty: none).
    std::vector<std::string> problems;
};

// One message as the host received it.
struct LoggedMessage {
    int32_t code = 0;
    int32_t a = 0;
    intptr_t b = 0;
    std::optional<PinInfo> pin;                   // 7: the record adopted; 9: the record after the host filled it
    std::optional<PropertyDeclaration> property;  // 27
};

using MessageLog = std::vector<LoggedMessage>;

// The codes of `log` in order, for compact sequence assertions.
inline std::vector<int32_t> MessageCodes(const MessageLog& log) {
    std::vector<int32_t> codes;
    codes.reserve(log.size());
    for (const LoggedMessage& m : log) codes.push_back(m.code);
    return codes;
}

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_MESSAGE_LOG_H
