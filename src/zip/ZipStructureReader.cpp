#include "zip/ZipStructureReader.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "os/FileIdentity.h"
#include "os/FileIo.h"
#include "zip/ZipArchive.h"
#include "zip/ZipLayout.h"

namespace tarvok::zip {

namespace {

using namespace layout;

// a + b, or nullopt where the sum passes 2^64: offsets and sizes come from the file, and a sum
// that wrapped would pass any bounds check.
std::optional<std::uint64_t> CheckedAdd(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return std::nullopt;
    }
    return sum;
}

}  // namespace

FindOutcome FindEntry(int fd, const FileIdentity& file, std::string_view entryName,
                      EntryLocation* entry, int* sysErrno) {
    int err = 0;
    const auto readFail = [sysErrno, &err] {
        *sysErrno = err;
        return FindOutcome::ReadFail;
    };
    const std::uint64_t fileSize = file.size;
    if (!file.regular() || fileSize < EndRecord::kFixedBytes) {
        return FindOutcome::Other;
    }

    // The end record, searched backwards past a comment of at most 64 KiB. Left uninitialised:
    // every byte looked at is read first.
    const auto tailLen = static_cast<std::size_t>(
        std::min<std::uint64_t>(fileSize, EndRecord::kFixedBytes + kMaxVariableBytes));
    const std::uint64_t tailStart = fileSize - tailLen;
    const auto tail = std::make_unique_for_overwrite<std::uint8_t[]>(tailLen);
    const std::int64_t got = ReadAt(fd, tail.get(), tailLen, tailStart, &err);
    if (got < 0) {
        return readFail();
    }
    if (static_cast<std::size_t>(got) != tailLen) {
        return FindOutcome::Other;
    }
    // The records that lie in the tail (all of them, in a small archive) are taken from there
    // rather than read again.
    const auto inTail = [&](std::uint64_t at, std::uint64_t n) {
        return at >= tailStart && n <= tailLen && at - tailStart <= tailLen - n;
    };
    const auto readRecord = [&](std::uint8_t* out, std::size_t n, std::uint64_t at) {
        if (inTail(at, n)) {
            std::memcpy(out, tail.get() + (at - tailStart), n);
            return static_cast<std::int64_t>(n);
        }
        return ReadAt(fd, out, n, at, &err);
    };
    std::optional<std::size_t> end;
    for (std::size_t i = tailLen - EndRecord::kFixedBytes + 1; i-- > 0;) {
        if (Get32(&tail[i]) == EndRecord::kSignature &&
            i + EndRecord::kFixedBytes + Get16(&tail[i + EndRecord::kCommentLengthAt]) == tailLen) {
            end = i;
            break;
        }
    }
    if (!end) {
        return FindOutcome::Other;
    }
    const std::uint8_t* e = &tail[*end];
    std::uint64_t disk = Get16(e + EndRecord::kDiskAt);
    std::uint64_t cdDisk = Get16(e + EndRecord::kCentralDiskAt);
    std::uint64_t entriesHere = Get16(e + EndRecord::kEntriesHereAt);
    std::uint64_t entries = Get16(e + EndRecord::kEntriesAt);
    std::uint64_t cdSize = Get32(e + EndRecord::kCentralSizeAt);
    std::uint64_t cdOffset = Get32(e + EndRecord::kCentralOffsetAt);
    std::uint64_t cdEnd = tailStart + *end;
    if (*end >= Zip64Locator::kBytes &&
        Get32(e - Zip64Locator::kBytes) == Zip64Locator::kSignature) {
        const std::uint8_t* loc = e - Zip64Locator::kBytes;
        if (Get32(loc + Zip64Locator::kEndRecordDiskAt) != 0 ||
            Get32(loc + Zip64Locator::kTotalDisksAt) != 1) {
            return FindOutcome::Other;
        }
        // The record lies before its locator, or the archive is broken.
        const std::uint64_t at = Get64(loc + Zip64Locator::kEndRecordOffsetAt);
        const auto recordEnd = CheckedAdd(at, Zip64EndRecord::kFixedBytes);
        if (!recordEnd || *recordEnd > cdEnd - Zip64Locator::kBytes) {
            return FindOutcome::Corrupt;
        }
        std::uint8_t rec[Zip64EndRecord::kFixedBytes];
        const std::int64_t n = readRecord(rec, sizeof rec, at);
        if (n < 0) {
            return readFail();
        }
        if (n != static_cast<std::int64_t>(sizeof rec) ||
            Get32(rec) != Zip64EndRecord::kSignature) {
            return FindOutcome::Other;
        }
        disk = Get32(rec + Zip64EndRecord::kDiskAt);
        cdDisk = Get32(rec + Zip64EndRecord::kCentralDiskAt);
        entriesHere = Get64(rec + Zip64EndRecord::kEntriesHereAt);
        entries = Get64(rec + Zip64EndRecord::kEntriesAt);
        cdSize = Get64(rec + Zip64EndRecord::kCentralSizeAt);
        cdOffset = Get64(rec + Zip64EndRecord::kCentralOffsetAt);
        cdEnd = at;
    }
    if (disk != 0 || cdDisk != 0 || entries != 1 || entriesHere != 1 || cdOffset > cdEnd ||
        cdEnd - cdOffset != cdSize || cdSize < CentralHeader::kFixedBytes ||
        cdSize > CentralHeader::kFixedBytes + 3 * kMaxVariableBytes) {
        return FindOutcome::Other;
    }

    std::vector<std::uint8_t> cd(static_cast<std::size_t>(cdSize));
    const std::int64_t cdGot = readRecord(cd.data(), cd.size(), cdOffset);
    if (cdGot < 0) {
        return readFail();
    }
    const std::uint8_t* c = cd.data();
    if (cdGot != static_cast<std::int64_t>(cd.size()) || Get32(c) != CentralHeader::kSignature) {
        return FindOutcome::Other;
    }
    const std::uint32_t flags = Get16(c + CentralHeader::kFlagsAt);
    const std::uint32_t method = Get16(c + CentralHeader::kMethodAt);
    const std::uint32_t crc = Get32(c + CentralHeader::kCrcAt);
    std::uint64_t compressed = Get32(c + CentralHeader::kCompressedSizeAt);
    std::uint64_t size = Get32(c + CentralHeader::kSizeAt);
    const std::size_t nameLen = Get16(c + CentralHeader::kNameLengthAt);
    const std::size_t extraLen = Get16(c + CentralHeader::kExtraLengthAt);
    const std::size_t commentLen = Get16(c + CentralHeader::kCommentLengthAt);
    const std::uint32_t startDisk = Get16(c + CentralHeader::kStartDiskAt);
    std::uint64_t localOffset = Get32(c + CentralHeader::kLocalHeaderOffsetAt);
    if (CentralHeader::kFixedBytes + nameLen + extraLen + commentLen != cd.size() ||
        (flags & kForeignFlags) || startDisk != 0 ||
        std::string_view(reinterpret_cast<const char*>(c + CentralHeader::kFixedBytes), nameLen) !=
            entryName) {
        return FindOutcome::Other;
    }
    if (size == kMarker32 || compressed == kMarker32 || localOffset == kMarker32) {
        const std::uint8_t* x = c + CentralHeader::kFixedBytes + nameLen;
        const std::uint8_t* xEnd = x + extraLen;
        bool found = false;
        while (!found && xEnd - x >= static_cast<std::ptrdiff_t>(ExtraField::kHeaderBytes)) {
            const std::size_t len = Get16(x + ExtraField::kLengthAt);
            if (static_cast<std::size_t>(xEnd - x) - ExtraField::kHeaderBytes < len) {
                return FindOutcome::Other;
            }
            if (Get16(x + ExtraField::kIdAt) == Zip64Extra::kId) {
                found = true;
                const std::uint8_t* f = x + ExtraField::kHeaderBytes;
                const std::uint8_t* fEnd = f + len;
                for (std::uint64_t* field : {&size, &compressed, &localOffset}) {
                    if (*field != kMarker32) {
                        continue;
                    }
                    if (fEnd - f < static_cast<std::ptrdiff_t>(Zip64Extra::kValueBytes)) {
                        return FindOutcome::Other;
                    }
                    *field = Get64(f);
                    f += Zip64Extra::kValueBytes;
                }
            }
            x += ExtraField::kHeaderBytes + len;
        }
        if (!found) {
            return FindOutcome::Other;
        }
    }
    if (method == kMethodStored && compressed != size) {
        return FindOutcome::Other;
    }
    // From here the central directory describes an entry of ours: a local header that says
    // otherwise is damage, not another archive shape. (libzip lets such archives pass, since
    // it retries leniently for Info-ZIP's piped archives, which carry a data descriptor.)
    if (localOffset > cdOffset || cdOffset - localOffset < LocalHeader::kFixedBytes + nameLen) {
        return FindOutcome::Corrupt;
    }

    std::vector<std::uint8_t> lh(LocalHeader::kFixedBytes + nameLen);
    const std::int64_t lhGot = readRecord(lh.data(), lh.size(), localOffset);
    if (lhGot < 0) {
        return readFail();
    }
    const std::uint8_t* l = lh.data();
    const auto sizeMatches = [](std::uint64_t local32, std::uint64_t actual) {
        return local32 == actual || local32 == kMarker32;
    };
    if (lhGot != static_cast<std::int64_t>(lh.size()) || Get32(l) != LocalHeader::kSignature ||
        (Get16(l + LocalHeader::kFlagsAt) & kForeignFlags) ||
        Get16(l + LocalHeader::kMethodAt) != method || Get32(l + LocalHeader::kCrcAt) != crc ||
        !sizeMatches(Get32(l + LocalHeader::kCompressedSizeAt), compressed) ||
        !sizeMatches(Get32(l + LocalHeader::kSizeAt), size) ||
        Get16(l + LocalHeader::kNameLengthAt) != nameLen ||
        std::memcmp(l + LocalHeader::kFixedBytes, c + CentralHeader::kFixedBytes, nameLen) != 0) {
        return FindOutcome::Corrupt;
    }
    const auto dataOffset = CheckedAdd(
        localOffset, LocalHeader::kFixedBytes + nameLen + Get16(l + LocalHeader::kExtraLengthAt));
    if (!dataOffset || *dataOffset > cdOffset || cdOffset - *dataOffset < compressed) {
        return FindOutcome::Corrupt;
    }
    entry->method = static_cast<std::uint16_t>(method);
    entry->dataOffset = *dataOffset;
    entry->compressedSize = compressed;
    entry->size = size;
    entry->crc = crc;
    if (method == kMethodStored && compressed > 0 && inTail(*dataOffset, compressed)) {
        const std::uint8_t* data = tail.get() + (*dataOffset - tailStart);
        entry->storedData.assign(data, data + compressed);
    }
    return FindOutcome::Found;
}

}  // namespace tarvok::zip
