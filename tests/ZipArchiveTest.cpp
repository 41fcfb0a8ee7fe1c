/*
 * Tests the zip adapter end to end: archives are written through WriteSingleEntryArchive or
 * WriteArchive, fed by a producer that hands out uneven chunks, and read back through EntryReader.
 * Between writing and reading, the tests inspect the raw header bytes at fixed ZIP offsets, damage
 * them in place, or hand the file to other readers: libzip directly, and Info-ZIP and 7-Zip
 * through a shell when they are installed. Failure tests cut the producer short, make it deliver
 * the wrong number of bytes, or limit the file size, and then check that no file is left behind
 * and that the error is reported. The last group drives WriteBehind directly to check its order of
 * writes and how it stops at the first failure.
 */
#include "zip/ZipArchive.h"

#include <gtest/gtest.h>
#include <zip.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/WriteBehind.h"
#include "formats/tvk1/ArchiveProblems.h"
#include "support/ArchiveFile.h"
#include "support/Platform.h"
#include "support/TempDir.h"
#include "zip/ZipWriter.h"

namespace tarvok::zip {

using namespace tvk1;
namespace {

using test::Exists;
using test::PatternBytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMiB = 1024 * 1024;
// A std::string copy of kEntryName, so it can be concatenated into shell commands and compared
// with name bytes cut from the file.
const std::string kName(kEntryName);

// Hands out data in chunks of uneven sizes (never more than asked), can give up after a
// number of bytes, and can be set up to hold fewer or more bytes than the writer is told.
class ChunkSource {
public:
    // Holds only a reference to the data, so the vector must outlive the source; abortAt is a byte
    // position, and once reached every later call fails.
    explicit ChunkSource(const Bytes& data, std::optional<std::size_t> abortAt = std::nullopt)
        : data_(data), abortAt_(abortAt) {}

    // Returns the number of bytes copied, 0 once all data is handed out, or -1 when pos_ has
    // reached abortAt_; with abortAt 0 the first call already fails, and with abortAt equal to the
    // size every byte is delivered and -1 comes where 0 would have ended the data.
    std::int64_t operator()(std::uint8_t* buf, std::size_t cap) {
        if (abortAt_ && pos_ >= *abortAt_) {
            return -1;
        }
        // Sizes cycle per call to exercise odd boundaries; for example, with cap 65536 the calls
        // return 1, 7, 4093, then 65536 (65537 clipped by cap), 333, 65536, and so on.
        static constexpr std::size_t kSizes[] = {1, 7, 4093, 65537, 333, 1 << 20};
        // The remaining count caps n, so pos_ never passes the end and a finished source keeps
        // returning 0.
        const std::size_t n =
            std::min({cap, kSizes[turn_++ % std::size(kSizes)], data_.size() - pos_});
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf);
        pos_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    const Bytes& data_;
    std::optional<std::size_t> abortAt_;
    std::size_t pos_ = 0;
    // Advances on every call, including calls that return 0, so the size pattern keeps rotating.
    std::size_t turn_ = 0;
};

// Declares exactly data.size() bytes, so the producer delivers just what the writer expects.
WriteResult WriteEntry(const std::string& path, const Bytes& data, Method method) {
    ChunkSource source(data);
    // std::ref keeps the writer calling this one source object, so its position and turn carry
    // from call to call instead of living in a copy.
    return WriteSingleEntryArchive(path, kEntryName, data.size(), method, std::ref(source));
}

struct ReadOutcome {
    Bytes bytes;            // everything delivered before the end or the failure
    std::int64_t last = 0;  // the read that ended the loop: 0 or -1
    ReadError error = ReadError::None;
    ReadFault fault = ReadFault::None;
    std::string detail;  // the problem in words, for failure messages
};

// Reads with a buffer of chunk bytes until read returns 0 (end) or a negative value (failure),
// then captures the reader's error state; only the n bytes each read reports are appended.
ReadOutcome ReadToEnd(EntryReader& reader, std::size_t chunk) {
    ReadOutcome out;
    Bytes buf(chunk);
    for (;;) {
        const std::int64_t n = reader.read(buf.data(), buf.size());
        if (n <= 0) {
            out.last = n;
            break;
        }
        out.bytes.insert(out.bytes.end(), buf.begin(), buf.begin() + n);
    }
    // Queried after the loop so that both a clean end and a failure leave their state in the
    // outcome.
    out.error = reader.error();
    out.fault = reader.problem().fault;
    out.detail = ArchiveReadProblem(reader);
    return out;
}

// The single-entry archive layout, read from the bytes themselves so that tests can check and
// damage what libzip wrote.
struct Layout {
    std::size_t central = 0;  // offset of the (first) central directory header
    std::size_t data = 0;     // offset of the first entry's data
};

// Reads width bytes little-endian, from the highest byte down; for example, bytes 50 4b 03 04 at
// offset 0 give 0x04034b50. b.at throws when the field runs past the end of the file.
std::uint32_t Le(const Bytes& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    }
    return v;
}

// Writes v as four little-endian bytes, the inverse of Le with width 4.
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Assumes the 22-byte end record closes the file, which holds only without an archive comment. The
// data offset is the 30-byte fixed local header plus the name length (offset 26) and the extra
// length (offset 28); an 18-byte name with no extra field puts the data at 48.
Layout LayoutOf(const Bytes& b) {
    const std::size_t eocd = b.size() - 22;  // no archive comment
    EXPECT_EQ(Le(b, 0, 4), 0x04034b50u);
    EXPECT_EQ(Le(b, eocd, 4), 0x06054b50u);
    // The central directory offset sits 16 bytes into the end record.
    return {Le(b, eocd + 16, 4), 30 + Le(b, 26, 2) + Le(b, 28, 2)};
}

// Extra field ids of the local header at offset 0.
std::vector<std::uint32_t> LocalExtraIds(const Bytes& b) {
    // Each extra record is a 2-byte id and a 2-byte length followed by that many bytes; the walk
    // stops when fewer than 4 bytes remain. Id 0x0001 is the ZIP64 extended information record.
    std::vector<std::uint32_t> ids;
    std::size_t at = 30 + Le(b, 26, 2);
    const std::size_t end = at + Le(b, 28, 2);
    while (at + 4 <= end) {
        ids.push_back(Le(b, at, 2));
        at += 4 + Le(b, at + 2, 2);
    }
    return ids;
}

// Sets the first entry's uncompressed size in both its headers, keeping them consistent.
void SetDeclaredSize(Bytes& b, std::uint32_t size) {
    const Layout l = LayoutOf(b);
    // Offset 22 of the local header and offset 24 of the central header hold the uncompressed
    // size; the CRC and compressed size stay untouched, so only the size claim is wrong.
    PutLe32(b, 22, size);
    PutLe32(b, l.central + 24, size);
}

// Builds an archive with libzip directly, for layouts the adapter itself never writes.
void MakeArchive(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries,
                 zip_int32_t method = ZIP_CM_STORE) {
    // ASSERT macros in a void function return early on failure, leaving the archive unclosed.
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, bytes] : entries) {
        // With freep 0, libzip does not own the buffer; the caller's vectors must stay alive until
        // zip_close, which is when the data is actually read.
        zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        const zip_int64_t idx = zip_file_add(za, name.c_str(), src, 0);
        ASSERT_GE(idx, 0) << zip_strerror(za);
        // The method is set per entry, so every entry gets the same one.
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), method, 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// A status of -1 means the shell could not be started or the command did not exit normally.
struct Command {
    int status = -1;
    std::string output;
};

