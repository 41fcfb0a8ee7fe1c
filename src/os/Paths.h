#pragma once

// Splitting paths at the platform's separator.

#include <string>
#include <string_view>

namespace tarvok {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Everything after the last separator (the whole path when there is none).
std::string FileNameOf(std::string_view path, char separator = kPathSeparator);
// Everything up to and including the last separator (empty when there is none).
std::string FolderOf(std::string_view path, char separator = kPathSeparator);

}  // namespace tarvok
