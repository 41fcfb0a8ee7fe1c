// A run that ends before it is done (killed, or stopped by a failure) can leave an archive
// complete beside a source it has not deleted yet. Running the same command again finishes the
// job, without --overwrite and without replacing anything; and --overwrite replaces only an
// archive, never a plain file of the user's that stands at the archive's name.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "OutputText.h"
#include "support/Platform.h"
#include "support/TempDir.h"

namespace tarvok::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "rerun password";
constexpr const char* kOtherPassword = "another password";

// The files a run is given: one within a chunk, one over several, one empty.
const std::map<std::string, std::vector<std::uint8_t>> kSources = {
    {"a.txt", PatternBytes(11, 1)},
    {"big.bin", PatternBytes(2 * 1024 * 1024 + 3, 2)},
    {"empty.dat", {}},
};

class CliRerunTest : public ::testing::TestWithParam<int> {
protected:
    std::string At(const std::string& name) const { return dir_.file(name); }
    int Format() const { return GetParam(); }

    // The archive the run's format writes for a source: 1.0 cuts the name's last four
    // characters, Tarvok 2 keeps the whole name.
    std::string ArchiveOf(const std::string& source) const {
        return Format() == 1 ? source.substr(0, source.size() - 4) + ".tvk" : source + ".tvk";
    }
    CliResult Encrypt(std::vector<std::string> args, const std::string& password = kPassword) {
        args.insert(args.begin(),
                    {"encrypt", "--format", std::to_string(Format()), "--password-stdin"});
        return RunCli(args, dir_.path(), password + "\n");
    }
    CliResult Decrypt(const std::string& archive) {
        return RunCli({"decrypt", "--password-stdin", archive}, dir_.path(),
                      std::string(kPassword) + "\n");
    }
    std::set<std::string> Entries() const {
        const auto v = dir_.entries();
        return {v.begin(), v.end()};
    }
    // The folder holds these and nothing else: no temporary, no partial output.
    void ExpectEntries(const std::set<std::string>& expected) const {
        EXPECT_EQ(Entries(), expected);
    }

    TempDir dir_;
};

std::string PrintFormat(const ::testing::TestParamInfo<int>& info) {
    return info.param == 1 ? "OneZero" : "Tarvok2";
}

// The state a run killed between committing its archives and deleting their sources leaves:
// every archive complete, every source still there. The same command again finishes the job.
TEST_P(CliRerunTest, AKilledRunReplayedIsFinishedWithoutOverwrite) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : kSources) {
        WriteBytes(At(name), bytes);
        names.push_back(name);
    }
    ASSERT_EQ(Encrypt(names).status, 0);
    std::map<std::string, std::vector<std::uint8_t>> archives;
    for (const auto& name : names) {
        archives[ArchiveOf(name)] = ReadBytes(At(ArchiveOf(name)));
    }

    // Without delete source: every file counts as done, and nothing changes.
    CliResult r = Encrypt(names);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const auto& name : names) {
        EXPECT_TRUE(Contains(r.out, ArchiveOf(name) + " already holds " + name +
                                        " under this password: checked and kept\n"))
            << r.out;
        EXPECT_TRUE(Contains(r.out, name + " Encrypted in " + ArchiveOf(name))) << r.out;
        EXPECT_EQ(ReadBytes(At(name)), kSources.at(name));
    }
    EXPECT_FALSE(Contains(r.out, "Encrypting")) << "nothing is encrypted again\n" << r.out;

    // With delete source: the sources go, the archives stay exactly as they were.
    std::vector<std::string> withDelete = names;
    withDelete.insert(withDelete.begin(), "--delete-source");
    r = Encrypt(withDelete);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::set<std::string> left;
    for (const auto& [archive, bytes] : archives) {
        EXPECT_EQ(ReadBytes(At(archive)), bytes) << archive;
        left.insert(archive);
    }
    for (const auto& name : names) {
        EXPECT_TRUE(Contains(r.out, name + " deleted as required\n")) << r.out;
    }
    ExpectEntries(left);
}

