#pragma once

// "Delete source" in groups. A source may go only once its output is on disk; flushing every
// output on its own costs a disk flush per file, which dominates a run over many small files.
// So committed outputs are only renamed into place, their sources wait here, and one flush per
// file system makes a whole group durable before any of its sources is deleted.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/FileIdentity.h"
#include "os/HeldFolder.h"
#include "os/LocalTime.h"

namespace tarvok {

// A group is flushed once it holds this many sources, this many of their bytes, or its first
// source has waited this long, whichever comes first, and at the end of every run.
inline constexpr std::size_t kGroupFiles = 256;
inline constexpr std::uint64_t kGroupBytes = std::uint64_t{1} << 30;
inline constexpr std::chrono::seconds kGroupAge{2};

// A source whose output has been renamed into place but not yet flushed.
struct PendingDeletion {
    std::string source;
    FileInFolder sourceFile;  // where it was read: checked and deleted there, nowhere else
    FileIdentity sourceRead;  // the source as it was read: anything else there now is kept
    // Read through a link at its name: the link is not the file read, and deleting it would
    // leave the plaintext where it leads, so both stay.
    bool sourceThroughLink = false;
    std::string output;
    FileInFolder outputFile;
    // The output as committed (device, inode, size, times): anything else there now, or
    // nothing, and the source stays.
    FileIdentity outputWritten;
    // The words after the source's path when it changed since it was read.
    std::string changedProblem;
    // A file that logs its deletion holds its result line (without its time) until the
    // deletion is decided, so that its lines keep their order: "... deleted as required" (or
    // why the source stays), then the result, timed when it is logged. Empty: nothing held.
    std::string heldEntry;
};

class SourceDeletions {
public:
    void add(PendingDeletion pending, WallClock::time_point now);
    bool due(WallClock::time_point now) const;
    std::size_t size() const { return pending_.size(); }
    // The group, emptied here.
    std::vector<PendingDeletion> take();

private:
    std::vector<PendingDeletion> pending_;
    std::uint64_t bytes_ = 0;
    std::optional<WallClock::time_point> firstAdded_;
};

}  // namespace tarvok
