/*
 * Splits paths into a folder part and a name as POSIX or Windows reads them, joins them, and
 * judges whether Windows can hold a name. For the Windows style, NameStart takes whichever comes
 * later: the position after the last separator, or the end of the root that WindowsRootLength
 * measures. A drive, share or device prefix therefore always stays in the folder part.
 * HiddenTemporaryPath builds on FolderOf in the platform's style, so the temporary lands beside
 * the final file.
 */
#include "os/Paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <random>

namespace tarvok {

namespace {

bool IsWindowsSeparator(char c) {
    return IsPathSeparator(c, PathStyle::Windows);
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The end of the component that starts at `from`, with its separator when one follows.
std::size_t AfterComponent(std::string_view path, std::size_t from) {
    while (from < path.size() && !IsWindowsSeparator(path[from])) {
        ++from;
    }
    // The separator after the component counts as part of the root. At the end of the path there
    // is none, so "\\srv" yields 5.
    return from < path.size() ? from + 1 : from;
}

// "X:" with the separator after it, if any; 0 when the path does not start with a drive.
std::size_t DriveRootLength(std::string_view path) {
    if (path.size() < 2 || !IsDriveLetter(path[0]) || path[1] != ':') {
        return 0;
    }
    // "C:x" gives 2, a path relative to the drive's current folder. "C:\x" gives 3.
    return path.size() > 2 && IsWindowsSeparator(path[2]) ? 3 : 2;
}

bool StartsWithPrefix(std::string_view path, std::string_view prefix) {
    if (path.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char want = prefix[i];
        const char have = path[i];
        // Letters in `prefix` must be upper case, because each path character is upper-cased
        // before comparing. A backslash in `prefix` also matches "/", so "unc/" passes for "UNC\".
        const bool same = want == '\\' ? IsWindowsSeparator(have)
                                       : std::toupper(static_cast<unsigned char>(have)) == want;
        if (!same) {
            return false;
        }
    }
    return true;
}

// The length of the root of a Windows path: a drive, a share, or either behind the "\\?\" or
// "\\.\" prefix; 0 for a relative path or one that starts at the current drive's root.
std::size_t WindowsRootLength(std::string_view path) {
    const bool twoSeparators =
        path.size() >= 2 && IsWindowsSeparator(path[0]) && IsWindowsSeparator(path[1]);
    if (!twoSeparators) {
        return DriveRootLength(path);
    }
    const bool devicePrefix =
        path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsWindowsSeparator(path[3]);
    // Example "\\srv\share\x": AfterComponent(path, 2) stops at the separator at 5 and returns 6.
    // The second call returns 12, so the root is "\\srv\share\".
    if (!devicePrefix) {
        // \\server\share\ : the server and the share are both part of the root.
        return AfterComponent(path, AfterComponent(path, 2));
    }
    constexpr std::size_t kPrefix = 4;
    const std::string_view rest = path.substr(kPrefix);
    if (StartsWithPrefix(rest, "UNC\\")) {
        // "\\?\UNC\srv\share\x": the server is searched from 8, and the root ends after "share\".
        return AfterComponent(path, AfterComponent(path, kPrefix + 4));
    }
    // "\\?\C:\x": the drive root of "C:\x" is 3, so the root is 7.
    if (const std::size_t drive = DriveRootLength(rest); drive > 0) {
        return kPrefix + drive;
    }
    // Any other device path keeps its first component in the root. For "\\.\pipe\x" that gives 9.
    return AfterComponent(path, kPrefix);
}

std::size_t NameStart(std::string_view path, PathStyle style) {
    if (style == PathStyle::Posix) {
        const auto p = path.rfind('/');
        return p == std::string_view::npos ? 0 : p + 1;
    }
    const auto p = path.find_last_of("\\/");
    const std::size_t afterSeparator = p == std::string_view::npos ? 0 : p + 1;
    // The max keeps separators inside the root from splitting it. "\\srv\share" has its last
    // separator at 5, but the root spans all 11 characters, so the name is empty. "C:x" has no
    // separator, and its root of 2 leaves the name "x".
    return std::max(afterSeparator, WindowsRootLength(path));
}

std::size_t AfterLastSeparator(std::string_view path, char separator) {
    const auto p = path.rfind(separator);
    return p == std::string_view::npos ? 0 : p + 1;
}

bool IsDeviceName(std::string_view name) {
    // The part before the first dot counts, whatever follows: "aux.txt.tvk" is AUX.
    std::string base(name.substr(0, name.find('.')));
    // Windows also ignores spaces before the dot: "nul .txt" is NUL.
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end()) {
        return true;
    }
    // Only a single digit 1 to 9 counts: "COM0" and "COM10" are ordinary names.
    const bool numbered = base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT"));
    return numbered && base[3] >= '1' && base[3] <= '9';
}

bool HasForbiddenCharacter(std::string_view name) {
    // Both separators are forbidden, so a name with a folder part is refused too. Control
    // characters are bytes below 0x20.
    constexpr std::string_view kForbidden = "<>:\"|?*\\/";
    return std::any_of(name.begin(), name.end(), [&](char c) {
        return static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos;
    });
}

}  // namespace

std::string JoinedPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder gets no separator, so joining "" and "x" gives "x", not "/x". On Windows a
    // folder ending in "/" counts as ending in a separator.
    if (!path.empty() && !IsPathSeparator(path.back())) {
        path += kPathSeparator;
    }
    path += name;
    return path;
}

bool IsDriveAlone(std::string_view path) {
    return kPlatformPathStyle == PathStyle::Windows && path.size() == 2 && IsDriveLetter(path[0]) &&
           path[1] == ':';
}

std::string FileNameOf(std::string_view path, PathStyle style) {
    return std::string(path.substr(NameStart(path, style)));
}

std::string FolderOf(std::string_view path, PathStyle style) {
    return std::string(path.substr(0, NameStart(path, style)));
}

std::string FileNameOf(std::string_view path, char separator) {
    return std::string(path.substr(AfterLastSeparator(path, separator)));
}

std::string FolderOf(std::string_view path, char separator) {
    return std::string(path.substr(0, AfterLastSeparator(path, separator)));
}

bool WindowsCanHoldName(std::string_view name) {
    // "." and ".." name the folder itself and its parent, never a file.
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    if (name.back() == '.' || name.back() == ' ') {
        return false;
    }
    return !HasForbiddenCharacter(name) && !IsDeviceName(name);
}

bool SystemCanHoldName([[maybe_unused]] std::string_view name) {
#ifdef _WIN32
    return WindowsCanHoldName(name);
#else
    return true;
#endif
}

std::string HiddenTemporaryPath(std::string_view finalPath) {
    static std::random_device source;
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string path = FolderOf(finalPath) + ".tarvok-";
    for (int i = 0; i < 12; ++i) {
        // sizeof kLetters counts the terminating null, so subtracting one picks among the 36
        // letters and digits only.
        path += kLetters[source() % (sizeof kLetters - 1)];
    }
    return path;
}

std::vector<std::string_view> NamesOfRelativePath(std::string_view relative) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && !IsPathSeparator(relative[end])) {
            ++end;
        }
        if (end > start) {
            names.push_back(relative.substr(start, end - start));
        }
        // Skipping one past `end` steps over the separator. A doubled separator makes an empty
        // span, which is left out, so "a//b" gives "a" and "b".
        start = end + 1;
    }
    return names;
}

}  // namespace tarvok
