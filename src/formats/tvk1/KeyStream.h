#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Secret.h"
#include "formats/tvk1/KeyMaterial.h"

namespace tarvok::tvk1 {

// The two-key scheme's key bytes K(1), K(2), ... precomputed for one period,
// lcm(82, PasswordLen) bytes, so that whole buffers are enciphered by a plain byte-wise add the
// compiler vectorises. Gives exactly the bytes of the cursor definition. The period is the one
// the key material built with its password (building it was most of the work of a small file);
// the key material must outlive the stream and keep its password meanwhile.
class KeyStream {
public:
    explicit KeyStream(const KeyMaterial& keys);
    // A copy would point into the other stream's own period.
    KeyStream(const KeyStream&) = delete;
    KeyStream& operator=(const KeyStream&) = delete;
    KeyStream(KeyStream&&) = default;
    KeyStream& operator=(KeyStream&&) = default;

    void encipher(std::uint8_t* data, std::size_t n);
    void decipher(std::uint8_t* data, std::size_t n);

    std::size_t period() const { return period_; }
    // The key bytes of one period, for the checks that they are shared rather than rebuilt.
    const std::uint8_t* periodBytes() const { return key_; }

private:
    template <bool KAdd>
    void apply(std::uint8_t* data, std::size_t n);

    // Built here only for key material whose period was not built with its password.
    std::vector<std::uint8_t, LockedAllocator<std::uint8_t>> own_;  // wiped when freed
    const std::uint8_t* key_ = nullptr;
    std::size_t period_;
    std::size_t offset_ = 0;  // the bytes done so far, modulo period_
};

}  // namespace tarvok::tvk1
