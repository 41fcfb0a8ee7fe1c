#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Secret.h"
#include "formats/tvk1/KeyMaterial.h"

namespace tarvok {

// The two-key scheme's key bytes K(1), K(2), ... precomputed for one period,
// lcm(82, PasswordLen) bytes, so that whole buffers are enciphered by a plain byte-wise add the
// compiler vectorises. Gives exactly the bytes of the cursor definition.
class KeyStream {
public:
    explicit KeyStream(const KeyMaterial& keys);

    void encipher(std::uint8_t* data, std::size_t n);
    void decipher(std::uint8_t* data, std::size_t n);

    std::size_t period() const { return period_; }
    std::uint64_t position() const { return position_; }

private:
    template <bool KAdd>
    void apply(std::uint8_t* data, std::size_t n);

    std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> key_;  // one period, wiped when freed
    std::size_t period_;
    std::size_t offset_ = 0;  // position_ modulo period_
    std::uint64_t position_ = 0;
};

}  // namespace tarvok