// The other tools run through a POSIX shell; on Windows none is there, and the tests that need
// one find their tool missing.
Command RunShell(const std::string& cmd) {
    Command c;
#ifdef _WIN32
    (void)cmd;
    return c;
#else
    // Stderr is merged into the captured output, so failure messages can show a tool's complaints.
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr) {
        return c;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        c.output.append(buf, n);
    }
    const int raw = ::pclose(p);
    // Only a normal exit yields a status; a command killed by a signal counts as -1.
    c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return c;
#endif
}

bool HaveInfoZip() {
    // The && means status 0 only when both tools are found.
    return RunShell("command -v unzip && command -v zipinfo").status == 0;
}

// 7-Zip's command under its Debian names, empty when none is installed.
std::string SevenZip() {
    // 7zz is tried first; the first name the shell finds wins.
    for (const char* name : {"7zz", "7z"}) {
        if (RunShell(std::string("command -v ") + name).status == 0) {
            return name;
        }
    }
    return {};
}

// Reads an entry with libzip alone, which checks the archive's consistency on its own terms.
std::optional<Bytes> ReadWithLibzip(const std::string& path) {
    int err = 0;
    // ZIP_CHECKCONS asks libzip for its extra consistency checks, so a malformed archive fails to
    // open here.
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (za == nullptr) {
        return std::nullopt;
    }
    std::optional<Bytes> out;
    zip_stat_t st;
    zip_file_t* f = nullptr;
    // Yields bytes only when the archive has exactly one entry and a single zip_fread returns the
    // whole stated size; anything else leaves nullopt.
    if (zip_get_num_entries(za, 0) == 1 && zip_stat_index(za, 0, 0, &st) == 0 &&
        (f = zip_fopen_index(za, 0, 0)) != nullptr) {
        Bytes b(st.size);
        if (zip_fread(f, b.data(), b.size()) == static_cast<zip_int64_t>(b.size())) {
            out = std::move(b);
        }
        zip_fclose(f);
    }
    // Closes without writing anything back to the file.
    zip_discard(za);
    return out;
}

