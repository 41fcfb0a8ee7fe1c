#include "os/posix/NamelessFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tarvok {

namespace {

// Enough to stay ahead of a run over small files; each is one inode, and nothing on disk. The
// maker sleeps until half of them are taken, then refills: waking a thread for every file would
// cost more than making the file.
constexpr std::size_t kFilesAhead = 32;
// A folder asked for once is not worth a thread: a run of one file never starts it.
constexpr int kRequestsBeforeMaking = 2;
// A folder gets as many files ahead as it has had outputs, up to kFilesAhead: a walk through a
// tree of small folders (a handful of files each) would otherwise close most of 32 files made
// for each folder unused, and making them costs as much as the outputs themselves.
constexpr int kRequestsCounted = static_cast<int>(kFilesAhead) + 1;
// Files nobody took for this long are closed, so that no folder stays busy (a removable drive
// could not be unmounted) after the outputs that wanted them.
constexpr auto kIdleRelease = std::chrono::seconds(2);

// The maker takes no signals: they go to the thread that runs the program and handles them.
std::thread StartWithoutSignals(std::function<void()> body) {
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread thread(std::move(body));
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

class NamelessFileMaker {
public:
    ~NamelessFileMaker() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            dropReadyLocked();
        }
        wake_.notify_all();
        if (worker_.joinable()) {
            worker_.join();
        }
    }

    int take(const FolderRef& folder, mode_t mode) {
        std::unique_lock lock(mutex_);
        if (!folder_ || folder->key() != folder_->key() || mode != mode_) {
            dropReadyLocked();
            folder_ = folder;
            mode_ = mode;
            requests_ = 0;
            failed_ = false;
            ++generation_;
        }
        requests_ = std::min(requests_ + 1, kRequestsCounted);
        if (requests_ < kRequestsBeforeMaking || failed_) {
            return -1;
        }
        if (!worker_.joinable()) {
            worker_ = StartWithoutSignals([this] { makeFiles(); });
        }
        ++taken_;
        int fd = -1;
        if (readyCount_ > 0) {
            fd = ready_[readyFirst_];
            readyFirst_ = (readyFirst_ + 1) % kFilesAhead;
            --readyCount_;
        }
        const bool refill = !filling_ && readyCount_ < refillBelowLocked();
        lock.unlock();
        if (refill) {
            wake_.notify_one();
        }
        return fd;
    }

    void release() {
        const std::lock_guard lock(mutex_);
        releaseLocked();
    }

private:
    bool canMakeLocked() const {
        return !stopping_ && !failed_ && requests_ >= kRequestsBeforeMaking;
    }

    std::size_t aheadLocked() const {
        return std::min(kFilesAhead, static_cast<std::size_t>(std::max(requests_ - 1, 1)));
    }

    std::size_t refillBelowLocked() const { return std::max<std::size_t>(aheadLocked() / 2, 1); }

    void makeFiles() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!canMakeLocked() || readyCount_ >= aheadLocked()) {
                filling_ = false;
                const auto needed = [this] {
                    return stopping_ || (canMakeLocked() && readyCount_ < refillBelowLocked());
                };
                if (readyCount_ == 0) {
                    wake_.wait(lock, needed);
                } else {
                    const std::uint64_t takenBefore = taken_;
                    if (!wake_.wait_for(lock, kIdleRelease, needed) && taken_ == takenBefore) {
                        releaseLocked();
                    }
                }
                filling_ = true;
                continue;
            }
            // A reference of its own keeps the folder open while the file is made outside the
            // lock (copying it allocates nothing).
            FolderRef folder = folder_;
            const mode_t mode = mode_;
            const std::uint64_t generation = generation_;
            lock.unlock();
            const int fd =
                ::openat(folder->descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
            folder.reset();
            lock.lock();
            if (generation != generation_ || stopping_) {
                if (fd >= 0) {
                    ::close(fd);
                }
            } else if (fd < 0) {
                // The caller's own attempt will meet the same refusal and report it.
                failed_ = true;
            } else {
                ready_[(readyFirst_ + readyCount_) % kFilesAhead] = fd;
                ++readyCount_;
            }
        }
    }

    // Closes the files made ahead; more are made only when the same folder is asked for twice
    // again.
    void releaseLocked() {
        dropReadyLocked();
        requests_ = 0;
        folder_.reset();
        ++generation_;
    }

    void dropReadyLocked() {
        for (; readyCount_ > 0; --readyCount_) {
            ::close(ready_[readyFirst_]);
            readyFirst_ = (readyFirst_ + 1) % kFilesAhead;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    // The files made, oldest first; a fixed ring, so that the maker never allocates (nor maps
    // memory) on its own thread.
    std::array<int, kFilesAhead> ready_{};
    std::size_t readyFirst_ = 0;
    std::size_t readyCount_ = 0;
    FolderRef folder_;  // held while files are made for it, so that they are made in it
    mode_t mode_ = 0;
    int requests_ = 0;
    std::uint64_t taken_ = 0;
    std::uint64_t generation_ = 0;
    bool failed_ = false;
    bool filling_ = true;  // the maker is at work, not waiting to be woken
    bool stopping_ = false;
};

NamelessFileMaker& Maker() {
    static NamelessFileMaker maker;
    return maker;
}

}  // namespace

int TakeNamelessFile(const FolderRef& folder, mode_t mode) {
    return Maker().take(folder, mode);
}

void ReleaseNamelessFiles() {
    Maker().release();
}

}  // namespace tarvok
