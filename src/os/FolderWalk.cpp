/*
 * Walks a folder tree depth first from open folder handles, opening each subfolder from its
 * parent's handle. One Walker holds a single path string, which Descent lengthens for each entry
 * and restores on leaving. WalkFolder opens and lists the root, turning a failure into a refusal
 * outcome, then hands the entries to walkListed, which recurses through walkSubfolder.
 */
#include "os/FolderWalk.h"

#include <algorithm>
#include <vector>

#include "os/FolderListing.h"
#include "os/Paths.h"

namespace tarvok {

namespace {

// Appends a name to the path the walk holds, and takes it off again when it goes out of scope.
class Descent {
public:
    // Records the length before the join, so the destructor restores the parent's exact path even
    // when JoinedPath added a separator.
    Descent(std::string& path, const std::string& name) : path_(path), length_(path.size()) {
        path_ = JoinedPath(path_, name);
    }
    ~Descent() { path_.resize(length_); }
    Descent(const Descent&) = delete;
    Descent& operator=(const Descent&) = delete;
    Descent(Descent&&) = delete;
    Descent& operator=(Descent&&) = delete;

private:
    std::string& path_;
    std::size_t length_;
};

class Walker {
public:
    Walker(const WalkVisitor& visit, std::optional<FileKey> notInto)
        : visit_(visit), notInto_(notInto) {}

    // Visits the listed entries of the folder at path_; false when the visitor stopped it.
    bool walkListed(const FolderHandle& folder, std::vector<ListedEntry> entries) {
        // std::string's operator< compares bytewise, so "B" (0x42) sorts before "a" (0x61).
        std::sort(entries.begin(), entries.end(),
                  [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
        for (const ListedEntry& entry : entries) {
            // Subfolders wait for the second loop, so every other entry here is visited before any
            // subfolder is walked.
            if (entry.kind == WalkEntryKind::Folder) {
                continue;
            }
            const Descent into(path_, entry.name);
            if (!visit(entry.kind, entry.error)) {
                return false;
            }
        }
        // Only the subfolders' names stay while they are walked.
        std::erase_if(entries,
                      [](const ListedEntry& e) { return e.kind != WalkEntryKind::Folder; });
        // erase_if keeps the capacity, so the other entries' memory is freed here, before the
        // recursion, to keep memory bound by depth.
        entries.shrink_to_fit();
        for (const ListedEntry& entry : entries) {
            const Descent into(path_, entry.name);
            if (!walkSubfolder(folder, entry.name)) {
                return false;
            }
        }
        return true;
    }

    std::string& path() { return path_; }

private:
    bool visit(WalkEntryKind kind, int error) { return visit_(WalkEntry{path_, kind, error}); }

    bool walkSubfolder(const FolderHandle& parent, const std::string& name) {
        OpenedFolder opened = OpenSubfolder(parent, path_, name);
        if (opened.missing) {
            return true;  // gone since the listing
        }
        // Something other than a folder now stands there, or the folder cannot be opened: it is
        // reported as found, never entered.
        if (!opened.folder.isOpen()) {
            return visit(opened.found, opened.error);
        }
        // The folder is matched by identity, so it is caught under whatever name the walk reaches
        // it by.
        if (notInto_ && opened.key == *notInto_) {
            return visit(WalkEntryKind::NotEntered, 0);
        }
        std::vector<ListedEntry> entries;
        int err = 0;
        if (!ListFolder(opened.folder, path_, &entries, &err)) {
            return visit(WalkEntryKind::Unreadable, err);
        }
        // The Folder entry precedes its contents; when the visitor declines it, && skips the walk
        // and the whole walk stops.
        return visit(WalkEntryKind::Folder, 0) && walkListed(opened.folder, std::move(entries));
    }

    const WalkVisitor& visit_;
    std::optional<FileKey> notInto_;
    std::string path_;
};

WalkResult RootRefusal(const OpenedFolder& opened) {
    if (opened.missing) {
        return {WalkOutcome::RootMissing, opened.error};
    }
    switch (opened.found) {
        case WalkEntryKind::Link:
            return {WalkOutcome::RootIsLink, 0};
        case WalkEntryKind::Unreadable:
            return {WalkOutcome::RootUnreadable, opened.error};
        default:
            return {WalkOutcome::RootNotFolder, 0};
    }
}

}  // namespace

WalkResult WalkFolder(const std::string& root, const WalkVisitor& visit,
                      std::optional<FileKey> notInto) {
    const OpenedFolder opened = OpenRootFolder(root);
    if (!opened.folder.isOpen()) {
        return RootRefusal(opened);
    }
    std::vector<ListedEntry> entries;
    int err = 0;
    if (!ListFolder(opened.folder, root, &entries, &err)) {
        return {WalkOutcome::RootUnreadable, err};
    }
    Walker walker(visit, notInto);
    // Every path handed over begins with the root's own path; the root itself is never visited.
    walker.path() = root;
    if (!walker.walkListed(opened.folder, std::move(entries))) {
        return {WalkOutcome::Stopped, 0};
    }
    return {WalkOutcome::Done, 0};
}

}  // namespace tarvok
