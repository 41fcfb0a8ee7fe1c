#include "cli/ListedPaths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>
#include <utility>

#include "common/ProblemTexts.h"
#include "formats/FileKind.h"
#include "os/FileAttributes.h"
#include "os/FileIdentity.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "runs/AddFolderTree.h"
#include "runs/BatchRun.h"

namespace tarvok::cli {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A folder, or a link to one (which the walk then refuses by name).
bool IsFolder(const std::string& path) {
    int err = 0;
    return tarvok::IsFolder(path, &err).value_or(false);
}

// A path that is there but may not be read: a folder on the way that may not be searched, or a
// file without read permission (which is not the same as a read-only one).
std::optional<std::string> ReadProblem(const std::string& path, const FileAttributes& a) {
    int err = a.error;
    if (a.exists && a.regular) {
        const int fd = OpenForReading(path, &err);
        if (fd >= 0) {
            CloseFile(fd);
            return std::nullopt;
        }
    }
    if (err == 0 || err == ENOENT || err == ENOTDIR) {
        return std::nullopt;
    }
    return CannotBeRead(err);
}

// Why the file list refuses a path, in the words of its acceptance rule.
std::string RefusalReason(const std::string& path) {
    const FileAttributes a = ReadAttributes(path);
    if (const auto problem = ReadProblem(path, a)) {
        return *problem;
    }
    if (!a.exists) {
        return SystemCanHoldName(FileNameOf(path)) ? "no such file" : kNameCannotExist;
    }
    if (a.directory) {
        return "a folder";
    }
    if (!a.regular) {
        return "not a regular file";
    }
    if (a.hidden) {
        return HiddenFileWords();
    }
    if (a.system) {
        return "a system file";
    }
    if (a.readOnly) {
        return "a read-only file";
    }
    if (!a.archive) {
        return "a file without the archive attribute";
    }
    return "not acceptable";
}

// The kind of a file whose name ends in "tvk", by its first bytes, with the error that kept
// them from being read.
struct FirstBytes {
    FileKind kind = FileKind::Unreadable;
    int error = 0;
};

FirstBytes FirstBytesOf(const std::string& path) {
    int err = 0;
    const int fd = OpenForReading(path, &err);
    if (fd < 0) {
        return {FileKind::Unreadable, err};
    }
    const FileKind kind = KindOfOpenFile(fd);
    CloseFile(fd);
    return {kind, kind == FileKind::Unreadable ? EIO : 0};
}

bool IsEncrypted(FileKind kind) {
    return ArchiveFormatOf(kind).has_value();
}

}  // namespace

void ListedPaths::add(const std::string& path) {
    if (walks_.recursive && IsFolder(path)) {
        addTree(path);
        return;
    }
    if (!AggiungiLstVw(list, path)) {
        report_(path + ": not added: " + RefusalReason(path));
        ++notTaken;
    } else if (!TakenByRun(path, kind_)) {
        report_(path + ": skipped: " + skipWords(path));
        ++notTaken;
    } else {
        ++toProcess;
    }
}

// A name that ends in "tvk" says nothing of what the file holds: a plain file so named must not
// be taken for one that is already safe.
std::string ListedPaths::skipWords(const std::string& path) const {
    if (ReadsArchives(kind_)) {
        return "not an encrypted file (name does not end in \"tvk\")";
    }
    const FirstBytes first = FirstBytesOf(path);
    if (IsEncrypted(first.kind)) {
        return "already an encrypted file (name ends in \"tvk\")";
    }
    if (first.kind == FileKind::Unreadable) {
        return "its name ends in \"tvk\" and it " + CannotBeRead(first.error);
    }
    return "its name ends in \"tvk\" but it is not an encrypted file";
}

// The files of the run's kind join the list as the walk finds them. What the list refuses
// (read-only or unreadable files and folders) is reported as a given path would be, unless it
// is a file the run would not take anyway. Links and special files, which no run takes, and the
// plain files an encryption leaves in clear go to the tree's report; other files not of the
// run's kind (a decryption's plain files, an encryption's archives) pass in silence.
class ListedPaths::TreeSink : public FolderTreeSink {
public:
    explicit TreeSink(ListedPaths& listed) : listed_(listed) {}

