/*
 * Answers a registry-style query on Linux with the path of a system information program. open
 * grants a handle only for one key under kLocalMachine, query answers only the value PATH under
 * that handle by searching the search path, and close has nothing to free.
 */
#include "os/LinuxRegistry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tarvok::platform {

namespace {

constexpr SettingsRegistry::Handle kSysInfoHandle = 1;

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

const std::vector<std::string>& LinuxRegistry::candidates() {
    // Hardware and system overviews first; the task managers show less, but still the machine.
    static const std::vector<std::string> kPrograms = {
        "hardinfo2",           "hardinfo",          "kinfocenter",          "gnome-system-monitor",
        "mate-system-monitor", "xfce4-taskmanager", "plasma-systemmonitor", "ksysguard",
    };
    return kPrograms;
}

std::string LinuxRegistry::findSysInfoProgram(const std::string& searchPath) {
    // Candidates are the outer loop, so an earlier candidate in any folder wins over a later one
    // in an earlier folder: with PATH /usr/bin:/bin, both /usr/bin/hardinfo2 and /bin/hardinfo2
    // are tried before any hardinfo.
    for (const std::string& program : candidates()) {
        std::size_t start = 0;
        // The <= also visits the empty entry after a trailing colon, which is then skipped like
        // any other empty one.
        while (start <= searchPath.size()) {
            std::size_t end = searchPath.find(':', start);
            if (end == std::string::npos) {
                end = searchPath.size();
            }
            // An empty entry is the current folder, which is no place to pick a tool from.
            if (end > start) {
                std::string folder = searchPath.substr(start, end - start);
                if (folder.back() != '/') {
                    folder += '/';
                }
                if (IsExecutableFile(folder + program)) {
                    return folder + program;
                }
            }
            start = end + 1;
        }
    }
    return {};
}

bool LinuxRegistry::open(RegistryRoot root, const std::string& keyName, std::uint32_t /*access*/,
                         Handle& handle) {
    // The handle is zeroed before any refusal; the access argument is ignored.
    handle = 0;
    if (root != kLocalMachine || keyName != kSysInfoKey) {
        return false;
    }
    handle = kSysInfoHandle;
    return true;
}

bool LinuxRegistry::query(Handle handle, const std::string& valueName, std::uint32_t& type,
                          std::vector<char>& buffer, std::uint32_t& size) {
    if (handle != kSysInfoHandle || valueName != "PATH") {
        return false;
    }
    std::string searchPath;
    // A search path set on the object takes precedence over the environment; with neither, the
    // search is empty and the query fails.
    if (searchPath_) {
        searchPath = *searchPath_;
    } else if (const char* environment = std::getenv("PATH")) {
        searchPath = environment;
    }
    const std::string program = findSysInfoProgram(searchPath);
    if (program.empty()) {
        return false;
    }
    // Stored as the Windows registry stores text: with its final NUL.
    const std::size_t length = program.size() + 1;
    // The buffer is never resized: a program path that does not fit with its NUL fails the query,
    // and size and type are left untouched.
    if (length > buffer.size()) {
        return false;
    }
    std::memcpy(buffer.data(), program.c_str(), length);
    size = static_cast<std::uint32_t>(length);
    type = kTextValue;
    return true;
}

void LinuxRegistry::close(Handle /*handle*/) {}

SettingsRegistry& SystemRegistry() {
    static LinuxRegistry registry;
    return registry;
}

}  // namespace tarvok::platform
