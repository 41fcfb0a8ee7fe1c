#include "zip/ZipWriter.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/WriteBehind.h"
#include "os/FileIo.h"
#include "os/LocalTime.h"
#include "os/SystemError.h"
#include "zip/Crc32.h"
#include "zip/ZipDeflater.h"
#include "zip/ZipLayout.h"

namespace tarvok::zip {

namespace {

using namespace layout;

// An archive's records as they are built: each fixed field is set at its offset in its record,
// the variable parts (name, extra field) are appended after the fixed ones.
class Bytes {
public:
    // Starts a record of fixedBytes bytes, all zero but its signature.
    void begin(std::uint32_t signature, std::size_t fixedBytes) {
        record_ = b_.size();
        b_.resize(record_ + fixedBytes);
        set32(0, signature);
    }
    void set16(std::size_t at, std::uint64_t v) { set(at, v, 2); }
    void set32(std::size_t at, std::uint64_t v) { set(at, v, 4); }
    void set64(std::size_t at, std::uint64_t v) { set(at, v, 8); }
    void append16(std::uint64_t v) { append(v, 2); }
    void append64(std::uint64_t v) { append(v, 8); }
    void appendText(std::string_view s) { b_.insert(b_.end(), s.begin(), s.end()); }
    const std::uint8_t* data() const { return b_.data(); }
    std::size_t size() const { return b_.size(); }

private:
    void set(std::size_t at, std::uint64_t v, std::size_t width) {
        assert(record_ + at + width <= b_.size());  // a field of the fixed part
        PutLe(b_.data() + record_ + at, v, width);
    }
    void append(std::uint64_t v, std::size_t width) {
        b_.resize(b_.size() + width);
        PutLe(b_.data() + b_.size() - width, v, width);
    }
    std::vector<std::uint8_t> b_;
    std::size_t record_ = 0;
};

// libzip's rule for names it guesses: valid UTF-8 with a byte beyond ASCII gets the UTF-8 flag,
// anything else stays unflagged (CP437 to unzip, raw bytes to Tarvok).
bool NeedsUtf8Flag(std::string_view name) {
    bool beyondAscii = false;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        std::size_t follow = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= follow; ++k) {
            if (i + k >= name.size() || (static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        beyondAscii = true;
        i += follow + 1;
    }
    return beyondAscii;
}

struct DosStamp {
    std::uint16_t time = 0;
    std::uint16_t date = (1 << 5) | 1;  // 1980-01-01, the earliest a DOS date holds
};

DosStamp DosNow() {
    const std::tm local = LocalTimeOf(WallClock::now());
    DosStamp s;
    if (local.tm_year < 80) {
        return s;
    }
    s.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                        (local.tm_sec / 2));
    s.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                        local.tm_mday);
    return s;
}

WriteResult Failure(std::string error, int sysErrno = 0) {
    WriteResult r;
    r.error = std::move(error);
    r.sysErrno = sysErrno;
    return r;
}

WriteResult SystemFailure(const char* what, int err) {
    return Failure(std::string(what) + ": " + SystemErrorText(err) + ".", err);
}

// Pulls exactly entrySize bytes from the producer into buffers, checksums them and passes them
// on, then asks once more so that a producer holding more than announced is caught.
class Pump {
public:
    Pump(const Producer& producer, std::uint64_t size) : producer_(producer), size_(size) {}

    // Fills buf with the next piece: its length, 0 after the last one, -1 on failure (*result).
    std::int64_t next(std::uint8_t* buf, std::size_t cap, WriteResult* result) {
        if (delivered_ == size_) {
            std::uint8_t probe[64];
            const std::int64_t n = producer_(probe, sizeof probe);
            if (n < 0) {
                return stopped(result);
            }
            if (n > 0) {
                *result = Failure("The data source delivered more bytes than announced.");
                return -1;
            }
            return 0;
        }
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(cap, size_ - delivered_));
        const std::int64_t n = producer_(buf, want);
        if (n < 0) {
            return stopped(result);
        }
        if (n == 0) {
            *result = Failure("The data source delivered fewer bytes than announced.");
            return -1;
        }
        if (static_cast<std::uint64_t>(n) > want) {
            *result = Failure("The data source delivered more bytes than announced.");
            return -1;
        }
        crc_ = Crc32(crc_, buf, static_cast<std::size_t>(n));
        delivered_ += static_cast<std::uint64_t>(n);
        return n;
    }