// Squeezes runs of spaces down to one, so the phrases searched for in zipinfo's padded columns
// match.
std::string Collapse(std::string s) {
    s.erase(std::unique(s.begin(), s.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
            s.end());
    return s;
}

const char* MethodName(Method m) {
    return m == Method::Store ? "store" : "deflate";
}

// ---- writing and reading back ----

TEST(ZipArchive, RoundTripsEntriesOfEverySizeAndMethod) {
    // Covers empty entries and entries larger than 5 MiB, each in both methods.
    const struct {
        std::size_t size;
        Method method;
    } cases[] = {
        {0, Method::Store},      {0, Method::Deflate},          {1000, Method::Store},
        {1000, Method::Deflate}, {5 * kMiB + 3, Method::Store}, {5 * kMiB + 3, Method::Deflate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, " + MethodName(c.method));
        TempDir dir;
        const std::string path = dir.file("a.tvk");
        // Seeded by the size, so each case has distinct content.
        const Bytes data = PatternBytes(c.size, static_cast<std::uint32_t>(c.size));

        const WriteResult w = WriteEntry(path, data, c.method);
        ASSERT_TRUE(w.ok) << w.error;
        EXPECT_FALSE(w.stoppedByProducer);
        // Only the finished archive is left in the folder, with no leftover temporary file.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.tvk"});

        const Bytes file = ReadBytes(path);
        // Offset 8 of the local header is the method: 0 is stored and 8 is deflated.
        EXPECT_EQ(Le(file, 8, 2), c.method == Method::Store ? 0u : 8u);
        // The name follows the 30-byte fixed local header, its length taken from offset 26.
        EXPECT_EQ(std::string(file.begin() + 30, file.begin() + 30 + Le(file, 26, 2)), kName);
        // With the size known up front libzip needs no ZIP64 headers for small entries; an
        // unknown size would force them on every archive.
        EXPECT_LT(Le(file, 4, 2), 45u);
        const auto ids = LocalExtraIds(file);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0001u), 0);

        auto opened = EntryReader::open(path, kEntryName);
        ASSERT_TRUE(opened.reader) << ArchiveOpenProblem(opened);
        EXPECT_EQ(opened.reader->size(), c.size);
        if (c.method == Method::Store) {
            EXPECT_EQ(opened.reader->compressedSize(), c.size);
        }
        // An odd chunk size that does not line up with the producer's chunks.
        const ReadOutcome r = ReadToEnd(*opened.reader, 7777);
        EXPECT_EQ(r.last, 0) << r.detail;
        EXPECT_TRUE(r.bytes == data);
        std::uint8_t byte;
        EXPECT_EQ(opened.reader->read(&byte, 1), 0);  // the end stays the end
    }
}

TEST(ZipArchive, EntryNamesAreStoredAndFoundByteForByte) {
    // A Windows-1252 byte (not UTF-8, which libzip would otherwise convert from CP437 when
    // listing names) and a UTF-8 name.
    for (const std::string name : {"caf\xE9 #1.tmp", "caf\xC3\xA9.tmp"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir.file("a.tvk");
        const Bytes data = PatternBytes(10);
        ChunkSource source(data);
        ASSERT_TRUE(
            WriteSingleEntryArchive(path, name, data.size(), Method::Store, std::ref(source)).ok);

        const Bytes file = ReadBytes(path);
        // The stored name must equal the given bytes exactly, with no conversion.
        EXPECT_EQ(std::string(file.begin() + 30, file.begin() + 30 + Le(file, 26, 2)), name);
        auto opened = EntryReader::open(path, name);
        ASSERT_TRUE(opened.reader) << ArchiveOpenProblem(opened);
        EXPECT_TRUE(ReadToEnd(*opened.reader, 64).bytes == data);
    }
}

TEST(ZipArchive, InfoZipAcceptsWhatWeWrite) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Info-ZIP run through the shell";
#endif
    if (!HaveInfoZip()) {
        GTEST_SKIP() << "unzip/zipinfo not installed";
    }
    for (const Method method : {Method::Store, Method::Deflate}) {
        SCOPED_TRACE(MethodName(method));
        TempDir dir;
        const std::string path = dir.file("a.tvk");
        Bytes data = PatternBytes(300000, 7);
        std::fill(data.begin(), data.begin() + 100000, 'x');  // something for deflate to do
        ASSERT_TRUE(WriteEntry(path, data, method).ok);

        // unzip -t decompresses every entry and checks its CRC without extracting.
        const Command t = RunShell("unzip -t '" + path + "'");
        EXPECT_EQ(t.status, 0) << t.output;
        EXPECT_NE(t.output.find("No errors detected"), std::string::npos) << t.output;

        const Command names = RunShell("zipinfo -1 '" + path + "'");
        // zipinfo -1 lists one name per line, so a single entry gives the name and one newline.
        EXPECT_EQ(names.output, kName + "\n");

        const std::string info = Collapse(RunShell("zipinfo -v '" + path + "'").output);
        if (method == Method::Store) {
            EXPECT_NE(info.find("compression method: none (stored)"), std::string::npos) << info;
        } else {
            EXPECT_NE(info.find("compression method: deflated"), std::string::npos) << info;
            // zipinfo reads the deflation sub-type from the general purpose flag bits that the
            // writer set.
            EXPECT_NE(info.find("compression sub-type (deflation): fast"), std::string::npos);
        }

        // unzip -p writes the entry to stdout, and RunShell captures it byte for byte.
        const std::string extracted = RunShell("unzip -p '" + path + "' '" + kName + "'").output;
        EXPECT_TRUE(extracted == std::string(data.begin(), data.end()));
    }
}

