// The upgrade run: 1.0 archives rewritten as Tarvok 2 under the same password, each new file
// read back and compared before it replaces anything, and every refusal leaving the old file
// exactly as it was.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fileops/UpgradeFile.h"
#include "formats/tvk1/KeyMaterial.h"
#include "formats/tvk2/Tvk2Header.h"
#include "formats/tvk2/Tvk2Keys.h"
#include "os/FileIdentity.h"
#include "runs/BatchRun.h"
#include "support/ArchiveFile.h"
#include "support/Platform.h"
#include "support/SessionFixture.h"

namespace tarvok {

using namespace tvk1;
namespace {

using test::PatternBytes;
using test::ReadBytes;

constexpr tvk2::WriteParameters kTestParameters{{1, tvk2::kMinMemoryKiB}, 16};
constexpr std::size_t kChunk = std::size_t{1} << 16;

bool IsTvk2(const std::string& path) {
    const auto bytes = ReadBytes(path);
    return bytes.size() >= tvk2::kMagic.size() &&
           std::equal(tvk2::kMagic.begin(), tvk2::kMagic.end(), bytes.begin());
}

class Upgrade : public test::SessionTest {
protected:
    Upgrade() { session.formats.tvk2Written() = kTestParameters; }

    // A 1.0 archive of `bytes` stored as `name`, made by an encryption run; its path.
    std::string OldArchive(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string source = MakeFile(name, bytes);
        session.options.format = ArchiveFormat::Tvk1;
        session.options.Password = "secret";
        list.add(source);
        EXPECT_EQ(tarvok::Run(session, list, RunKind::Encrypt).succeeded, 1u);
        std::remove(source.c_str());
        return dir.file(name.substr(0, name.size() - 4) + ".tvk");
    }

    RunSummary UpgradeAll(const std::vector<std::string>& archives,
                          const std::string& password = "secret") {
        for (const auto& a : archives) {
            list.add(a);
        }
        session.options.Password = password;
        ui.log.clear();
        return tarvok::Run(session, list, RunKind::Upgrade);
    }

    // Decrypts a Tarvok 2 file into a folder of its own and returns the plaintext's path.
    std::string DecryptedCopy(const std::string& archive, const std::string& storedName) {
        const std::string out = dir.file("out");
        std::filesystem::create_directory(test::PathOf(out));
        session.options.DestinationFolder = out;
        session.options.Password = "secret";
        list.add(archive);
        EXPECT_EQ(tarvok::Run(session, list, RunKind::Decrypt).succeeded, 1u);
        session.options.DestinationFolder.clear();
        return out + test::Native("/[Decrypted]") + storedName;
    }

    FileList list;
};

TEST_F(Upgrade, RewritesInPlaceKeepingContentNameTimeAndModeWithOneDerivation) {
    // A name Windows-1252 holds but ASCII does not, an empty file, and a payload across chunks.
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"caf\xC3\xA9.txt", 100}, {"empty.bin", 0}, {"big.bin", 3 * kChunk + 5}};
    std::vector<std::string> archives;
    for (const auto& [name, size] : files) {
        archives.push_back(OldArchive(name, PatternBytes(size, static_cast<std::uint32_t>(size))));
    }
#ifndef _WIN32  // Windows has the read-only attribute and no mode bits to keep
    ASSERT_EQ(::chmod(archives[0].c_str(), 0604), 0);
#endif
    std::vector<FileIdentity> before;
    for (const auto& a : archives) {
        before.push_back(*FileIdentity::of(a));
    }

    const std::size_t derivations = session.formats.tvk2Keys().derivations();
    const RunSummary summary = UpgradeAll(archives);
    EXPECT_EQ(summary.succeeded, files.size());
    EXPECT_EQ(summary.failed, 0u);
    EXPECT_EQ(session.formats.tvk2Keys().derivations(), derivations + 1)
        << "one derivation for writing and reading back every file of the run";
    const auto log = LogWithoutTimes();
    EXPECT_EQ(log[1], "Upgrading " + archives[0]);
    EXPECT_EQ(log[2], "T: " + archives[0] + " Upgraded in " + archives[0] + " (Tarvok 2)");

    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [name, size] = files[i];
        ASSERT_TRUE(IsTvk2(archives[i])) << name;
        EXPECT_EQ(FileIdentity::of(archives[i])->permissions(), before[i].permissions()) << name;
        const std::string plain = DecryptedCopy(archives[i], name);
        EXPECT_EQ(ReadBytes(plain), PatternBytes(size, static_cast<std::uint32_t>(size))) << name;
        EXPECT_EQ(FileIdentity::of(plain)->modifiedNs, before[i].modifiedNs)
            << "the stored time is the 1.0 archive's own";
    }
#ifndef _WIN32
    EXPECT_EQ(FileIdentity::of(archives[0])->permissions(), 0604u) << "not narrowed by the umask";
#endif
}

