/*
 * Prepares and commits an item's output. It refuses names the system cannot hold, checks room
 * through the session's free-space estimate, and finds or makes the destination folder with its
 * tree levels. A failure either fails only this file with a bad-input log line, or goes through
 * TrappedError as FileOutcome::Fatal. RoomAndFolderFor checks room before any folder is made, so
 * an output that cannot fit leaves no new folders behind.
 */
#include "fileops/OutputSteps.h"

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "fileops/FileProblems.h"
#include "fileops/OutputNames.h"
#include "fileops/RunOutputs.h"
#include "os/FileAttributes.h"
#include "os/Paths.h"
#include "os/SourceFile.h"
#include "os/SystemError.h"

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
    // With OverwriteExisting off, the file comparison and the run's record are not consulted.
    return !s.options.OverwriteExisting || SameFileOnDisk(inputPath, outputPath) ||
           WrittenEarlierInRun(s, outputPath);
}

std::string NoRoomFor(Session& s, std::uint64_t outputBytes, const std::string& outputPath) {
    const auto free = s.freeSpace.freeBefore(FolderOf(outputPath), outputBytes, s.ui.now());
    // Unknown free space lets the output through, and an exact fit passes. Example: 500 bytes
    // needed with 400 free gives "needs 500 bytes but the destination has only 400 free".
    if (!free || outputBytes <= *free) {
        return {};
    }
    return "needs " + std::to_string(outputBytes) + " bytes but the destination has only " +
           std::to_string(*free) + " free";
}

namespace {

std::string FolderProblem(const std::string& folder, int err) {
    // ELOOP while reaching a level is reported as a symbolic link standing at that folder's name.
    if (err == ELOOP) {
        return "cannot be written: the folder " + folder +
               " is a symbolic link, which is not followed";
    }
    return "cannot be written: the folder " + folder + " cannot be made (" + SystemErrorText(err) +
           ")";
}

// The models of the levels of a relative folder: the same levels of the walked tree, under
// modelParent.
std::vector<std::string> ModelsOf(std::string_view relative, const std::string& modelParent) {
    std::vector<std::string> models;
    std::string model = modelParent;
    for (const std::string_view name : NamesOfRelativePath(relative)) {
        // A separator is added only when the model does not already end in one, and '/' counts
        // too. Example: parent "/x/y/" with names "A" and "b" gives the models "/x/y/A" and
        // "/x/y/A/b".
        if (!model.empty() && model.back() != '/' && model.back() != kPathSeparator) {
            model += kPathSeparator;
        }
        model += name;
        models.push_back(model);
    }
    return models;
}

// The levels of a walked tree's relative folder under the destination, each made (after the
// same level of the walked tree) or opened from the one above it; those the last output's
// folder shares with it are held already.
FolderRef MakeTreeLevels(Session& s, const std::string& path, const OutputPlace& place) {
    const std::string_view relative = place.relative;
    const std::vector<std::string> models = ModelsOf(relative, place.treeParent);
    // index is the level's position, so the folder made at level i takes after models[i], the same
    // level of the walked tree.
    const auto make = [&models](const FolderRef& parent, std::string_view name, std::size_t index,
                                int* err) {
        return HeldFolder::made(parent, name, models[index], err);
    };
    int err = 0;
    std::string failedAt;
    FolderRef folder = s.folders.outputLevels().reach(relative, make, &err, &failedAt);
    // failedAt names the level that could not be reached or made, for the log line.
    if (!folder) {
        LogBadInput(s, path, FolderProblem(failedAt, err));
    }
    return folder;
}

}  // namespace

FolderRef OutputFolderFor(Session& s, const FileInFolder& item, const std::string& path,
                          const OutputPlace& place, const char* procedure, FileOutcome* failed) {
    const std::string& destinationPath = s.options.DestinationFolder;
    // Without a destination the output goes into the item's own folder, which is already held.
    if (destinationPath.empty()) {
        return item.folder;
    }
    int err = 0;
    const FolderRef destination = s.folders.destination(destinationPath, &err);
    // A destination that cannot be reached ends the run, while a failed tree level below it fails
    // only this file as BadInput.
    if (!destination) {
        *failed = FileOutcome::Fatal;
        TrappedError(s, SystemErrorText(err) + " (" + destinationPath + ")", procedure);
        return nullptr;
    }
    if (place.relative.empty()) {
        return destination;
    }
    FolderRef made = MakeTreeLevels(s, path, place);
    if (!made) {
        *failed = FileOutcome::BadInput;
    }
    return made;
}

FolderRef RoomAndFolderFor(Session& s, const FileInFolder& item, const std::string& path,
                           const OutputPlace& place, std::uint64_t outputBytes,
                           const std::string& outputPath, const char* procedure,
                           FileOutcome* failed) {
    if (const std::string noRoom = NoRoomFor(s, outputBytes, outputPath); !noRoom.empty()) {
        LogBadInput(s, path, noRoom);
        *failed = FileOutcome::BadInput;
        return nullptr;
    }
    return OutputFolderFor(s, item, path, place, procedure, failed);
}

FileOutcome OutputNotMade(Session& s, const std::string& path, const FileInFolder& final, int err,
                          const char* procedure, const char* done) {
    // A refused folder other than the destination fails only this file; the same refusal at the
    // destination, or any other error, ends the run.
    if (FolderRefusesWriting(err) && !s.folders.isDestination(*final.folder)) {
        LogBadInput(s, path,
                    std::string("has not been ") + done + ": cannot write in " +
                        final.folder->path() + ": " + SystemErrorText(err));
        return FileOutcome::BadInput;
    }
    TrappedError(s, SystemErrorText(err) + " (" + final.path() + ")", procedure);
    return FileOutcome::Fatal;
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
    // Only Done records the output as written by this run, which later makes KeepExistingOutput
    // keep that path rather than replace it.
    switch (output.commit(replace, durable, &err, keep)) {
        case SafeOutput::CommitResult::Done:
            RememberOutput(s, output);
            return CommitOutcome::Done;
        // Exists is returned without a log line; the caller decides what an existing output means.
        case SafeOutput::CommitResult::Exists:
            return CommitOutcome::Exists;
        case SafeOutput::CommitResult::Failed:
            break;
    }
    TrappedError(s, SystemErrorText(err) + " (" + output.finalPath() + ")", procedure);
    return CommitOutcome::Fatal;
}

}  // namespace tarvok
