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

// The last bytes of the archive, where its end records lie (and, in a small archive, all of it):
// a record that lies there is taken from them rather than read again.
class ArchiveTail {
public:
    // Reads the tail of a file of fileSize bytes: Found, Other when it is shorter than it said,
    // or ReadFail with *err set.
    FindOutcome load(int fd, std::uint64_t fileSize, int* err) {
        fd_ = fd;
        length_ = static_cast<std::size_t>(
            std::min<std::uint64_t>(fileSize, EndRecord::kFixedBytes + kMaxVariableBytes));
        start_ = fileSize - length_;
        // Left uninitialised: every byte looked at is read first.
        bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(length_);
        const std::int64_t got = ReadAt(fd, bytes_.get(), length_, start_, err);
        if (got < 0) {
            return FindOutcome::ReadFail;
        }
        return static_cast<std::size_t>(got) == length_ ? FindOutcome::Found : FindOutcome::Other;
    }

    bool holds(std::uint64_t at, std::uint64_t n) const {
        return at >= start_ && n <= length_ && at - start_ <= length_ - n;
    }
    const std::uint8_t* bytesAt(std::uint64_t at) const { return bytes_.get() + (at - start_); }

    // n bytes at offset at, from the tail where they lie there, else from the file.
    std::int64_t read(std::uint8_t* out, std::size_t n, std::uint64_t at, int* err) const {
        if (holds(at, n)) {
            std::memcpy(out, bytesAt(at), n);
            return static_cast<std::int64_t>(n);
        }
        return ReadAt(fd_, out, n, at, err);
    }

    // Reads a record of exactly out->size() bytes: Found, Other when the file ends first, or
    // ReadFail with *err set.
    FindOutcome readRecord(std::vector<std::uint8_t>* out, std::uint64_t at, int* err) const {
        const std::int64_t got = read(out->data(), out->size(), at, err);
        if (got < 0) {
            return FindOutcome::ReadFail;
        }
        return got == static_cast<std::int64_t>(out->size()) ? FindOutcome::Found
                                                             : FindOutcome::Other;
    }

    // The end record's offset in the file: the last signature whose comment ends the file.
    std::optional<std::uint64_t> findEndRecord() const {
        for (std::size_t i = length_ - EndRecord::kFixedBytes + 1; i-- > 0;) {
            const std::uint8_t* at = &bytes_[i];
            if (Get32(at) == EndRecord::kSignature &&
                i + EndRecord::kFixedBytes + Get16(at + EndRecord::kCommentLengthAt) == length_) {
                return start_ + i;
            }
        }
        return std::nullopt;
    }

    std::uint64_t start() const { return start_; }

private:
    int fd_ = -1;
    std::size_t length_ = 0;
    std::uint64_t start_ = 0;
    std::unique_ptr<std::uint8_t[]> bytes_;
};

// What the end records say of the central directory.
struct Directory {
    std::uint64_t disk = 0;
    std::uint64_t centralDisk = 0;
    std::uint64_t entriesHere = 0;
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint64_t end = 0;  // where the directory must end: at the first end record

    // One entry, on one disk, the directory just before the end records and of a size that one
    // entry's record can have.
    bool isOneEntryOfOurs() const {
        return disk == 0 && centralDisk == 0 && entries == 1 && entriesHere == 1 && offset <= end &&
               end - offset == size && size >= CentralHeader::kFixedBytes &&
               size <= CentralHeader::kFixedBytes + 3 * kMaxVariableBytes;
    }
};

Directory FromEndRecord(const std::uint8_t* e, std::uint64_t at) {
    Directory d;
    d.disk = Get16(e + EndRecord::kDiskAt);
    d.centralDisk = Get16(e + EndRecord::kCentralDiskAt);
    d.entriesHere = Get16(e + EndRecord::kEntriesHereAt);
    d.entries = Get16(e + EndRecord::kEntriesAt);
    d.size = Get32(e + EndRecord::kCentralSizeAt);
    d.offset = Get32(e + EndRecord::kCentralOffsetAt);
    d.end = at;
    return d;
}

