/*
 * Turns captions into property indices by scanning the host's declarations, accepting a match only
 * when its value type is the expected one.
 */
#include "lv2/effect_panel.h"

namespace kestrivox::lv2 {

namespace {

bool Find(const host::ReferenceHost& host, const char* caption, int32_t valueType, int32_t& index, std::string& error) {
    for (const auto& [declared, declaration] : host.declarations())
        if (declaration.caption == caption) {
            // The first declaration with this caption decides: a wrong type fails at once, and
            // `index` keeps its old value.
            if (declaration.valueType != valueType) {
                error = std::string("property \"") + caption + "\" has value type " +
                        std::to_string(declaration.valueType) + ", expected " + std::to_string(valueType);
                return false;
            }
            index = declared;
            return true;
        }
    error = std::string("the effect declares no property \"") + caption + "\"";
    return false;
}

}  // namespace

bool FindPanel(const host::ReferenceHost& host, EffectPanel& panel, std::string& error) {
    // The chain stops at the first failure, so `error` describes that property and the fields
    // before it are already set.
    return Find(host, CaptionMics, PropertyTypeInt32, panel.mics, error) &&
           Find(host, CaptionDirection, PropertyTypeDouble, panel.direction, error) &&
           Find(host, CaptionSpacing, PropertyTypeDouble, panel.spacing, error) &&
           Find(host, CaptionAliasDistance, PropertyTypeDouble, panel.alias, error) &&
           Find(host, CaptionSweep, PropertyTypeInt32, panel.sweep, error);
}

}  // namespace kestrivox::lv2
