// The effect module loaded in a reference host and worked through its
// property panel: properties found by caption in the declarations, values
// written with the declared type and read back to see what the effect kept.
#ifndef KESTRIVOX_TOOLS_ARRAY_SESSION_H
#define KESTRIVOX_TOOLS_ARRAY_SESSION_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/effect_captions.h"
#include "host/module_library.h"
#include "host/reference_host.h"
#include "tools/module_locator.h"

namespace kestrivox::tools {

// Captions of the properties the tool drives.
using host::CaptionAliasDistance;
using host::CaptionDirection;
using host::CaptionLayout;
using host::CaptionMics;
using host::CaptionSpacing;
using host::CaptionSweep;

// What the user asked for; unset fields keep the effect's defaults.
struct ArrayRequest {
    std::optional<int32_t> mics;
    std::optional<double> spacing;     // metres
    std::optional<double> direction;   // degrees
    std::optional<std::string> sweep;  // caption of a list item: none, slow, medium, fast
    std::optional<bool> serial;
};

// What the effect holds after the request, read back through GetProperty.
struct ArrayState {
    int32_t mics = 0;
    double spacing = 0.0;
    double direction = 0.0;
    int32_t sweepValue = 0;
    std::string sweepName;
    bool serial = false;
    double aliasDistance = 0.0;
};

class ArraySession {
public:
    // Loads the module (RuntimeError with the loader's message on failure),
    // creates an effect whose host answers `frameSize` and `rate`, tells it
    // both again through FrameSizeChanged / SampleRateChanged, and collects
    // its property declarations.
    ArraySession(const ModuleChoice& module, int32_t frameSize, int32_t rate);
    // A second effect from the same loaded module.
    ArraySession(const ArraySession& sibling, int32_t frameSize, int32_t rate);
    ~ArraySession();

    // Writes the requested values (layout, count, spacing, direction, sweep, in
    // that order). With `warn`, every value the effect changed is reported.
    ArrayState Apply(const ArrayRequest& request, bool warn);
    ArrayState Read();

    host::ReferenceHost& host() { return *host_; }
    const host::ModuleLibrary& module() const { return *module_; }
    const std::string& modulePath() const { return modulePath_; }
    // The declaration with this caption; RuntimeError when the effect declares none.
    const host::PropertyDeclaration& Property(const std::string& caption) const;

private:
    void Start(int32_t frameSize, int32_t rate);
    void WriteNumber(const host::PropertyDeclaration& property, double value);
    double ReadNumber(const host::PropertyDeclaration& property);

    std::shared_ptr<host::ModuleLibrary> module_;
    std::string modulePath_;
    std::unique_ptr<host::ReferenceHost> host_;
};

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_ARRAY_SESSION_H
