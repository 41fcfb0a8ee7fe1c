// The two pipelines that let a Tarvok 2 payload use both cores: chunks worked on by a pool and
// written in order (WorkThenWrite), and chunks fetched by a pool and handed out (or delivered)
// in order (ReadAhead). Work that ends out of order is forced with latches, never with waits.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ReadAhead.h"
#include "common/WorkThenWrite.h"

namespace tarvok {
namespace {

constexpr std::size_t kWorkers = 2;
constexpr std::size_t kBuffers = 3;
constexpr std::size_t kBufferBytes = 8;

// Work on buffer i: its one byte, the buffer's number, becomes two (i, i + 100). Buffer 0's
// work does not end before buffer 1's has, so the writer must wait for the first.
struct Worked {
    std::promise<void> secondDone;
    std::shared_future<void> secondDoneSeen = secondDone.get_future().share();
    std::mutex mutex;
    std::vector<int> finished;  // the buffers' numbers in the order their work ended
    std::optional<int> failAt;

    WorkThenWrite::Work work(int i) {
        return [this, i](std::size_t worker, std::uint8_t* b, std::size_t n, std::size_t* out) {
            EXPECT_LT(worker, kWorkers);
            EXPECT_EQ(n, 1u);
            if (i == 0) {
                secondDoneSeen.wait();
            }
            b[1] = static_cast<std::uint8_t>(b[0] + 100);
            *out = 2;
            std::lock_guard lock(mutex);
            finished.push_back(i);
            if (i == 1) {
                secondDone.set_value();
            }
            return failAt != i;
        };
    }
};

// Buffers are written in the order they were submitted, whatever order their work ends in; the
// first failure, of a work or of a write, ends the writing there: what came before it is
// written, nothing after it.
TEST(ChunksInOrder, WorkedBuffersAreWrittenInTheirOrderUpToTheFirstFailure) {
    struct Case {
        const char* name;
        std::optional<int> workFailsAt;
        std::optional<int> writeFailsAt;
        int errorSeen;
    };
    const Case cases[] = {
        {"all good", std::nullopt, std::nullopt, 0},
        {"work 3 fails", 3, std::nullopt, 0},
        {"write 2 fails", std::nullopt, 2, ENOSPC},
    };
    constexpr int kChunks = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Worked worked;
        worked.failAt = c.workFailsAt;
        std::vector<std::uint8_t> written;
        WorkThenWrite pipeline(
            [&](const std::uint8_t* d, std::size_t n, int* err) {
                if (c.writeFailsAt && d[0] == *c.writeFailsAt) {
                    *err = ENOSPC;
                    return false;
                }
                written.insert(written.end(), d, d + n);
                return true;
            },
            kWorkers, kBuffers, kBufferBytes);
        int submitted = 0;
        for (; submitted < kChunks; ++submitted) {
            std::uint8_t* b = pipeline.acquire();
            if (b == nullptr) {
                break;
            }
            b[0] = static_cast<std::uint8_t>(submitted);
            pipeline.submit(b, 1, worked.work(submitted));
        }
        int err = -1;
        const bool finished = pipeline.finish(&err);
        const int good = c.workFailsAt.value_or(c.writeFailsAt.value_or(kChunks));
        std::vector<std::uint8_t> expected;
        for (int i = 0; i < good; ++i) {
            expected.push_back(static_cast<std::uint8_t>(i));
            expected.push_back(static_cast<std::uint8_t>(i + 100));
        }
        EXPECT_EQ(written, expected);
        EXPECT_EQ(finished, good == kChunks);
        if (!finished) {
            EXPECT_EQ(err, c.errorSeen);
            EXPECT_EQ(pipeline.acquire(), nullptr);
        }
        std::lock_guard lock(worked.mutex);
        ASSERT_GE(worked.finished.size(), 2u);
        EXPECT_EQ(worked.finished[0], 1) << "buffer 1's work ended first";
    }
}

// Pieces come out in their order though fetched out of order, never more of them fetched ahead
// than there are buffers, and the first piece that fails comes out as the failure with its
// words.
TEST(ChunksInOrder, PiecesAreHandedOutInOrderBoundedByTheBuffersUpToAFailure) {
    for (const std::optional<std::uint64_t> failAt :
         {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{6}}) {
        SCOPED_TRACE(failAt ? "piece 6 fails" : "all good");
        constexpr std::uint64_t kFirst = 1;
        constexpr std::uint64_t kEnd = 12;
        // The first piece is fetched only once the second is ready and the first call has
        // begun: a hand-out by readiness rather than by number would give the second first.
        std::promise<void> secondDone;
        std::shared_future<void> secondDoneSeen = secondDone.get_future().share();
        std::promise<void> firstCall;
        std::shared_future<void> firstCallSeen = firstCall.get_future().share();
        std::atomic<std::uint64_t> calls = 0;
        std::atomic<bool> tooFarAhead = false;
        ReadAhead ahead(
            [&](std::size_t worker, std::uint64_t index, std::uint8_t* b, std::size_t* n,
                std::string* problem) {
                EXPECT_LT(worker, kWorkers);
                // Each call after the first gives the piece before back: only then may one
                // more be fetched.
                const std::uint64_t givenBack = calls > 0 ? calls - 1 : 0;
                if (index >= kFirst + givenBack + kBuffers) {
                    tooFarAhead = true;
                }
                if (index == kFirst) {
                    secondDoneSeen.wait();
                    firstCallSeen.wait();
                }
                b[0] = static_cast<std::uint8_t>(index);
                *n = static_cast<std::size_t>(index % 4 + 1);
                if (index == kFirst + 1) {
                    secondDone.set_value();
                }
                if (failAt == index) {
                    *problem = "piece " + std::to_string(index) + " is bad";
                    return false;
                }
                return true;
            },
            kFirst, kEnd, kWorkers, kBuffers, kBufferBytes);
        secondDoneSeen.wait();
        for (std::uint64_t i = kFirst; i < failAt.value_or(kEnd); ++i) {
            ++calls;
            if (i == kFirst) {
                firstCall.set_value();
            }
            const ReadAhead::Piece piece = ahead.next();
            ASSERT_TRUE(piece.ok) << i;
            EXPECT_EQ(piece.data[0], i);
            EXPECT_EQ(piece.n, i % 4 + 1);
        }
        if (failAt) {
            ++calls;
            const ReadAhead::Piece piece = ahead.next();
            EXPECT_FALSE(piece.ok);
            EXPECT_EQ(piece.problem, "piece 6 is bad");
        }
        EXPECT_FALSE(tooFarAhead) << "fetched more pieces ahead than there are buffers";
    }
}

// Given a delivery, the workers deliver every good piece in order, though fetched out of order,
// each before it is handed out and never on the calling thread; the first piece whose fetch or
// delivery fails comes out as that failure, and nothing after it is delivered.
TEST(ChunksInOrder, PiecesAreDeliveredInOrderByTheWorkersUpToTheFirstFailure) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> fetchFailsAt;
        std::optional<std::uint64_t> deliveryFailsAt;
    };
    const Case cases[] = {
        {"all good", std::nullopt, std::nullopt},
        {"fetch 5 fails", 5, std::nullopt},
        {"delivery 4 fails", std::nullopt, 4},
    };
    constexpr std::uint64_t kFirst = 1;
    constexpr std::uint64_t kEnd = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::thread::id caller = std::this_thread::get_id();
        // The first piece's fetch ends only after the second's: its delivery must still come
        // first.
        std::promise<void> secondDone;
        std::shared_future<void> secondDoneSeen = secondDone.get_future().share();
        std::mutex mutex;
        std::vector<std::uint64_t> delivered;
        bool deliveredByCaller = false;
        std::optional<ReadAhead> ahead;
        ahead.emplace(
            [&](std::size_t, std::uint64_t index, std::uint8_t* b, std::size_t* n,
                std::string* problem) {
                if (index == kFirst) {
                    secondDoneSeen.wait();
                }
                b[0] = static_cast<std::uint8_t>(index);
                *n = 1;
                if (index == kFirst + 1) {
                    secondDone.set_value();
                }
                if (c.fetchFailsAt == index) {
                    *problem = "piece " + std::to_string(index) + " is bad";
                    return false;
                }
                return true;
            },
            kFirst, kEnd, kWorkers, kBuffers, kBufferBytes,
            [&](const std::uint8_t* data, std::size_t n, int* err) {
                EXPECT_EQ(n, 1u);
                std::lock_guard lock(mutex);
                deliveredByCaller = deliveredByCaller || std::this_thread::get_id() == caller;
                if (c.deliveryFailsAt == data[0]) {
                    *err = ENOSPC;
                    return false;
                }
                delivered.push_back(data[0]);
                return true;
            });
        const std::uint64_t stop = c.fetchFailsAt.value_or(c.deliveryFailsAt.value_or(kEnd));
        for (std::uint64_t i = kFirst; i < stop; ++i) {
            const ReadAhead::Piece piece = ahead->next();
            ASSERT_TRUE(piece.ok) << i;
            std::lock_guard lock(mutex);
            ASSERT_GT(delivered.size(), i - kFirst) << "handed out before its delivery";
        }
        if (stop != kEnd) {
            const ReadAhead::Piece piece = ahead->next();
            EXPECT_FALSE(piece.ok);
            EXPECT_EQ(piece.undelivered, c.deliveryFailsAt.has_value());
            EXPECT_EQ(piece.deliveryError, c.deliveryFailsAt ? ENOSPC : 0);
            EXPECT_EQ(piece.problem, c.fetchFailsAt ? "piece 5 is bad" : "");
        }
        ahead.reset();  // the workers stop: whatever they fetched after a failure stays undelivered
        std::vector<std::uint64_t> expected;
        for (std::uint64_t i = kFirst; i < stop; ++i) {
            expected.push_back(i);
        }
        EXPECT_EQ(delivered, expected);
        EXPECT_FALSE(deliveredByCaller);
    }
}

}  // namespace
}  // namespace tarvok
