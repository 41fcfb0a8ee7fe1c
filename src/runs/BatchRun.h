#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fileops/Session.h"
#include "runs/FileList.h"

namespace tarvok {

struct RunSummary {
    std::size_t succeeded = 0;  // encrypted, decrypted, upgraded or verified
    std::size_t failed = 0;  // refused, preserved, bad, wrong password, skipped, dropped, aborted
    bool aborted = false;
    bool fatal = false;  // FatalError was shown: the front end must end the program now
};

// Whether a run takes the listed file: the runs that read encrypted files take those (their
// names end in "tvk"), an encryption run every other one.
bool TakenByRun(const std::string& path, RunKind kind);

// A run over the list, once the front end has set a non-empty Password in session.options:
// password set-up, pre-scan, processing mode, one file operation for every item the run takes in
// list order (each item leaves the list whatever its outcome, and the front end hears of it
// through itemStarted before it is handled), normal mode again. The operations:
// - Encrypt: Crypta on every plain file;
// - Decrypt: DeCrypta on every ".tvk" file;
// - Upgrade: UpgradeArchive on every ".tvk" file, which rewrites a 1.0 archive as a Tarvok 2 file
//   under the same password (one key derivation per run). The list holds only what the user
//   chose, so a plain file in it is named as skipped, in its place.
// - Verify: VerifyArchive on every ".tvk" file, which reads it through every check a decryption
//   makes and writes nothing; a plain file in the list is named as skipped, as for an upgrade.
RunSummary Run(Session& session, FileList& list, RunKind kind);

// Abilita = true enters processing mode, false leaves it: the view event, the log line, and the
// abort flag cleared either way. The picture of a run that reads encrypted files flies out of
// the safe.
void ElabForm(Session& session, bool Abilita, bool readsArchives = false);

}  // namespace tarvok
