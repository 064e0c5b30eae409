/*
 * Counts each message, checks it against the rules and keeps the first and latest problem as text
 * in fixed buffers. Count reports a broken rule through Note, then compares problemCount_ with its
 * earlier value to produce its result. The direction depth carries over between messages, so they
 * must be passed in the order sent.
 */
#include "host/message_tally.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kestrivox::host {

MessageTally::MessageTally(int32_t propertyCount) : propertyCount_(propertyCount) {}

// directionDepth_ and the counts are kept, so a direction change still open stays open.
void MessageTally::ClearProblems() {
    problemCount_ = 0;
    firstProblem_[0] = '\0';
    lastProblem_[0] = '\0';
}

void MessageTally::Note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(lastProblem_, sizeof lastProblem_, format, args);
    va_end(args);
    // Both buffers are 256 bytes, so the whole copy fits; longer text was already cut to 255
    // characters and a terminator.
    if (problemCount_++ == 0) std::memcpy(firstProblem_, lastProblem_, sizeof firstProblem_);
}

bool MessageTally::PropertyInRange(int32_t index) const {
    return propertyCount_ > 0 ? index >= 0 && index < propertyCount_ : true;
}

bool MessageTally::Count(int32_t code, int32_t a, intptr_t b) {
    const uint32_t before = problemCount_;
    ++counts_.total;
    if (code >= 0 && code < 256)
        ++counts_.byCode[static_cast<std::size_t>(code)];
    else
        ++counts_.otherCodes;
    switch (code) {
        case MsgDeclareProperty: {
            if (b == 0) {
                Note("message 27 carries no record");
                break;
            }
            PropertyRecord record;
            std::memcpy(&record, reinterpret_cast<const void*>(b), sizeof record);
            // With no property count set, index 70 is accepted but has no counter, since only 0 to
            // 63 do.
            if (!PropertyInRange(record.index))
                Note("message 27 declares property %d", record.index);
            else if (record.index >= 0 && record.index < MaxCountedProperties)
                ++counts_.declared[static_cast<std::size_t>(record.index)];
            // Only the index goes into the text, because %s could read past an unterminated
            // caption.
            if (std::memchr(record.caption, 0, CaptionBytes) == nullptr)
                Note("message 27: caption of property %d is not terminated", record.index);
            break;
        }
        case MsgPropertyChanged:
            if (!PropertyInRange(a))
                Note("message 29 names property %d", a);
            else if (a >= 0 && a < MaxCountedProperties)
                ++counts_.changed[static_cast<std::size_t>(a)];
            break;
        case MsgDirectionBegin:
            // The depth grows even after the note, so 131, 131, 132, 132 gives one problem and
            // ends at 0.
            if (directionDepth_ != 0) Note("message 131 inside a direction change");
            ++directionDepth_;
            break;
        case MsgDirectionEnd:
            if (directionDepth_ == 0)
                Note("message 132 without 131");
            else
                --directionDepth_;
            break;
        case MsgSetInputPins:
        case MsgSetOutputPins:
        case MsgSetOutputPinInfo:
        case MsgGetOutputPinInfo:
        case MsgGetSetting:
        case MsgKeepInputPins:
        case MsgKeepOutputPins: break;
        default: Note("unknown message code %d (%d, %lld)", code, a, static_cast<long long>(b)); break;
    }
    return problemCount_ != before;
}

}  // namespace kestrivox::host
