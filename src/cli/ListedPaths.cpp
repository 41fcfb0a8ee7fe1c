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
#include "os/FileAttributes.h"
#include "os/FileIo.h"
#include "runs/AddFolderTree.h"
#include "runs/BatchRun.h"

namespace tarvok::cli {

namespace {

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
        return "no such file";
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

}  // namespace

void ListedPaths::add(const std::string& path) {
    if (recursive_ && IsFolder(path)) {
        addTree(path);
        return;
    }
    if (!AggiungiLstVw(list, path)) {
        report_(path + ": not added: " + RefusalReason(path));
        ++notTaken;
    } else if (!TakenByRun(path, kind_)) {
        report_(path + (ReadsArchives(kind_)
                            ? ": skipped: not an encrypted file (name does not end in "
                              "\"tvk\")"
                            : ": skipped: already an encrypted file (name ends in "
                              "\"tvk\")"));
        ++notTaken;
    } else {
        ++toProcess;
    }
}

// The files of the run's kind join the list as the walk finds them; the others in the tree are
// not the run's and are passed over in silence, as hidden entries are. What the list refuses
// (links, special files, read-only or unreadable entries) is reported as a given path would be.
class ListedPaths::TreeSink : public FolderTreeSink {
public:
    explicit TreeSink(ListedPaths& listed) : listed_(listed) {}
    bool take(const std::string& path, std::size_t treeBase) override {
        if (TakenByRun(path, listed_.kind_)) {
            listed_.list.add(path, treeBase);
            ++listed_.toProcess;
        }
        return true;
    }
    void leftOut(std::string_view path, LeftOutReason reason, int error) override {
        if (reason == LeftOutReason::Hidden || reason == LeftOutReason::Outputs) {
            return;
        }
        listed_.report_(std::string(path) + ": not added: " + leftOutWords(reason, error));
        ++listed_.notTaken;
    }

private:
    static std::string leftOutWords(LeftOutReason reason, int error) {
        switch (reason) {
            case LeftOutReason::ReadOnly:
                return "a read-only file";
            case LeftOutReason::Unreadable:
                return CannotBeRead(error);
            case LeftOutReason::Special:
                return "not a regular file";
            case LeftOutReason::Link:
                return "a symbolic link, which is not followed";
            case LeftOutReason::Hidden:
            case LeftOutReason::Outputs:
                break;
        }
        return "not acceptable";
    }

    ListedPaths& listed_;
};

void ListedPaths::addTree(const std::string& folder) {
    TreeSink sink(*this);
    const FolderTreeTally tally = WalkFolderTree(folder, sink, destination_);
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
    while (std::getline(in, path, separator)) {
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
