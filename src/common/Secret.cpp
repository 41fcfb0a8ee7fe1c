#include "common/Secret.h"

#include <sodium.h>

namespace tarvok {

void WipeMemory(void* data, std::size_t n) {
    if (data != nullptr && n > 0) {
        sodium_memzero(data, n);
    }
}

void WipeString(std::string& text) {
    // Short strings live inside the object; growing to the capacity reaches every byte of
    // either kind of storage without reallocating.
    text.resize(text.capacity());
    WipeMemory(text.data(), text.size());
    text.clear();
}

SecretString& SecretString::operator=(const SecretString& other) {
    if (this != &other) {
        *this = other.view();
    }
    return *this;
}

SecretString& SecretString::operator=(std::string_view text) {
    clear();
    text_.assign(text.data(), text.size());
    return *this;
}

void SecretString::clear() {
    text_.resize(text_.capacity());
    WipeMemory(text_.data(), text_.size());
    text_.clear();
}

}  // namespace tarvok
