#include "fileops/VerifyFile.h"

#include <algorithm>
#include <cstdint>

#include "common/ChunkSize.h"
#include "common/LogText.h"
#include "common/Secret.h"
#include "fileops/CostlyKeys.h"
#include "fileops/FileProblems.h"
#include "fileops/FormatOfFile.h"
#include "fileops/InputSteps.h"
#include "formats/FormatChoice.h"

namespace tarvok {

namespace {

// A wrong password and an abort are said as a decryption says them, in a line that names no
// file: the line before names it.
std::string StartLine(const std::string& NomeFile) {
    return "Verifying " + NomeFile;
}

FileOutcome AbortedBeforeReading(Session& s, const std::string& NomeFile) {
    AggiungiLog(s.ui, StartLine(NomeFile));
    AggiungiLog(s.ui, FileEntry(s.ui.now(), "Aborted Procedure"));
    return FileOutcome::Aborted;
}

enum class ReadOutcome { AtGoodEnd, Aborted, Broken };

// The session's buffer, large enough for the file's pieces: sized to the plaintext up to a
// chunk, so that a small file costs no more than its own bytes.
std::uint8_t* BufferFor(Session& s, const PayloadReader& payload, std::size_t* cap) {
    *cap = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(payload.declaredPlainSize(), 1, kChunkBytes));
    if (s.dropped.size() < *cap) {
        s.dropped.resize(*cap);
    }
    return s.dropped.data();
}

// Reads the plaintext to its good end, pumping events and reading the abort flag after every
// piece; every check the format makes is made on the way, the last one at the end.
ReadOutcome ReadToTheEnd(Session& s, PayloadReader& payload) {
    std::size_t cap = 0;
    std::uint8_t* buf = BufferFor(s, payload, &cap);
    std::size_t used = 0;
    ReadOutcome outcome = ReadOutcome::AtGoodEnd;
    for (;;) {
        const std::int64_t n = payload.read(buf, cap);
        used = std::max(used, static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
        if (n < 0) {
            outcome = ReadOutcome::Broken;
            break;
        }
        if (n == 0 || AbortAfterPump(s)) {
            break;
        }
    }
    WipeMemory(buf, used);
    if (outcome == ReadOutcome::AtGoodEnd && s.AbortRequested) {
        return ReadOutcome::Aborted;
    }
    return outcome;
}

FileOutcome VerifyPayload(Session& s, const std::string& NomeFile, PayloadReader& payload,
                          ArchiveFormat written) {
    s.ui.viewEvent(ViewEvent::TimerOn);
    const ReadOutcome read = ReadToTheEnd(s, payload);
    s.ui.viewEvent(ViewEvent::TimerOff);
    s.ui.viewEvent(ViewEvent::ProgressToZero);
    switch (read) {
        case ReadOutcome::Broken:
            LogBadInput(s, NomeFile, payload.problem());
            return FileOutcome::BadInput;
        case ReadOutcome::Aborted:
            return AbortedBeforeReading(s, NomeFile);
        case ReadOutcome::AtGoodEnd:
            break;
    }
    AggiungiLog(s.ui, FileEntry(s.ui.now(), NomeFile + " verified" + ResultLineSuffix(written)));
    return FileOutcome::Verified;
}

}  // namespace

FileOutcome VerifyArchive(Session& s, const std::string& NomeFile, std::size_t treeBase) {
    s.ui.viewEvent(ViewEvent::TimerOff);
    if (s.AbortRequested) {  // a later file of an aborted run: not even opened
        return AbortedBeforeReading(s, NomeFile);
    }
    SourceFile archive;
    FileInFolder item;
    std::string problem;
    if (!OpenItem(s, NomeFile, treeBase, &item, archive, &problem)) {
        LogBadInput(s, NomeFile, problem);
        return FileOutcome::BadInput;
    }
    InputInHand input(s.counters);
    FileOpenedForReading file = OpenInItsFormat(s, NomeFile, archive.release(),
                                                [&input](std::uint64_t n) { input.advance(n); });
    OpenedPayload& opened = file.payload;
    switch (opened.verdict) {
        case OpenVerdict::Broken:
            LogBadInput(s, NomeFile, opened.problem);
            return FileOutcome::BadInput;
        case OpenVerdict::KeyNotDerived:
            LogBadInput(s, NomeFile, CostlyKeyNotDerived(s, opened.costly, "verified"));
            return FileOutcome::Skipped;
        case OpenVerdict::WrongPassword:
        case OpenVerdict::Ready:
            break;
    }
    // The stop button pressed during the key derivation ends the file, whatever the password.
    if (s.AbortRequested) {
        return AbortedBeforeReading(s, NomeFile);
    }
    if (opened.verdict == OpenVerdict::WrongPassword) {
        return WrongPassword(s, StartLine(NomeFile), opened.problem);
    }
    return VerifyPayload(s, NomeFile, *opened.reader, file.written);
}

}  // namespace tarvok