TEST(ZipArchive, ReadsArchivesMadeByInfoZip) {
    // Made by zip 3.0 from 5000 lines "line <i> of the fixture\n"; see data/zip/README.
    std::string lines;
    for (int i = 0; i < 5000; ++i) {
        lines += "line " + std::to_string(i) + " of the fixture\n";
    }
    const struct {
        const char* file;
        const char* entry;
        bool descriptor;
    } cases[] = {
        {"zip-deflate.zip", "##TMP#tvk#2004.tmp", false},
        {"zip-piped-out-descriptor.zip", "##TMP#tvk#2004.tmp", true},
        {"zip-stdin-stream.zip", "-", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(TARVOK_TEST_DATA) + "/zip/" + c.file;
        const Bytes file = ReadBytes(path);
        ASSERT_GT(file.size(), 30u);
        // Bit 3 of the general purpose flags at offset 6 marks a data descriptor after the data.
        EXPECT_EQ((Le(file, 6, 2) & 8) != 0, c.descriptor);  // the fixture is what it claims

        auto opened = EntryReader::open(path, c.entry);
        ASSERT_TRUE(opened.reader) << ArchiveOpenProblem(opened);
        EXPECT_EQ(opened.reader->size(), lines.size());
        // A smaller compressed size proves the fixture is really deflated.
        EXPECT_LT(opened.reader->compressedSize(), lines.size());
        const ReadOutcome r = ReadToEnd(*opened.reader, 5000);
        EXPECT_EQ(r.last, 0) << r.detail;
        EXPECT_TRUE(std::string(r.bytes.begin(), r.bytes.end()) == lines);
    }
}

TEST(ZipArchive, EntryAbove4GiBUsesZip64) {
    // Zeros deflate to almost nothing, so this takes seconds, not a 4 GiB file.
    constexpr std::uint64_t kSize = (std::uint64_t{4} << 30) + 1;
    TempDir dir;
    const std::string path = dir.file("a.tvk");
    std::uint64_t left = kSize;
    const WriteResult w = WriteSingleEntryArchive(
        path, kEntryName, kSize, Method::Deflate, [&left](std::uint8_t* buf, std::size_t cap) {
            // Hands out zeros until left reaches 0, after which every call returns 0.
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(cap, left));
            std::memset(buf, 0, n);
            left -= n;
            return static_cast<std::int64_t>(n);
        });
    ASSERT_TRUE(w.ok) << w.error;

    const Bytes file = ReadBytes(path);
    EXPECT_GE(Le(file, 4, 2), 45u);
    const auto ids = LocalExtraIds(file);
    // The local header carries exactly one ZIP64 extra record.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0001u), 1);

    auto opened = EntryReader::open(path, kEntryName);
    ASSERT_TRUE(opened.reader) << ArchiveOpenProblem(opened);
    EXPECT_EQ(opened.reader->size(), kSize);
    Bytes buf(kMiB);
    const Bytes zeros(kMiB);
    std::uint64_t total = 0;
    bool allZero = true;
    std::int64_t n;
    while ((n = opened.reader->read(buf.data(), buf.size())) > 0) {
        total += static_cast<std::uint64_t>(n);
        allZero =
            allZero && std::memcmp(buf.data(), zeros.data(), static_cast<std::size_t>(n)) == 0;
    }
    EXPECT_EQ(n, 0) << ArchiveReadProblem(*opened.reader);
    EXPECT_EQ(total, kSize);
    EXPECT_TRUE(allZero);
}

// libzip on its own, Info-ZIP's unzip and 7-Zip (each when installed) test the archive.
void ExpectOtherReadersAccept(const std::string& path, const Bytes& data) {
    // ASSERT returns early, so the shell tools are not tried when libzip already fails.
    const auto byLibzip = ReadWithLibzip(path);
    ASSERT_TRUE(byLibzip.has_value());
    EXPECT_TRUE(*byLibzip == data);
    if (HaveInfoZip()) {
        const Command t = RunShell("unzip -t '" + path + "'");
        EXPECT_EQ(t.status, 0) << t.output;
    }
    if (const std::string seven = SevenZip(); !seven.empty()) {
        const Command t = RunShell(seven + " t '" + path + "'");
        EXPECT_EQ(t.status, 0) << t.output;
        // The exit status alone is not trusted; 7-Zip's success line must appear as well.
        EXPECT_NE(t.output.find("Everything is Ok"), std::string::npos) << t.output;
    }
}

