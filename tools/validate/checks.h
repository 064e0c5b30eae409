// The validator's checks, one function each (grouped in checks_*.cpp).
#ifndef KESTRIVOX_TOOLS_VALIDATE_CHECKS_H
#define KESTRIVOX_TOOLS_VALIDATE_CHECKS_H

#include "tools/validate/check_context.h"

namespace kestrivox::validate {

// The signature is the one CheckDefinition::run stores. A check returns nothing, so its result
// reaches the runner through the context: Fail for a defect, Summary for the line of a pass, a
// plain return to stop.
void CheckDescription(CheckContext& context);
void CheckLoadUnload(CheckContext& context);
void CheckLibraryReload(CheckContext& context);
void CheckDefaultOperations(CheckContext& context);
void CheckHostilePins(CheckContext& context);
void CheckHostileProperties(CheckContext& context);
void CheckFrameAndRateChanges(CheckContext& context);
void CheckFrameSizes(CheckContext& context);
void CheckRandomSequences(CheckContext& context);
void CheckSweepRate(CheckContext& context);
void CheckRealtimeProcess(CheckContext& context);
void CheckBuffers(CheckContext& context);
void CheckSilence(CheckContext& context);
void CheckSubnormals(CheckContext& context);
void CheckNonFiniteRecovery(CheckContext& context);
void CheckFirstCall(CheckContext& context);
void CheckForeignThread(CheckContext& context);
void CheckConcurrentInstances(CheckContext& context);
void CheckInstanceIsolation(CheckContext& context);
// Needs an active allocation probe; without one it returns at once with a summary and counts as
// passed.
void CheckLoadFaults(CheckContext& context);
void CheckMicCountFaults(CheckContext& context);

}  // namespace kestrivox::validate

#endif  // KESTRIVOX_TOOLS_VALIDATE_CHECKS_H
