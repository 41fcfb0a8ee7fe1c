// The real registry, through the 8-bit (ANSI) functions of advapi32. Built on Windows only.
#include <windows.h>

#include "os/SettingsRegistry.h"

namespace tarvok::platform {

namespace {

class WindowsRegistry : public SettingsRegistry {
public:
    bool open(RegistryRoot root, const std::string& keyName, std::uint32_t access,
              Handle& handle) override {
        // The root is a predefined handle whose 32-bit number is sign-extended on 64-bit builds.
        const auto rootKey = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(root));
        HKEY key = nullptr;
        const LONG status = ::RegOpenKeyExA(rootKey, keyName.c_str(), 0, access, &key);
        handle = status == ERROR_SUCCESS ? reinterpret_cast<Handle>(key) : 0;
        return status == ERROR_SUCCESS;
    }

    bool query(Handle handle, const std::string& valueName, std::uint32_t& type,
               std::vector<char>& buffer, std::uint32_t& size) override {
        DWORD valueType = 0;
        DWORD length = static_cast<DWORD>(buffer.size());
        const LONG status =
            ::RegQueryValueExA(reinterpret_cast<HKEY>(handle), valueName.c_str(), nullptr,
                               &valueType, reinterpret_cast<BYTE*>(buffer.data()), &length);
        if (status != ERROR_SUCCESS)
            return false;
        type = valueType;
        size = length;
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
