#include "os/GetKeyValue.h"

#include <cstdio>

namespace tarvok::platform {

namespace {

constexpr std::uint32_t kBufferSize = 1024;

// The data's bytes from the last to the first, two hexadecimal digits each: for the registry's
// little-endian numbers that reads as the value itself, zero-padded to eight digits.
std::string NumberText(const std::string& data) {
    std::string text = "&h";
    for (auto it = data.rbegin(); it != data.rend(); ++it) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(*it));
        text += digits;
    }
    return text;
}

}  // namespace

bool GetKeyValue(SettingsRegistry& registry, RegistryRoot KeyRoot, const std::string& KeyName,
                 const std::string& SubKeyRef, std::string& KeyVal) {
    SettingsRegistry::Handle handle = 0;
    bool result = false;
    if (!registry.open(KeyRoot, KeyName, kKeyAccess, handle)) {
        KeyVal.clear();
    } else {
        std::vector<char> buffer(kBufferSize, '\0');
        std::uint32_t size = kBufferSize;
        std::uint32_t type = 0;
        if (!registry.query(handle, SubKeyRef, type, buffer, size) || size > kBufferSize) {
            KeyVal.clear();
        } else {
            const std::string raw(buffer.data(), size);
            std::string text = raw;
            if (!text.empty() && text.back() == '\0') {
                text.pop_back();
            }
            if (type == kTextValue) {
                KeyVal = text;
            } else if (type == kNumberValue) {
                // From all four bytes: a number's high byte is often a NUL that is no terminator.
                KeyVal = NumberText(raw);
            }
            result = true;
        }
    }
    // Also after a failed opening: the handle is then 0, which every implementation accepts.
    registry.close(handle);
    return result;
}

}  // namespace tarvok::platform
