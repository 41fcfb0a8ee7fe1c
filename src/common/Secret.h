#pragma once

// Passwords, and the wiping of memory that held secrets or plaintext. A password lives in locked
// memory (LockedMemory.h), never swapped out, and is wiped before its memory is given back, so
// that it does not linger in freed blocks once a run is over; plaintext buffers, too large to
// lock, are wiped as they are freed.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tarvok {

// Zeroes n bytes in a way the compiler may not optimise away.
void WipeMemory(void* data, std::size_t n);

// Zeroes a string's whole storage, not only its characters, and empties it.
template <class String>
void WipeString(String& text) {
    // Short strings live inside the object; growing to the capacity reaches every byte of
    // either kind of storage without reallocating.
    text.resize(text.capacity());
    WipeMemory(text.data(), text.size());
    text.clear();
}

// An allocator that wipes every block before releasing it: for plaintext, which is not locked.
template <class T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <class U>
    explicit WipingAllocator(const WipingAllocator<U>& /*other*/) {}

    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) {
        WipeMemory(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>& /*other*/) const {
        return true;
    }
};

// A password as text, in locked memory (LockedMemory.h): wiped when it is destroyed, cleared
// or reassigned. Its characters are followed by a NUL, as a C string's are.
class SecretString {
public:
    SecretString() = default;
    SecretString(std::string_view text) { assign(text); }  // NOLINT: implicit, like std::string
    SecretString(const char* text) { assign(text); }       // NOLINT: implicit, like std::string
    SecretString(const SecretString& other) { assign(other.view()); }
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(const SecretString& other);
    SecretString& operator=(SecretString&& other) noexcept;
    SecretString& operator=(std::string_view text);
    SecretString& operator=(const char* text) { return *this = std::string_view(text); }
    SecretString& operator=(const std::string& text) { return *this = std::string_view(text); }
    ~SecretString() { clear(); }

    // Wipes the text and gives its memory back.
    void clear();

    void push_back(char c);
    void pop_back();
    char back() const { return text_[size_ - 1]; }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const char* data() const { return text_ != nullptr ? text_ : ""; }
    std::string_view view() const { return {data(), size_}; }
    operator std::string_view() const { return view(); }  // NOLINT: reads like a string

    friend bool operator==(const SecretString& a, const SecretString& b) {
        return a.view() == b.view();
    }

private:
    void assign(std::string_view text);
    // Room for at least `capacity` characters and the NUL, the text kept.
    void reserve(std::size_t capacity);

    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // characters, the NUL not counted
};

}  // namespace tarvok
