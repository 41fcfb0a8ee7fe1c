#include "formats/tvk2/PlainStream.h"

namespace tarvok::tvk2 {

std::vector<std::uint8_t> EncodeStreamStart(std::string_view name, std::int64_t modifiedNs) {
    std::vector<std::uint8_t> out;
    out.reserve(kNameLengthBytes + name.size() + kModifiedTimeBytes);
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.push_back(static_cast<std::uint8_t>(name.size() >> 8));
    out.insert(out.end(), name.begin(), name.end());
    const auto time = static_cast<std::uint64_t>(modifiedNs);
    for (std::size_t k = 0; k < kModifiedTimeBytes; ++k) {
        out.push_back(static_cast<std::uint8_t>(time >> (8 * k)));
    }
    return out;
}

std::optional<StreamStart> DecodeStreamStart(const std::uint8_t* data, std::size_t n) {
    if (n < kNameLengthBytes) {
        return std::nullopt;
    }
    const std::size_t nameBytes = data[0] | (std::size_t{data[1]} << 8);
    StreamStart start;
    start.bytes = kNameLengthBytes + nameBytes + kModifiedTimeBytes;
    if (n < start.bytes) {
        return std::nullopt;
    }
    start.name.assign(reinterpret_cast<const char*>(data + kNameLengthBytes), nameBytes);
    std::uint64_t time = 0;
    for (std::size_t k = kModifiedTimeBytes; k-- > 0;) {
        time = (time << 8) | data[kNameLengthBytes + nameBytes + k];
    }
    start.modifiedNs = static_cast<std::int64_t>(time);
    return start;
}

}  // namespace tarvok::tvk2