    std::uint32_t crc() const { return crc_; }

private:
    static std::int64_t stopped(WriteResult* result) {
        *result = Failure("The write was stopped before the archive was complete.");
        result->stoppedByProducer = true;
        return -1;
    }

    const Producer& producer_;
    std::uint64_t size_;
    std::uint64_t delivered_ = 0;
    std::uint32_t crc_ = 0;
};

bool StreamSync(int fd, Pump& pump, WriteResult* result) {
    const auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes);
    for (;;) {
        const std::int64_t n = pump.next(buf.get(), kChunkBytes, result);
        if (n <= 0) {
            return n == 0;
        }
        int err = 0;
        if (!WriteAll(fd, buf.get(), static_cast<std::size_t>(n), &err)) {
            *result = SystemFailure("Cannot write the archive", err);
            return false;
        }
    }
}

bool StreamBehind(int fd, Pump& pump, WriteResult* result) {
    WriteBehind writer([fd](const std::uint8_t* data, std::size_t n,
                            int* err) { return WriteAll(fd, data, n, err); },
                       kWriteBehindBuffers, kChunkBytes);
    int err = 0;
    for (;;) {
        std::uint8_t* buf = writer.acquire();
        if (buf == nullptr) {
            break;
        }
        const std::int64_t n = pump.next(buf, writer.bufferBytes(), result);
        if (n < 0) {
            return false;
        }
        writer.submit(buf, static_cast<std::size_t>(n));
        if (n == 0) {
            break;
        }
    }
    if (!writer.finish(&err)) {
        *result = SystemFailure("Cannot write the archive", err);
        return false;
    }
    return true;
}

// The local header, and the central directory with the end records, of the one entry.
struct Headers {
    std::string_view name;
    bool deflate = false;
    bool zip64Entry = false;
    std::uint64_t threshold = kZip64Threshold;
    DosStamp stamp;

    std::uint16_t needed() const { return zip64Entry ? kVersionZip64 : kVersionDeflate; }
    std::uint16_t flags() const {
        return static_cast<std::uint16_t>((NeedsUtf8Flag(name) ? kUtf8Flag : 0) |
                                          (deflate ? kFastDeflateFlag : 0));
    }

    // The CRC and the compressed size of a deflated entry are patched in afterwards (at
    // LocalHeader::kCrcAt and CompressedAt()); the rest is known up front, so no data
    // descriptor. The fields the local header and the central directory entry share, from
    // "version needed" to the extra field's length, at offsets of their own in each.
    template <typename Header>
    void sharedFields(Bytes& b, std::uint64_t size, std::uint64_t compressed,
                      std::uint32_t crc) const {
        b.set16(Header::kVersionNeededAt, needed());
        b.set16(Header::kFlagsAt, flags());
        b.set16(Header::kMethodAt, deflate ? kMethodDeflated : kMethodStored);
        b.set16(Header::kTimeAt, stamp.time);
        b.set16(Header::kDateAt, stamp.date);
        b.set32(Header::kCrcAt, crc);
        b.set32(Header::kCompressedSizeAt, zip64Entry ? kMarker32 : compressed);
        b.set32(Header::kSizeAt, zip64Entry ? kMarker32 : size);
        b.set16(Header::kNameLengthAt, name.size());
        b.set16(Header::kExtraLengthAt, zip64Entry ? Zip64Extra::kSizesBytes : 0);
    }

    // The name and, for a ZIP64 entry, the extra field with the real sizes.
    void nameAndExtra(Bytes& b, std::uint64_t size, std::uint64_t compressed) const {
        b.appendText(name);
        if (zip64Entry) {
            b.append16(Zip64Extra::kId);
            b.append16(Zip64Extra::kSizesDataBytes);
            b.append64(size);
            b.append64(compressed);
        }
    }

