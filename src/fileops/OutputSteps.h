#pragma once

// The steps of a file on its output side: a name the system can hold, an existing output, the
// room left, the commit.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fileops/OutputNames.h"
#include "fileops/Session.h"
#include "os/HeldFolder.h"
#include "os/SafeOutput.h"

namespace tarvok {

// Whether the output's name is one the system cannot hold (on Windows: CON, aux.txt, "a:b",
// a final dot...): then one bad-input log line for the file, and nothing is written.
bool RefuseOutputName(Session& session, const std::string& path, const std::string& outputPath);

// Whether an existing output must stay as it is: without overwrite, when it is the input file
// itself (replacing it would leave no copy to go back to), or when this run wrote it.
bool KeepExistingOutput(Session& session, const std::string& inputPath,
                        const std::string& outputPath);

// The bytes an output needs against the free space of its file system, before anything is
// written: a size no disk holds is refused at once rather than when the disk is full. The
// problem, or an empty text when the output fits or the space cannot be known.
std::string NoRoomFor(Session& session, std::uint64_t outputBytes, const std::string& outputPath);

// How a complete output is put in place.
struct CommitRule {
    bool replace = false;       // an existing file of that name is replaced
    bool durable = false;       // on disk before the commit returns, not with its group's flush
    bool keepIdentity = false;  // kept for the check before the output's source is deleted
};

// The rule of encryption and decryption: an existing output is replaced only with overwrite; not
// flushed here even when the source is to go, as its group is flushed as one before any of the
// group's sources is deleted, once its output is found to be still the file written.
CommitRule RunCommitRule(const Session& session);

// The folder an output goes into, held for the run: the item's own folder without a
// destination; with one, the destination (opened once a run) or, for a file of a walked tree,
// its level under the destination, each missing level made from the one above it and none
// entered through a link. nullptr when there is none: then one bad-input log line for the file
// (*failed BadInput), or a fatal error (*failed Fatal) when the destination itself cannot be
// opened.
FolderRef OutputFolderFor(Session& session, const FileInFolder& item, const std::string& path,
                          const OutputPlace& place, const char* procedure, FileOutcome* failed);

// Before an output of outputBytes is written: room for it (NoRoomFor), then its folder
// (OutputFolderFor).
FolderRef RoomAndFolderFor(Session& session, const FileInFolder& item, const std::string& path,
                           const OutputPlace& place, std::uint64_t outputBytes,
                           const std::string& outputPath, const char* procedure,
                           FileOutcome* failed);

// An output that could not be made in its folder (err from SafeOutput). A folder that refuses
// writing (its permissions, a read-only file system) fails only the files that would be written
// there, each with a line naming the folder and the reason, and the run goes on; anything else
// (a full disk, the destination itself refusing every file) ends the run through FatalError.
// `done` is what the file would have been: "encrypted", "decrypted", "upgraded".
FileOutcome OutputNotMade(Session& session, const std::string& path, const FileInFolder& final,
                          int err, const char* procedure, const char* done);

enum class CommitOutcome { Done, Exists, Fatal };
// Renames a complete output into place by the rule. A failure is reported through FatalError;
// a committed output is remembered as written by this run.
CommitOutcome CommitOutput(Session& session, SafeOutput& output, const char* procedure,
                           const CommitRule& rule);

}  // namespace tarvok
