#include "runs/AddFolderTree.h"

#include <functional>
#include <numeric>
#include <optional>
#include <utility>

#include "common/ProblemTexts.h"
#include "os/FileAttributes.h"
#include "os/FileIo.h"
#include "os/Paths.h"

namespace tarvok {

namespace {

// The path the walk starts from and the tree base of what it finds: the length of the walked
// folder's parent part. A root named "." or "..", or a root of the file system, has no name to
// keep: its own contents start the relative part.
struct TreeRoot {
    std::string path;
    std::size_t base = 0;
};

TreeRoot TreeRootOf(const std::string& root) {
    // Without the separators it ends with, so that no path found under it holds "//".
    std::string trimmed = root;
    while (!trimmed.empty() && IsPathSeparator(trimmed.back())) {
        trimmed.pop_back();
    }
    const std::string name = FileNameOf(trimmed);
    if (IsDriveAlone(root)) {
        // "C:" is the drive's current folder, which "C:\x" would leave for its root.
        return TreeRootOf(root + ".");
    }
    if (name.empty() || name == "." || name == "..") {
        const std::string& path = name.empty() ? root : trimmed;  // "/" and "C:\" stay whole
        const bool endsWithSeparator = !path.empty() && IsPathSeparator(path.back());
        return {path, path.size() + (endsWithSeparator ? 0 : 1)};
    }
    const std::size_t parentLength = FolderOf(trimmed).size();
    if (parentLength == 0) {
        const std::string here = std::string(".") + kPathSeparator;
        return {here + trimmed, here.size()};
    }
    return {trimmed, parentLength};
}

std::optional<LeftOutReason> ReasonOf(WalkEntryKind kind) {
    switch (kind) {
        case WalkEntryKind::Hidden:
            return LeftOutReason::Hidden;
        case WalkEntryKind::Special:
            return LeftOutReason::Special;
        case WalkEntryKind::Link:
            return LeftOutReason::Link;
        case WalkEntryKind::Unreadable:
            return LeftOutReason::Unreadable;
        case WalkEntryKind::NotEntered:
            return LeftOutReason::Outputs;
        default:
            return std::nullopt;
    }
}

// The error that keeps a refused file from being read, 0 when it can be: a file without read
// permission usually lacks the write bit too, and is then no read-only file but an unreadable one.
int ReadError(const std::string& path) {
    int err = 0;
    const int fd = OpenForReading(path, &err);
    if (fd < 0) {
        return err;
    }
    CloseFile(fd);
    return 0;
}

struct Refusal {
    LeftOutReason reason = LeftOutReason::ReadOnly;
    int error = 0;
};

// Why the list refuses a regular file the walk found: the reasons of its acceptance rule.
Refusal RefusalOf(const std::string& path, const FileAttributes& a) {
    if (!a.exists) {
        return {LeftOutReason::Unreadable, a.error};
    }
    if (a.hidden || a.system) {
        return {LeftOutReason::Hidden, 0};
    }
    if (!a.regular) {
        return {LeftOutReason::Special, 0};
    }
    if (const int err = ReadError(path); err != 0) {
        return {LeftOutReason::Unreadable, err};
    }
    return {LeftOutReason::ReadOnly, 0};
}

class TallyingVisitor {
public:
    TallyingVisitor(FolderTreeTally& tally, FolderTreeSink& sink, std::size_t base)
        : tally_(tally), sink_(sink), base_(base) {}

    bool operator()(const WalkEntry& entry) {
        if (entry.kind == WalkEntryKind::Folder) {
            return true;
        }
        if (const auto reason = ReasonOf(entry.kind)) {
            leaveOut(entry.path, *reason, entry.error);
            return true;
        }
        const std::string path(entry.path);
        const FileAttributes a = ReadAttributes(path);
        if (!a.isArchiveOnly()) {
            const Refusal refusal = RefusalOf(path, a);
            leaveOut(path, refusal.reason, refusal.error);
            return true;
        }
        ++tally_.added;
        return sink_.take(path, base_);
    }

private:
    void leaveOut(std::string_view path, LeftOutReason reason, int error) {
        ++tally_.leftOut[static_cast<std::size_t>(reason)];
        sink_.leftOut(path, reason, error);
    }

    FolderTreeTally& tally_;
    FolderTreeSink& sink_;
    std::size_t base_;
};

std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string RefusalLine(const FolderTreeTally& tally) {
    switch (tally.walk.outcome) {
        case WalkOutcome::RootIsLink:
            return tally.root + " is a symbolic link, which is not followed";
        case WalkOutcome::RootNotFolder:
            return tally.root + " is not a folder";
        default:
            return tally.root + " " + CannotBeRead(tally.walk.error);
    }
}

}  // namespace

std::size_t FolderTreeTally::leftOutTotal() const {
    return std::accumulate(leftOut.begin(), leftOut.end(), std::size_t{0});
}

FolderTreeTally WalkFolderTree(const std::string& root, FolderTreeSink& sink,
                               const std::string& destinationFolder) {
    FolderTreeTally tally;
    tally.root = root;
    const TreeRoot tree = TreeRootOf(root);
    TallyingVisitor visitor(tally, sink, tree.base);
    std::optional<FileKey> notInto;
    if (!destinationFolder.empty()) {
        if (const FileAttributes d = ReadAttributes(destinationFolder); d.directory) {
            notInto = d.key();
        }
    }
    tally.walk = WalkFolder(tree.path, std::ref(visitor), notInto);
    return tally;
}

std::string FolderTreeLogLine(const FolderTreeTally& tally) {
    if (tally.walk.refused()) {
        return RefusalLine(tally);
    }
    std::string line = Counted(tally.added, "file", "files") + " added from " + tally.root;
    if (tally.leftOutTotal() > 0) {
        static constexpr std::array<std::pair<const char*, const char*>, kLeftOutReasons> kWords{{
            {"hidden", "hidden"},
            {"read-only", "read-only"},
            {"not readable", "not readable"},
            {"special file", "special files"},
            {"link", "links"},
            {"output folder", "output folders"},
        }};
        line += "; " + std::to_string(tally.leftOutTotal()) + " left out:";
        const char* separator = " ";
        for (std::size_t i = 0; i < kLeftOutReasons; ++i) {
            if (tally.leftOut[i] > 0) {
                line += separator + Counted(tally.leftOut[i], kWords[i].first, kWords[i].second);
                separator = ", ";
            }
        }
    }
    if (tally.walk.outcome == WalkOutcome::Stopped) {
        line += "; stopped";
    }
    return line;
}

}  // namespace tarvok
