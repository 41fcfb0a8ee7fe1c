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
//
// Given a delivery, the worker that fetched a piece also delivers it (writes it out) when its
// turn comes, strictly in order and before it is handed out: the bytes leave from the core
// whose cache holds them, and the calling thread only follows how far the delivery has come.
class ReadAhead {
public:
    // Fetches piece `index` into buffer (bufferBytes long) on the worker numbered worker (below
    // the pool's size: each worker may keep its own state): its byte count in *n, or false
    // with the words of the problem in *problem.
    using Fetch = std::function<bool(std::size_t worker, std::uint64_t index, std::uint8_t* buffer,
                                     std::size_t* n, std::string* problem)>;

    // Delivers n bytes of a good piece, or returns false with the system's error code in *err.
    using Deliver = std::function<bool(const std::uint8_t* data, std::size_t n, int* err)>;

    struct Piece {
        bool ok = false;
        std::uint8_t* data = nullptr;  // the caller's until the next call (opened in place)
        std::size_t n = 0;
        std::string problem;       // when not ok and the fetch failed
        bool undelivered = false;  // not ok because the delivery failed, with the error code:
        int deliveryError = 0;
    };

    // Pieces first .. end - 1; with a deliver, each good one delivered in order before it is
    // handed out, none after the first failure.
    ReadAhead(Fetch fetch, std::uint64_t first, std::uint64_t end, std::size_t workers,
              std::size_t buffers, std::size_t bufferBytes, Deliver deliver = {});
    // Stops after the fetches in progress; wipes every buffer (they may hold plaintext).
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next piece in order, waiting for it (and for its delivery). Its data stays valid
    // until the next call, which gives its buffer back. Not to be called past the last piece or
    // after a failed one.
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
    // Waits for the turn of piece `index`, delivers it unless a piece before it failed, and
    // passes the turn on (without waking the next one's worker); false when stopped first.
    bool deliverInTurn(std::unique_lock<std::mutex>& lock, std::uint64_t index, Piece& piece);
    Slot* slotOf(std::uint64_t index);

    Fetch fetch_;
    Deliver deliver_;
    std::uint64_t end_;
    std::size_t bufferBytes_;
    std::vector<std::unique_ptr<std::uint8_t[]>> storage_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable slotFree_;    // the fetching threads wait here
    std::condition_variable pieceReady_;  // the calling thread waits here
    std::condition_variable turn_;        // fetched pieces wait here for their delivery
    std::uint64_t nextToFetch_;
    std::uint64_t nextToDeliver_;
    bool deliveryEnded_ = false;  // a piece failed: none after it is delivered
    std::uint64_t nextToHand_;
    Slot* handed_ = nullptr;  // the piece handed out last, given back at the next call
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tarvok
