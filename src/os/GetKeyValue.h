#pragma once

#include <string>

#include "os/SettingsRegistry.h"

namespace tarvok::platform {

// The access mask the about box opens its keys with: read rights plus every key-specific right
// (query, set, create, enumerate, notify, link).
inline constexpr std::uint32_t kKeyAccess = 0x2003F;

// Reads one value: a text value as it is stored without a final NUL, a 32-bit number as "&h" and
// eight hexadecimal digits, any other type leaves KeyVal as it was. False (and KeyVal empty) when
// the key cannot be opened or the value is missing or longer than 1024 bytes.
bool GetKeyValue(SettingsRegistry& registry, RegistryRoot KeyRoot, const std::string& KeyName,
                 const std::string& SubKeyRef, std::string& KeyVal);

}  // namespace tarvok::platform
