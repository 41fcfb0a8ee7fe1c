#include "common/Secret.h"

#include <sodium.h>

namespace tarvok {

void WipeMemory(void* data, std::size_t n) {
    if (data != nullptr && n > 0) {
        sodium_memzero(data, n);
    }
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
    WipeString(text_);
}

}  // namespace tarvok
