#include "formats/tvk1/ArchiveHeader.h"

#include <algorithm>
#include <memory>

#include "formats/tvk1/ArchiveProblems.h"

namespace tarvok::tvk1 {

namespace {
// Headers are short; reading them in small pieces keeps what is read ahead of the payload small.
constexpr std::size_t kHeaderReadBytes = 64 * 1024;
}  // namespace

std::uint64_t ArchiveHeader::payloadSize() const {
    const std::uint64_t entry = reader ? reader->size() : 0;
    return entry - std::min<std::uint64_t>(entry, decoded.size);
}

namespace {

ArchiveHeader ReadHeaderOf(zip::EntryReader::OpenResult opened, const ConsumedBytes& consumed) {
    ArchiveHeader h;
    if (!opened.reader) {
        h.problem = ArchiveOpenProblem(opened);
        return h;
    }
    h.reader = std::move(opened.reader);
    std::vector<std::uint8_t> buf;
    // Left uninitialised, and no larger than the entry: zeroing 64 KiB for every small file
    // was two thirds of a run over a folder of them.
    const auto chunkBytes =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(h.reader->size(), 1, kHeaderReadBytes));
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(chunkBytes);
    for (;;) {
        h.decoded = DecodeHeader(buf);
        if (h.decoded.error != HeaderError::Truncated || buf.size() >= kMaxHeaderBytes) {
            break;
        }
        const std::int64_t n = h.reader->read(chunk.get(), chunkBytes);
        if (n < 0) {
            h.problem = ArchiveReadProblem(*h.reader);
            return h;
        }
        if (n == 0) {
            break;
        }
        buf.insert(buf.end(), chunk.get(), chunk.get() + n);
        consumed(static_cast<std::uint64_t>(n));
    }
    if (h.decoded.error != HeaderError::None) {
        h.problem = MalformedHeaderProblem();
        return h;
    }
    h.payloadStart.assign(buf.begin() + static_cast<std::ptrdiff_t>(h.decoded.size), buf.end());
    return h;
}

}  // namespace

ArchiveHeader ReadArchiveHeader(const std::string& path, const ConsumedBytes& consumed) {
    return ReadHeaderOf(zip::EntryReader::open(path, zip::kEntryName), consumed);
}

ArchiveHeader ReadArchiveHeader(int fd, const ConsumedBytes& consumed) {
    return ReadHeaderOf(zip::EntryReader::openDescriptor(fd, zip::kEntryName), consumed);
}

}  // namespace tarvok::tvk1
