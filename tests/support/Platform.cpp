#include "support/Platform.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdlib>

#include "os/Paths.h"

namespace fs = std::filesystem;

namespace tarvok::test {

fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string Native(std::string path) {
    std::replace(path.begin(), path.end(), '/', kPathSeparator);
    return path;
}

void MakeReadOnly(const std::string& path) {
    // On Windows this sets the read-only attribute.
    fs::permissions(PathOf(path),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

#ifdef _WIN32

namespace {

// FILETIME counts 100 ns steps from 1601.
constexpr std::int64_t kFileTimeOf1970 = 116444736000000000;

}  // namespace

void MakeHidden(const std::string& path) {
    const std::wstring wide = PathOf(path).wstring();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN)) << path;
}

bool SetTicks(const std::string& path, std::uint64_t ticks);

bool SetModifiedNs(const std::string& path, std::int64_t ns) {
    return SetTicks(path, static_cast<std::uint64_t>(kFileTimeOf1970 + ns / 100));
}

bool SetModifiedSeconds(const std::string& path, std::int64_t seconds) {
    return SetTicks(path, static_cast<std::uint64_t>(kFileTimeOf1970 + seconds * 10000000));
}

bool SetTicks(const std::string& path, std::uint64_t ticks) {
    const HANDLE file = ::CreateFileW(PathOf(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(ticks);
    written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    const bool ok = ::SetFileTime(file, nullptr, nullptr, &written) != 0;
    ::CloseHandle(file);
    return ok;
}

void SetEnvironment(const char* name, const char* value) {
    // Both the C runtime's copy, which getenv reads, and the one CreateProcessW hands down.
    ::_putenv_s(name, value != nullptr ? value : "");
    ::SetEnvironmentVariableA(name, value);
}

std::tm LocalTm(std::time_t t) {
    std::tm local{};
    ::localtime_s(&local, &t);
    return local;
}

long PeakMemoryKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

std::size_t NamelessFilesOpen() {
    return 0;
}

#else

void MakeHidden(const std::string& path) {
    EXPECT_EQ(FileNameOf(path).rfind('.', 0), 0u) << path;
}

bool SetModifiedNs(const std::string& path, std::int64_t ns) {
    const timespec times[2] = {{0, UTIME_OMIT}, {ns / 1000000000, ns % 1000000000}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool SetModifiedSeconds(const std::string& path, std::int64_t seconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

void SetEnvironment(const char* name, const char* value) {
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

std::tm LocalTm(std::time_t t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    return local;
}

long PeakMemoryKiB() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

std::size_t NamelessFilesOpen() {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0) {
            ++count;
        }
    }
    return count;
}

#endif

}  // namespace tarvok::test
