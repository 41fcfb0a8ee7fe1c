#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/SettingsRegistry.h"

namespace tarvok::platform {

// The registry as a Linux desktop answers the about box: the key of the system information
// tool exists below the local machine root, and its "PATH" value names the first of a few
// known system-information programs found on the search path; no other key exists.
class LinuxRegistry : public SettingsRegistry {
public:
    // Searches the environment's PATH, read at each query so that the answer follows the system.
    LinuxRegistry() = default;
    // Searches a fixed PATH-style list of folders instead.
    explicit LinuxRegistry(std::string searchPath) : searchPath_(std::move(searchPath)) {}

    bool open(RegistryRoot root, const std::string& keyName, std::uint32_t access,
              Handle& handle) override;
    bool query(Handle handle, const std::string& valueName, std::uint32_t& type,
               std::vector<char>& buffer, std::uint32_t& size) override;
    void close(Handle handle) override;

    // The programs looked for, in order of preference.
    static const std::vector<std::string>& candidates();
    // The first candidate that is an executable file in one of the folders; empty when none.
    static std::string findSysInfoProgram(const std::string& searchPath);

private:
    std::optional<std::string> searchPath_;
};

}  // namespace tarvok::platform
