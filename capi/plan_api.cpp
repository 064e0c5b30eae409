// The split plan of a host handle, as plain records and as text.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "capi/host_handle.h"
#include "capi/kestrivox_host_c.h"
#include "capi/last_error.h"

using kestrivox::capi::CurrentPlan;
using kestrivox::capi::Fail;
using kestrivox::capi::Guarded;

// Callers behind a foreign-function layer may restate this layout by hand, so a moved or resized
// field must stop the build. Four doubles and three int64 fields fill 56 bytes, and the four int32
// fields bring the size to 72.
static_assert(sizeof(KestrivoxPlan) == 72 && offsetof(KestrivoxPlan, split) == 56 &&
              offsetof(KestrivoxPlan, instances) == 68);
static_assert(sizeof(KestrivoxSubArray) == 48 && offsetof(KestrivoxSubArray, firstMic) == 32 &&
              offsetof(KestrivoxSubArray, arrayInstance) == 44);

namespace {

// Goes before CurrentPlan in each entry point, because CurrentPlan dereferences the handle's host
// without a check.
bool Live(const KestrivoxHost* host) { return host != nullptr && host->host && host->host->effect() != nullptr; }

}  // namespace

extern "C" {

int32_t kestrivox_plan(KestrivoxHost* host, KestrivoxPlan* plan) {
    return Guarded("plan", [&]() -> int32_t {
        if (!Live(host)) return Fail(KestrivoxErrArgument, "plan: no host handle");
        if (plan == nullptr) return Fail(KestrivoxErrArgument, "plan: no place for the plan");
        // The status is held rather than returned at once, so that a refused plan still hands its
        // figures to the caller. The plan is read only after this call, which may have just made
        // it again.
        int32_t status = CurrentPlan(*host, "plan");
        const kestrivox::host::SplitPlan& p = host->plan;
        KestrivoxPlan out{};
        out.delayStep = p.delayStep;
        out.largestDelay = p.largestDelay;
        out.largestRelativeDelay = p.largestRelativeDelay;
        out.expectedErrorDb = p.expectedErrorDb;
        out.extraLatency = p.extraLatency;
        out.delayLineSamples = p.delayLineSamples;
        // The count is unsigned; without the cap, one above INT64_MAX would come out negative.
        out.memoryBytes = static_cast<int64_t>(std::min<uint64_t>(p.memoryBytes, INT64_MAX));
        out.split = p.split ? 1 : 0;
        out.subArrays = static_cast<int32_t>(p.subArrays.size());
        out.micsPerSubArray = p.micsPerSubArray;
        out.instances = p.instances;
        *plan = out;
        return status;
    });
}

int32_t kestrivox_sub_array(KestrivoxHost* host, int32_t index, KestrivoxSubArray* subArray) {
    return Guarded("sub-array", [&]() -> int32_t {
        if (!Live(host)) return Fail(KestrivoxErrArgument, "sub-array: no host handle");
        if (subArray == nullptr) return Fail(KestrivoxErrArgument, "sub-array: no place for the sub-array");
        // The status is dropped on purpose: the sub-arrays of a refused plan can still be read, as
        // far as the plan lists them.
        CurrentPlan(*host, "sub-array");
        const auto& subs = host->plan.subArrays;
        if (index < 0 || static_cast<std::size_t>(index) >= subs.size())
            return Fail(KestrivoxErrArgument,
                        "sub-array: no sub-array " + std::to_string(index) + " of " + std::to_string(subs.size()));
        const kestrivox::host::SubArrayPlan& s = subs[static_cast<std::size_t>(index)];
        KestrivoxSubArray out{};
        out.firstDelay = s.firstDelay;
        out.fraction = s.fraction;
        out.wholeDelay = s.wholeDelay;
        out.lineDelay = s.lineDelay;
        out.firstMic = s.firstMic;
        out.micCount = s.micCount;
        out.fractionInstance = s.fractionInstance ? 1 : 0;
        out.arrayInstance = s.arrayInstance ? 1 : 0;
        *subArray = out;
        return KestrivoxOk;
    });
}

int32_t kestrivox_plan_text(KestrivoxHost* host, char* buffer, int32_t capacity) {
    // Guarded returns a status, not a length, so the length leaves through this captured variable.
    // It stays -1 when a check fails or an exception is caught.
    int32_t length = -1;
    Guarded("plan text", [&]() -> int32_t {
        if (!Live(host)) return Fail(KestrivoxErrArgument, "plan text: no host handle");
        if (capacity < 0 || (capacity > 0 && buffer == nullptr))
            return Fail(KestrivoxErrArgument, "plan text: no buffer of " + std::to_string(capacity) + " bytes");
        CurrentPlan(*host, "plan text");
        std::string text = kestrivox::host::DescribePlan(host->plan);
        if (host->planStatus != KestrivoxOk) text += "Refused:        " + host->planError + "\n";
        if (capacity > 0) {
            // One byte is kept for the terminator: a 100-byte text with capacity 64 copies 63
            // bytes, puts the zero at index 63 and still returns 100. Capacity 0 writes nothing,
            // so a null buffer can be used to ask for the length.
            std::size_t copied = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
            std::memcpy(buffer, text.data(), copied);
            buffer[copied] = '\0';
        }
        length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
        return KestrivoxOk;
    });
    return length;
}

}  // extern "C"
