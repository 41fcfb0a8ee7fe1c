#pragma once

// Memory for passwords and keys that the system keeps in RAM: locked so that it is never
// swapped out, left out of core dumps, fenced by guard pages, and wiped when it is given back.
// libsodium hands such memory out page by page, with guard pages around every block and a lock
// that counts against the process's limit of locked memory; small secrets therefore share pages
// here, so that a run holding many keys locks a few pages, not one per key. Where the limit is
// reached all the same, the memory is still given, unlocked, as libsodium gives it.

#include <cstddef>
#include <cstdint>
#include <new>

namespace tarvok {

// n bytes of locked memory (at least 1), aligned to 16 bytes, their contents unspecified.
// Throws std::bad_alloc when the system has no memory left, as operator new does.
void* AllocateLocked(std::size_t n);

// Wipes the n bytes at p (given by AllocateLocked(n)) and gives them back.
void ReleaseLocked(void* p, std::size_t n);

// An allocator on locked memory, for containers of key material.
template <class T>
struct LockedAllocator {
    using value_type = T;

    LockedAllocator() = default;
    template <class U>
    explicit LockedAllocator(const LockedAllocator<U>& /*other*/) {}

    T* allocate(std::size_t n) { return static_cast<T*>(AllocateLocked(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { ReleaseLocked(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LockedAllocator<U>& /*other*/) const {
        return true;
    }
};

// A fixed number of bytes in locked memory, zeroed at first and wiped when they go.
class LockedBytes {
public:
    explicit LockedBytes(std::size_t n);
    LockedBytes(const LockedBytes& other);
    LockedBytes& operator=(const LockedBytes& other);
    LockedBytes(LockedBytes&& other) noexcept;
    LockedBytes& operator=(LockedBytes&& other) noexcept;
    ~LockedBytes();

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::uint8_t* begin() { return data_; }
    std::uint8_t* end() { return data_ + size_; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }

private:
    void release();

    std::uint8_t* data_ = nullptr;  // null only once moved from
    std::size_t size_ = 0;
};

}  // namespace tarvok
