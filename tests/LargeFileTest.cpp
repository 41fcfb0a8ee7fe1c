/*
 * Round-trips a file a little over 4 GiB through encryption and decryption to check that ZIP64
 * handling keeps every byte in place. The source is zeros with marks at its start, at the 4 GiB
 * boundary and at its end. The decrypted copy is compared with the source block by block. The test
 * is skipped when the temporary folder lacks room for the source, the archive and the decrypted
 * copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "fileops/DecryptFile.h"
#include "fileops/EncryptFile.h"
#include "support/Platform.h"
#include "support/SessionFixture.h"
#include "zip/ZipArchive.h"

namespace tarvok {
namespace {

// 4099 bytes past 2^32, so the size does not fit in 32 bits.
constexpr std::uint64_t kSourceBytes = (4ull << 30) + 4099;  // past the 32-bit ZIP limits
constexpr std::uint64_t kDiskNeeded = 12ull << 30;

// A file of zeros (sparse where the file system can) with a few marks, so a misplaced or lost
// chunk shows in the comparison.
void MakeSparseSource(const std::string& path) {
    test::WriteText(path, "");
    std::filesystem::resize_file(test::PathOf(path), kSourceBytes);
    std::fstream out(test::PathOf(path), std::ios::binary | std::ios::in | std::ios::out);
    for (const std::uint64_t at : {std::uint64_t{0}, std::uint64_t{1} << 32, kSourceBytes - 8}) {
        // The last byte is the offset's high half: 0 for the first mark and 1 for the other two,
        // since kSourceBytes - 8 = 2^32 + 4091.
        const char mark[8] = {'T', 'a', 'r', 'v', 'o', 'k', '!', static_cast<char>(at >> 32)};
        out.seekp(static_cast<std::streamoff>(at));
        out.write(mark, sizeof mark);
    }
    ASSERT_TRUE(out.flush().good());
}

bool SameContent(const std::string& a, const std::string& b) {
    std::ifstream fa(test::PathOf(a), std::ios::binary);
    std::ifstream fb(test::PathOf(b), std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    bool same = fa.is_open() && fb.is_open();
    while (same) {
        fa.read(x.data(), static_cast<std::streamsize>(x.size()));
        fb.read(y.data(), static_cast<std::streamsize>(y.size()));
        const std::streamsize na = fa.gcount();
        // Read counts that differ catch files of unequal length. Once both files are at their end,
        // both counts are zero and the loop stops with the last comparison's result.
        same =
            na == fb.gcount() && std::memcmp(x.data(), y.data(), static_cast<std::size_t>(na)) == 0;
        if (na == 0) {
            break;
        }
    }
    return same;
}

class LargeFile : public test::SessionTest {};

TEST_F(LargeFile, RoundTripsPast4GiBWithZip64) {
    const std::uint64_t freeBytes = std::filesystem::space(test::PathOf(dir.path())).available;
    if (freeBytes < kDiskNeeded) {
        GTEST_SKIP() << "needs 12 GiB free in " << dir.path() << ", has " << (freeBytes >> 20)
                     << " MiB";
    }
    const std::string src = dir.file("big.img");
    MakeSparseSource(src);
    ASSERT_EQ(Crypta(session, src), FileOutcome::Encrypted);
    auto opened = zip::EntryReader::open(dir.file("big.tvk"), zip::kEntryName);
    ASSERT_TRUE(opened.reader);
    // The stored entry is the source size plus a fixed 66 + 6 + 7 = 79 bytes.
    EXPECT_EQ(opened.reader->size(), kSourceBytes + 66 + 6 + 7);
    // The reader is closed before decryption opens the same archive.
    opened.reader.reset();

    ASSERT_EQ(DeCrypta(session, dir.file("big.tvk")), FileOutcome::Decrypted);
    EXPECT_TRUE(SameContent(src, dir.file("[Decrypted]big.img")));
    ExpectOnlyEntries({"big.img", "big.tvk", "[Decrypted]big.img"});
}

}  // namespace
}  // namespace tarvok