TEST_F(Upgrade, IntoADestinationLeavesTheOldFileAndKeepsAnExistingOneUnlessOverwrite) {
    const std::string archive = OldArchive("a.doc", PatternBytes(5000));
    const auto old = ReadBytes(archive);
    const std::string dest = dir.file("dest");
    ASSERT_TRUE(std::filesystem::create_directory(test::PathOf(dest)));
    const std::string target = dest + test::Native("/a.tvk");
    test::WriteBytes(target, {1, 2, 3});
    session.options.DestinationFolder = dest;

    EXPECT_EQ(UpgradeAll({archive}).failed, 1u);
    EXPECT_EQ(LogWithoutTimes()[1], target + " already exists and has been preserved");
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));

    session.options.OverwriteExisting = true;
    EXPECT_EQ(UpgradeAll({archive}).succeeded, 1u);
    EXPECT_EQ(LogWithoutTimes()[2], "T: " + archive + " Upgraded in " + target + " (Tarvok 2)");
    EXPECT_TRUE(IsTvk2(target));
    EXPECT_EQ(ReadBytes(archive), old) << "with a destination the old file stays as it was";
    ExpectOnlyEntries({"a.tvk", "dest"});
}

// Every file upgrade refuses stays byte for byte as it was, with nothing written beside it.
TEST_F(Upgrade, RefusedFilesStayAsTheyWere) {
    const std::string good = OldArchive("good.txt", PatternBytes(100));
    const std::string tvk2 = OldArchive("two.txt", PatternBytes(100));
    ASSERT_EQ(UpgradeAll({tvk2}).succeeded, 1u);

    // Each byte of a 1.0 name is a character Tarvok 2 can store, so the 1.0 reader's own name
    // rules refuse first what upgrade would have to skip.
    UsePassword("secret");  // the run wiped it; the hand-made archives need its key table
    const std::string unsafe = dir.file("c1.tvk");
    test::WriteStoredArchive(unsafe, test::Tvk1Entry(session.formats.tvk1Keys(), "a\x01.txt",
                                                     PatternBytes(10), ui.now()));
    // Several chunks of the new file are written before the CRC at the entry's end fails.
    const std::string corrupt = dir.file("crc.tvk");
    test::WriteStoredArchive(corrupt, test::Tvk1Entry(session.formats.tvk1Keys(), "crc.txt",
                                                      PatternBytes(3 * kChunk), ui.now()));
    auto flipped = ReadBytes(corrupt);
    flipped[flipped.size() / 2] ^= 0x01;  // inside the stored payload
    test::WriteBytes(corrupt, flipped);

    struct Case {
        std::string path;
        std::string password;
        std::string lastLine;
    };
    const std::vector<Case> cases = {
        {tvk2, "secret", "T: " + tvk2 + " is already a Tarvok 2 file and has been skipped"},
        {unsafe, "secret", "T: " + unsafe + " holds an unsafe stored name"},
        {corrupt, "secret", "T: " + corrupt + " is a corrupt archive (CRC mismatch)"},
        {good, "wrong!", "T: Wrong Password"},
        // Agrees with "secret" in every key position the check text covers.
        {good, "secretsecretsecretsecretsecretsecret", "T: Wrong Password"},
    };
    for (const auto& c : cases) {
        const auto bytes = ReadBytes(c.path);
        const auto entries = dir.entries();
        const RunSummary summary = UpgradeAll({c.path}, c.password);
        EXPECT_EQ(summary.failed, 1u) << c.path;
        const auto log = LogWithoutTimes();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], c.lastLine);
        EXPECT_EQ(ReadBytes(c.path), bytes) << c.path;
        EXPECT_EQ(dir.entries(), entries) << "nothing left beside " << c.path;
    }
}

TEST_F(Upgrade, AnAbortOrAChangeToTheArchiveLeavesItInPlace) {
    const std::string archive = OldArchive("a.bin", PatternBytes(4 * kChunk));
    const auto old = ReadBytes(archive);

    ui.onPump = [this](int) { session.AbortRequested = true; };
    EXPECT_TRUE(UpgradeAll({archive}).aborted);
    EXPECT_EQ(LogWithoutTimes()[2], "T: Aborted Procedure");
    EXPECT_EQ(ReadBytes(archive), old);
    ExpectOnlyEntries({"a.tvk"});

    // Touched while the new file is written: what is there is no longer what was read.
    ui.onPump = nullptr;
    ui.onLog = [&](const std::string& line) {
        if (line.starts_with("Upgrading ")) {
            // A second later than now, so that a coarse clock still shows the change.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            test::SetModifiedNs(archive,
                                std::chrono::nanoseconds(now + std::chrono::seconds(1)).count());
        }
    };
    EXPECT_EQ(UpgradeAll({archive}).failed, 1u);
    EXPECT_EQ(LogWithoutTimes()[2],
              "T: " + archive + " changed while it was being upgraded and has been left in place");
    EXPECT_EQ(ReadBytes(archive), old);
    ExpectOnlyEntries({"a.tvk"});
}

}  // namespace
}  // namespace tarvok
