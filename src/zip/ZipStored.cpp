#include "zip/ZipStored.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "zip/Crc32.h"
#include "zip/WriteBehind.h"
#include "os/SafeOutput.h"

#include <zlib.h>

namespace tarvok::zip::stored {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;
constexpr std::uint16_t kUtf8Flag = 1 << 11;
// Encrypted, data descriptor, strong encryption, masked local header: none of them ours.
constexpr std::uint16_t kForeignFlags = 0x0001 | 0x0008 | 0x0040 | 0x2000;
constexpr std::uint16_t kMadeByUnix = 3 << 8;
constexpr std::size_t kLocalFixed = 30;
constexpr std::size_t kCentralFixed = 46;
constexpr std::size_t kEndFixed = 22;
constexpr std::size_t kZip64EndFixed = 56;
constexpr std::size_t kZip64LocatorBytes = 20;
constexpr std::size_t kLocalCrcAt = 14;
constexpr std::size_t kCentralCrcAt = 16;

class Bytes {
public:
    void u16(std::uint64_t v) { Put(v, 2); }
    void u32(std::uint64_t v) { Put(v, 4); }
    void u64(std::uint64_t v) { Put(v, 8); }
    void text(std::string_view s) { b_.insert(b_.end(), s.begin(), s.end()); }
    void patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b_.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    const std::uint8_t* data() const { return b_.data(); }
    std::size_t size() const { return b_.size(); }

private:
    void Put(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    std::vector<std::uint8_t> b_;
};

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

std::uint64_t Get(const std::uint8_t* p, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}
std::uint32_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get(p, 2));
}
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get(p, 4));
}
std::uint64_t Get64(const std::uint8_t* p) {
    return Get(p, 8);
}

// a + b, or nullopt where the sum passes 2^64: offsets and sizes come from the file, and a sum
// that wrapped would pass any bounds check.
std::optional<std::uint64_t> CheckedAdd(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return std::nullopt;
    }
    return sum;
}

// The number of bytes read: less than n only at the end of the file; -1 with errno on failure.
std::int64_t ReadAt(int fd, std::uint8_t* buf, std::size_t n, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, buf + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (r == 0) {
            break;
        }
        done += static_cast<std::size_t>(r);
    }
    return static_cast<std::int64_t>(done);
}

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
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    DosStamp s;
    if (::localtime_r(&now, &local) == nullptr || local.tm_year < 80) {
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
    return Failure(std::string(what) + ": " + std::strerror(err) + ".", err);
}

// Pulls exactly entrySize bytes from the producer into buffers, checksums them and passes them
// on, then asks once more so that a producer holding more than announced is caught.
class Pump {
public:
    Pump(const Producer& producer, std::uint64_t size) : producer_(producer), size_(size) {}

