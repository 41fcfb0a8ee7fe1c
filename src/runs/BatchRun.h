#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fileops/Session.h"
#include "runs/FileList.h"

namespace tarvok {

struct RunSummary {
    std::size_t succeeded = 0;  // encrypted, decrypted or upgraded
    std::size_t failed = 0;  // refused, preserved, bad, wrong password, skipped, dropped, aborted
    bool aborted = false;
    bool fatal = false;  // FatalError was shown: the front end must end the program now
};

// Whether a run takes the listed file: the runs that read encrypted files take those (their
// names end in "tvk"), an encryption run every other one.
bool TakenByRun(const std::string& path, RunKind kind);

// The EnCrypt run over the list, once the password dialog has set a non-empty Password in
// session.options: password set-up, pre-scan, processing mode, Crypta for every plain-file item
// in list order (each item leaves the list whatever its outcome, and the front end hears of it
// through itemStarted before it is handled), normal mode again.
RunSummary EnCryptRun(Session& session, FileList& list);

// The DeCrypt run: the same skeleton over the ".tvk" items with DeCrypta.
RunSummary DeCryptRun(Session& session, FileList& list);

// The upgrade run: the same skeleton over the ".tvk" items with UpgradeArchive, which rewrites
// each 1.0 archive as a Tarvok 2 file under the same password (one key derivation per run). The
// list holds only what the user chose, so a plain file in it is named as skipped, in its place.
RunSummary UpgradeRun(Session& session, FileList& list);

// Abilita = true enters processing mode, false leaves it: the view event, the log line, and the
// abort flag cleared either way.
void ElabForm(Session& session, bool Abilita, bool readsArchives = false);

}  // namespace tarvok