TEST(ZipArchive, Zip64RecordsAppearExactlyWhereSizesOrOffsetsReachTheLimit) {
    // The limit lowered from 4 GiB to a few bytes around a 1000-byte entry, whose central
    // directory starts at 30 + 18 + 1000 = 1048 (plus 20 bytes of ZIP64 extra field).
    const Bytes data = PatternBytes(1000, 11);
    const struct {
        std::uint64_t threshold;
        bool zip64Entry;  // ZIP64 sizes in both headers
        bool zip64End;    // ZIP64 end record and locator
    } cases[] = {
        {kZip64Threshold, false, false},
        {1049, false, false},
        {1048, false, true},
        {1001, false, true},
        {1000, true, true},
        {1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.threshold));
        TempDir dir;
        const std::string path = dir.file("a.tvk");
        ChunkSource source(data);
        const WriteResult w = WriteArchive(path, kEntryName, data.size(), Method::Store,
                                           std::ref(source), c.threshold);
        ASSERT_TRUE(w.ok) << w.error;

        const Bytes file = ReadBytes(path);
        const auto ids = LocalExtraIds(file);
        // Version 20 is the plain ZIP 2.0 level; 45 is ZIP64.
        EXPECT_EQ(Le(file, 4, 2), c.zip64Entry ? 45u : 20u);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0001u), c.zip64Entry ? 1 : 0);
        // Offset 18 is the compressed size; with ZIP64 it reads 0xFFFFFFFF and the real value
        // moves into the extra record.
        EXPECT_EQ(Le(file, 18, 4), c.zip64Entry ? 0xFFFFFFFFu : 1000u);
        const std::size_t eocd = file.size() - 22;
        EXPECT_EQ(Le(file, eocd, 4), 0x06054b50u);
        // The 20-byte ZIP64 end locator sits just before the end record, and its signature is
        // 0x07064b50.
        EXPECT_EQ(Le(file, eocd - 20, 4) == 0x07064b50u, c.zip64End);

        auto opened = EntryReader::open(path, kEntryName);
        ASSERT_TRUE(opened.reader) << ArchiveOpenProblem(opened);
        EXPECT_EQ(opened.reader->size(), data.size());
        const ReadOutcome r = ReadToEnd(*opened.reader, 300);
        EXPECT_EQ(r.last, 0) << r.detail;
        EXPECT_TRUE(r.bytes == data);

        ExpectOtherReadersAccept(path, data);
    }
}

TEST(ZipArchive, DeflatedArchivesWithAndWithoutZip64AreReadByOtherTools) {
    // Lines cycle through 89 numbers, giving deflate plenty of matches.
    const Bytes repetitive = [] {
        Bytes b;
        while (b.size() < 300000) {
            const std::string line = "line " + std::to_string(b.size() % 89) + " again\n";
            b.insert(b.end(), line.begin(), line.end());
        }
        return b;
    }();
    const Bytes noisy = PatternBytes(300000, 12);
    // Repetitive data keeps deflate's matches; noisy data switches to run-length coding.
    for (const Bytes* data : {&repetitive, &noisy}) {
        // A limit of 1 forces ZIP64 on any entry, so each data set is checked both with and
        // without it.
        for (const std::uint64_t threshold : {kZip64Threshold, std::uint64_t{1}}) {
            SCOPED_TRACE((data == &noisy ? "noisy, limit " : "repetitive, limit ") +
                         std::to_string(threshold));
            TempDir dir;
            const std::string path = dir.file("a.tvk");
            ChunkSource source(*data);
            const WriteResult w = WriteArchive(path, kEntryName, data->size(), Method::Deflate,
                                               std::ref(source), threshold);
            ASSERT_TRUE(w.ok) << w.error;
            const Bytes file = ReadBytes(path);
            EXPECT_EQ(Le(file, 8, 2), 8u);
            EXPECT_EQ(Le(file, 4, 2), threshold == 1 ? 45u : 20u);
            if (data == &repetitive) {
                // A quarter of the input is a loose bound that deflate must beat on this text.
                EXPECT_LT(file.size(), data->size() / 4);
            }
            auto opened = EntryReader::open(path, kEntryName);
            ASSERT_TRUE(opened.reader) << ArchiveOpenProblem(opened);
            const ReadOutcome r = ReadToEnd(*opened.reader, 65536);
            EXPECT_EQ(r.last, 0) << r.detail;
            EXPECT_TRUE(r.bytes == *data);
            ExpectOtherReadersAccept(path, *data);
        }
    }
}

TEST(ZipArchive, ReadsStoredArchivesMadeByInfoZip) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Info-ZIP run through the shell";
#endif
    // Needs zip itself, because these cases build the archives at run time.
    if (RunShell("command -v zip").status != 0) {
        GTEST_SKIP() << "zip not installed";
    }
    const Bytes data = PatternBytes(300000, 4);
    const struct {
        const char* what;
        const char* command;  // run in the folder holding the entry's file
    } cases[] = {
        {"stored", "zip -q -0 a.zip '##TMP#tvk#2004.tmp'"},
        {"stored, ZIP64 forced", "zip -q -0 -fz a.zip '##TMP#tvk#2004.tmp'"},
        {"stored, with a comment", "zip -q -0 -z a.zip '##TMP#tvk#2004.tmp' < comment"},
        {"stored through a pipe (data descriptor)",
         "zip -q -0 - '##TMP#tvk#2004.tmp' | cat > a.zip"},
        {"stored beside a second entry", "zip -q -0 a.zip '##TMP#tvk#2004.tmp' comment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteBytes(dir.file(kName), data);
        test::WriteText(dir.file("comment"), "a comment\n");
        // Runs in the folder so the entry's name is stored without a path.
        ASSERT_EQ(RunShell("cd '" + dir.path() + "' && " + c.command).status, 0);
        auto opened = EntryReader::open(dir.file("a.zip"), kEntryName);
        ASSERT_TRUE(opened.reader) << ArchiveOpenProblem(opened);
        EXPECT_EQ(opened.reader->size(), data.size());
        const ReadOutcome r = ReadToEnd(*opened.reader, 65536);
        EXPECT_EQ(r.last, 0) << r.detail;
        EXPECT_TRUE(r.bytes == data);
    }
}

