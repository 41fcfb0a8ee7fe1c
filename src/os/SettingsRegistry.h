#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvok::platform {

// A 32-bit registry root handle, as the Windows API numbers them.
using RegistryRoot = std::int32_t;
inline constexpr RegistryRoot kLocalMachine = static_cast<RegistryRoot>(0x80000002u);

// The key whose PATH value names the system information tool.
inline constexpr const char* kSysInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";

// Value types of the registry that the about box tells apart.
inline constexpr std::uint32_t kTextValue = 1;    // REG_SZ
inline constexpr std::uint32_t kNumberValue = 4;  // REG_DWORD

// The three registry calls the about box needs, shaped like the Windows API so that the rules
// built on them are the same on every platform: an open that can fail, a query into a buffer of
// fixed size that fails when the data does not fit, and a close that accepts a handle that was
// never opened.
class SettingsRegistry {
public:
    using Handle = std::uintptr_t;  // 0: no key open

    virtual ~SettingsRegistry() = default;

    // True and a handle when the key below the root could be opened with the access mask.
    virtual bool open(RegistryRoot root, const std::string& keyName, std::uint32_t access,
                      Handle& handle) = 0;
    // Reads a value into `buffer` (its size is the room available). True, the value's type and
    // the length of its data in `size` when it exists and fits.
    virtual bool query(Handle handle, const std::string& valueName, std::uint32_t& type,
                       std::vector<char>& buffer, std::uint32_t& size) = 0;
    virtual void close(Handle handle) = 0;
};

// The registry of the platform the program runs on.
SettingsRegistry& SystemRegistry();

}  // namespace tarvok::platform
