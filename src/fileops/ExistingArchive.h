#pragma once

// An output already in place when a file comes to be encrypted. A run killed, or ended by a
// failure, after an archive was committed but before its source was done with leaves both the
// archive and its plaintext; running again must finish that job, not refuse it and not make the
// user reach for overwrite. So an archive that holds this very source under this run's password
// stands for the archive the file would get. And overwrite replaces only an archive: a plain
// file at the output's name is the user's own, never one Tarvok wrote.

#include <string>

#include "fileops/Session.h"
#include "os/FileIdentity.h"
#include "os/HeldFolder.h"
#include "os/SourceFile.h"

namespace tarvok {

// The pre-scan's judgement of an existing output at outputPath, by its first bytes: the line
// that drops its item, or an empty text when the item stays: without overwrite a file in the
// run's format (checked when its file comes), with overwrite a file of either format (replaced
// when the new archive is complete).
std::string WhyExistingOutputStays(const Session& session, const std::string& outputPath);

enum class ArchiveCheck {
    Holds,      // the archive holds the source, whole, under this password
    Differs,    // anything else: another file, password, format or content, a broken archive
    Aborted,    // the abort button was pressed during the comparison
    BadSource,  // the source could not be read to its end (problem says why)
};

struct CheckedArchive {
    ArchiveCheck verdict = ArchiveCheck::Differs;
    FileIdentity identity;  // with Holds: the archive as it was read
    std::string problem;    // with BadSource: the words that follow the source's path
};

// Whether the file at `existing` (reached through its folder, never through a link) is an
// archive in the run's format that opens with the run's keys (a key costlier than Tarvok writes
// is never derived for it), stores sourceName, and holds exactly the bytes of `source`, read
// from its start with progress counted; the archive is read to its good end, so that a 1.0
// file's CRC and a Tarvok 2 file's authentication are checked.
CheckedArchive CheckExistingArchive(Session& session, SourceFile& source,
                                    const std::string& sourceName, const FileInFolder& existing);

}  // namespace tarvok
