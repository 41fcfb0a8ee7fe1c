// libFuzzer target: the header decoder on arbitrary bytes. Beyond not crashing, a header that
// decodes must re-encode to exactly the bytes it was decoded from, so no field is misread.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/tvk1/FileHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarvok::tvk1::DecodedHeader d = tarvok::tvk1::DecodeHeader({data, size});
    if (d.size > size) {
        std::abort();
    }
    if (d.error != tarvok::tvk1::HeaderError::None) {
        return 0;
    }
    const std::vector<std::uint8_t> again = tarvok::tvk1::EncodeHeader(d.header);
    if (again.size() != d.size || std::memcmp(again.data(), data, d.size) != 0) {
        std::abort();
    }
    return 0;
}