// An archive at x.txt's archive name that does not hold x.txt under this password, or no
// archive at all, is preserved: the run ends with status 1 and the source stays, even with
// delete source.
TEST_P(CliRerunTest, AnythingButTheSourcesOwnArchiveIsPreservedAndTheSourceKept) {
    const std::vector<std::uint8_t> content = PatternBytes(70000, 7);
    // The same size with one byte changed: told apart by the content, not the size.
    std::vector<std::uint8_t> oneByteOff = content;
    oneByteOff[50000] ^= 1;
    const std::string x = "x.txt";
    const std::string archive = ArchiveOf(x);
    const auto sealed = [&](const std::string& name, const std::vector<std::uint8_t>& bytes,
                            const std::string& password, int format) {
        WriteBytes(At(name), bytes);
        const CliResult r = RunCli({"encrypt", "--format", std::to_string(format),
                                    "--password-stdin", "--delete-source", name},
                                   dir_.path(), password + "\n");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string made =
            format == 1 ? name.substr(0, name.size() - 4) + ".tvk" : name + ".tvk";
        if (made != archive) {
            fs::rename(PathOf(At(made)), PathOf(At(archive)));
        }
    };
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"other content of the same size", [&] { sealed(x, oneByteOff, kPassword, Format()); }},
        {"another password", [&] { sealed(x, content, kOtherPassword, Format()); }},
        {"another file's name inside", [&] { sealed("y.txt", content, kPassword, Format()); }},
        {"the other format", [&] { sealed(x, content, kPassword, Format() == 1 ? 2 : 1); }},
        {"a damaged archive",
         [&] {
             sealed(x, content, kPassword, Format());
             std::vector<std::uint8_t> bytes = ReadBytes(At(archive));
             bytes[bytes.size() / 2] ^= 0x40;
             WriteBytes(At(archive), bytes);
         }},
        {"a plain file", [&] { WriteText(At(archive), "the user's own notes"); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(PathOf(dir_.path()));
        fs::create_directories(PathOf(dir_.path()));
        make();
        WriteBytes(At(x), content);
        const std::vector<std::uint8_t> before = ReadBytes(At(archive));

        const CliResult r = Encrypt({"--delete-source", x});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(Contains(r.out, archive + " already exists and has been preserved\n")) << r.out;
        EXPECT_FALSE(Contains(r.out, "checked and kept")) << r.out;
        EXPECT_EQ(ReadBytes(At(archive)), before);
        EXPECT_EQ(ReadBytes(At(x)), content);
        ExpectEntries({x, archive});
    }
}

// --overwrite replaces an archive in the way, but a plain file at the archive's name is the
// user's: it is kept, byte for byte, with a line, and its source is not encrypted.
TEST_P(CliRerunTest, OverwriteReplacesAnArchiveButNeverAPlainFile) {
    const std::string data = "data.bin";
    const std::string archive = ArchiveOf(data);
    WriteText(At(data), "the data");
    WriteText(At(archive), "notes the user keeps under this name");

    CliResult r = Encrypt({"--overwrite", "--delete-source", data});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, archive +
                                    " is not an encrypted file and has been preserved: only an "
                                    "archive is overwritten\n"))
        << r.out;
    EXPECT_EQ(r.out.find(archive + " is not"), 0u) << "said before the run starts\n" << r.out;
    EXPECT_EQ(ReadText(At(archive)), "notes the user keeps under this name");
    EXPECT_EQ(ReadText(At(data)), "the data");
    ExpectEntries({data, archive});

    // An archive of another content in the way is replaced.
    fs::remove(PathOf(At(archive)));
    WriteText(At(data), "an older version");
    ASSERT_EQ(Encrypt({data}).status, 0);
    WriteText(At(data), "the data");
    r = Encrypt({"--overwrite", "--delete-source", data});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ExpectEntries({archive});
    ASSERT_EQ(Decrypt(archive).status, 0);
    EXPECT_EQ(ReadText(At("[Decrypted]" + data)), "the data");
}

INSTANTIATE_TEST_SUITE_P(Formats, CliRerunTest, ::testing::Values(1, 2), PrintFormat);

}  // namespace
}  // namespace tarvok::test
