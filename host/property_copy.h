// Copying a property declaration (message 27) while the effect's temporaries
// are still alive.
#ifndef KESTRIVOX_HOST_PROPERTY_COPY_H
#define KESTRIVOX_HOST_PROPERTY_COPY_H

#include <cstdint>

#include "host/message_log.h"
#include "module/host/qz_effect.h"

namespace kestrivox::host {

// Most list items a declaration may carry; a larger count is reported, not copied.
inline constexpr int32_t MaxListItems = 4096;

// Copies `record`, its block (by kind) and the block's items with the values
// they point to. Anything malformed is listed in `problems`; a null record gives
// a declaration with index -1 and one problem.
PropertyDeclaration CopyDeclaration(int32_t settableArgument, const PropertyRecord* record);

}  // namespace kestrivox::host

#endif  // KESTRIVOX_HOST_PROPERTY_COPY_H