TEST(ZipArchive, ArchiveCutShortWhileReadIsCorrupt) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: another program cutting short a file that is being read";
#else
    TempDir dir;
    const std::string path = dir.file("a.tvk");
    const Bytes data = PatternBytes(200000, 8);
    ASSERT_TRUE(WriteEntry(path, data, Method::Store).ok);
    auto opened = EntryReader::open(path, kEntryName);
    ASSERT_TRUE(opened.reader) << ArchiveOpenProblem(opened);
    // Cuts the file after the reader has opened it, so the reader only learns of the loss when its
    // reads come up short.
    ASSERT_EQ(::truncate(path.c_str(), 100000), 0);
    const ReadOutcome r = ReadToEnd(*opened.reader, 4096);
    // The read must fail, not end early with a clean 0.
    EXPECT_EQ(r.last, -1);
    EXPECT_EQ(r.error, ReadError::Corrupt);
    EXPECT_LT(r.bytes.size(), data.size());
#endif
}

// ---- reading damaged or foreign files ----

TEST(ZipArchive, OpenReportsWhyAnArchiveCannotBeUsed) {
    const Bytes payload = PatternBytes(50000, 3);
    const auto writeGood = [&](const std::string& p) {
        ASSERT_TRUE(WriteEntry(p, payload, Method::Store).ok);
    };
    const struct {
        const char* what;
        // sysErrno is expected to be 0 for every problem that is not a system call failing.
        std::function<void(const std::string&)> make;  // creates the file under test
        std::string entry;
        ReadError error;
        int sysErrno;
    } cases[] = {
        {"missing file", [](const std::string&) {}, kName, ReadError::CannotOpen, ENOENT},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(test::PathOf(p)); },
         kName, ReadError::CannotOpen, EISDIR},
        {"empty file", [](const std::string& p) { WriteBytes(p, {}); }, kName, ReadError::NotZip,
         0},
        {"text file", [](const std::string& p) { test::WriteText(p, std::string(5000, 'a')); },
         kName, ReadError::NotZip, 0},
        {"first half of an archive",
         [&](const std::string& p) {
             writeGood(p);
             Bytes b = ReadBytes(p);
             // The second half holds the end record, so the file is no longer recognised as a zip.
             b.resize(b.size() / 2);
             WriteBytes(p, b);
         },
         kName, ReadError::NotZip, 0},
        {"archive without its last byte",
         [&](const std::string& p) {
             writeGood(p);
             Bytes b = ReadBytes(p);
             // Dropping one byte shifts the end record away from where a comment-free archive
             // keeps it.
             b.pop_back();
             WriteBytes(p, b);
         },
         kName, ReadError::NotZip, 0},
        {"a payload byte cut out",
         [&](const std::string& p) {
             writeGood(p);
             Bytes b = ReadBytes(p);
             // Offset 1000 lies in the payload, which starts at 48, so the end record is still
             // found, but the central directory now begins one byte before the offset it records.
             b.erase(b.begin() + 1000);
             WriteBytes(p, b);
         },
         kName, ReadError::Corrupt, 0},
        {"only other entries",
         [&](const std::string& p) {
             MakeArchive(p, {{"other.tmp", payload}});
         },
         kName, ReadError::MissingEntry, 0},
        {"name differs in case",
         [&](const std::string& p) {
             // Lookup is case-sensitive, so this name does not count as the entry.
             MakeArchive(p, {{"##tmp#TVK#2004.TMP", payload}});
         },
         kName, ReadError::MissingEntry, 0},
        {"name inside a folder",
         [&](const std::string& p) {
             // Lookup matches the full path, so the name inside a folder is not found.
             MakeArchive(p, {{"dir/" + kName, payload}});
         },
         kName, ReadError::MissingEntry, 0},
        {"name appears twice",
         [&](const std::string& p) {
             MakeArchive(p, {{kName, payload}, {"##TMP#tvk#2004.tmX", payload}});
             Bytes b = ReadBytes(p);
             // Rename the second entry in its local and central header alike.
             for (std::size_t i = 0; i + 4 <= b.size(); ++i) {
                 if (std::memcmp(&b[i], ".tmX", 4) == 0) {
                     b[i + 3] = 'p';
                 }
             }
             WriteBytes(p, b);
         },
         kName, ReadError::Corrupt, 0},
        {"unsupported compression method",
         [&](const std::string& p) {
             writeGood(p);
             Bytes b = ReadBytes(p);
             const Layout l = LayoutOf(b);
             // Offset 8 of the local header and offset 10 of the central header both hold the
             // method; 1 is not a method the reader handles.
             b[8] = 1;  // "shrink", in both headers
             b[l.central + 10] = 1;
             WriteBytes(p, b);
         },
         kName, ReadError::Unsupported, 0},
        {"encrypted entry",
         [&](const std::string& p) {
             writeGood(p);
             Bytes b = ReadBytes(p);
             const Layout l = LayoutOf(b);
             // Bit 0 of the general purpose flags is set at offset 6 locally and offset 8 in the
             // central header.
             b[6] |= 1;  // the encryption flag, in both headers
             b[l.central + 8] |= 1;
             WriteBytes(p, b);
         },
         kName, ReadError::Unsupported, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("a.tvk");
        c.make(path);
        const auto opened = EntryReader::open(path, c.entry);
        EXPECT_EQ(opened.reader, nullptr);
        EXPECT_EQ(opened.error, c.error) << ArchiveOpenProblem(opened);
        EXPECT_EQ(opened.sysErrno, c.sysErrno);
        // Damage and unsupported features say which.
        EXPECT_EQ(opened.fault != ReadFault::None,
                  c.error == ReadError::Corrupt || c.error == ReadError::Unsupported);
    }
}