    // Fills buf with the next piece: its length, 0 after the last one, -1 on failure (*result).
    std::int64_t Next(std::uint8_t* buf, std::size_t cap, WriteResult* result) {
        if (delivered_ == size_) {
            std::uint8_t probe[64];
            const std::int64_t n = producer_(probe, sizeof probe);
            if (n < 0) {
                return Stopped(result);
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
            return Stopped(result);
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
    static std::int64_t Stopped(WriteResult* result) {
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
        const std::int64_t n = pump.Next(buf.get(), kChunkBytes, result);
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
        const std::int64_t n = pump.Next(buf, writer.bufferBytes(), result);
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

    std::uint16_t needed() const { return zip64Entry ? 45 : 20; }
    std::uint16_t flags() const {
        // Deflate's "fast" sub-type, as level 1 sets it.
        return static_cast<std::uint16_t>((NeedsUtf8Flag(name) ? kUtf8Flag : 0) |
                                          (deflate ? 0x0004 : 0));
    }

    // The CRC and the compressed size of a deflated entry are patched in afterwards (at
    // kLocalCrcAt and CompressedAt()); the rest is known up front, so no data descriptor.
    // The fields the local header and the central directory entry share, from "version needed"
    // to the extra field's length.
    void SharedFields(Bytes& b, std::uint64_t size, std::uint64_t compressed,
                      std::uint32_t crc) const {
        b.u16(needed());
        b.u16(flags());
        b.u16(deflate ? 8 : 0);
        b.u16(stamp.time);
        b.u16(stamp.date);
        b.u32(crc);
        b.u32(zip64Entry ? kMarker32 : compressed);
        b.u32(zip64Entry ? kMarker32 : size);
        b.u16(name.size());
        b.u16(zip64Entry ? 20 : 0);
    }

    // The name and, for a ZIP64 entry, the extra field with the real sizes.
    void NameAndExtra(Bytes& b, std::uint64_t size, std::uint64_t compressed) const {
        b.text(name);
        if (zip64Entry) {
            b.u16(kZip64ExtraId);
            b.u16(16);
            b.u64(size);
            b.u64(compressed);
        }
    }

    Bytes Local(std::uint64_t size, std::uint64_t compressed, std::uint32_t crc) const {
        Bytes b;
        b.u32(kLocalSig);
        SharedFields(b, size, compressed, crc);
        NameAndExtra(b, size, compressed);
        return b;
    }
    std::size_t CompressedAt() const { return zip64Entry ? kLocalFixed + name.size() + 12 : 18; }
    int CompressedWidth() const { return zip64Entry ? 8 : 4; }

    Bytes Tail(std::uint64_t size, std::uint64_t compressed, std::uint32_t crc,
               std::uint64_t cdOffset) const {
        Bytes b;
        b.u32(kCentralSig);
        b.u16(kMadeByUnix | needed());
        SharedFields(b, size, compressed, crc);
        b.u16(0);               // comment
        b.u16(0);               // disk
        b.u16(0);               // internal attributes
        b.u32(0100644u << 16);  // a regular file, rw-r--r--, in the Unix high half
        b.u32(0);               // local header offset
        NameAndExtra(b, size, compressed);
        const std::uint64_t cdSize = b.size();
        if (zip64Entry || cdOffset >= threshold) {
            b.u32(kZip64EndSig);
            b.u64(kZip64EndFixed - 12);
            b.u16(kMadeByUnix | 45);
            b.u16(45);
            b.u32(0);
            b.u32(0);
            b.u64(1);
            b.u64(1);
            b.u64(cdSize);
            b.u64(cdOffset);
            b.u32(kZip64LocatorSig);
            b.u32(0);
            b.u64(cdOffset + cdSize);
            b.u32(1);
        }
        b.u32(kEndSig);
        b.u16(0);
        b.u16(0);
        b.u16(1);
        b.u16(1);
        b.u32(cdSize >= threshold ? kMarker32 : cdSize);
        b.u32(cdOffset >= threshold ? kMarker32 : cdOffset);
        b.u16(0);
        return b;
    }
};

// Deflates the entry at level 1, or with zlib's run-length strategy once the first full chunk
// shows that searching for matches does not pay. On ciphertext of ordinary files it seldom
// does: the key stream hides repeats unless they recur within a few key periods (measured on
// 256 MiB of text: level 1 keeps 86 % of the size at 39 MB/s, run-length 85 % at 69 MB/s);
// highly repetitive files still find their matches at level 1.
class Deflater {
public:
    Deflater() { ok_ = deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Deflater() {
        if (ok_) {
            deflateEnd(&z_);
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    bool ok() const { return ok_; }

    // Compresses n bytes (finishing the stream when n == 0) and writes the output to fd.
    bool Feed(int fd, std::uint8_t* out, const std::uint8_t* in, std::size_t n, int* err) {
        // The first piece large enough to judge by (the producer's first is often a header).
        const bool probe = !probed_ && n >= kProbeFrom;
        probed_ = probed_ || probe;
        const std::uint64_t before = compressed_;
        z_.next_in = const_cast<Bytef*>(in);
        z_.avail_in = static_cast<uInt>(n);
        if (!Drain(fd, out, n == 0 ? Z_FINISH : Z_NO_FLUSH, err)) {
            return false;
        }
        if (probe && RunsDoAsWell(in, n, compressed_ - before)) {
            z_.next_out = out;
            z_.avail_out = static_cast<uInt>(kChunkBytes);
            deflateParams(&z_, 1, Z_RLE);
            const std::size_t produced = kChunkBytes - z_.avail_out;
            compressed_ += produced;
            return WriteAll(fd, out, produced, err);
        }
        return true;
    }
    std::uint64_t compressed() const { return compressed_; }

private:
    static constexpr std::size_t kProbeFrom = 64 * 1024;

    bool Drain(int fd, std::uint8_t* out, int flush, int* err) {
        do {
            z_.next_out = out;
            z_.avail_out = static_cast<uInt>(kChunkBytes);
            deflate(&z_, flush);
            const std::size_t produced = kChunkBytes - z_.avail_out;
            if (!WriteAll(fd, out, produced, err)) {
                return false;
            }
            compressed_ += produced;
        } while (z_.avail_out == 0);
        return true;
    }

    // Whether the run-length strategy packs the chunk about as small as level 1 did (which,
    // without a flush, has emitted most but not all of it: hence the margin).
    static bool RunsDoAsWell(const std::uint8_t* in, std::size_t n, std::uint64_t level1) {
        z_stream probe{};
        if (deflateInit2(&probe, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
            return false;
        }
        const uLong bound = deflateBound(&probe, static_cast<uLong>(n));
        const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
        probe.next_in = const_cast<Bytef*>(in);
        probe.avail_in = static_cast<uInt>(n);
        probe.next_out = out.get();
        probe.avail_out = static_cast<uInt>(bound);
        deflate(&probe, Z_FINISH);
        const std::uint64_t runs = probe.total_out;
        deflateEnd(&probe);
        return runs <= level1 + level1 / 16 + 1024;
    }

    z_stream z_{};
    bool ok_ = false;
    bool probed_ = false;
    std::uint64_t compressed_ = 0;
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
        const std::int64_t n = pump.Next(in.get(), kChunkBytes, result);
        if (n < 0) {
            return false;
        }
        int err = 0;
        if (!deflater.Feed(fd, out.get(), in.get(), static_cast<std::size_t>(n), &err)) {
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

WriteResult Write(int fd, std::string_view entryName, std::uint64_t entrySize, Method method,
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
    int err = 0;
    Pump pump(producer, entrySize);
    WriteResult result;
    const Bytes local = h.Local(entrySize, h.deflate ? 0 : entrySize, 0);
    if (!h.deflate && entrySize <= kChunkBytes) {
        // The whole archive in one buffer and one write: a folder of small files costs file
        // system calls, not bytes.
        const Bytes tail = h.Tail(entrySize, entrySize, 0, local.size() + entrySize);
        const std::size_t total = local.size() + static_cast<std::size_t>(entrySize) + tail.size();
        const auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(total);
        std::memcpy(buf.get(), local.data(), local.size());
        std::size_t at = local.size();
        for (;;) {
            const std::int64_t n = pump.Next(buf.get() + at, total - tail.size() - at, &result);
            if (n < 0) {
                return result;
            }
            if (n == 0) {
                break;
            }
            at += static_cast<std::size_t>(n);
        }
        std::memcpy(buf.get() + at, tail.data(), tail.size());
        Put32(buf.get() + kLocalCrcAt, pump.crc());
        Put32(buf.get() + at + kCentralCrcAt, pump.crc());
        if (!WriteAll(fd, buf.get(), total, &err)) {
            return SystemFailure("Cannot write the archive", err);
        }
    } else {
        if (!WriteAll(fd, local.data(), local.size(), &err)) {
            return SystemFailure("Cannot write the archive", err);
        }
        std::uint64_t compressed = entrySize;
        bool streamed = false;
        if (h.deflate) {
            compressed = 0;
            streamed = StreamDeflate(fd, pump, &compressed, &result);
        } else if (entrySize >= kWriteBehindFrom) {
            streamed = StreamBehind(fd, pump, &result);
        } else {
            streamed = StreamSync(fd, pump, &result);
        }
        if (!streamed) {
            return result;
        }
        // The header's CRC and compressed size, now known.
        std::uint8_t patch[8];
        Put32(patch, pump.crc());
        if (::pwrite(fd, patch, 4, kLocalCrcAt) != 4) {
            return SystemFailure("Cannot write the archive", errno);
        }
        if (h.deflate) {
            for (int i = 0; i < 8; ++i) {
                patch[i] = static_cast<std::uint8_t>(compressed >> (8 * i));
            }
            const auto width = static_cast<std::size_t>(h.CompressedWidth());
            if (::pwrite(fd, patch, width, static_cast<off_t>(h.CompressedAt())) !=
                static_cast<ssize_t>(width)) {
                return SystemFailure("Cannot write the archive", errno);
            }
        }
        const Bytes tail = h.Tail(entrySize, compressed, pump.crc(), local.size() + compressed);
        if (!WriteAll(fd, tail.data(), tail.size(), &err)) {
            return SystemFailure("Cannot write the archive", err);
        }
    }
    result.ok = true;
    return result;
}

Probe Find(int fd, std::string_view entryName, Entry* entry, int* sysErrno) {
    const auto readFail = [sysErrno] {
        *sysErrno = errno;
        return Probe::ReadFail;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return readFail();
    }
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    if (!S_ISREG(st.st_mode) || fileSize < kEndFixed) {
        return Probe::Other;
    }

    // The end record, searched backwards past a comment of at most 64 KiB.
    const auto tailLen =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndFixed + 0xFFFF));
    const std::uint64_t tailStart = fileSize - tailLen;
    std::vector<std::uint8_t> tail(tailLen);
    const std::int64_t got = ReadAt(fd, tail.data(), tailLen, tailStart);
    if (got < 0) {
        return readFail();
    }
    if (static_cast<std::size_t>(got) != tailLen) {
        return Probe::Other;
    }
    std::optional<std::size_t> end;
    for (std::size_t i = tailLen - kEndFixed + 1; i-- > 0;) {
        if (Get32(&tail[i]) == kEndSig && i + kEndFixed + Get16(&tail[i + 20]) == tailLen) {
            end = i;
            break;
        }
    }
    if (!end) {
        return Probe::Other;
    }
    const std::uint8_t* e = &tail[*end];
    std::uint64_t disk = Get16(e + 4);
    std::uint64_t cdDisk = Get16(e + 6);
    std::uint64_t entriesHere = Get16(e + 8);
    std::uint64_t entries = Get16(e + 10);
    std::uint64_t cdSize = Get32(e + 12);
    std::uint64_t cdOffset = Get32(e + 16);
    std::uint64_t cdEnd = tailStart + *end;
    if (*end >= kZip64LocatorBytes && Get32(e - kZip64LocatorBytes) == kZip64LocatorSig) {
        const std::uint8_t* loc = e - kZip64LocatorBytes;
        if (Get32(loc + 4) != 0 || Get32(loc + 16) != 1) {
            return Probe::Other;
        }
        // The record lies before its locator, or the archive is broken.
        const std::uint64_t at = Get64(loc + 8);
        const auto recordEnd = CheckedAdd(at, kZip64EndFixed);
        if (!recordEnd || *recordEnd > cdEnd - kZip64LocatorBytes) {
            return Probe::Corrupt;
        }
        std::uint8_t rec[kZip64EndFixed];
        const std::int64_t n = ReadAt(fd, rec, sizeof rec, at);
        if (n < 0) {
            return readFail();
        }
        if (n != static_cast<std::int64_t>(sizeof rec) || Get32(rec) != kZip64EndSig) {
            return Probe::Other;
        }
        disk = Get32(rec + 16);
        cdDisk = Get32(rec + 20);
        entriesHere = Get64(rec + 24);
        entries = Get64(rec + 32);
        cdSize = Get64(rec + 40);
        cdOffset = Get64(rec + 48);
        cdEnd = at;
    }
    if (disk != 0 || cdDisk != 0 || entries != 1 || entriesHere != 1 || cdOffset > cdEnd ||
        cdEnd - cdOffset != cdSize || cdSize < kCentralFixed ||
        cdSize > kCentralFixed + 3 * 0xFFFF) {
        return Probe::Other;
    }

    std::vector<std::uint8_t> cd(static_cast<std::size_t>(cdSize));
    const std::int64_t cdGot = ReadAt(fd, cd.data(), cd.size(), cdOffset);
    if (cdGot < 0) {
        return readFail();
    }
    const std::uint8_t* c = cd.data();
    if (cdGot != static_cast<std::int64_t>(cd.size()) || Get32(c) != kCentralSig) {
        return Probe::Other;
    }
    const std::uint32_t flags = Get16(c + 8);
    const std::uint32_t method = Get16(c + 10);
    const std::uint32_t crc = Get32(c + 16);
    std::uint64_t compressed = Get32(c + 20);
    std::uint64_t size = Get32(c + 24);
    const std::size_t nameLen = Get16(c + 28);
    const std::size_t extraLen = Get16(c + 30);
    const std::size_t commentLen = Get16(c + 32);
    const std::uint32_t startDisk = Get16(c + 34);
    std::uint64_t localOffset = Get32(c + 42);
    if (kCentralFixed + nameLen + extraLen + commentLen != cd.size() || (flags & kForeignFlags) ||
        startDisk != 0 ||
        std::string_view(reinterpret_cast<const char*>(c + kCentralFixed), nameLen) != entryName) {
        return Probe::Other;
    }
    if (size == kMarker32 || compressed == kMarker32 || localOffset == kMarker32) {
        const std::uint8_t* x = c + kCentralFixed + nameLen;
        const std::uint8_t* xEnd = x + extraLen;
        bool found = false;
        while (!found && xEnd - x >= 4) {
            const std::size_t len = Get16(x + 2);
            if (static_cast<std::size_t>(xEnd - x - 4) < len) {
                return Probe::Other;
            }
            if (Get16(x) == kZip64ExtraId) {
                found = true;
                const std::uint8_t* f = x + 4;
                const std::uint8_t* fEnd = f + len;
                for (std::uint64_t* field : {&size, &compressed, &localOffset}) {
                    if (*field != kMarker32) {
                        continue;
                    }
                    if (fEnd - f < 8) {
                        return Probe::Other;
                    }
                    *field = Get64(f);
                    f += 8;
                }
            }
            x += 4 + len;
        }
        if (!found) {
            return Probe::Other;
        }
    }
    if (method == kMethodStored && compressed != size) {
        return Probe::Other;
    }
    // From here the central directory describes an entry of ours: a local header that says
    // otherwise is damage, not another archive shape. (libzip lets such archives pass, since
    // it retries leniently for Info-ZIP's piped archives, which carry a data descriptor.)
    if (localOffset > cdOffset || cdOffset - localOffset < kLocalFixed + nameLen) {
        return Probe::Corrupt;
    }

    std::vector<std::uint8_t> lh(kLocalFixed + nameLen);
    const std::int64_t lhGot = ReadAt(fd, lh.data(), lh.size(), localOffset);
    if (lhGot < 0) {
        return readFail();
    }
    const std::uint8_t* l = lh.data();
    const auto sizeMatches = [](std::uint64_t local32, std::uint64_t actual) {
        return local32 == actual || local32 == kMarker32;
    };
    if (lhGot != static_cast<std::int64_t>(lh.size()) || Get32(l) != kLocalSig ||
        (Get16(l + 6) & kForeignFlags) || Get16(l + 8) != method || Get32(l + 14) != crc ||
        !sizeMatches(Get32(l + 18), compressed) || !sizeMatches(Get32(l + 22), size) ||
        Get16(l + 26) != nameLen || std::memcmp(l + kLocalFixed, c + kCentralFixed, nameLen) != 0) {
        return Probe::Corrupt;
    }
    const auto dataOffset = CheckedAdd(localOffset, kLocalFixed + nameLen + Get16(l + 28));
    if (!dataOffset || *dataOffset > cdOffset || cdOffset - *dataOffset < compressed) {
        return Probe::Corrupt;
    }
    entry->method = static_cast<std::uint16_t>(method);
    entry->dataOffset = *dataOffset;
    entry->compressedSize = compressed;
    entry->size = size;
    entry->crc = crc;
    return Probe::Found;
}

}  // namespace tarvok::zip::stored
