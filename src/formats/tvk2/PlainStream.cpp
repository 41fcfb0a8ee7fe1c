#include "formats/tvk2/PlainStream.h"

#include "common/LittleEndian.h"

namespace tarvok::tvk2 {

std::vector<std::uint8_t> EncodeStreamStart(std::string_view name, std::int64_t modifiedNs) {
    std::vector<std::uint8_t> out;
    out.reserve(kNameLengthBytes + name.size() + kModifiedTimeBytes);
    AppendLittleEndian(out, name.size(), kNameLengthBytes);
    out.insert(out.end(), name.begin(), name.end());
    AppendLittleEndian(out, static_cast<std::uint64_t>(modifiedNs), kModifiedTimeBytes);
    return out;
}

std::optional<StreamStart> DecodeStreamStart(const std::uint8_t* data, std::size_t n) {
    if (n < kNameLengthBytes) {
        return std::nullopt;
    }
    const std::size_t nameBytes = GetLittleEndian(data, kNameLengthBytes);
    StreamStart start;
    start.bytes = kNameLengthBytes + nameBytes + kModifiedTimeBytes;
    if (n < start.bytes) {
        return std::nullopt;
    }
    start.name.assign(reinterpret_cast<const char*>(data + kNameLengthBytes), nameBytes);
    start.modifiedNs = static_cast<std::int64_t>(
        GetLittleEndian(data + kNameLengthBytes + nameBytes, kModifiedTimeBytes));
    return start;
}

}  // namespace tarvok::tvk2