    Bytes local(std::uint64_t size, std::uint64_t compressed, std::uint32_t crc) const {
        Bytes b;
        b.begin(LocalHeader::kSignature, LocalHeader::kFixedBytes);
        sharedFields<LocalHeader>(b, size, compressed, crc);
        nameAndExtra(b, size, compressed);
        return b;
    }
    std::size_t compressedAt() const {
        return zip64Entry ? LocalHeader::kFixedBytes + name.size() + Zip64Extra::kCompressedSizeAt
                          : LocalHeader::kCompressedSizeAt;
    }
    std::size_t compressedWidth() const {
        return zip64Entry ? Zip64Extra::kValueBytes : sizeof(std::uint32_t);
    }

    // The central directory (no comment, on disk 0, its local header at offset 0) and the end
    // records of an archive on one disk with one entry.
    Bytes tail(std::uint64_t size, std::uint64_t compressed, std::uint32_t crc,
               std::uint64_t cdOffset) const {
        Bytes b;
        b.begin(CentralHeader::kSignature, CentralHeader::kFixedBytes);
        b.set16(CentralHeader::kMadeByAt, kMadeByUnix | needed());
        sharedFields<CentralHeader>(b, size, compressed, crc);
        b.set32(CentralHeader::kExternalAttributesAt, kUnixRegularFile);
        nameAndExtra(b, size, compressed);
        const std::uint64_t cdSize = b.size();
        if (zip64Entry || cdOffset >= threshold) {
            b.begin(Zip64EndRecord::kSignature, Zip64EndRecord::kFixedBytes);
            b.set64(Zip64EndRecord::kRecordSizeAt, Zip64EndRecord::kRecordSize);
            b.set16(Zip64EndRecord::kMadeByAt, kMadeByUnix | kVersionZip64);
            b.set16(Zip64EndRecord::kVersionNeededAt, kVersionZip64);
            b.set64(Zip64EndRecord::kEntriesHereAt, 1);
            b.set64(Zip64EndRecord::kEntriesAt, 1);
            b.set64(Zip64EndRecord::kCentralSizeAt, cdSize);
            b.set64(Zip64EndRecord::kCentralOffsetAt, cdOffset);
            b.begin(Zip64Locator::kSignature, Zip64Locator::kBytes);
            b.set64(Zip64Locator::kEndRecordOffsetAt, cdOffset + cdSize);
            b.set32(Zip64Locator::kTotalDisksAt, 1);
        }
        b.begin(EndRecord::kSignature, EndRecord::kFixedBytes);
        b.set16(EndRecord::kEntriesHereAt, 1);
        b.set16(EndRecord::kEntriesAt, 1);
        b.set32(EndRecord::kCentralSizeAt, cdSize >= threshold ? kMarker32 : cdSize);
        b.set32(EndRecord::kCentralOffsetAt, cdOffset >= threshold ? kMarker32 : cdOffset);
        return b;
    }
};

bool StreamDeflate(int fd, Pump& pump, std::uint64_t* compressed, WriteResult* result) {
    Deflater deflater;
    if (!deflater.ok()) {
        *result = Failure("Cannot prepare the compression.");
        return false;
    }
    const auto in = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes);
    const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes);
    for (;;) {
        const std::int64_t n = pump.next(in.get(), kChunkBytes, result);
        if (n < 0) {
            return false;
        }
        int err = 0;
        if (!deflater.feed(fd, out.get(), in.get(), static_cast<std::size_t>(n), &err)) {
            *result = SystemFailure("Cannot write the archive", err);
            return false;
        }
        if (n == 0) {
            *compressed = deflater.compressed();
            return true;
        }
    }
}

}  // namespace

