/*
 * Runs one effect through its declared properties: a constructor loads the module or shares a
 * sibling's, Start brings up a host for it, and from then on Apply writes requested values while
 * Read reports what the effect holds. Both find their properties by caption, so they depend on the
 * declarations that Start collects as its last step. Numbers travel as doubles and are converted
 * to the declared value type at the host's boundary.
 */
#include "tools/array_session.h"

#include <strings.h>

#include <cstdio>

#include "tools/cli_common.h"

namespace kestrivox::tools {

namespace {

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

}  // namespace

ArraySession::ArraySession(const ModuleChoice& module, int32_t frameSize, int32_t rate) {
    std::string error;
    std::unique_ptr<host::ModuleLibrary> library = host::ModuleLibrary::Open(module.path, error);
    if (library == nullptr) throw RuntimeError(error);
    // The module turns into a shared one here, so a sibling session can hold it too and it stays
    // loaded until the last holder lets go.
    module_ = std::move(library);
    modulePath_ = module.path;
    Start(frameSize, rate);
}

// Gets a host of its own; only the library and its path are taken over, not property values set on
// the sibling.
ArraySession::ArraySession(const ArraySession& sibling, int32_t frameSize, int32_t rate)
    : module_(sibling.module_), modulePath_(sibling.modulePath_) {
    Start(frameSize, rate);
}

ArraySession::~ArraySession() { host_.reset(); }  // the effect goes before the library

void ArraySession::Start(int32_t frameSize, int32_t rate) {
    host_ = std::make_unique<host::ReferenceHost>();
    // Both must be set before Load, because the effect may ask the host for them while it is being
    // created.
    host_->SetInitialFrameSize(frameSize);
    host_->SetInitialSampleRate(rate);
    std::string error;
    if (!host_->Load(*module_, error)) throw RuntimeError("module '" + modulePath_ + "': " + error);
    // The answers to message 11 already carried both; an effect that asked
    // for neither learns them here (both calls do nothing when unchanged).
    host_->SetFrameSize(frameSize);
    host_->SetSampleRate(rate);
    host_->DeclareProperties();
}

// The match is exact, case included, and the first of several equal captions wins. The reference
// points into the host's declarations, so it must not be kept beyond the session.
const host::PropertyDeclaration& ArraySession::Property(const std::string& caption) const {
    for (const auto& [index, declaration] : host_->declarations())
        if (declaration.caption == caption) return declaration;
    throw RuntimeError("module '" + modulePath_ + "' declares no property \"" + caption + "\"");
}

// An int32_t fits a double exactly, so a count arrives unchanged; a fraction written to an integer
// property is cut toward zero, 2.9 becoming 2.
void ArraySession::WriteNumber(const host::PropertyDeclaration& property, double value) {
    switch (property.valueType) {
        case PropertyTypeInt32: host_->SetPropertyInt(property.index, static_cast<int32_t>(value)); break;
        case PropertyTypeDouble: host_->SetPropertyDouble(property.index, value); break;
        case PropertyTypeFlag: host_->SetPropertyByte(property.index, static_cast<uint8_t>(value)); break;
        default:
            throw RuntimeError("property \"" + property.caption + "\" has value type " +
                               std::to_string(property.valueType) + ", which this tool cannot write");
    }
}

double ArraySession::ReadNumber(const host::PropertyDeclaration& property) {
    switch (property.valueType) {
        case PropertyTypeInt32: return host_->GetPropertyInt(property.index);
        case PropertyTypeDouble: return host_->GetPropertyDouble(property.index);
        case PropertyTypeFlag: return host_->GetPropertyByte(property.index);
        default: return 0.0;
    }
}

// Looks up all six captions, so an effect that lacks one makes this throw, and Apply too, since it
// ends here.
ArrayState ArraySession::Read() {
    ArrayState state;
    state.mics = static_cast<int32_t>(ReadNumber(Property(CaptionMics)));
    state.spacing = ReadNumber(Property(CaptionSpacing));
    state.direction = ReadNumber(Property(CaptionDirection));
    state.aliasDistance = ReadNumber(Property(CaptionAliasDistance));
    const host::PropertyDeclaration& layout = Property(CaptionLayout);
    // Which flag value means serial depends on the label for zero: with "Serial" there it is 0,
    // with other text it is 1.
    int32_t serialFlag = strcasecmp(layout.labelZero.c_str(), "Serial") == 0 ? 0 : 1;
    state.serial = static_cast<int32_t>(ReadNumber(layout)) == serialFlag;
    const host::PropertyDeclaration& sweep = Property(CaptionSweep);
    state.sweepValue = static_cast<int32_t>(ReadNumber(sweep));
    // Stands when no list item carries the value, giving for instance "value 7".
    state.sweepName = "value " + std::to_string(state.sweepValue);
    for (const host::ListItemCopy& item : sweep.items)
        if (item.value == state.sweepValue) state.sweepName = item.caption;
    return state;
}

ArrayState ArraySession::Apply(const ArrayRequest& request, bool warn) {
    // Numbers the effect may clamp: write, read back, and say what it kept.
    auto writeChecked = [&](const char* caption, double wanted, const char* option, const char* unit) {
        // The comparison is exact: if 100 is written and 64 comes back, the warning names both.
        const host::PropertyDeclaration& property = Property(caption);
        WriteNumber(property, wanted);
        double kept = ReadNumber(property);
        if (warn && kept != wanted)
            Warn(std::string(option) + " " + Number(wanted) + unit + " is outside what the effect accepts; it uses " +
                 Number(kept) + unit);
    };

    if (request.serial) {
        const host::PropertyDeclaration& layout = Property(CaptionLayout);
        int32_t serialFlag = strcasecmp(layout.labelZero.c_str(), "Serial") == 0 ? 0 : 1;
        WriteNumber(layout, *request.serial ? serialFlag : 1 - serialFlag);
    }
    if (request.mics) writeChecked(CaptionMics, *request.mics, "--mics", "");
    if (request.spacing) writeChecked(CaptionSpacing, *request.spacing, "--spacing", " m");
    if (request.direction) writeChecked(CaptionDirection, *request.direction, "--direction", " degrees");
    if (request.sweep) {
        // The list's items carry the values; the host passes back the chosen item's.
        const host::PropertyDeclaration& sweep = Property(CaptionSweep);
        // The loop runs on after a match because the error message needs the full list of names.
        const host::ListItemCopy* chosen = nullptr;
        std::string names;
        for (const host::ListItemCopy& item : sweep.items) {
            if (strcasecmp(item.caption.c_str(), request.sweep->c_str()) == 0) chosen = &item;
            names += (names.empty() ? "" : ", ") + item.caption;
        }
        if (chosen == nullptr)
            throw UsageError("--sweep " + *request.sweep + " is not one of the effect's choices (" + names + ")");
        WriteNumber(sweep, chosen->value);
    }
    return Read();
}

}  // namespace kestrivox::tools
