// The real registry, through the wide functions of advapi32: names and texts in UTF-8 like every
// string of the core (the 8-bit functions would give the ANSI code page's spelling, which loses
// every character outside it). Built on Windows only.
#include <algorithm>
#include <string_view>

#include "os/SettingsRegistry.h"
#include "os/win32/Win32.h"

namespace tarvok::platform {

namespace {

bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

class WindowsRegistry : public SettingsRegistry {
public:
    bool open(RegistryRoot root, const std::string& keyName, std::uint32_t access,
              Handle& handle) override {
        // The root is a predefined handle whose 32-bit number is sign-extended on 64-bit builds.
        const auto rootKey = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(root));
        HKEY key = nullptr;
        const LONG status =
            ::RegOpenKeyExW(rootKey, win32::Widen(keyName).c_str(), 0, access, &key);
        handle = status == ERROR_SUCCESS ? reinterpret_cast<Handle>(key) : 0;
        return status == ERROR_SUCCESS;
    }

    bool query(Handle handle, const std::string& valueName, std::uint32_t& type,
               std::vector<char>& buffer, std::uint32_t& size) override {
        // A text that fits the buffer in UTF-8 takes at most as many UTF-16 units as bytes.
        std::vector<wchar_t> data(buffer.size());
        DWORD valueType = 0;
        auto length = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        if (::RegQueryValueExW(reinterpret_cast<HKEY>(handle), win32::Widen(valueName).c_str(),
                               nullptr, &valueType, reinterpret_cast<BYTE*>(data.data()),
                               &length) != ERROR_SUCCESS) {
            return false;
        }
        std::string bytes =
            IsText(valueType)
                ? win32::Narrow(std::wstring_view(data.data(), length / sizeof(wchar_t)))
                : std::string(reinterpret_cast<const char*>(data.data()), length);
        if (bytes.size() > buffer.size()) {
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
        type = valueType;
        size = static_cast<std::uint32_t>(bytes.size());
        return true;
    }

    void close(Handle handle) override {
        // Closing nothing is harmless; the API answers it with an error code we do not need.
        ::RegCloseKey(reinterpret_cast<HKEY>(handle));
    }
};

}  // namespace

SettingsRegistry& SystemRegistry() {
    static WindowsRegistry registry;
    return registry;
}

}  // namespace tarvok::platform
