#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/WriteBehind.h"

namespace tarvok {

// Chunks worked on by this many threads at once (sealed, on two cores), beside the calling
// thread that fills them and the one that writes them.
inline constexpr std::size_t kChunkWorkers = 2;
// One being filled, one on each worker, the rest written or waiting to be: a bounded number of
// chunks in flight, so memory stays flat whatever the file's size.
inline constexpr std::size_t kWorkBuffers = 6;

// The write-behind with a stage before it: every buffer the calling thread fills is first
// worked on (sealed) by one of a small pool of threads, several buffers at once, then written
// on a writer thread in the order the buffers were submitted, whatever order the work ends in.
//
// After a work or a write that failed, nothing more is written; the failure shows at the next
// acquire() or at finish().
class WorkThenWrite {
public:
    using Sink = WriteBehind::Sink;
    // Turns n bytes of a buffer into the *out bytes to write, in place, on the worker numbered
    // worker (below the pool's size: each worker may keep its own state); false when it cannot.
    using Work = std::function<bool(std::size_t worker, std::uint8_t* buffer, std::size_t n,
                                    std::size_t* out)>;

    WorkThenWrite(Sink sink, std::size_t workers, std::size_t buffers, std::size_t bufferBytes);
    // Stops after the work and the write in progress; what waits is dropped unwritten.
    ~WorkThenWrite();
    WorkThenWrite(const WorkThenWrite&) = delete;
    WorkThenWrite& operator=(const WorkThenWrite&) = delete;

    std::size_t bufferBytes() const { return bufferBytes_; }

    // A free buffer of bufferBytes(), waiting for one when all are in flight; null once a work
    // or a write has failed.
    std::uint8_t* acquire();
    // Queues n bytes of a buffer from acquire() for work, then writing.
    void submit(std::uint8_t* buffer, std::size_t n, Work work);
    // Waits until everything submitted is written; false after a failure, with the system's
    // error code of a failed write in *err (0 for a failed work).
    bool finish(int* err);

private:
    enum class Stage { Waiting, Working, Done, Failed };
    struct Job {
        std::uint8_t* buffer;
        std::size_t n;
        Work work;
        Stage stage = Stage::Waiting;
    };

    void work(std::size_t worker);
    void write();
    Job* nextWaiting();
    void fail(int err);

    Sink sink_;
    std::size_t bufferBytes_;
    std::vector<std::unique_ptr<std::uint8_t[]>> storage_;
    std::mutex mutex_;
    // One condition a kind of waiter, so that a change wakes only the thread it concerns: the
    // filling thread (a buffer freed, all written), the workers (a job queued), the writer (the
    // front job finished).
    std::condition_variable freed_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::vector<std::uint8_t*> free_;
    // In submission order; a job leaves from the front once written (or dropped).
    std::deque<Job> jobs_;
    bool writing_ = false;
    bool stop_ = false;
    bool failed_ = false;
    int error_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace tarvok
