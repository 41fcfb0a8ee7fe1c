#include "fileops/ArchivePlaintext.h"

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
    if (got > 0) {
        s_.ui.pumpEvents();
        if (s_.AbortRequested) {
            // The piece in hand still counts; the next read stops the writer.
            aborted_ = true;
            stopped_ = true;
        }
    }
    return got;
}

}  // namespace tarvok
