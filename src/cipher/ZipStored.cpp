/*
 * Writes and checks single-entry, uncompressed ZIP archives with its own byte-level code. Write
 * builds the local header and the whole tail (central directory, ZIP64 records when needed, end
 * record) before any data, then pulls the entry through a Pump that counts the bytes and computes
 * the CRC. It then patches that CRC into both headers: in memory for entries up to kBufferBytes,
 * and by pwrite after streaming for larger ones. Find works the other way on an open descriptor:
 * it locates the end record from the file's end, follows a ZIP64 locator, and requires one stored
 * entry of the wanted name. It answers Other for archives of another shape, and Corrupt once the
 * central directory matches but the local header or offsets disagree.
 */
#include "cipher/ZipStored.h"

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

#include "cipher/Crc32.h"
#include "cipher/ZipWriteBehind.h"

namespace tarvok::zip::stored {

namespace {

// Record signatures of the ZIP format. Write emits them and Find checks them at the start of each
// record.
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// Put in a 32-bit size or offset field when the real value lives in a ZIP64 record. Find takes
// this exact value as its cue to look there.
constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;
constexpr std::uint16_t kUtf8Flag = 1 << 11;
// Encrypted, data descriptor, strong encryption, masked local header: none of them ours.
constexpr std::uint16_t kForeignFlags = 0x0001 | 0x0008 | 0x0040 | 0x2000;
// Goes into the high byte of the "version made by" fields, so that the Unix mode in the external
// attributes is read as such.
constexpr std::uint16_t kMadeByUnix = 3 << 8;
// Fixed lengths of the local header, central header, end record and ZIP64 end record, before their
// variable name, extra and comment parts.
constexpr std::size_t kLocalFixed = 30;
constexpr std::size_t kCentralFixed = 46;
constexpr std::size_t kEndFixed = 22;
constexpr std::size_t kZip64EndFixed = 56;
constexpr std::size_t kZip64LocatorBytes = 20;
// Offsets of the CRC field inside a local and a central header, where Write patches the checksum
// once the data is through.
constexpr std::size_t kLocalCrcAt = 14;
constexpr std::size_t kCentralCrcAt = 16;

// Both the limit of the one-write path in Write and the size of each streaming buffer.
constexpr std::size_t kBufferBytes = 1 << 20;

// Little-endian byte builder: Put stores the low byte first, so u16(0x0102) appends 02 and then
// 01.
class Bytes {
public:
    void u16(std::uint64_t v) { Put(v, 2); }
    void u32(std::uint64_t v) { Put(v, 4); }
    void u64(std::uint64_t v) { Put(v, 8); }
    void text(std::string_view s) { b_.insert(b_.end(), s.begin(), s.end()); }
    // Overwrites four bytes that are already appended. at() throws std::out_of_range instead of
    // writing past the end.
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

// Reads width bytes as little-endian by walking from the last byte down. For example, bytes 01 02
// give 0x0201.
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

// Loops because write may take fewer than n bytes. EINTR is retried, and any other error stops
// with errno in *err.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t n, int* err) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            *err = errno;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The number of bytes read: less than n only at the end of the file; -1 with errno on failure.
std::int64_t ReadAt(int fd, std::uint8_t* buf, std::size_t n, std::uint64_t offset) {
    // A pread of 0 means end of file, so the loop stops short and callers compare the count with
    // n. pread leaves the descriptor's offset untouched.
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
    // A lead byte in C2..DF, E0..EF or F0..F4 needs 1, 2 or 3 bytes of the form 10xxxxxx. For é as
    // C3 A9, follow is 1, A9 passes, and the name gets the flag. A stray 0x80 or a cut-off
    // sequence returns false at once.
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

// DOS time has two-second resolution: 14:30:58 packs as (14<<11)|(30<<5)|29 = 29661. A failing
// localtime_r, or a year below the DOS base year, keeps the default stamp.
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

// Owns a descriptor and closes it on destruction unless Close already ran. Close sets fd_ to -1
// first, so the destructor never closes it a second time.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a delayed write error (NFS, quotas) is seen; errno on failure.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

WriteResult Failure(std::string error, int sysErrno = 0) {
    WriteResult r;
    r.error = std::move(error);
    r.sysErrno = sysErrno;
    return r;
}

// Appends strerror's text to the message and keeps the code in sysErrno for the caller.
WriteResult SystemFailure(const char* what, int err) {
    return Failure(std::string(what) + ": " + std::strerror(err) + ".", err);
}

// Pulls exactly entrySize bytes from the producer into buffers, checksums them and passes them
// on, then asks once more so that a producer holding more than announced is caught.
class Pump {
public:
    // Keeps only a reference to the producer, which must outlive the Pump. In Write both live in
    // the same call.
    Pump(const Producer& producer, std::uint64_t size) : producer_(producer), size_(size) {}

    // Fills buf with the next piece: its length, 0 after the last one, -1 on failure (*result).
    std::int64_t Next(std::uint8_t* buf, std::size_t cap, WriteResult* result) {
        // Once every announced byte is in, one more call into a scratch buffer must return 0. The
        // probe bytes are never passed on or checksummed. For an entry of size 0 this is the very
        // first call.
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
        // Asks for no more than remains. For example, 2.5 MiB with 1 MiB buffers asks for 1, 1 and
        // then 0.5 MiB, then probes.
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(cap, size_ - delivered_));
        const std::int64_t n = producer_(buf, want);
        if (n < 0) {
            return Stopped(result);
        }
        // A 0 before the announced total means the source ran dry early.
        if (n == 0) {
            *result = Failure("The data source delivered fewer bytes than announced.");
            return -1;
        }
        // A count above want breaks the Producer contract and is caught before the CRC and the
        // count change.
        if (static_cast<std::uint64_t>(n) > want) {
            *result = Failure("The data source delivered more bytes than announced.");
            return -1;
        }
        // The CRC is chained over exactly the delivered bytes, starting from 0.
        crc_ = Crc32(crc_, buf, static_cast<std::size_t>(n));
        delivered_ += static_cast<std::uint64_t>(n);
        return n;
    }

    std::uint32_t crc() const { return crc_; }

private:
    // The flag lets callers tell a stop requested by the producer from a write error.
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

// Fills one buffer and writes it, then repeats until Next returns 0 for success or -1, with
// *result already set.
bool StreamSync(int fd, Pump& pump, WriteResult* result) {
    const auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferBytes);
    for (;;) {
        const std::int64_t n = pump.Next(buf.get(), kBufferBytes, result);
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

// Overlaps producing with writing. Each buffer from acquire is filled by the pump and handed back
// with submit, and the WriteBehind writes it out through WriteAll. A null buffer ends the loop,
// and finish's result then decides the outcome.
bool StreamBehind(int fd, Pump& pump, WriteResult* result) {
    WriteBehind writer([fd](const std::uint8_t* data, std::size_t n,
                            int* err) { return WriteAll(fd, data, n, err); },
                       kWriteBehindBuffers, kBufferBytes);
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
        // The zero-length piece after the last one is submitted too, before the loop ends.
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

}  // namespace

WriteResult Write(const std::string& archivePath, std::string_view entryName,
                  std::uint64_t entrySize, const Producer& producer, std::uint64_t zip64Threshold) {
    // Sizes at or above zip64Threshold move into ZIP64 fields. Below it, both 32-bit size fields
    // carry entrySize directly.
    const bool zip64Entry = entrySize >= zip64Threshold;
    // The higher version needed goes with the ZIP64 extra fields, and the same value is written
    // into both headers.
    const std::uint16_t needed = zip64Entry ? 45 : 20;
    const std::uint16_t flags = NeedsUtf8Flag(entryName) ? kUtf8Flag : 0;
    const std::uint64_t size32 = zip64Entry ? kMarker32 : entrySize;
    const DosStamp stamp = DosNow();

    // The CRC is patched in once the data is through; the sizes are known up front, so the
    // entry needs no data descriptor and readers find everything in the local header.
    Bytes local;
    local.u32(kLocalSig);
    local.u16(needed);
    local.u16(flags);
    // Method 0 (stored): the data goes in unchanged, so the compressed and uncompressed sizes are
    // the same value.
    local.u16(0);
    local.u16(stamp.time);
    local.u16(stamp.date);
    // CRC placeholder, patched at kLocalCrcAt once the pump has seen every byte.
    local.u32(0);
    local.u32(size32);
    local.u32(size32);
    local.u16(entryName.size());
    // 20 bytes of extra: a 4-byte block header plus the two 8-byte sizes written below.
    local.u16(zip64Entry ? 20 : 0);
    local.text(entryName);
    if (zip64Entry) {
        local.u16(kZip64ExtraId);
        local.u16(16);
        local.u64(entrySize);
        local.u64(entrySize);
    }

    // No O_TRUNC on the empty file the caller usually hands over: ext4 takes a truncation to
    // zero for a file being replaced and writes it back on close (auto_da_alloc), which
    // measured as a third of the run.
    Fd fd(::open(archivePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        return SystemFailure("Cannot create the archive", errno);
    }
    struct stat st {};
    // A file that already holds data is cut to zero, so no stale bytes follow the new archive. The
    // usual empty file skips the ftruncate.
    if (::fstat(fd.get(), &st) != 0 || (st.st_size != 0 && ::ftruncate(fd.get(), 0) != 0)) {
        return SystemFailure("Cannot create the archive", errno);
    }
    // The whole tail is built before any data, since its offsets depend only on the header size
    // and entrySize.
    Bytes tail;
    tail.u32(kCentralSig);
    // Version made by: the Unix marker in the high byte, the version number in the low byte.
    tail.u16(kMadeByUnix | needed);
    tail.u16(needed);
    tail.u16(flags);
    tail.u16(0);
    tail.u16(stamp.time);
    tail.u16(stamp.date);
    tail.u32(0);  // the CRC, patched in at kCentralCrcAt
    tail.u32(size32);
    tail.u32(size32);
    tail.u16(entryName.size());
    // The central extra carries only the two sizes. The local header offset written below is
    // always 0, which fits in 32 bits.
    tail.u16(zip64Entry ? 20 : 0);
    tail.u16(0);               // comment
    tail.u16(0);               // disk
    tail.u16(0);               // internal attributes
    tail.u32(0100644u << 16);  // a regular file, rw-r--r--, in the Unix high half
    tail.u32(0);               // local header offset
    tail.text(entryName);
    if (zip64Entry) {
        tail.u16(kZip64ExtraId);
        tail.u16(16);
        tail.u64(entrySize);
        tail.u64(entrySize);
    }
    // The directory starts right after the data. Example: a 10-byte name and a 1000-byte entry
    // give local 40, cdOffset 1040, cdSize 56 and an end record of 22, so 1118 bytes in total.
    const std::uint64_t cdOffset = local.size() + entrySize;
    const std::uint64_t cdSize = tail.size();
    // The ZIP64 end records are also written when only the directory's offset reaches the
    // threshold, even if the entry's sizes fit in 32 bits.
    if (zip64Entry || cdOffset >= zip64Threshold) {
        // The ZIP64 end record starts directly after the central directory, and the locator below
        // points there.
        const std::uint64_t zip64End = cdOffset + cdSize;
        tail.u32(kZip64EndSig);
        // The size field leaves out the 4-byte signature and itself (8 bytes): 56 - 12 = 44.
        tail.u64(kZip64EndFixed - 12);
        tail.u16(kMadeByUnix | 45);
        tail.u16(45);
        tail.u32(0);
        tail.u32(0);
        tail.u64(1);
        tail.u64(1);
        tail.u64(cdSize);
        tail.u64(cdOffset);
        // Locator: disk 0, the ZIP64 end record's offset, and one disk in total, the exact values
        // Find checks.
        tail.u32(kZip64LocatorSig);
        tail.u32(0);
        tail.u64(zip64End);
        tail.u32(1);
    }
    tail.u32(kEndSig);
    tail.u16(0);
    tail.u16(0);
    tail.u16(1);
    tail.u16(1);
    // A value at or above the threshold becomes the marker, and readers then take it from the
    // ZIP64 end record above.
    tail.u32(cdSize >= zip64Threshold ? kMarker32 : cdSize);
    tail.u32(cdOffset >= zip64Threshold ? kMarker32 : cdOffset);
    tail.u16(0);

    int err = 0;
    Pump pump(producer, entrySize);
    WriteResult result;
    if (entrySize <= kBufferBytes) {
        // The whole archive in one buffer and one write: a folder of small files costs file
        // system calls, not bytes.
        const std::size_t total = local.size() + static_cast<std::size_t>(entrySize) + tail.size();
        const auto buf = std::make_unique_for_overwrite<std::uint8_t[]>(total);
        std::memcpy(buf.get(), local.data(), local.size());
        std::size_t at = local.size();
        for (;;) {
            // The cap is the room left for entry data, so the tail's reserved space is never
            // written over.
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
        // Both CRCs are patched after the data is in: the local one at a fixed offset, the central
        // one relative to where the tail was copied.
        Put32(buf.get() + kLocalCrcAt, pump.crc());
        Put32(buf.get() + at + kCentralCrcAt, pump.crc());
        if (!WriteAll(fd.get(), buf.get(), total, &err)) {
            return SystemFailure("Cannot write the archive", err);
        }
    } else {
        if (!WriteAll(fd.get(), local.data(), local.size(), &err)) {
            return SystemFailure("Cannot write the archive", err);
        }
        // Larger entries are streamed. From kWriteBehindFrom on, writing overlaps with producing.
        const bool streamed = entrySize >= kWriteBehindFrom ? StreamBehind(fd.get(), pump, &result)
                                                            : StreamSync(fd.get(), pump, &result);
        if (!streamed) {
            return result;
        }
        std::uint8_t crc[4];
        Put32(crc, pump.crc());
        // pwrite patches the header in place without moving the descriptor's offset, so the tail
        // still goes after the data.
        if (::pwrite(fd.get(), crc, sizeof crc, kLocalCrcAt) != static_cast<ssize_t>(sizeof crc)) {
            return SystemFailure("Cannot write the archive", errno);
        }
        // The central CRC is patched inside the tail buffer, which then goes out in one write.
        tail.patch32(kCentralCrcAt, pump.crc());
        if (!WriteAll(fd.get(), tail.data(), tail.size(), &err)) {
            return SystemFailure("Cannot write the archive", err);
        }
    }
    // An error reported by close counts as a failed write, and the result is returned without ok.
    if (!fd.Close()) {
        return SystemFailure("Cannot write the archive", errno);
    }
    result.ok = true;
    return result;
}

// Fills entry only on Found, after every check has passed. ReadFail leaves errno in *sysErrno.
// Other means an archive of another shape. Corrupt means the central directory matches but the
// rest disagrees.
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
    // Non-regular files, and files too short for an end record, are answered with Other.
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
    // Scans from the last possible start down to 0, so the record nearest the end wins. A
    // candidate counts only if its comment length at +20 reaches exactly to the end of the file.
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
    // Without ZIP64, the central directory must end where the end record starts.
    std::uint64_t cdEnd = tailStart + *end;
    // A ZIP64 locator directly before the end record replaces the 16- and 32-bit values with the
    // ZIP64 end record's.
    if (*end >= kZip64LocatorBytes && Get32(e - kZip64LocatorBytes) == kZip64LocatorSig) {
        const std::uint8_t* loc = e - kZip64LocatorBytes;
        const std::uint64_t at = Get64(loc + 8);
        // Only a single-disk archive passes, and the ZIP64 end record must fit before the locator.
        if (Get32(loc + 4) != 0 || Get32(loc + 16) != 1 ||
            at + kZip64EndFixed > cdEnd - kZip64LocatorBytes) {
            return Probe::Other;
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
        // The central directory must then end where the ZIP64 end record begins.
        cdEnd = at;
    }
    // Requires exactly one entry on disk 0 and a directory that fills the gap to cdEnd exactly.
    // Its size may not exceed one header with maximal name, extra and comment, which also bounds
    // the allocation below.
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
    // The directory must be exactly one header: no foreign flags, method 0, start disk 0, and the
    // wanted name byte for byte. The UTF-8 flag is allowed.
    if (kCentralFixed + nameLen + extraLen + commentLen != cd.size() || (flags & kForeignFlags) ||
        method != 0 || startDisk != 0 ||
        std::string_view(reinterpret_cast<const char*>(c + kCentralFixed), nameLen) != entryName) {
        return Probe::Other;
    }
    // Only marked fields are read from the ZIP64 extra, in the order size, compressed size, local
    // offset. If only size is marked, it takes the block's first 8 bytes.
    if (size == kMarker32 || compressed == kMarker32 || localOffset == kMarker32) {
        const std::uint8_t* x = c + kCentralFixed + nameLen;
        const std::uint8_t* xEnd = x + extraLen;
        bool found = false;
        while (!found && xEnd - x >= 4) {
            const std::size_t len = Get16(x + 2);
            // An extra block that claims more bytes than remain is rejected, not skipped.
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
    // A stored entry has equal sizes; anything else is another shape.
    if (compressed != size) {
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
    // The local header must agree with the central one: signature, flags, method, CRC, sizes (or
    // the marker), name length and name bytes.
    if (lhGot != static_cast<std::int64_t>(lh.size()) || Get32(l) != kLocalSig ||
        (Get16(l + 6) & kForeignFlags) || Get16(l + 8) != 0 || Get32(l + 14) != crc ||
        !sizeMatches(Get32(l + 18), compressed) || !sizeMatches(Get32(l + 22), size) ||
        Get16(l + 26) != nameLen || std::memcmp(l + kLocalFixed, c + kCentralFixed, nameLen) != 0) {
        return Probe::Corrupt;
    }
    // Data starts after the local header, the name and the local extra, whose length may differ
    // from the central one.
    const std::uint64_t dataOffset = localOffset + kLocalFixed + nameLen + Get16(l + 28);
    // The whole entry must lie before the central directory.
    if (dataOffset > cdOffset || cdOffset - dataOffset < size) {
        return Probe::Corrupt;
    }
    entry->dataOffset = dataOffset;
    entry->size = size;
    entry->crc = crc;
    return Probe::Found;
}

}  // namespace tarvok::zip::stored
