// The message sink that only counts: what an effect told its host, per code
// and per property, and the rules every host holds an effect to, checked on
// each message without allocating or locking (so it can run inside Process
// under the allocation probe):
//   - a known message code (2, 3, 7, 9, 11, 27, 29, 129, 130, 131, 132);
//   - message 27 carries a record whose caption is terminated;
//   - messages 27 and 29 name a property index in range (when a property
//     count is set: an effect with its own panel may use any index);
//   - 131 and 132 pair up, never nested.
// The host adds the rules that need its own state (pin numbers against its
// pin table, settings it knows) through Note. The first problem is kept in
// words, and the latest one, for a recording host to copy.
#ifndef KESTRIVOX_HOST_MESSAGE_TALLY_H
#define KESTRIVOX_HOST_MESSAGE_TALLY_H

#include <array>
#include <cstdint>

#include "module/host/qz_effect.h"

namespace kestrivox::host {

// Property indices a count keeps a counter for.
inline constexpr int32_t MaxCountedProperties = 64;

// What the effect told the host, counted without allocation.
struct MessageCounts {
    std::array<uint32_t, 256> byCode{};                     // codes 0 to 255
    uint32_t otherCodes = 0;                                // codes outside 0 to 255
    std::array<uint32_t, MaxCountedProperties> changed{};   // message 29 per property index
    std::array<uint32_t, MaxCountedProperties> declared{};  // message 27 per property index
    uint32_t total = 0;
};

class MessageTally {
public:
    // 0: any property index is accepted (and counted when below MaxCountedProperties).
    explicit MessageTally(int32_t propertyCount = 0);

    // [the host's message function; no allocation, no lock] Counts one message
    // and checks the rules above; true when it broke one.
    bool Count(int32_t code, int32_t a, intptr_t b);
    // [no allocation] Records a problem the host found.
    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const MessageCounts& counts() const { return counts_; }
    void ClearCounts() { counts_ = MessageCounts{}; }
    uint32_t problemCount() const { return problemCount_; }
    const char* firstProblem() const { return firstProblem_; }
    const char* lastProblem() const { return lastProblem_; }
    void ClearProblems();
    bool insideDirectionChange() const { return directionDepth_ != 0; }

private:
    bool PropertyInRange(int32_t index) const;

    int32_t propertyCount_;
    MessageCounts counts_;
    uint32_t problemCount_ = 0;
    char firstProblem_[256] = {};
    char lastProblem_[256] = {};
    int32_t directionDepth_ = 0;
};

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_MESSAGE_TALLY_H