TEST(ZipArchive, DamagedEntryFailsAtTheEndInsteadOfEndingCleanly) {
    // Mostly one repeated byte with 1000 pattern bytes at offset 5000, so deflate produces a short
    // stream in which one flipped bit has an effect.
    Bytes compressible(200000, 'z');
    std::copy_n(PatternBytes(1000).begin(), 1000, compressible.begin() + 5000);
    const Bytes random = PatternBytes(200000, 9);
    const struct {
        const char* what;
        Method method;
        const Bytes& data;
        std::function<void(Bytes&)> damage;
        bool crcMismatch;  // libzip can only tell from the CRC
    } cases[] = {
        {"stored, one payload byte flipped", Method::Store, random,
         [](Bytes& b) { b[LayoutOf(b).data + 123456] ^= 0x01; }, true},
        {"stored, CRC field changed in both headers", Method::Store, random,
         [](Bytes& b) {
             // Offset 14 of the local header and offset 16 of the central header hold the CRC.
             b[14] ^= 0x80;
             b[LayoutOf(b).central + 16] ^= 0x80;
         },
         true},
        {"deflated, one payload byte flipped", Method::Deflate, compressible,
         [](Bytes& b) { b[LayoutOf(b).data + 40] ^= 0x10; }, false},
        {"deflated, declared one byte longer", Method::Deflate, compressible,
         [](Bytes& b) { SetDeclaredSize(b, 200001); }, false},
        {"deflated, declared one byte shorter", Method::Deflate, compressible,
         [](Bytes& b) { SetDeclaredSize(b, 199999); }, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("a.tvk");
        ASSERT_TRUE(WriteEntry(path, c.data, c.method).ok);
        Bytes b = ReadBytes(path);
        c.damage(b);
        WriteBytes(path, b);
        // Reading the exact size, more, or small pieces must all end in the failure.
        for (const std::size_t chunk : {std::size_t{4096}, c.data.size(), 2 * c.data.size()}) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            auto opened = EntryReader::open(path, kEntryName);
            ASSERT_TRUE(opened.reader) << ArchiveOpenProblem(opened);
            const ReadOutcome r = ReadToEnd(*opened.reader, chunk);
            EXPECT_EQ(r.last, -1);
            EXPECT_EQ(r.error, ReadError::Corrupt);
            EXPECT_NE(r.fault, ReadFault::None);
            if (c.crcMismatch) {
                EXPECT_EQ(r.bytes.size(), c.data.size());  // all data came before the verdict
                EXPECT_EQ(r.fault, ReadFault::CrcMismatch);
            }
            std::uint8_t byte;
            EXPECT_EQ(opened.reader->read(&byte, 1), -1);  // the failure sticks
        }
    }
}

// ---- failed writes ----

TEST(ZipArchive, FailedWriteLeavesNothingBehind) {
    const Bytes data = PatternBytes(3 * kMiB, 5);
    const Bytes shorter(data.begin(), data.end() - 1);
    const struct {
        const char* what;
        const Bytes& delivered;
        std::uint64_t declared;
        std::optional<std::size_t> abortAt;
        // True only when the producer itself returned -1; a wrong byte count is a failure of the
        // writer's check instead.
        bool stopped;
    } cases[] = {
        {"producer gives up at once", data, data.size(), 0, true},
        {"producer gives up midway", data, data.size(), kMiB, true},
        {"producer gives up at the very end", data, data.size(), data.size(), true},
        {"producer delivers a byte less", shorter, data.size(), std::nullopt, false},
        {"producer delivers a byte more", data, data.size() - 1, std::nullopt, false},
        {"producer delivers bytes for an empty entry", data, 0, std::nullopt, false},
    };
    for (const Method method : {Method::Store, Method::Deflate}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + MethodName(method));
            TempDir dir;
            const std::string path = dir.file("a.tvk");
            ChunkSource source(c.delivered, c.abortAt);
            const WriteResult w =
                WriteSingleEntryArchive(path, kEntryName, c.declared, method, std::ref(source));
            EXPECT_FALSE(w.ok);
            EXPECT_EQ(w.stoppedByProducer, c.stopped);
            EXPECT_FALSE(w.error.empty());
            // Nothing is left, neither the archive nor any temporary file.
            EXPECT_EQ(dir.entries(), std::vector<std::string>{});
        }
    }
}