    bool take(const std::string& path, std::size_t treeBase) override {
        if (TakenByRun(path, listed_.kind_)) {
            listed_.list.add(path, treeBase);
            ++listed_.toProcess;
        } else if (!ReadsArchives(listed_.kind_)) {
            tellNamedLikeArchive(path);
        }
        return true;
    }

    void leftOut(std::string_view path, LeftOutReason reason, int error) override {
        switch (reason) {
            case LeftOutReason::Outputs:
                return;
            case LeftOutReason::Hidden:
                tellHidden(path);
                return;
            case LeftOutReason::Link:
                listed_.tree_.link(path);
                return;
            case LeftOutReason::Special:
                listed_.tree_.specialFile(path);
                return;
            case LeftOutReason::ReadOnly:
                refuse(path, "a read-only file");
                return;
            case LeftOutReason::Unreadable:
                refuse(path, CannotBeRead(error, path));
                return;
        }
    }

private:
    void tellNamedLikeArchive(const std::string& path) {
        const FirstBytes first = FirstBytesOf(path);
        if (first.kind == FileKind::Unreadable) {
            report(path, CannotBeRead(first.error));
        } else if (!IsEncrypted(first.kind)) {
            listed_.tree_.inClear(path, InClear::NamedLikeArchive);
        }
    }

    // Only an encryption tells what stays in clear; what a hidden link or special file leads
    // to is not in the tree.
    void tellHidden(std::string_view path) {
        if (ReadsArchives(listed_.kind_)) {
            return;
        }
        const auto found = FileIdentity::ofName(std::string(path));
        if (found && found->folder()) {
            listed_.tree_.inClear(path, InClear::HiddenFolder);
        } else if (found && found->regular()) {
            listed_.tree_.inClear(path, InClear::HiddenFile);
        }
    }

    void refuse(std::string_view path, const std::string& words) {
        if (!notTheRuns(std::string(path))) {
            report(path, words);
        }
    }

    // A file the run would pass over whatever its attributes: a decryption's plain file, or an
    // archive met by an encryption.
    bool notTheRuns(const std::string& path) const {
        if (TakenByRun(path, listed_.kind_)) {
            return false;
        }
        const auto found = FileIdentity::ofName(path);
        if (!found || !found->regular()) {
            return false;  // an unreadable folder hides files of every kind
        }
        return ReadsArchives(listed_.kind_) || IsEncrypted(FirstBytesOf(path).kind);
    }

    void report(std::string_view path, const std::string& words) {
        listed_.report_(std::string(path) + ": not added: " + words);
        ++listed_.notTaken;
    }

    ListedPaths& listed_;
};

void ListedPaths::addTree(const std::string& folder) {
    TreeSink sink(*this);
    const FolderTreeTally tally = WalkFolderTree(folder, sink, walks_.destination);
    tree_.endWalk();
    if (tally.walk.refused()) {
        report_(FolderTreeLogLine(tally));
        ++notTaken;
    }
}

std::string ReadListFile(const std::string& name, bool nullSeparated, ListedPaths& listed) {
    std::ifstream file;
    if (name != "-") {
        // As UTF-8, so that Windows opens the name by its wide form, not the code page's.
        file.open(std::filesystem::path(std::u8string(name.begin(), name.end())), std::ios::binary);
        if (!file) {
            return name + ": cannot open the list of paths: " + std::strerror(errno);
        }
    }
    std::istream& in = name == "-" ? std::cin : file;
    const char separator = nullSeparated ? '\0' : '\n';
    std::string path;
    bool first = true;
    while (std::getline(in, path, separator)) {
        // What Windows tools write: a byte order mark before the first path (PowerShell's
        // utf8), a carriage return before each line feed.
        if (first && path.starts_with(kUtf8ByteOrderMark)) {
            path.erase(0, kUtf8ByteOrderMark.size());
        }
        first = false;
        if (!nullSeparated && path.ends_with('\r')) {
            path.pop_back();
        }
        if (!path.empty()) {
            listed.add(path);
        }
    }
    if (in.bad()) {
        return name + ": cannot read the list of paths";
    }
    return {};
}

}  // namespace tarvok::cli
