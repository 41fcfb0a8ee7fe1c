#include "os/MakeFolders.h"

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

}  // namespace

FoldersMade MakeMissingFolders(const std::string& destination, std::string_view relative,
                               const std::string& modelParent) {
    std::string path = destination;
    std::string model = modelParent;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end])) {
            ++end;
        }
        const std::string_view name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty()) {
            continue;
        }
        path = Joined(path, name);
        model = modelParent.empty() ? std::string() : Joined(model, name);
        if (const int err = MakeFolder(path, model); err != 0) {
            return {err, path};
        }
    }
    return {};
}

}  // namespace tarvok
