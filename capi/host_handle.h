// What a KestrivoxHost handle holds: the opened module and the reference host
// that drives its one effect.
#ifndef KESTRIVOX_CAPI_HOST_HANDLE_H
#define KESTRIVOX_CAPI_HOST_HANDLE_H

#include <limits>
#include <memory>
#include <string>

#include "host/module_library.h"
#include "host/reference_host.h"
#include "host/split_array.h"
#include "host/split_plan.h"

struct KestrivoxHost {
    // The host goes first on destruction: the effect is unloaded before dlclose.
    std::unique_ptr<kestrivox::host::ModuleLibrary> module;
    std::unique_ptr<kestrivox::host::ReferenceHost> host;
    // The direction pin's value after the last Process call (NaN before the first), kept here because
    // the pin buffers are re-made when the pins change.
    double lastDirection = std::numeric_limits<double>::quiet_NaN();
    // The plan for the current settings, made again after a setting changed (planDirty). When the array
    // does not fit one instance, `split` runs it; it goes before the module on destruction.
    bool planDirty = true;
    int32_t planStatus = 0;  // KestrivoxOk, or why the plan was refused (planError)
    std::string planError;
    kestrivox::host::SplitPlan plan;
    std::unique_ptr<kestrivox::host::SplitArray> split;
    bool effectStale = false;  // the split array ran the stream since the effect last saw it
};

namespace kestrivox::capi {
std::string DefaultModulePath();
// Plans the handle's settings if they changed since the last plan, making or dropping its split array.
// KestrivoxOk, or the refusal's status with the message recorded (prefixed with `what`).
int32_t CurrentPlan(KestrivoxHost& handle, const char* what);
// CurrentPlan, then the route kestrivox_process takes: the split array made when the plan needs one.
int32_t CurrentRoute(KestrivoxHost& handle, const char* what);
}  // namespace kestrivox::capi

#endif  // KESTRIVOX_CAPI_HOST_HANDLE_H
