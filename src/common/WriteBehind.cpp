/*
 * Runs a single writer thread that drains a queue of filled buffers into the sink in submission
 * order, returning each buffer to the free list that acquire() draws from. One mutex and one
 * condition variable cover every waiter, so each change notifies all of them. A failed write is
 * latched and empties the queue.
 */
#include "common/WriteBehind.h"

namespace tarvok {

WriteBehind::WriteBehind(Sink sink, std::size_t buffers, std::size_t bufferBytes)
    : sink_(std::move(sink)), bufferBytes_(bufferBytes) {
    for (std::size_t i = 0; i < buffers; ++i) {
        // Left uninitialised: every byte written is filled first, and zeroing would touch
        // memory the small runs never use.
        storage_.emplace_back(new std::uint8_t[bufferBytes]);
        free_.push_back(storage_.back().get());
    }
    thread_ = std::thread([this] { run(); });
}

WriteBehind::~WriteBehind() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::uint8_t* WriteBehind::acquire() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || !free_.empty(); });
    if (failed_) {
        return nullptr;
    }
    std::uint8_t* buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void WriteBehind::submit(std::uint8_t* buffer, std::size_t n) {
    {
        std::lock_guard lock(mutex_);
        // A buffer is never lost: an empty submission, or one made after a failure, goes straight
        // back to the free list.
        if (n == 0 || failed_) {
            free_.push_back(buffer);
        } else {
            queued_.emplace_back(buffer, n);
        }
    }
    changed_.notify_all();
}

bool WriteBehind::finish(int* err) {
    std::unique_lock lock(mutex_);
    // writing_ keeps finish() waiting while the buffer already taken off the queue is still in the
    // sink.
    changed_.wait(lock, [this] { return failed_ || (queued_.empty() && !writing_); });
    if (failed_) {
        *err = error_;
        return false;
    }
    return true;
}

void WriteBehind::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !queued_.empty(); });
        if (stop_) {
            return;
        }
        // Copied out before the pop, since the deque element is destroyed by it.
        const auto [buffer, n] = queued_.front();
        queued_.pop_front();
        writing_ = true;
        lock.unlock();
        int err = 0;
        const bool ok = sink_(buffer, n, &err);
        lock.lock();
        writing_ = false;
        if (!ok) {
            failed_ = true;
            error_ = err;
            // Buffers still queued will never be written; hand them back for the destructor.
            for (const auto& q : queued_) {
                free_.push_back(q.first);
            }
            queued_.clear();
        }
        // The buffer just written returns to the pool whether or not the write succeeded.
        free_.push_back(buffer);
        changed_.notify_all();
    }
}

}  // namespace tarvok
