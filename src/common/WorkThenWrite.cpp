/*
 * Runs a three-stage pipeline over a fixed pool of buffers. The caller takes a free buffer with
 * acquire() and queues it with submit(). Worker threads pick the oldest waiting job and run its
 * work. One writer thread hands jobs to the sink strictly from the front of the queue and returns
 * each buffer to the pool. All state sits under one mutex; a failure is latched once, after which
 * nothing more is written while buffers keep cycling back.
 */
#include "common/WorkThenWrite.h"

#include <utility>

namespace tarvok {

WorkThenWrite::WorkThenWrite(Sink sink, std::size_t workers, std::size_t buffers,
                             std::size_t bufferBytes)
    : sink_(std::move(sink)), bufferBytes_(bufferBytes) {
    for (std::size_t i = 0; i < buffers; ++i) {
        // Left uninitialised, as the write-behind's: every byte written is filled first.
        storage_.emplace_back(new std::uint8_t[bufferBytes]);
        free_.push_back(storage_.back().get());
    }
    for (std::size_t w = 0; w < workers; ++w) {
        threads_.emplace_back([this, w] { work(w); });
    }
    threads_.emplace_back([this] { write(); });
}

WorkThenWrite::~WorkThenWrite() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    queued_.notify_all();
    finished_.notify_all();
    for (auto& t : threads_) {
        t.join();
    }
}

std::uint8_t* WorkThenWrite::acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return failed_ || !free_.empty(); });
    if (failed_) {
        return nullptr;
    }
    std::uint8_t* buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void WorkThenWrite::submit(std::uint8_t* buffer, std::size_t n, Work work) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({buffer, n, std::move(work)});
    }
    queued_.notify_one();
}

bool WorkThenWrite::finish(int* err) {
    std::unique_lock lock(mutex_);
    // writing_ covers the job the writer has already popped but not yet passed to the sink, while
    // the queue looks empty.
    freed_.wait(lock, [this] { return failed_ || (jobs_.empty() && !writing_); });
    if (failed_) {
        *err = error_;
        return false;
    }
    return true;
}

WorkThenWrite::Job* WorkThenWrite::nextWaiting() {
    for (Job& job : jobs_) {
        if (job.stage == Stage::Waiting) {
            return &job;
        }
    }
    return nullptr;
}

// Only the first error is kept, so a failed write's code is not overwritten by a later 0 from a
// failed work.
void WorkThenWrite::fail(int err) {
    if (!failed_) {
        failed_ = true;
        error_ = err;
    }
}

void WorkThenWrite::work(std::size_t worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        Job* job = nullptr;
        queued_.wait(lock, [&] { return stop_ || (job = nextWaiting()) != nullptr; });
        if (stop_) {
            return;
        }
        job->stage = Stage::Working;
        // A job stays at its place in the queue while it is worked on: the writer takes only a
        // finished one from the front, and a deque keeps its other elements where they are.
        bool ok = false;
        // After a failure the work is skipped and the job is marked Failed, so the writer still
        // pops it and frees its buffer.
        if (!failed_) {
            lock.unlock();
            ok = job->work(worker, job->buffer, job->n, &job->n);
            lock.lock();
        }
        job->stage = ok ? Stage::Done : Stage::Failed;
        // The writer only ever waits for the front job, so finishing any other wakes no one; the
        // writer finds it done when it loops back after the front one.
        if (job == &jobs_.front()) {
            finished_.notify_one();
        }
    }
}

void WorkThenWrite::write() {
    std::unique_lock lock(mutex_);
    for (;;) {
        finished_.wait(lock, [this] {
            return stop_ || (!jobs_.empty() && (jobs_.front().stage == Stage::Done ||
                                                jobs_.front().stage == Stage::Failed));
        });
        if (stop_) {
            return;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        if (job.stage == Stage::Failed) {
            // A failed work latches failure with code 0; until the writer reaches that job,
            // acquire() can still hand out buffers.
            fail(0);
        } else if (!failed_) {
            writing_ = true;
            lock.unlock();
            int err = 0;
            const bool ok = sink_(job.buffer, job.n, &err);
            lock.lock();
            writing_ = false;
            if (!ok) {
                fail(err);
            }
        }
        free_.push_back(job.buffer);
        freed_.notify_all();  // only the filling thread waits there
    }
}

}  // namespace tarvok
