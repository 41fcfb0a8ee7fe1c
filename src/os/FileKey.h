#pragma once

#include <cstdint>

namespace tarvok {

// Which file a name leads to: two names (links, or a name and the descriptor it was opened as)
// lead to one file exactly when they share device and inode. On Windows, the volume serial
// number and the file index.
struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileKey&) const = default;
};

}  // namespace tarvok
