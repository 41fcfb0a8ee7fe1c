#pragma once

// Walking a whole folder, one entry at a time, without following links.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "os/FileKey.h"

namespace tarvok {

// What the walk found at a path. Hidden entries (on Linux a name starting with "."; on Windows
// the hidden or system attribute) are handed over but never opened, so nothing under a hidden
// folder is seen. A symbolic link (on Windows any reparse point) is never followed, whatever it
// leads to.
enum class WalkEntryKind {
    File,        // a regular file
    Folder,      // a folder about to be walked; its entries follow it
    Hidden,      // a hidden file or folder
    Special,     // a FIFO, socket or device
    Link,        // a symbolic link or other reparse point
    Unreadable,  // a folder (or entry) that could not be opened or read; `error` says why
    NotEntered,  // the folder the walk was told to stay out of
};

struct WalkEntry {
    std::string_view path;  // valid during the visit only
    WalkEntryKind kind = WalkEntryKind::File;
    int error = 0;  // the system's error code for Unreadable, 0 otherwise
};

// Called for every entry as it is found; returning false stops the walk.
using WalkVisitor = std::function<bool(const WalkEntry&)>;

enum class WalkOutcome {
    Done,           // every entry was visited
    Stopped,        // the visitor asked to stop
    RootMissing,    // nothing stands at the root's path (`error` says why)
    RootIsLink,     // the root is a symbolic link: not followed
    RootNotFolder,  // the root is a file or a special file
    RootUnreadable  // the root is a folder that could not be opened or read
};

struct WalkResult {
    WalkOutcome outcome = WalkOutcome::Done;
    int error = 0;
    bool refused() const { return outcome != WalkOutcome::Done && outcome != WalkOutcome::Stopped; }
};

// Walks the folder at root depth first: in each folder its entries sorted by name (bytewise),
// everything but the subfolders first, then each subfolder (a Folder entry, then its walk).
// The paths handed over are root, a separator unless root ends with one, and the names below
// it. Only the open folders' remaining subfolder names are held, so the walk's memory follows
// the tree's depth and its widest folder, never the number of files. A folder replaced by a
// link while the walk runs is not followed. The root is walked even when it is hidden: it was
// chosen by name.
//
// notInto: a folder (by identity) that is reported as NotEntered wherever it is met below the
// root, such as the run's destination when it lies inside the walked folder, so that the run
// never walks into its own outputs.
WalkResult WalkFolder(const std::string& root, const WalkVisitor& visit,
                      std::optional<FileKey> notInto = std::nullopt);

}  // namespace tarvok
