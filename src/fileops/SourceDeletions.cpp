#include "fileops/SourceDeletions.h"

#include <utility>

namespace tarvok {

void SourceDeletions::add(PendingDeletion pending, WallClock::time_point now) {
    if (pending_.empty()) {
        firstAdded_ = now;
    }
    bytes_ += pending.sourceRead.size;
    pending_.push_back(std::move(pending));
}

bool SourceDeletions::due(WallClock::time_point now) const {
    if (pending_.empty()) {
        return false;
    }
    // A clock set back counts as time gone by: the group never waits longer for it.
    return pending_.size() >= kGroupFiles || bytes_ >= kGroupBytes ||
           now - *firstAdded_ >= kGroupAge || now < *firstAdded_;
}

std::vector<PendingDeletion> SourceDeletions::take() {
    bytes_ = 0;
    firstAdded_.reset();
    return std::exchange(pending_, {});
}

}  // namespace tarvok
