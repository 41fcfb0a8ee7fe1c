#include "fileops/OutputSteps.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "common/Module1.h"
#include "fileops/FileProblems.h"
#include "fileops/OutputNames.h"
#include "fileops/RunOutputs.h"
#include "os/FileAttributes.h"
#include "os/Paths.h"
#include "os/SourceFile.h"

namespace tarvok {

bool RefuseOutputName(Session& s, const std::string& path, const std::string& outputPath) {
    const std::string name = FileNameOf(outputPath);
    if (SystemCanHoldName(name)) {
        return false;
    }
    LogBadInput(s, path,
                "cannot be written as \"" + name + "\": Windows does not allow that file name");
    return true;
}

bool KeepExistingOutput(Session& s, const std::string& inputPath, const std::string& outputPath) {
    return !s.options.OverwriteExisting || SameFileOnDisk(inputPath, outputPath) ||
           WrittenEarlierInRun(s, outputPath);
}

std::string NoRoomFor(Session& s, std::uint64_t outputBytes, const std::string& outputPath) {
    const auto free = s.freeSpace.freeBefore(FolderOf(outputPath), outputBytes, s.ui.now());
    if (!free || outputBytes <= *free) {
        return {};
    }
    return "needs " + std::to_string(outputBytes) + " bytes but the destination has only " +
           std::to_string(*free) + " free";
}

namespace {

std::string FolderProblem(const std::string& folder, int err) {
    if (err == ELOOP) {
        return "cannot be written: the folder " + folder +
               " is a symbolic link, which is not followed";
    }
    return "cannot be written: the folder " + folder + " cannot be made (" + ErrnoText(err) + ")";
}

// The levels of a walked tree's relative folder under the destination, each made (after the
// same level of the walked tree) or opened from the one above it.
FolderRef MakeTreeLevels(Session& s, const FolderRef& destination, const std::string& path,
                         std::size_t treeBase) {
    const std::string_view relative = TreeRelativeFolder(path, treeBase);
    const std::string modelParent = path.substr(0, treeBase);
    FolderRef level = destination;
    std::string model = modelParent;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && relative[end] != '/' && relative[end] != kPathSeparator) {
            ++end;
        }
        const std::string_view name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty()) {
            continue;
        }
        if (!model.empty() && model.back() != '/' && model.back() != kPathSeparator) {
            model += kPathSeparator;
        }
        model += name;
        int err = 0;
        FolderRef next = HeldFolder::made(level, name, model, &err);
        if (!next) {
            LogBadInput(s, path, FolderProblem(level->pathOf(name), err));
            return nullptr;
        }
        level = std::move(next);
    }
    return level;
}

}  // namespace

FolderRef OutputFolderFor(Session& s, const FileInFolder& item, const std::string& path,
                          std::size_t treeBase, const char* procedure, FileOutcome* failed) {
    const std::string& destinationPath = s.options.DestinationFolder;
    if (destinationPath.empty()) {
        return item.folder;
    }
    int err = 0;
    const FolderRef destination = s.folders.destination(destinationPath, &err);
    if (!destination) {
        *failed = FileOutcome::Fatal;
        TrappedError(s, ErrnoText(err) + " (" + destinationPath + ")", procedure);
        return nullptr;
    }
    if (TreeRelativeFolder(path, treeBase).empty()) {
        return destination;
    }
    std::string folder = TreeOutputFolder(path, treeBase, destinationPath);
    if (FolderRef made = s.folders.treeFolder(folder)) {
        return made;
    }
    FolderRef made = MakeTreeLevels(s, destination, path, treeBase);
    if (!made) {
        *failed = FileOutcome::BadInput;
        return nullptr;
    }
    s.folders.keepTreeFolder(std::move(folder), made);
    return made;
}

FolderRef RoomAndFolderFor(Session& s, const FileInFolder& item, const std::string& path,
                           std::size_t treeBase, std::uint64_t outputBytes,
                           const std::string& outputPath, const char* procedure,
                           FileOutcome* failed) {
    if (const std::string noRoom = NoRoomFor(s, outputBytes, outputPath); !noRoom.empty()) {
        LogBadInput(s, path, noRoom);
        *failed = FileOutcome::BadInput;
        return nullptr;
    }
    return OutputFolderFor(s, item, path, treeBase, procedure, failed);
}

CommitRule RunCommitRule(const Session& s) {
    return {s.options.OverwriteExisting, false, s.options.DeleteSource};
}

CommitOutcome CommitOutput(Session& s, SafeOutput& output, const char* procedure,
                           const CommitRule& rule) {
    const auto replace = rule.replace ? SafeOutput::Replace::Yes : SafeOutput::Replace::No;
    const auto durable = rule.durable ? SafeOutput::Durable::Yes : SafeOutput::Durable::No;
    const auto keep =
        rule.keepIdentity ? SafeOutput::KeepIdentity::Yes : SafeOutput::KeepIdentity::No;
    int err = 0;
    switch (output.commit(replace, durable, &err, keep)) {
        case SafeOutput::CommitResult::Done:
            RememberOutput(s, output);
            return CommitOutcome::Done;
        case SafeOutput::CommitResult::Exists:
            return CommitOutcome::Exists;
        case SafeOutput::CommitResult::Failed:
            break;
    }
    TrappedError(s, ErrnoText(err) + " (" + output.finalPath() + ")", procedure);
    return CommitOutcome::Fatal;
}

}  // namespace tarvok
