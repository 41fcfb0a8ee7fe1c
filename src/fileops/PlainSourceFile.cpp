#include "fileops/PlainSourceFile.h"

#include <algorithm>

#include "common/ProblemTexts.h"

namespace tarvok {

namespace {
constexpr const char* kChanged = "changed while it was being encrypted";
}  // namespace

std::int64_t PlainSourceFile::stop(const char* problem) {
    if (problem != nullptr) {
        readProblem_ = problem;
    }
    stopped_ = true;
    return -1;
}

std::int64_t PlainSourceFile::read(std::uint8_t* buf, std::size_t n) {
    if (stopped_) {
        return -1;
    }
    if (delivered_ == source_.size()) {
        return endsHere() ? 0 : -1;
    }
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, source_.size() - delivered_));
    int err = 0;
    const std::int64_t got = source_.read(buf, n, &err);
    if (got < 0) {
        readProblem_ = CannotBeRead(err);
        return stop(nullptr);
    }
    if (got == 0) {
        return stop(kChanged);
    }
    delivered_ += static_cast<std::uint64_t>(got);
    input_.advance(static_cast<std::uint64_t>(got));
    if (AbortAfterPump(s_)) {
        // The next read stops the writer.
        aborted_ = true;
        stopped_ = true;
    }
    return got;
}

bool PlainSourceFile::endsHere() {
    if (stopped_) {
        return false;
    }
    std::uint8_t probe = 0;
    int err = 0;
    if (source_.read(&probe, 1, &err) != 0) {
        stop(kChanged);
        return false;
    }
    return true;
}

bool PlainSourceFile::abortRequested() {
    if (s_.AbortRequested) {
        aborted_ = true;
        stopped_ = true;
    }
    return aborted_;
}

}  // namespace tarvok
