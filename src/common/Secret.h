#pragma once

// Memory for passwords and the key material made from them. It is wiped before it is given back,
// so that a password does not linger in freed heap blocks (or in a moved-from string's inline
// buffer) once a run is over.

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

// An allocator that wipes every block before releasing it.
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

// A password as text: wiped when it is destroyed, cleared or reassigned.
class SecretString {
public:
    SecretString() = default;
    SecretString(std::string_view text) : text_(text) {}  // NOLINT: implicit, like std::string
    SecretString(const char* text) : text_(text) {}       // NOLINT: implicit, like std::string
    SecretString(const SecretString& other) = default;
    SecretString& operator=(const SecretString& other);
    SecretString& operator=(std::string_view text);
    SecretString& operator=(const char* text) { return *this = std::string_view(text); }
    SecretString& operator=(const std::string& text) { return *this = std::string_view(text); }
    ~SecretString() { clear(); }

    // Zeroes the whole storage, then empties the text.
    void clear();

    void push_back(char c) { text_.push_back(c); }
    void pop_back() { text_.pop_back(); }
    char back() const { return text_.back(); }
    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }
    const char* data() const { return text_.data(); }
    std::string_view view() const { return {text_.data(), text_.size()}; }
    operator std::string_view() const { return view(); }  // NOLINT: reads like a string

    friend bool operator==(const SecretString& a, const SecretString& b) {
        return a.view() == b.view();
    }

private:
    std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> text_;
};

}  // namespace tarvok