// Stored archives are written in one piece (small entries), chunk by chunk, or on a second
// thread (large entries): a write refused on any of these paths, or a producer that gives up
// while writes are still queued, leaves nothing and reports the system's error.
TEST(ZipArchive, FailedStoredWritesReportTheSystemErrorAndLeaveNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a file size limit (RLIMIT_FSIZE) stands in for a full disk";
#else
    const Bytes small = PatternBytes(100000, 6);
    const Bytes medium = PatternBytes(2 * kMiB + 3, 6);
    const Bytes large = PatternBytes(12 * kMiB + 5, 6);
    const struct {
        const char* what;
        const Bytes& data;
        std::optional<std::size_t> abortAt;
        rlim_t fileLimit;  // the largest file the process may write
        int sysErrno;
    } cases[] = {
        {"small entry, the write refused", small, std::nullopt, 50000, EFBIG},
        {"2 MiB entry, a chunk refused", medium, std::nullopt, kMiB, EFBIG},
        {"large entry, producer gives up midway", large, 7 * kMiB, RLIM_INFINITY, 0},
        {"large entry, a queued write refused", large, std::nullopt, 5 * kMiB, EFBIG},
        {"large entry, the end records refused", large, std::nullopt, large.size() + 60, EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("a.tvk");
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Ignoring SIGXFSZ turns writing past the limit into a failed write with EFBIG instead of
        // killing the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // The soft limit may not exceed the hard limit, so the case's limit is capped by rlim_max.
        limited.rlim_cur = std::min(c.fileLimit, old.rlim_max);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        ChunkSource source(c.data, c.abortAt);
        const WriteResult w = WriteSingleEntryArchive(path, kEntryName, c.data.size(),
                                                      Method::Store, std::ref(source));
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(w.ok);
        // A case counts as stopped by the producer exactly when it has an abortAt.
        EXPECT_EQ(w.stoppedByProducer, c.abortAt.has_value());
        EXPECT_EQ(w.sysErrno, c.sysErrno) << w.error;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    }
#endif
}

TEST(ZipArchive, WriteBehindWritesInOrderAndStopsAtTheFirstFailure) {
    std::vector<std::uint8_t> written;
    int calls = 0;
    WriteBehind writer(
        [&](const std::uint8_t* d, std::size_t n, int* err) {
            // The sixth write fails with ENOSPC; every earlier write is recorded.
            if (++calls == 6) {
                *err = ENOSPC;
                return false;
            }
            written.insert(written.end(), d, d + n);
            return true;
        },
        2, 16);
    std::uint8_t next = 0;
    // Submissions of 1 to 5 bytes carry the values 0 through 14, 15 bytes in all, so any
    // reordering breaks the check below.
    for (int i = 0; i < 5; ++i) {
        std::uint8_t* buf = writer.acquire();
        ASSERT_NE(buf, nullptr);
        for (int k = 0; k <= i; ++k) {
            buf[k] = next++;
        }
        writer.submit(buf, static_cast<std::size_t>(i + 1));
    }
    int err = 0;
    // Five writes, all before the failing sixth, so finish succeeds.
    ASSERT_TRUE(writer.finish(&err));
    ASSERT_EQ(written.size(), 15u);
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i], i);
    }
    // The writer is used again after finish; this submission is the sixth call and fails.
    std::uint8_t* buf = writer.acquire();
    ASSERT_NE(buf, nullptr);
    writer.submit(buf, 3);
    // The one free buffer may still be handed out; the next acquire waits for the failed write.
    if (std::uint8_t* spare = writer.acquire(); spare != nullptr) {
        writer.submit(spare, 1);
        EXPECT_EQ(writer.acquire(), nullptr);
    }
    EXPECT_FALSE(writer.finish(&err));
    EXPECT_EQ(err, ENOSPC);
    // Nothing from the failed submission or any later one is recorded.
    EXPECT_EQ(written.size(), 15u);
}

TEST(ZipArchive, WriteIntoMissingFolderReportsTheSystemError) {
    TempDir dir;
    const std::string path = dir.file("missing/a.tvk");
    const WriteResult w = WriteEntry(path, PatternBytes(1000), Method::Deflate);
    EXPECT_FALSE(w.ok);
    EXPECT_FALSE(w.stoppedByProducer);
    // Opening a file inside a missing folder fails with ENOENT, and the error text must carry the
    // system's message for it.
    EXPECT_EQ(w.sysErrno, ENOENT);
    EXPECT_NE(w.error.find(std::strerror(ENOENT)), std::string::npos) << w.error;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvok::zip
