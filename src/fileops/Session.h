#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/CompactSet.h"
#include "common/FrontEnd.h"
#include "common/Secret.h"
#include "fileops/CostlyKeys.h"
#include "fileops/FreeSpaceEstimate.h"
#include "fileops/KeyDerivation.h"
#include "fileops/RunFolders.h"
#include "fileops/SourceDeletions.h"
#include "formats/Formats.h"
#include "formats/RunPassword.h"

namespace tarvok {

// What the password dialog leaves behind for the runs.
struct Options {
    RunPassword Password;  // as typed (UTF-8); empty after Cancel and after a run
    bool OverwriteExisting = false;
    bool DeleteSource = false;
    std::string DestinationFolder;                 // empty: next to each source
    Compression compression = Compression::Store;  // of the 1.0 archives written
    ArchiveFormat format = ArchiveFormat::Tvk1;    // of the files an encryption writes
    std::vector<std::string> keyfiles;             // paths as given; none for most runs
};

// The run's progress counters. The run writes them between files and the per-file operations
// after each chunk; a front end's timer tick reads them at any time.
struct RunCounters {
    std::atomic<std::uint64_t> TotalBytes{0};
    std::atomic<std::uint64_t> BytesDone{0};
    std::atomic<std::uint64_t> BytesFinished{0};
    std::atomic<std::int32_t> RunStart{0};
    std::atomic<std::uint64_t> inputPosition{0};  // bytes of the current input read so far
    std::atomic<bool> inputOpen{false};
};

// When a run pauses after a wrong password: the window after every one, which slows guessing at
// the keyboard; the command line after the first of a run only, so that a script handed many
// files under another password is not held for minutes.
enum class WrongPasswordPause { EveryFile, OncePerRun };

// The state a run shares with its front end.
class Session {
public:
    explicit Session(FrontEnd& frontEnd) : ui(frontEnd) {
        formats.setDerivationRunner(
            [this](const std::function<void()>& derive) { DeriveKeyForSession(*this, derive); });
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    FrontEnd& ui;
    // The formats and their keys; a run begins and ends through them.
    Formats formats;
    Options options;
    RunCounters counters;
    // Set by the abort button and the close box; cleared on entering and leaving processing.
    std::atomic<bool> AbortRequested{false};

    WrongPasswordPause wrongPasswordPause = WrongPasswordPause::EveryFile;
    bool pausedForWrongPassword = false;  // this run has paused after a wrong password

    // Whether keys costlier than Tarvok writes are derived; Yes to All holds for one run.
    CostlyKeys costlyKeys = CostlyKeys::Skip;
    bool costlyKeysAllowedThisRun = false;

    // Sources of committed outputs that wait for their group's flush before they are deleted.
    SourceDeletions deletions;

    // The outputs the pre-scan found standing as archives in the run's format, left for their
    // files to check when they come (see ExistingArchive): only these are looked at again, so
    // that a file whose output did not exist costs no extra call.
    std::set<std::string> outputsToCheck;

    // Device and inode of every output written by the current run, so that no run replaces an
    // output it wrote itself when two items lead to the same output.
    FileIdSet writtenThisRun;
    // The folders the run holds: its items', its destination's, the last one made for the
    // outputs of a walked tree (the files of one folder come one after another, and need it
    // made once).
    RunFolders folders;
    // Where the run writes, and how much room is left there.
    FreeSpaceEstimate freeSpace;
    // What a verification reads its plaintext into and drops: kept from file to file, so that a
    // folder of small files does not cost an allocation each, and wiped after every file.
    std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> dropped;
};

// How one file ended.
enum class FileOutcome {
    Encrypted,
    Decrypted,
    Upgraded,
    Verified,       // read to its end with every check passed; nothing written
    Skipped,        // not a file this run handles (a Tarvok 2 file given to upgrade): one log line
    NameRefused,    // name too long or not storable: a message was shown, nothing touched
    OutputExists,   // an existing output was preserved
    WrongPassword,  // nothing written, the archive kept
    Aborted,        // nothing written, the source kept
    BadInput,       // unreadable source or broken archive: one log line, nothing written
    Fatal,          // FatalError has been shown; the front end must end the program
};

}  // namespace tarvok
