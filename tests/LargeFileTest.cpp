#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "fileops/DecryptFile.h"
#include "fileops/EncryptFile.h"
#include "support/SessionFixture.h"
#include "zip/ZipArchive.h"

namespace tarvok {
namespace {

constexpr std::uint64_t kSourceBytes = (4ull << 30) + 4099;  // past the 32-bit ZIP limits
constexpr std::uint64_t kDiskNeeded = 12ull << 30;

// A sparse file with a few marks, so a misplaced or lost chunk shows in the comparison.
void MakeSparseSource(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSourceBytes)), 0);
    for (const std::uint64_t at : {std::uint64_t{0}, std::uint64_t{1} << 32, kSourceBytes - 8}) {
        const char mark[8] = {'T', 'a', 'r', 'v', 'o', 'k', '!', static_cast<char>(at >> 32)};
        ASSERT_EQ(::pwrite(fd, mark, sizeof mark, static_cast<off_t>(at)), 8);
    }
    ::close(fd);
}

bool SameContent(const std::string& a, const std::string& b) {
    const int fa = ::open(a.c_str(), O_RDONLY);
    const int fb = ::open(b.c_str(), O_RDONLY);
    std::vector<char> x(1 << 20), y(1 << 20);
    bool same = fa >= 0 && fb >= 0;
    while (same) {
        const ssize_t na = ::read(fa, x.data(), x.size());
        const ssize_t nb = ::read(fb, y.data(), y.size());
        same = na == nb && na >= 0 &&
               std::memcmp(x.data(), y.data(), static_cast<std::size_t>(na)) == 0;
        if (na <= 0) {
            break;
        }
    }
    ::close(fa);
    ::close(fb);
    return same;
}

class LargeFile : public test::SessionTest {};

TEST_F(LargeFile, RoundTripsPast4GiBWithZip64) {
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &fs), 0);
    const std::uint64_t freeBytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (freeBytes < kDiskNeeded) {
        GTEST_SKIP() << "needs 12 GiB free in " << dir.path() << ", has " << (freeBytes >> 20)
                     << " MiB";
    }
    const std::string src = dir.file("big.img");
    MakeSparseSource(src);
    ASSERT_EQ(Crypta(session, src), FileOutcome::Encrypted);
    auto opened = zip::EntryReader::open(dir.file("big.tvk"), zip::kEntryName);
    ASSERT_TRUE(opened.reader);
    EXPECT_EQ(opened.reader->size(), kSourceBytes + 66 + 6 + 7);
    opened.reader.reset();

    ASSERT_EQ(DeCrypta(session, dir.file("big.tvk")), FileOutcome::Decrypted);
    EXPECT_TRUE(SameContent(src, dir.file("[Decrypted]big.img")));
    ExpectOnlyEntries({"big.img", "big.tvk", "[Decrypted]big.img"});
}

}  // namespace
}  // namespace tarvok
