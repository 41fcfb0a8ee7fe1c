#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "os/FolderWalk.h"

namespace tarvok {

// Why an entry under a walked folder did not join the list.
enum class LeftOutReason {
    Hidden,      // hidden or system, a folder with everything under it
    ReadOnly,    // a readable file the list refuses for its attributes
    Unreadable,  // a folder or entry that could not be read, a file without read permission too
    Special,     // a FIFO, socket or device
    Link,        // a symbolic link, never followed
    Outputs,     // the destination folder, met inside the walked one
};
inline constexpr std::size_t kLeftOutReasons = 6;

struct FolderTreeTally {
    std::string root;  // the folder as it was given
    WalkResult walk;   // a refused root, or a stop
    std::size_t added = 0;
    std::array<std::size_t, kLeftOutReasons> leftOut{};

    std::size_t count(LeftOutReason reason) const {
        return leftOut[static_cast<std::size_t>(reason)];
    }
    std::size_t leftOutTotal() const;
};

// Where the files found under a walked folder go.
class FolderTreeSink {
public:
    virtual ~FolderTreeSink() = default;
    // A file the list accepts, with its tree base (see FileList); false stops the walk.
    virtual bool take(const std::string& path, std::size_t treeBase) = 0;
    // An entry left out (error: the system's code for Unreadable, else 0).
    virtual void leftOut(std::string_view path, LeftOutReason reason, int error) {
        static_cast<void>(path);
        static_cast<void>(reason);
        static_cast<void>(error);
    }
};

// Walks the folder at root (see WalkFolder: sorted, files first, links never followed, hidden
// entries left out with everything under them) and hands every file the list accepts, as
// AggiungiLstVw accepts one, to the sink, which may stop the walk. A root that is a symbolic
// link or no folder is refused (tally.walk says why). A root with no folder part ("A") is walked
// as "./A", so that its files' tree bases are never 0. The destination folder (when given and
// found inside the walked one) is not entered: a run never takes its own outputs.
FolderTreeTally WalkFolderTree(const std::string& root, FolderTreeSink& sink,
                               const std::string& destinationFolder = "");

// The one log line of a walk: "12 files added from /x/y/A; 3 left out: 1 hidden, 1 link,
// 1 special file", or why the folder was refused.
std::string FolderTreeLogLine(const FolderTreeTally& tally);

}  // namespace tarvok
