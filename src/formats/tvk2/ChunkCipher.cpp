#include "formats/tvk2/ChunkCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>

namespace tarvok::tvk2 {

namespace {

constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kCounterBytes = 11;

std::array<std::uint8_t, kNonceBytes> ChunkNonce(std::uint64_t index, bool last) {
    std::array<std::uint8_t, kNonceBytes> nonce{};
    for (std::size_t k = 0; k < sizeof index; ++k) {
        nonce[kCounterBytes - 1 - k] = static_cast<std::uint8_t>(index >> (8 * k));
    }
    nonce[kCounterBytes] = last ? 1 : 0;
    return nonce;
}

}  // namespace

ChunkCipher::ChunkCipher(const Key& payloadKey, Direction direction) : ctx_(EVP_CIPHER_CTX_new()) {
    if (ctx_ == nullptr) {
        return;
    }
    const int ok =
        EVP_CipherInit_ex(ctx_, EVP_chacha20_poly1305(), nullptr, payloadKey.bytes.data(), nullptr,
                          direction == Direction::Seal ? 1 : 0);
    if (ok != 1) {
        EVP_CIPHER_CTX_free(ctx_);
        ctx_ = nullptr;
    }
}

ChunkCipher::~ChunkCipher() {
    EVP_CIPHER_CTX_free(ctx_);  // wipes the key it holds
}

bool ChunkCipher::seal(std::uint64_t index, bool last, const std::uint8_t* plain, std::size_t n,
                       std::uint8_t* out) {
    const auto nonce = ChunkNonce(index, last);
    int len = 0;
    int tail = 0;
    return ctx_ != nullptr && n <= INT_MAX &&
           EVP_CipherInit_ex(ctx_, nullptr, nullptr, nullptr, nonce.data(), -1) == 1 &&
           EVP_CipherUpdate(ctx_, out, &len, plain, static_cast<int>(n)) == 1 &&
           EVP_CipherFinal_ex(ctx_, out + len, &tail) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kTagBytes), out + n) ==
               1;
}

bool ChunkCipher::open(std::uint64_t index, bool last, const std::uint8_t* ciphertext,
                       std::size_t n, const std::uint8_t* tag, std::uint8_t* out) {
    if (ctx_ == nullptr || n > INT_MAX) {
        return false;
    }
    const auto nonce = ChunkNonce(index, last);
    // libcrypto takes the expected tag through a non-const pointer.
    std::array<std::uint8_t, kTagBytes> expected{};
    std::copy_n(tag, kTagBytes, expected.begin());
    int len = 0;
    int tail = 0;
    const bool opened = EVP_CipherInit_ex(ctx_, nullptr, nullptr, nullptr, nonce.data(), -1) == 1 &&
                        EVP_CipherUpdate(ctx_, out, &len, ciphertext, static_cast<int>(n)) == 1 &&
                        EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_SET_TAG,
                                            static_cast<int>(kTagBytes), expected.data()) == 1 &&
                        EVP_CipherFinal_ex(ctx_, out + len, &tail) == 1;
    if (!opened) {
        // The bytes deciphered before the tag was checked are not the chunk's.
        OPENSSL_cleanse(out, n);
    }
    return opened;
}

}  // namespace tarvok::tvk2
