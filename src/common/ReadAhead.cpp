/*
 * Keeps a fixed set of buffer slots filled by worker threads, all under one mutex. Each worker
 * claims a free slot, numbers it with the next index, and fetches without the lock. With a
 * delivery, it then waits on turn_ until its index is the next to deliver. The caller's next()
 * waits for the slot holding nextToHand_ and keeps it busy until the following call, so slots free
 * up only as fast as pieces are consumed.
 */
#include "common/ReadAhead.h"

#include <utility>

#include "common/Secret.h"

namespace tarvok {

ReadAhead::ReadAhead(Fetch fetch, std::uint64_t first, std::uint64_t end, std::size_t workers,
                     std::size_t buffers, std::size_t bufferBytes, Deliver deliver)
    : fetch_(std::move(fetch)),
      deliver_(std::move(deliver)),
      end_(end),
      bufferBytes_(bufferBytes),
      slots_(buffers),
      nextToFetch_(first),
      nextToDeliver_(first),
      nextToHand_(first) {
    // Each buffer is allocated once and owned by storage_. Its slot only points into it, for the
    // object's whole life.
    for (Slot& slot : slots_) {
        // Left uninitialised: a fetch fills what it hands out.
        storage_.emplace_back(new std::uint8_t[bufferBytes]);
        slot.buffer = storage_.back().get();
    }
    for (std::size_t w = 0; w < workers; ++w) {
        threads_.emplace_back([this, w] { fetchAhead(w); });
    }
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Both kinds of waiting worker are woken so that each sees stop_ and returns. They are joined
    // before the wipe, so no fetch is still writing into a buffer.
    slotFree_.notify_all();
    turn_.notify_all();
    for (auto& t : threads_) {
        t.join();
    }
    for (auto& buffer : storage_) {
        WipeMemory(buffer.get(), bufferBytes_);
    }
}

ReadAhead::Slot* ReadAhead::slotOf(std::uint64_t index) {
    for (Slot& slot : slots_) {
        if (slot.busy && slot.index == index) {
            return &slot;
        }
    }
    return nullptr;
}

ReadAhead::Piece ReadAhead::next() {
    std::unique_lock lock(mutex_);
    // Freeing the previous piece's slot here, and not earlier, is what keeps its data valid until
    // this call. With 4 buffers and piece 10 just handed out, workers can fetch only up to piece
    // 13.
    if (handed_ != nullptr) {
        handed_->busy = false;
        handed_ = nullptr;
        lock.unlock();
        slotFree_.notify_one();  // without the lock, as in fetchAhead
        lock.lock();
    }
    Slot* slot = nullptr;
    // Pieces may finish out of order, so only the slot with exactly nextToHand_ is taken; a ready
    // later piece waits.
    pieceReady_.wait(lock, [&] {
        slot = slotOf(nextToHand_);
        return slot != nullptr && slot->ready;
    });
    ++nextToHand_;
    handed_ = slot;
    return slot->piece;
}

void ReadAhead::fetchAhead(std::size_t worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        Slot* slot = nullptr;
        slotFree_.wait(lock, [&] {
            if (stop_ || nextToFetch_ >= end_) {
                return true;
            }
            for (Slot& s : slots_) {
                if (!s.busy) {
                    slot = &s;
                    return true;
                }
            }
            return false;
        });
        if (stop_ || nextToFetch_ >= end_) {
            return;
        }
        slot->busy = true;
        slot->ready = false;
        slot->index = nextToFetch_++;
        lock.unlock();
        Piece piece;
        piece.data = slot->buffer;
        piece.ok = fetch_(worker, slot->index, slot->buffer, &piece.n, &piece.problem);
        lock.lock();
        // Stopped while waiting for its turn: the worker leaves without marking the slot ready.
        if (deliver_ && !deliverInTurn(lock, slot->index, piece)) {
            return;
        }
        slot->piece = std::move(piece);
        slot->ready = true;
        // Only the piece the caller waits for is worth a wake-up; a later one is found when its
        // turn comes.
        const bool callerWaits = slot->index == nextToHand_;
        // The waiters are woken once the lock is free, so that they do not wake only to wait
        // for it: every hand-over between the cores costs a wake-up, on a virtual machine an
        // interrupt between the processors.
        lock.unlock();
        if (deliver_) {
            turn_.notify_all();
        }
        if (callerWaits) {
            pieceReady_.notify_one();
        }
        lock.lock();
    }
}

bool ReadAhead::deliverInTurn(std::unique_lock<std::mutex>& lock, std::uint64_t index,
                              Piece& piece) {
    turn_.wait(lock, [&] { return stop_ || nextToDeliver_ == index; });
    if (stop_) {
        return false;
    }
    // Once delivery has ended, later pieces skip the delivery but still advance the turn, so their
    // workers do not wait forever.
    if (!piece.ok) {
        deliveryEnded_ = true;
    } else if (!deliveryEnded_) {
        lock.unlock();
        int err = 0;
        const bool delivered = deliver_(piece.data, piece.n, &err);
        lock.lock();
        if (!delivered) {
            piece.ok = false;
            piece.undelivered = true;
            piece.deliveryError = err;
            deliveryEnded_ = true;
        }
    }
    ++nextToDeliver_;  // its worker is woken in fetchAhead, once the lock is free
    return true;
}

}  // namespace tarvok
