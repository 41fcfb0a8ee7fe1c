#include "formats/tvk1/KeyStream.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace tarvok::tvk1 {

KeyStream::KeyStream(const KeyMaterial& keys)
    : period_(std::lcm(keys.MasterKeyBytes.len, keys.PasswordBytes.len)) {
    if (keys.streamPeriod.size() == period_) {
        key_ = keys.streamPeriod.data();
        return;
    }
    own_ = StreamPeriodOf(keys);
    key_ = own_.data();
}

template <bool KAdd>
void KeyStream::apply(std::uint8_t* data, std::size_t n) {
    // Without a password there is no key to add: a caller bug, never bad input. Going on would
    // spin forever on the empty key.
    if (period_ == 0 && n > 0) {
        std::abort();
    }
    while (n > 0) {
        const std::size_t run = std::min(n, period_ - offset_);
        const std::uint8_t* __restrict k = key_ + offset_;
        std::uint8_t* __restrict d = data;
        for (std::size_t i = 0; i < run; ++i) {
            d[i] = static_cast<std::uint8_t>(KAdd ? d[i] + k[i] : d[i] - k[i]);
        }
        data += run;
        n -= run;
        offset_ += run;
        if (offset_ == period_) {
            offset_ = 0;
        }
    }
}

void KeyStream::encipher(std::uint8_t* data, std::size_t n) {
    apply<true>(data, n);
}
void KeyStream::decipher(std::uint8_t* data, std::size_t n) {
    apply<false>(data, n);
}

}  // namespace tarvok::tvk1
