#include "os/MakeFolders.h"

#include <cerrno>
#include <vector>

#include "os/Paths.h"

namespace tarvok {

namespace {

bool IsSeparator(char c) {
    return c == kPathSeparator || (kPlatformPathStyle == PathStyle::Windows && c == '/');
}

std::string Joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.empty() && !IsSeparator(path.back())) {
        path += kPathSeparator;
    }
    path += name;
    return path;
}

// The names of a relative path, empty ones (doubled separators) left out.
std::vector<std::string_view> NamesOf(std::string_view relative) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end])) {
            ++end;
        }
        if (end > start) {
            names.push_back(relative.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

}  // namespace

FoldersMade MakeMissingFolders(const std::string& destination, std::string_view relative,
                               const std::string& modelParent) {
    const std::vector<std::string_view> names = NamesOf(relative);
    // Every folder made stays under the destination: a way out is refused before anything is
    // made.
    for (const std::string_view name : names) {
        if (name == "." || name == "..") {
            return {EINVAL, Joined(destination, relative)};
        }
    }
    std::string path = destination;
    std::string model = modelParent;
    for (const std::string_view name : names) {
        path = Joined(path, name);
        model = modelParent.empty() ? std::string() : Joined(model, name);
        if (const int err = MakeFolder(path, model); err != 0) {
            return {err, path};
        }
    }
    return {};
}

}  // namespace tarvok
