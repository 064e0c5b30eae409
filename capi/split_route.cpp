// Which route kestrivox_process takes: the handle's own effect when the array
// fits one instance, the split array when it does not. Planned again only
// after a setting changed, so steady processing neither plans nor allocates.
#include <string>

#include "capi/host_handle.h"
#include "capi/kestrivox_host_c.h"
#include "capi/last_error.h"

namespace kestrivox::capi {

int32_t CurrentPlan(KestrivoxHost& handle, const char* what) {
    if (handle.planDirty) {
        host::ReferenceHost& effect = *handle.host;
        host::ArrayGeometry geometry;
        geometry.mics = effect.GetPropertyInt(KestrivoxPropMicCount);
        geometry.spacing = effect.GetPropertyDouble(KestrivoxPropSpacing);
        geometry.directionDeg = effect.GetPropertyDouble(KestrivoxPropDirection);
        geometry.sweeping = effect.GetPropertyInt(KestrivoxPropSweep) != 0;
        geometry.rate = effect.sampleRate();
        geometry.frameSize = effect.frameSize();
        handle.split.reset();  // made again for the new plan when it is processed
        handle.planDirty = false;
        std::string error;
        host::PlanStatus status = host::PlanArray(geometry, host::DefaultMemoryLimit(), handle.plan, error);
        handle.planStatus = KestrivoxOk;
        handle.planError.clear();
        if (status == host::PlanStatus::Sweep || status == host::PlanStatus::Memory) {
            handle.planStatus = status == host::PlanStatus::Memory ? KestrivoxErrNoMemory : KestrivoxErrArgument;
            handle.planError = error;
        }
        // Settings with nothing to split (a negative sample rate) stay on the effect, as before.
        if (status == host::PlanStatus::BadGeometry) handle.plan.split = false;
    }
    if (handle.planStatus == KestrivoxOk) return KestrivoxOk;
    return Fail(handle.planStatus, std::string(what) + ": " + handle.planError);
}

int32_t CurrentRoute(KestrivoxHost& handle, const char* what) {
    if (int32_t status = CurrentPlan(handle, what); status != KestrivoxOk) return status;
    if (handle.plan.split && !handle.split) {
        const bool serial = handle.host->GetPropertyByte(KestrivoxPropLayout) == 1;
        std::string error;
        handle.split = host::SplitArray::Create(*handle.module, handle.plan, serial, error);
        if (!handle.split) {
            handle.planDirty = true;  // try again on the next call
            return Fail(KestrivoxErrModule, std::string(what) + ": " + error);
        }
        handle.effectStale = true;
    } else if (!handle.plan.split && handle.effectStale) {
        // The effect did not see the split array's stream: it starts a new one.
        handle.host->Reset();
        handle.effectStale = false;
    }
    return KestrivoxOk;
}

}  // namespace kestrivox::capi
