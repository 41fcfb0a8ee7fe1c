#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvok {

// Numbered pieces of a file (a payload's chunks) fetched ahead of the calling thread by a small
// pool of threads, several at once, and handed out strictly in their order. A bounded number
// of buffers keeps memory flat: no piece is fetched more than that many ahead of the last one
// handed out.
//
// Once a piece has failed, it is handed out as the failure and nothing after it ever is.
class ReadAhead {
public:
    // Fetches piece `index` into buffer (bufferBytes long) on the worker numbered worker (below
    // the pool's size: each worker may keep its own state): its byte count in *n, or false
    // with the words of the problem in *problem.
    using Fetch = std::function<bool(std::size_t worker, std::uint64_t index, std::uint8_t* buffer,
                                     std::size_t* n, std::string* problem)>;

    struct Piece {
        bool ok = false;
        std::uint8_t* data = nullptr;  // the caller's until the next call (opened in place)
        std::size_t n = 0;
        std::string problem;  // when not ok
    };

    // Pieces first .. end - 1.
    ReadAhead(Fetch fetch, std::uint64_t first, std::uint64_t end, std::size_t workers,
              std::size_t buffers, std::size_t bufferBytes);
    // Stops after the fetches in progress; wipes every buffer (they may hold plaintext).
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next piece in order, waiting for it. Its data stays valid until the next call, which
    // gives its buffer back. Not to be called past the last piece or after a failed one.
    Piece next();

private:
    struct Slot {
        std::uint8_t* buffer = nullptr;
        std::uint64_t index = 0;
        bool busy = false;   // taken by a piece not yet handed back
        bool ready = false;  // fetched (or failed)
        Piece piece;
    };

    void fetchAhead(std::size_t worker);
    Slot* slotOf(std::uint64_t index);

    Fetch fetch_;
    std::uint64_t end_;
    std::size_t bufferBytes_;
    std::vector<std::unique_ptr<std::uint8_t[]>> storage_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable slotFree_;    // the fetching threads wait here
    std::condition_variable pieceReady_;  // the calling thread waits here
    std::uint64_t nextToFetch_;
    std::uint64_t nextToHand_;
    Slot* handed_ = nullptr;  // the piece handed out last, given back at the next call
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tarvok
