/*
 * Passes the payload's plaintext through while digesting it, and latches a stop after a read error
 * or an abort so that every later read returns -1.
 */
#include "fileops/ArchivePlaintext.h"

#include "fileops/InputSteps.h"

namespace tarvok {

std::int64_t ArchivePlaintext::read(std::uint8_t* buf, std::size_t n) {
    if (stopped_) {
        return -1;
    }
    const std::int64_t got = payload_.read(buf, n);
    if (got < 0) {
        readProblem_ = payload_.problem();
        stopped_ = true;
        return -1;
    }
    digest_.add(buf, static_cast<std::size_t>(got));
    if (got > 0 && AbortAfterPump(s_)) {
        aborted_ = true;  // the next read stops the writer
        stopped_ = true;
    }
    return got;
}

// Reads the flag without pumping and latches it as read() does.
bool ArchivePlaintext::abortRequested() {
    if (s_.AbortRequested) {
        aborted_ = true;
        stopped_ = true;
    }
    return aborted_;
}

}  // namespace tarvok
