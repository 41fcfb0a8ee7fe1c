/*
 * Counts and reports what the walks of a run leave alone. inClear either names each path at once
 * when verbose, or tallies the entries by kind per folder. endFolder writes the tallied folder's
 * line when the folder changes and again at endWalk. A folder whose entries come back after
 * another folder's therefore gets a second line. runCounts_ adds up every walk for inClearSummary,
 * whether verbose or not. Links and special files are tallied across the run and reported by
 * endListing.
 */
#include "cli/TreeReport.h"

#include <utility>

#include "os/Paths.h"

namespace tarvok::cli {

namespace {

std::size_t At(const TreeReport::Counts& counts, InClear kind) {
    // The enum value is the index, so its kinds must stay within kInClearKinds.
    return counts[static_cast<std::size_t>(kind)];
}

std::size_t FileCount(const TreeReport::Counts& counts) {
    return At(counts, InClear::HiddenFile) + At(counts, InClear::NamedLikeArchive);
}

std::size_t ItemCount(const TreeReport::Counts& counts) {
    return FileCount(counts) + At(counts, InClear::HiddenFolder);
}

std::string Counted(std::size_t n, const char* one, const char* many) {
    // Counted(1, "file", "files") gives "1 file", and Counted(3, ...) gives "3 files".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool MixedFiles(const TreeReport::Counts& counts) {
    return At(counts, InClear::HiddenFile) > 0 && At(counts, InClear::NamedLikeArchive) > 0;
}

// The files, by the one reason they share when they do: "2 hidden files", "1 plain file named
// like an encrypted file", or "3 plain files" whose reasons follow.
std::string FilesInClear(const TreeReport::Counts& counts, bool plain) {
    const std::size_t hidden = At(counts, InClear::HiddenFile);
    const std::size_t named = At(counts, InClear::NamedLikeArchive);
    const char* file = plain ? "plain file" : "file";
    const char* files = plain ? "plain files" : "files";
    if (hidden > 0 && named > 0) {
        // With both kinds only the total is said; InClearReasons then splits it.
        return Counted(hidden + named, file, files);
    }
    if (hidden > 0) {
        return Counted(hidden, "hidden file", "hidden files");
    }
    // Reached only from InClearSubject when some file is counted, so named is above 0 here: "1
    // file named like an encrypted file".
    return Counted(named, file, files) + " named like an encrypted file";
}

// "3 files and 1 hidden folder (not entered) stay in clear": the files and folders a user
// would look for, before the reasons.
std::string InClearSubject(const TreeReport::Counts& counts, bool plain) {
    // With counts {2 hidden files, 1 hidden folder, 1 named}: "3 files and 1 hidden folder (not
    // entered) stay in clear".
    std::string subject;
    if (FileCount(counts) > 0) {
        subject = FilesInClear(counts, plain);
    }
    if (const std::size_t folders = At(counts, InClear::HiddenFolder); folders > 0) {
        subject += subject.empty() ? "" : " and ";
        subject += Counted(folders, "hidden folder", "hidden folders") + " (not entered)";
    }
    // Agreement goes by all items: a lone hidden folder gives "1 hidden folder (not entered) stays
    // in clear".
    return subject + (ItemCount(counts) == 1 ? " stays" : " stay") + " in clear";
}

// Why files of both kinds stay in clear: "2 hidden, 1 named like an encrypted file".
std::string InClearReasons(const TreeReport::Counts& counts) {
    return std::to_string(At(counts, InClear::HiddenFile)) + " hidden, " +
           std::to_string(At(counts, InClear::NamedLikeArchive)) + " named like an encrypted file";
}

const char* NamesThem(std::size_t n) {
    return n == 1 ? " (--verbose names it)" : " (--verbose names them)";
}

const char* NamesEach(std::size_t n) {
    return n == 1 ? " (--verbose names it)" : " (--verbose names each)";
}

std::string InClearWords(InClear why) {
    switch (why) {
        case InClear::HiddenFile:
            return "a hidden file";
        case InClear::HiddenFolder:
            return "a hidden folder, which is not entered";
        case InClear::NamedLikeArchive:
            break;
    }
    // NamedLikeArchive leaves the switch and takes this text.
    return "its name ends in \"tvk\" but it is not an encrypted file";
}

// The folder part of a path found by a walk, as the user gave it, without the separator that
// ends it unless it is a root.
std::string FolderOfEntry(std::string_view path) {
    std::string folder = FolderOf(path);
    // "a/b/" loses its last character and becomes "a/b"; "/" and "C:/" keep theirs.
    if (folder.size() > 1 && folder[folder.size() - 2] != ':') {
        folder.pop_back();
    }
    return folder;
}

}  // namespace

void TreeReport::inClear(std::string_view path, InClear why) {
    // Counted before the verbose branch, so the run's summary holds in both modes.
    ++runCounts_[static_cast<std::size_t>(why)];
    if (verbose_) {
        report_(std::string(path) + ": stays in clear: " + InClearWords(why));
        return;
    }
    std::string folder = FolderOfEntry(path);
    if (folder != folder_) {
        // The previous folder's line is written before its counts are reused.
        endFolder();
        folder_ = std::move(folder);
    }
    ++folderCounts_[static_cast<std::size_t>(why)];
}

void TreeReport::link(std::string_view path) {
    ++links_;
    if (verbose_) {
        report_(std::string(path) + ": not added: a symbolic link, which is not followed");
    }
}

void TreeReport::specialFile(std::string_view path) {
    ++specialFiles_;
    if (verbose_) {
        report_(std::string(path) + ": not added: not a regular file");
    }
}

void TreeReport::endWalk() {
    endFolder();
}

void TreeReport::endFolder() {
    const std::size_t items = ItemCount(folderCounts_);
    if (items == 0) {
        // Nothing to say, also on the first call when folder_ is still empty.
        return;
    }
    std::string line = folder_ + ": " + InClearSubject(folderCounts_, false);
    if (MixedFiles(folderCounts_)) {
        // Reasons are added only for mixed files: a single kind is already named in the subject.
        line += ": " + InClearReasons(folderCounts_);
    }
    report_(line + NamesThem(items));
    // Reset for the next folder; folder_ is replaced by the caller.
    folderCounts_ = {};
}

void TreeReport::endListing() {
    if (verbose_) {
        // Verbose has already named each link and special file as it was found.
        return;
    }
    if (links_ > 0) {
        report_(Counted(links_, "symbolic link", "symbolic links") + " not followed" +
                NamesEach(links_));
    }
    if (specialFiles_ > 0) {
        report_(Counted(specialFiles_, "special file", "special files") + " not taken: " +
                (specialFiles_ == 1 ? "a FIFO, socket or device" : "FIFOs, sockets or devices") +
                NamesEach(specialFiles_));
    }
}

std::string TreeReport::inClearSummary() const {
    if (ItemCount(runCounts_) == 0) {
        return {};
    }
    std::string line = InClearSubject(runCounts_, true);
    if (MixedFiles(runCounts_)) {
        // Reasons follow in brackets only when both kinds of file are counted; plain=true above
        // makes it say "plain files" across the run.
        line += " (" + InClearReasons(runCounts_) + ")";
    }
    return line;
}

}  // namespace tarvok::cli
