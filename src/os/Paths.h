#pragma once

// Splitting paths as the platform reads them, and the file names it can hold.

#include <string>
#include <string_view>
#include <vector>

namespace tarvok {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// How a path is read. Posix: "/" alone separates. Windows: "\" and "/" both separate, and a
// root ("C:", "C:\", "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\") is never part of a
// file name.
enum class PathStyle { Posix, Windows };
#ifdef _WIN32
inline constexpr PathStyle kPlatformPathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kPlatformPathStyle = PathStyle::Posix;
#endif

// Whether the character separates names in a path of this style.
constexpr bool IsPathSeparator(char c, PathStyle style = kPlatformPathStyle) {
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

// The folder and a name (or a relative path) below it, with one separator between them: none is
// added after an empty folder or one that ends with a separator ("/", "C:\").
std::string JoinedPath(std::string_view folder, std::string_view name);

// Whether the path is a drive and nothing else ("C:", Windows only): the drive's current folder,
// which "C:\x" would leave for its root.
bool IsDriveAlone(std::string_view path);

// Everything after the folder part (the whole path when there is none).
std::string FileNameOf(std::string_view path, PathStyle style = kPlatformPathStyle);
// The folder part: everything up to and including the last separator, or the root (empty when
// there is neither). FolderOf(p) + FileNameOf(p) is always p.
std::string FolderOf(std::string_view path, PathStyle style = kPlatformPathStyle);

// The names of a relative path ("A/b", on Windows "A\\b" too), empty ones (doubled
// separators) left out.
std::vector<std::string_view> NamesOfRelativePath(std::string_view relative);

// The same split at one separator alone, the other characters being ordinary ones.
std::string FileNameOf(std::string_view path, char separator);
std::string FolderOf(std::string_view path, char separator);

// Whether Windows can hold a file of this name (UTF-8, no folder part): not a device name (CON,
// PRN, AUX, NUL, COM1-9, LPT1-9, with any extension), none of < > : " | ? * \ / or a control
// character, and no final dot or space.
bool WindowsCanHoldName(std::string_view name);

// Whether the platform the program runs on can hold a file of this name; Linux holds any name
// the formats let through.
bool SystemCanHoldName(std::string_view name);

// A fresh hidden name in the folder of finalPath for an output not yet complete: ".tarvok-" and
// 12 random lower-case letters and digits (a name Windows and Linux alike hold as it is). The
// caller creates it exclusively and takes another when it stands already.
std::string HiddenTemporaryPath(std::string_view finalPath);

}  // namespace tarvok
