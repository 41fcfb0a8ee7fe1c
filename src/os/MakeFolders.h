#pragma once

// Making the folders an output goes into.

#include <string>
#include <string_view>

namespace tarvok {

struct FoldersMade {
    int error = 0;         // the system's error code, 0 when every folder stands
    std::string failedAt;  // the folder that could not be made or is no folder
    bool ok() const { return error == 0; }
};

// Makes the folder at path unless one stands there (a link to a folder counts); false with the
// system's error code in *err otherwise (ENOTDIR when something else has the name). On Linux it
// gets 0777 less the umask, and no more rights for the group and the others than the folder
// `model` has ("" for no model); its owner keeps every right, so that outputs can be written
// into it.
bool MakeFolder(const std::string& path, const std::string& model, int* err);
// Linux: the same for the folder `name` in the folder open at parentFd, made with mkdirat: false
// with EEXIST in *err when anything (a link included) has the name already.
bool MakeFolderAt(int parentFd, const std::string& name, const std::string& model, int* err);

// Makes each missing folder of `relative` (names joined by separators) under the existing
// folder `destination`, so that destination, a separator and relative lead to a folder. Each
// one takes as its model the folder of the same relative path under `modelParent`: "x/" for
// relative "A/b" models destination/A on x/A and destination/A/b on x/A/b. A name "." or ".."
// in relative is refused (EINVAL), so that nothing is made outside the destination.
FoldersMade MakeMissingFolders(const std::string& destination, std::string_view relative,
                               const std::string& modelParent);

}  // namespace tarvok
