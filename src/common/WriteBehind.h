#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/ChunkSize.h"

namespace tarvok {

// Four buffers of a chunk each (4 MiB in all): one being filled, three queued, enough to ride
// out the uneven pace of page-cache writes.
inline constexpr std::size_t kWriteBehindBuffers = 4;
// Below this a second thread costs more than it saves (a thread start per small file).
inline constexpr std::uint64_t kWriteBehindFrom = std::uint64_t{4} << 20;

// The one decision on the second thread: whether a stream of this many bytes is written
// behind its reading, or in the reading thread.
constexpr bool WorthWritingBehind(std::uint64_t bytes) {
    return bytes >= kWriteBehindFrom;
}

// Writes filled buffers on a second thread while the calling thread reads and enciphers the
// next ones: writing into the page cache costs as much as the rest of the work together, so on
// two cores the overlap hides most of it. A small fixed set of buffers bounds the memory and
// how far the writes may lag behind (one buffer in hand, the rest queued).
//
// Buffers are written in the order they are submitted. After a failed write nothing more is
// written; the failure shows at the next acquire() or at finish().
class WriteBehind {
public:
    // Writes n bytes or returns false with the system's error code in *err.
    using Sink = std::function<bool(const std::uint8_t* data, std::size_t n, int* err)>;

    WriteBehind(Sink sink, std::size_t buffers, std::size_t bufferBytes);
    // Stops after the write in progress; queued buffers are dropped unwritten.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    std::size_t bufferBytes() const { return bufferBytes_; }

    // A free buffer of bufferBytes(), waiting for one when all are queued; null once a write
    // has failed.
    std::uint8_t* acquire();
    // Queues n bytes of a buffer from acquire() for writing; n == 0 gives it back unwritten.
    void submit(std::uint8_t* buffer, std::size_t n);
    // Waits until everything submitted is written; false with the error code after a failure.
    bool finish(int* err);

private:
    void run();

    Sink sink_;
    std::size_t bufferBytes_;
    std::vector<std::unique_ptr<std::uint8_t[]>> storage_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint8_t*> free_;
    std::deque<std::pair<std::uint8_t*, std::size_t>> queued_;
    bool writing_ = false;
    bool stop_ = false;
    bool failed_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace tarvok