// The ZIP64 end record that the locator before the end record points to, in place of it.
FindOutcome ReadZip64Directory(const ArchiveTail& tail, const std::uint8_t* locator,
                               std::uint64_t locatorAt, Directory* d, int* err) {
    if (Get32(locator + Zip64Locator::kEndRecordDiskAt) != 0 ||
        Get32(locator + Zip64Locator::kTotalDisksAt) != 1) {
        return FindOutcome::Other;
    }
    // The record lies before its locator, or the archive is broken.
    const std::uint64_t at = Get64(locator + Zip64Locator::kEndRecordOffsetAt);
    const auto recordEnd = CheckedAdd(at, Zip64EndRecord::kFixedBytes);
    if (!recordEnd || *recordEnd > locatorAt) {
        return FindOutcome::Corrupt;
    }
    std::vector<std::uint8_t> record(Zip64EndRecord::kFixedBytes);
    if (const FindOutcome read = tail.readRecord(&record, at, err); read != FindOutcome::Found) {
        return read;
    }
    const std::uint8_t* r = record.data();
    if (Get32(r) != Zip64EndRecord::kSignature) {
        return FindOutcome::Other;
    }
    d->disk = Get32(r + Zip64EndRecord::kDiskAt);
    d->centralDisk = Get32(r + Zip64EndRecord::kCentralDiskAt);
    d->entriesHere = Get64(r + Zip64EndRecord::kEntriesHereAt);
    d->entries = Get64(r + Zip64EndRecord::kEntriesAt);
    d->size = Get64(r + Zip64EndRecord::kCentralSizeAt);
    d->offset = Get64(r + Zip64EndRecord::kCentralOffsetAt);
    d->end = at;
    return FindOutcome::Found;
}

// The end record, and the ZIP64 one where a locator stands before it.
FindOutcome ReadDirectory(const ArchiveTail& tail, Directory* d, int* err) {
    const auto end = tail.findEndRecord();
    if (!end) {
        return FindOutcome::Other;
    }
    const std::uint8_t* e = tail.bytesAt(*end);
    *d = FromEndRecord(e, *end);
    if (*end - tail.start() >= Zip64Locator::kBytes &&
        Get32(e - Zip64Locator::kBytes) == Zip64Locator::kSignature) {
        const FindOutcome zip64 =
            ReadZip64Directory(tail, e - Zip64Locator::kBytes, *end - Zip64Locator::kBytes, d, err);
        if (zip64 != FindOutcome::Found) {
            return zip64;
        }
    }
    return d->isOneEntryOfOurs() ? FindOutcome::Found : FindOutcome::Other;
}

// The one entry's central directory record.
struct CentralEntry {
    std::uint32_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0;
    std::size_t nameLength = 0;
    const std::uint8_t* name = nullptr;  // in the directory's bytes
};

// The sizes and offset that the record's own fields leave to its ZIP64 extra field.
FindOutcome ReadZip64Extra(const std::uint8_t* x, std::size_t extraLength, CentralEntry* c) {
    const std::uint8_t* xEnd = x + extraLength;
    while (xEnd - x >= static_cast<std::ptrdiff_t>(ExtraField::kHeaderBytes)) {
        const std::size_t length = Get16(x + ExtraField::kLengthAt);
        if (static_cast<std::size_t>(xEnd - x) - ExtraField::kHeaderBytes < length) {
            return FindOutcome::Other;
        }
        if (Get16(x + ExtraField::kIdAt) == Zip64Extra::kId) {
            const std::uint8_t* f = x + ExtraField::kHeaderBytes;
            const std::uint8_t* fEnd = f + length;
            for (std::uint64_t* field : {&c->size, &c->compressed, &c->localOffset}) {
                if (*field != kMarker32) {
                    continue;
                }
                if (fEnd - f < static_cast<std::ptrdiff_t>(Zip64Extra::kValueBytes)) {
                    return FindOutcome::Other;
                }
                *field = Get64(f);
                f += Zip64Extra::kValueBytes;
            }
            return FindOutcome::Found;
        }
        x += ExtraField::kHeaderBytes + length;
    }
    return FindOutcome::Other;
}

// The directory's one record: an unencrypted entry named entryName, on the first disk, that a
// stored entry's sizes agree in.
FindOutcome ReadCentralEntry(const std::vector<std::uint8_t>& cd, std::string_view entryName,
                             CentralEntry* entry) {
    const std::uint8_t* c = cd.data();
    if (Get32(c) != CentralHeader::kSignature) {
        return FindOutcome::Other;
    }
    const std::uint32_t flags = Get16(c + CentralHeader::kFlagsAt);
    entry->method = Get16(c + CentralHeader::kMethodAt);
    entry->crc = Get32(c + CentralHeader::kCrcAt);
    entry->compressed = Get32(c + CentralHeader::kCompressedSizeAt);
    entry->size = Get32(c + CentralHeader::kSizeAt);
    entry->nameLength = Get16(c + CentralHeader::kNameLengthAt);
    entry->name = c + CentralHeader::kFixedBytes;
    const std::size_t extraLength = Get16(c + CentralHeader::kExtraLengthAt);
    const std::size_t commentLength = Get16(c + CentralHeader::kCommentLengthAt);
    const std::uint32_t startDisk = Get16(c + CentralHeader::kStartDiskAt);
    entry->localOffset = Get32(c + CentralHeader::kLocalHeaderOffsetAt);
    if (CentralHeader::kFixedBytes + entry->nameLength + extraLength + commentLength != cd.size() ||
        (flags & kForeignFlags) || startDisk != 0 ||
        std::string_view(reinterpret_cast<const char*>(entry->name), entry->nameLength) !=
            entryName) {
        return FindOutcome::Other;
    }
    if (entry->size == kMarker32 || entry->compressed == kMarker32 ||
        entry->localOffset == kMarker32) {
        const FindOutcome zip64 =
            ReadZip64Extra(entry->name + entry->nameLength, extraLength, entry);
        if (zip64 != FindOutcome::Found) {
            return zip64;
        }
    }
    if (entry->method == kMethodStored && entry->compressed != entry->size) {
        return FindOutcome::Other;
    }
    return FindOutcome::Found;
}

