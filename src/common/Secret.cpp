/*
 * Implements a growable password buffer in locked memory, plus the wiping helper. Storage is taken
 * only through reserve(), which moves the text into a larger locked block and hands the old one
 * back. clear() is the only other place a block is released, and each assignment operator clears
 * before it assigns.
 */
#include "common/Secret.h"

#include <sodium.h>

#include <algorithm>
#include <utility>

#include "common/LockedMemory.h"

namespace tarvok {

namespace {

// A password grows one character at a time as it is read: its memory is taken in steps.
constexpr std::size_t kLeastCapacity = 31;

}  // namespace

// Null or zero length is a no-op, so callers may pass an empty buffer unchecked.
void WipeMemory(void* data, std::size_t n) {
    if (data != nullptr && n > 0) {
        sodium_memzero(data, n);
    }
}

// The source is left with no block, so its destructor releases nothing this object now owns.
SecretString::SecretString(SecretString&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretString& SecretString::operator=(const SecretString& other) {
    if (this != &other) {
        *this = other.view();
    }
    return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    if (this != &other) {
        clear();
        text_ = std::exchange(other.text_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

SecretString& SecretString::operator=(std::string_view text) {
    clear();
    assign(text);
    return *this;
}

// Empty text allocates nothing: the object stays without a block and data() gives an empty C
// string.
void SecretString::assign(std::string_view text) {
    if (text.empty()) {
        return;
    }
    reserve(text.size());
    std::copy(text.begin(), text.end(), text_);
    size_ = text.size();
    text_[size_] = '\0';
}

void SecretString::reserve(std::size_t capacity) {
    if (capacity <= capacity_ && text_ != nullptr) {
        return;
    }
    // The floor spares a new block per keystroke: push_back on an empty string asks for 1 and gets
    // 31, then 63, then 127.
    capacity = std::max(capacity, kLeastCapacity);
    auto* grown = static_cast<char*>(AllocateLocked(capacity + 1));
    // The NUL is copied too; with no block data() points at a literal and size_ is 0, so just that
    // one NUL byte is copied.
    std::copy_n(data(), size_ + 1, grown);
    ReleaseLocked(text_, capacity_ + 1);
    text_ = grown;
    capacity_ = capacity;
}

void SecretString::push_back(char c) {
    if (size_ == capacity_ || text_ == nullptr) {
        reserve(2 * capacity_ + 1);
    }
    text_[size_++] = c;
    text_[size_] = '\0';
}

void SecretString::pop_back() {
    text_[--size_] = '\0';
}

void SecretString::clear() {
    ReleaseLocked(text_, capacity_ + 1);  // wiped by the pool
    text_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

}  // namespace tarvok
