#include "common/LockedMemory.h"

#include <sodium.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "os/LockedPages.h"

namespace tarvok {

namespace {

constexpr std::size_t kUnit = 16;
// One 4 KiB page less the canary libsodium keeps in front of a block: a slab locks one page.
constexpr std::size_t kSlabBytes = 4096 - 16;
constexpr std::size_t kSlabUnits = kSlabBytes / kUnit;

std::size_t UnitsFor(std::size_t n) {
    return std::max<std::size_t>(1, (n + kUnit - 1) / kUnit);
}

// A locked page shared by small secrets, in units of 16 bytes.
struct Slab {
    std::uint8_t* base = nullptr;
    std::bitset<kSlabUnits> used;

    // The first of `units` free units in a row, or kSlabUnits.
    std::size_t freeRun(std::size_t units) const {
        std::size_t run = 0;
        for (std::size_t i = 0; i < kSlabUnits; ++i) {
            run = used[i] ? 0 : run + 1;
            if (run == units) {
                return i + 1 - units;
            }
        }
        return kSlabUnits;
    }
    void mark(std::size_t first, std::size_t units, bool inUse) {
        for (std::size_t i = first; i < first + units; ++i) {
            used[i] = inUse;
        }
    }
    bool holds(const void* p) const {
        const auto* byte = static_cast<const std::uint8_t*>(p);
        return byte >= base && byte < base + kSlabBytes;
    }
};

// Slabs are kept once made: a run that frees its keys and makes the next file's reuses them,
// with no system call per file.
class LockedPool {
public:
    LockedPool() {
        if (sodium_init() < 0) {
            std::abort();
        }
    }

    void* allocate(std::size_t n) {
        const std::size_t units = UnitsFor(n);
        if (units > kSlabUnits) {
            return fresh(units * kUnit);
        }
        const std::lock_guard lock(mutex_);
        for (Slab& slab : slabs_) {
            if (void* p = take(slab, units)) {
                return p;
            }
        }
        Slab slab;
        slab.base = static_cast<std::uint8_t*>(fresh(kSlabBytes));
        slabs_.push_back(slab);
        return take(slabs_.back(), units);
    }

    void release(void* p, std::size_t n) {
        const std::size_t units = UnitsFor(n);
        if (units > kSlabUnits) {
            sodium_free(p);  // unlocks and wipes
            return;
        }
        sodium_memzero(p, units * kUnit);
        const std::lock_guard lock(mutex_);
        for (Slab& slab : slabs_) {
            if (slab.holds(p)) {
                slab.mark(
                    static_cast<std::size_t>(static_cast<std::uint8_t*>(p) - slab.base) / kUnit,
                    units, false);
                return;
            }
        }
        std::abort();  // not given by this pool: a programming error
    }

private:
    // Over the limit of locked memory the block is still used, unlocked, as libsodium does.
    static void* fresh(std::size_t bytes) {
        void* p = sodium_malloc(bytes);
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        LockPages(p, bytes);
        return p;
    }

    static void* take(Slab& slab, std::size_t units) {
        const std::size_t first = slab.freeRun(units);
        if (first == kSlabUnits) {
            return nullptr;
        }
        slab.mark(first, units, true);
        return slab.base + first * kUnit;
    }

    std::mutex mutex_;
    std::vector<Slab> slabs_;
};

// Never destroyed: a secret held by a static object may be released after every destructor of
// this file has run.
LockedPool& Pool() {
    static auto* pool = new LockedPool;
    return *pool;
}

}  // namespace

void* AllocateLocked(std::size_t n) {
    return Pool().allocate(n);
}

void ReleaseLocked(void* p, std::size_t n) {
    if (p != nullptr) {
        Pool().release(p, n);
    }
}

LockedBytes::LockedBytes(std::size_t n)
    : data_(static_cast<std::uint8_t*>(AllocateLocked(n))), size_(n) {
    std::fill_n(data_, size_, std::uint8_t{0});
}

LockedBytes::LockedBytes(const LockedBytes& other) : LockedBytes(other.size_) {
    std::copy_n(other.data_, size_, data_);
}

LockedBytes& LockedBytes::operator=(const LockedBytes& other) {
    if (this != &other) {
        LockedBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LockedBytes::LockedBytes(LockedBytes&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

LockedBytes& LockedBytes::operator=(LockedBytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

LockedBytes::~LockedBytes() {
    release();
}

void LockedBytes::release() {
    ReleaseLocked(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace tarvok