// The local header, which must say what the directory says, and where the data starts. From
// here the central directory describes an entry of ours: a local header that says otherwise is
// damage, not another archive shape. (libzip lets such archives pass, since it retries leniently
// for Info-ZIP's piped archives, which carry a data descriptor.)
FindOutcome ReadLocalHeader(const ArchiveTail& tail, const Directory& d, const CentralEntry& c,
                            std::uint64_t* dataOffset, int* err) {
    if (c.localOffset > d.offset ||
        d.offset - c.localOffset < LocalHeader::kFixedBytes + c.nameLength) {
        return FindOutcome::Corrupt;
    }
    std::vector<std::uint8_t> header(LocalHeader::kFixedBytes + c.nameLength);
    const FindOutcome read = tail.readRecord(&header, c.localOffset, err);
    if (read == FindOutcome::ReadFail) {
        return read;
    }
    const std::uint8_t* l = header.data();
    const auto sizeMatches = [](std::uint64_t local32, std::uint64_t actual) {
        return local32 == actual || local32 == kMarker32;
    };
    if (read != FindOutcome::Found || Get32(l) != LocalHeader::kSignature ||
        (Get16(l + LocalHeader::kFlagsAt) & kForeignFlags) ||
        Get16(l + LocalHeader::kMethodAt) != c.method || Get32(l + LocalHeader::kCrcAt) != c.crc ||
        !sizeMatches(Get32(l + LocalHeader::kCompressedSizeAt), c.compressed) ||
        !sizeMatches(Get32(l + LocalHeader::kSizeAt), c.size) ||
        Get16(l + LocalHeader::kNameLengthAt) != c.nameLength ||
        std::memcmp(l + LocalHeader::kFixedBytes, c.name, c.nameLength) != 0) {
        return FindOutcome::Corrupt;
    }
    const auto start = CheckedAdd(c.localOffset, LocalHeader::kFixedBytes + c.nameLength +
                                                     Get16(l + LocalHeader::kExtraLengthAt));
    if (!start || *start > d.offset || d.offset - *start < c.compressed) {
        return FindOutcome::Corrupt;
    }
    *dataOffset = *start;
    return FindOutcome::Found;
}

FindOutcome LocateEntry(int fd, const FileIdentity& file, std::string_view entryName,
                        EntryLocation* entry, int* err) {
    if (!file.regular() || file.size < EndRecord::kFixedBytes) {
        return FindOutcome::Other;
    }
    ArchiveTail tail;
    Directory directory;
    if (const FindOutcome step = tail.load(fd, file.size, err); step != FindOutcome::Found) {
        return step;
    }
    if (const FindOutcome step = ReadDirectory(tail, &directory, err); step != FindOutcome::Found) {
        return step;
    }
    std::vector<std::uint8_t> cd(static_cast<std::size_t>(directory.size));
    CentralEntry central;
    if (const FindOutcome step = tail.readRecord(&cd, directory.offset, err);
        step != FindOutcome::Found) {
        return step;
    }
    if (const FindOutcome step = ReadCentralEntry(cd, entryName, &central);
        step != FindOutcome::Found) {
        return step;
    }
    std::uint64_t dataOffset = 0;
    if (const FindOutcome step = ReadLocalHeader(tail, directory, central, &dataOffset, err);
        step != FindOutcome::Found) {
        return step;
    }
    entry->method = static_cast<std::uint16_t>(central.method);
    entry->dataOffset = dataOffset;
    entry->compressedSize = central.compressed;
    entry->size = central.size;
    entry->crc = central.crc;
    if (central.method == kMethodStored && central.compressed > 0 &&
        tail.holds(dataOffset, central.compressed)) {
        const std::uint8_t* data = tail.bytesAt(dataOffset);
        entry->storedData.assign(data, data + central.compressed);
    }
    return FindOutcome::Found;
}

}  // namespace

FindOutcome FindEntry(int fd, const FileIdentity& file, std::string_view entryName,
                      EntryLocation* entry, int* sysErrno) {
    int err = 0;
    const FindOutcome outcome = LocateEntry(fd, file, entryName, entry, &err);
    if (outcome == FindOutcome::ReadFail) {
        *sysErrno = err;
    }
    return outcome;
}

}  // namespace tarvok::zip
