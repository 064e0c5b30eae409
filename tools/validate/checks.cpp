// The list of checks, in the order they run: cheap structural checks first,
// then the stream, real-time, signal, thread and fault-injection checks.
#include "tools/validate/checks.h"

namespace kestrivox::validate {

// Returns the same table on each call; RunChecks walks the list it is given front to back, so a
// row's place is its place in the run. A function declared in checks.h but without a row is
// compiled and not reached from here. A new check therefore needs a declaration, a definition and
// a row, with a name of its own, because two rows with one name could not be told apart in the
// output.
const std::vector<CheckDefinition>& AllChecks() {
    // A function-local static is built on the first call, once even if threads race for it, and
    // lives until the program ends, so the returned reference stays valid.
    static const std::vector<CheckDefinition> checks = {
        {"module.description", "QZVORNDefProps and the name agree with the instance", CheckDescription},
        {"lifecycle.load_unload", "100 loads and unloads, no leak", CheckLoadUnload},
        {"lifecycle.library_reload", "the library opened and closed again with instances", CheckLibraryReload},
        {"operations.defaults", "every operation of the table with ordinary arguments", CheckDefaultOperations},
        {"operations.hostile_pins", "pin queries with impossible pins and directions", CheckHostilePins},
        {"operations.hostile_properties", "property indices and values beyond every limit", CheckHostileProperties},
        {"operations.frame_and_rate_changes", "frame-size and sample-rate changes, every flag",
         CheckFrameAndRateChanges},
        {"stream.frame_sizes", "every awkward frame size against the reference model", CheckFrameSizes},
        {"stream.random_sequences", "seeded random operation sequences against the reference model",
         CheckRandomSequences},
        {"stream.sweep_rate", "one sweep step per cycle of blocks, at every frame size", CheckSweepRate},
        {"realtime.process", "Process allocates nothing and takes no lock", CheckRealtimeProcess},
        {"signal.buffers", "the input is never written, no pin is written past or left unwritten", CheckBuffers},
        {"signal.silence", "silence in gives exact zeros out once flushed", CheckSilence},
        {"signal.subnormals", "normal-level input gives no subnormal output", CheckSubnormals},
        {"signal.nonfinite_recovery", "a burst of NaN or infinity does not stick", CheckNonFiniteRecovery},
        {"signal.first_call", "the first Process call may carry 0 frames, with or without Reset", CheckFirstCall},
        {"threads.foreign_thread", "Process from a thread other than the creating one", CheckForeignThread},
        {"threads.concurrent_instances", "instances on several threads equal the same instances in turn",
         CheckConcurrentInstances},
        {"threads.instance_isolation", "two instances with different settings do not disturb each other",
         CheckInstanceIsolation},
        {"faults.load_effect", "every allocation of LoadEffect fails once", CheckLoadFaults},
        {"faults.mic_count_change", "every allocation of a microphone-count change fails once", CheckMicCountFaults},
    };
    // Callers that want a subset have to copy rows; the copies stay usable, since the pointers in
    // a row lead to string literals and functions.
    return checks;
}

}  // namespace kestrivox::validate