namespace {

// A small stored entry: the whole archive in one buffer and one write, so that a folder of
// small files costs file system calls, not bytes.
WriteResult WriteInOneBuffer(int fd, const Headers& h, std::uint64_t entrySize, Pump& pump) {
    WriteResult result;
    const Bytes local = h.local(entrySize, entrySize, 0);
    const Bytes tail = h.tail(entrySize, entrySize, 0, local.size() + entrySize);
    const std::size_t total = local.size() + static_cast<std::size_t>(entrySize) + tail.size();
    const auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(total);
    std::memcpy(buf.get(), local.data(), local.size());
    std::size_t at = local.size();
    for (;;) {
        const std::int64_t n = pump.next(buf.get() + at, total - tail.size() - at, &result);
        if (n < 0) {
            return result;
        }
        if (n == 0) {
            break;
        }
        at += static_cast<std::size_t>(n);
    }
    std::memcpy(buf.get() + at, tail.data(), tail.size());
    Put32(buf.get() + LocalHeader::kCrcAt, pump.crc());
    Put32(buf.get() + at + CentralHeader::kCrcAt, pump.crc());
    int err = 0;
    if (!WriteAll(fd, buf.get(), total, &err)) {
        return SystemFailure("Cannot write the archive", err);
    }
    result.ok = true;
    return result;
}

// Any other entry: the local header, the entry streamed (deflated, written behind, or in the
// reading thread), the header's CRC and compressed size patched in, then the tail.
WriteResult WriteStreamed(int fd, const Headers& h, std::uint64_t entrySize, Pump& pump) {
    WriteResult result;
    int err = 0;
    const Bytes local = h.local(entrySize, h.deflate ? 0 : entrySize, 0);
    if (!WriteAll(fd, local.data(), local.size(), &err)) {
        return SystemFailure("Cannot write the archive", err);
    }
    std::uint64_t compressed = entrySize;
    bool streamed = false;
    if (h.deflate) {
        compressed = 0;
        streamed = StreamDeflate(fd, pump, &compressed, &result);
    } else if (WorthWritingBehind(entrySize)) {
        streamed = StreamBehind(fd, pump, &result);
    } else {
        streamed = StreamSync(fd, pump, &result);
    }
    if (!streamed) {
        return result;
    }
    std::uint8_t patch[8];
    Put32(patch, pump.crc());
    if (!WriteAllAt(fd, patch, sizeof(std::uint32_t), LocalHeader::kCrcAt, &err)) {
        return SystemFailure("Cannot write the archive", err);
    }
    if (h.deflate) {
        const std::size_t width = h.compressedWidth();
        PutLe(patch, compressed, width);
        if (!WriteAllAt(fd, patch, width, h.compressedAt(), &err)) {
            return SystemFailure("Cannot write the archive", err);
        }
    }
    const Bytes tail = h.tail(entrySize, compressed, pump.crc(), local.size() + compressed);
    if (!WriteAll(fd, tail.data(), tail.size(), &err)) {
        return SystemFailure("Cannot write the archive", err);
    }
    result.ok = true;
    return result;
}

}  // namespace

WriteResult WriteArchive(int fd, std::string_view entryName, std::uint64_t entrySize, Method method,
                         const Producer& producer, std::uint64_t zip64Threshold) {
    Headers h;
    h.name = entryName;
    h.deflate = method == Method::Deflate;
    h.threshold = zip64Threshold;
    h.stamp = DosNow();
    // Deflate may grow incompressible data a little; its bound decides up front.
    const std::uint64_t largest =
        h.deflate ? deflateBound(nullptr, static_cast<uLong>(entrySize)) : entrySize;
    h.zip64Entry = std::max(entrySize, largest) >= zip64Threshold;
    // The file is new and empty: no truncation, which ext4 would take for a file being
    // replaced and write back on close (auto_da_alloc), measured as a third of the run.
    Pump pump(producer, entrySize);
    if (!h.deflate && entrySize <= kChunkBytes) {
        return WriteInOneBuffer(fd, h, entrySize, pump);
    }
    return WriteStreamed(fd, h, entrySize, pump);
}

WriteResult WriteSingleEntryArchive(int fd, std::string_view entryName, std::uint64_t entrySize,
                                    Method method, const Producer& producer) {
    if (entryName.empty() || entryName.find('\0') != std::string_view::npos ||
        entryName.find('/') != std::string_view::npos) {
        return Failure("The entry name must be a plain, non-empty file name.");
    }
    return WriteArchive(fd, entryName, entrySize, method, producer);
}

}  // namespace tarvok::zip
