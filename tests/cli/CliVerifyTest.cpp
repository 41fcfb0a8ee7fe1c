// verify reads archives through every check decrypt makes and writes nothing: not an output,
// not a temporary, not a folder. Its lines say what decrypt's would, and so does its status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "OutputText.h"
#include "support/Platform.h"
#include "support/TempDir.h"

namespace tarvok::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "verify password";

// Everything a write would change under a folder: each entry's size and time, the folders' own
// times included, so that a temporary made and removed again shows as well as one left behind.
using Snapshot = std::map<std::string, std::pair<fs::file_time_type, std::uintmax_t>>;

Snapshot SnapshotOf(const std::string& folder) {
    const fs::path root = PathOf(folder);
    Snapshot shot;
    shot[""] = {fs::last_write_time(root), 0};
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::uintmax_t size = e.is_regular_file() ? e.file_size() : 0;
        shot[Utf8Of(fs::relative(e.path(), root))] = {e.last_write_time(), size};
    }
    return shot;
}

// The log's lines without the time that starts a file's lines ("10:15:03: a.tvk verified", or
// "3:18:40 PM: a.tvk verified" where the user's format says so, as on Windows).
std::vector<std::string> Untimed(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(out)) {
        const std::size_t sep = line.find(": ");
        const bool timed = sep != std::string::npos && !line.empty() &&
                           std::isdigit(static_cast<unsigned char>(line.front())) != 0;
        lines.push_back(timed ? line.substr(sep + 2) : line);
    }
    return lines;
}

// The line that names path, from the lines of a run.
std::string LineOf(const std::vector<std::string>& lines, const std::string& path) {
    const auto found = std::ranges::find_if(
        lines, [&](const std::string& line) { return line.rfind(path + " ", 0) == 0; });
    return found == lines.end() ? std::string() : *found;
}

class CliVerifyTest : public ::testing::Test {
protected:
    std::string At(const std::string& name) const { return dir_.file(name); }
    CliResult Cli(const std::vector<std::string>& args, const std::string& password = kPassword) {
        return RunCli(args, dir_.path(), password + "\n");
    }
    // One archive of each format from these sources, the sources then removed.
    void Encrypt(const std::string& format, const std::vector<std::string>& sources) {
        std::vector<std::string> args = {"encrypt", "--format", format, "--password-stdin"};
        args.insert(args.end(), sources.begin(), sources.end());
        ASSERT_EQ(Cli(args).status, 0);
        for (const std::string& source : sources) {
            fs::remove(PathOf(At(source)));
        }
    }

    TempDir dir_;
};

