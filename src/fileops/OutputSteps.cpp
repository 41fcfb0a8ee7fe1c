#include "fileops/OutputSteps.h"

#include <utility>

#include "common/Module1.h"
#include "fileops/FileProblems.h"
#include "fileops/OutputNames.h"
#include "fileops/RunOutputs.h"
#include "os/FileAttributes.h"
#include "os/MakeFolders.h"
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

bool MakeOutputFolders(Session& s, const std::string& path, std::size_t treeBase) {
    const std::string_view relative = TreeRelativeFolder(path, treeBase);
    if (s.options.DestinationFolder.empty() || relative.empty()) {
        return true;
    }
    std::string folder = TreeOutputFolder(path, treeBase, s.options.DestinationFolder);
    if (folder == s.treeFolderMade) {
        return true;
    }
    const FoldersMade made =
        MakeMissingFolders(s.options.DestinationFolder, relative, path.substr(0, treeBase));
    if (made.ok()) {
        s.treeFolderMade = std::move(folder);
        return true;
    }
    LogBadInput(s, path,
                "cannot be written: the folder " + made.failedAt + " cannot be made (" +
                    ErrnoText(made.error) + ")");
    return false;
}

bool RoomAndFoldersFor(Session& s, const std::string& path, std::size_t treeBase,
                       std::uint64_t outputBytes, const std::string& outputPath) {
    if (const std::string noRoom = NoRoomFor(s, outputBytes, outputPath); !noRoom.empty()) {
        LogBadInput(s, path, noRoom);
        return false;
    }
    return MakeOutputFolders(s, path, treeBase);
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
