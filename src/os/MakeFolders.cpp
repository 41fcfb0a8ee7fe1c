#include "os/MakeFolders.h"

#include <cerrno>
#include <vector>

#include "os/Paths.h"

namespace tarvok {

FoldersMade MakeMissingFolders(const std::string& destination, std::string_view relative,
                               const std::string& modelParent) {
    const std::vector<std::string_view> names = NamesOfRelativePath(relative);
    // Every folder made stays under the destination: a way out is refused before anything is
    // made.
    for (const std::string_view name : names) {
        if (name == "." || name == "..") {
            return {EINVAL, JoinedPath(destination, relative)};
        }
    }
    std::string path = destination;
    std::string model = modelParent;
    for (const std::string_view name : names) {
        path = JoinedPath(path, name);
        model = modelParent.empty() ? std::string() : JoinedPath(model, name);
        if (int err = 0; !MakeFolder(path, model, &err)) {
            return {err, path};
        }
    }
    return {};
}

}  // namespace tarvok