TEST_F(CliVerifyTest, GoodArchivesOfBothFormatsAreVerifiedInAWalkedFolderAndNothingIsWritten) {
    fs::create_directories(PathOf(At("sub/deeper")));
    // Over several Tarvok 2 chunks, within one, empty; a 1.0 archive; a plain file passed by.
    WriteBytes(At("sub/big.bin"), PatternBytes(3 * 1024 * 1024 + 7, 1));
    WriteBytes(At("sub/deeper/small.txt"), PatternBytes(100, 2));
    WriteBytes(At("sub/empty.dat"), {});
    WriteBytes(At("sub/old.txt"), PatternBytes(70000, 3));
    Encrypt("2", {"sub/big.bin", "sub/deeper/small.txt", "sub/empty.dat"});
    Encrypt("1", {"sub/old.txt"});
    WriteText(At("sub/notes.txt"), "left in clear");
    const Snapshot before = SnapshotOf(dir_.path());

    const CliResult r = Cli({"verify", "--password-stdin", "-r", "sub"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Untimed(r.out);
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_TRUE(Contains(lines.front(), "Start Processing...")) << r.out;
    EXPECT_TRUE(Contains(lines.back(), "Ready.")) << r.out;
    // A walk names what it finds under the folder as given, from "./".
    for (const std::string found :
         {"./sub/big.bin.tvk verified (Tarvok 2)", "./sub/deeper/small.txt.tvk verified (Tarvok 2)",
          "./sub/empty.dat.tvk verified (Tarvok 2)", "./sub/old.tvk verified"}) {
        const std::string line = Native(found);
        EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line << "\n" << r.out;
    }
    EXPECT_EQ(SnapshotOf(dir_.path()), before);
}

// Each broken archive is named with decrypt's own words, a wrong password as decrypt says it,
// and the status is decrypt's; decrypt, run first on the same files, leaves nothing either.
TEST_F(CliVerifyTest, BrokenArchivesAndAWrongPasswordSayWhichInDecryptsWordsAndWriteNothing) {
    WriteBytes(At("strong.bin"), PatternBytes(3 * 1024 * 1024 + 7, 4));
    WriteBytes(At("old.txt"), PatternBytes(200000, 5));
    WriteBytes(At("good.txt"), PatternBytes(10, 6));
    Encrypt("2", {"strong.bin", "good.txt"});
    Encrypt("1", {"old.txt"});
    const std::vector<std::uint8_t> strong = ReadBytes(At("strong.bin.tvk"));
    const std::vector<std::uint8_t> old = ReadBytes(At("old.tvk"));
    const auto half = [](const std::vector<std::uint8_t>& bytes) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2);
    };
    const auto flipped = [](std::vector<std::uint8_t> bytes) {
        bytes[bytes.size() / 2] ^= 0x01;
        return bytes;
    };
    WriteBytes(At("cut2.tvk"), half(strong));
    WriteBytes(At("flip2.tvk"), flipped(strong));
    WriteBytes(At("cut1.tvk"), half(old));
    WriteBytes(At("flip1.tvk"), flipped(old));
    fs::remove(PathOf(At("strong.bin.tvk")));
    fs::remove(PathOf(At("old.tvk")));
    const std::vector<std::string> broken = {"cut2.tvk", "flip2.tvk", "cut1.tvk", "flip1.tvk"};
    std::vector<std::string> all = broken;
    all.push_back("good.txt.tvk");
    const std::size_t entries = dir_.entries().size();

    std::vector<std::string> args = {"decrypt", "--password-stdin"};
    args.insert(args.end(), all.begin(), all.end());
    const CliResult decrypted = Cli(args);
    fs::remove(PathOf(At("[Decrypted]good.txt")));
    ASSERT_EQ(dir_.entries().size(), entries);
    const Snapshot before = SnapshotOf(dir_.path());
    args[0] = "verify";
    const CliResult verified = Cli(args);

    EXPECT_EQ(verified.status, decrypted.status);
    EXPECT_EQ(verified.status, 1);
    EXPECT_TRUE(Contains(verified.err, "4 of 5 files not verified")) << verified.err;
    const std::vector<std::string> decryptLines = Untimed(decrypted.out);
    const std::vector<std::string> verifyLines = Untimed(verified.out);
    std::vector<std::string> reasons;
    for (const std::string& name : broken) {
        const std::string line = LineOf(verifyLines, name);
        EXPECT_EQ(line, LineOf(decryptLines, name)) << verified.out << decrypted.out;
        EXPECT_GT(line.size(), name.size() + 1) << name;
        reasons.push_back(line.substr(std::min(line.size(), name.size())));
    }
    // A 1.0 archive cut short has lost its ZIP directory, which a flipped byte leaves whole. (A
    // Tarvok 2 file's chunks follow from its length: cut short, it reads as a file whose last
    // chunk does not open, as a changed byte does.)
    EXPECT_NE(reasons[2], reasons[3]);
    EXPECT_NE(std::ranges::find(verifyLines, "good.txt.tvk verified (Tarvok 2)"), verifyLines.end())
        << verified.out;
    EXPECT_EQ(SnapshotOf(dir_.path()), before);

    // Another password: the wrong-password lines of decrypt, and its status.
    const CliResult wrong = Cli({"verify", "--password-stdin", "good.txt.tvk"}, "not the password");
    EXPECT_EQ(wrong.status, 1);
    const std::vector<std::string> wrongLines = Untimed(wrong.out);
    ASSERT_EQ(wrongLines.size(), 4u) << wrong.out;
    EXPECT_EQ(wrongLines[1], "Verifying good.txt.tvk");
    EXPECT_EQ(wrongLines[2], "Wrong Password");
    EXPECT_TRUE(Contains(wrong.err, "1 of 1 file not verified")) << wrong.err;
    EXPECT_EQ(SnapshotOf(dir_.path()), before);
}

}  // namespace
}  // namespace tarvok::test
