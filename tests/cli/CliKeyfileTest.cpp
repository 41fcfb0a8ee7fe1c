// Keyfiles through tarvok-cli: `keyfile new`, a round trip that needs every keyfile in any
// order, what a file says when its keyfiles are missing or wrong (and that nothing is written
// then), an upgrade that adds keyfiles, and the usage errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliProcess.h"
#include "OutputText.h"
#include "os/FileIdentity.h"
#include "support/Platform.h"
#include "support/TempDir.h"

namespace tarvok::test {
namespace {

// The password each Run sends on standard input unless a test passes another; the encrypting run
// and the later decrypts must agree on it.
constexpr const char* kPassword = "keyfile password";

class CliKeyfileTest : public ::testing::Test {
protected:
    // Runs before every test body: plan.txt is written first, then both keyfiles are made through
    // the program itself. Every test therefore starts with exactly one.key, plan.txt and two.key
    // in the folder.
    CliKeyfileTest() {
        WriteBytes(dir_.file("plan.txt"), kPlain);
        EXPECT_EQ(Cli({"keyfile", "new", "one.key"}).status, 0);
        EXPECT_EQ(Cli({"keyfile", "new", "two.key"}).status, 0);
    }
    // Every run goes through here, so the program's working folder is the temporary folder and
    // relative names such as plan.txt and one.key resolve inside it.
    CliResult Cli(const std::vector<std::string>& args, const std::string& stdinText = {}) {
        return RunCli(args, dir_.path(), stdinText);
    }
    // A run of command with the password on standard input and the keyfiles given.
    CliResult Run(const std::string& command, const std::vector<std::string>& keyfiles,
                  const std::string& path, const std::string& password = kPassword) {
        // Options come before the path. With two keyfiles the arguments become decrypt
        // --password-stdin --keyfile one.key --keyfile two.key plan.txt.tvk, and the password is
        // followed by a newline, as a typed line would be.
        std::vector<std::string> args = {command, "--password-stdin"};
        for (const std::string& keyfile : keyfiles) {
            args.insert(args.end(), {"--keyfile", keyfile});
        }
        args.push_back(path);
        return Cli(args, password + "\n");
    }
    // Encrypts plan.txt with the keyfiles and takes the source away, so that only the archive
    // stands in the folder.
    void EncryptWith(const std::vector<std::string>& keyfiles) {
        const CliResult r = Run("encrypt", keyfiles, "plan.txt");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // With the source gone, a later decrypt's [Decrypted]plan.txt and the folder listings can
        // only come from the archive.
        ASSERT_TRUE(std::remove(dir_.file("plan.txt").c_str()) == 0);
    }

    // The plaintext every successful round trip must give back byte for byte; it is declared
    // before dir_, so it is initialized first.
    const std::vector<std::uint8_t> kPlain = PatternBytes(70000, 3);
    TempDir dir_;
};

TEST_F(CliKeyfileTest, ANewKeyfileIsThirtyTwoRandomBytesAndNeverReplacesAFile) {
    const auto one = ReadBytes(dir_.file("one.key"));
    EXPECT_EQ(one.size(), 32U);
    EXPECT_NE(one, ReadBytes(dir_.file("two.key")));
#ifndef _WIN32
    // The keyfile is created readable and writable by its owner only.
    EXPECT_EQ(FileIdentity::of(dir_.file("one.key"))->permissions(), 0600U);
#endif

    // A second keyfile new on an existing name fails with status 1 and leaves the old bytes in
    // place. The listing shows that no other file was left behind.
    const CliResult again = Cli({"keyfile", "new", "one.key"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(Contains(again.err, "one.key already exists")) << again.err;
    EXPECT_EQ(ReadBytes(dir_.file("one.key")), one);
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"one.key", "plan.txt", "two.key"}));
}

TEST_F(CliKeyfileTest, AFileNeedsEveryKeyfileInAnyOrder) {
    EncryptWith({"one.key", "two.key"});
    const CliResult inspected = Cli({"inspect", "plan.txt.tvk"});
    // inspect reports how many keyfiles are needed without being given a password or any keyfile.
    EXPECT_TRUE(Contains(inspected.out, "Keyfiles:        2 needed")) << inspected.out;

    struct Case {
        std::vector<std::string> keyfiles;
        std::string said;
    };
    // Neither case gives enough keyfiles, and each message counts what is needed against what was
    // given.
    const Case refused[] = {
        {{}, "plan.txt.tvk needs 2 keyfiles"},
        {{"two.key"}, "plan.txt.tvk needs 2 keyfiles, 1 given"},
    };
    for (const Case& c : refused) {
        const CliResult r = Run("decrypt", c.keyfiles, "plan.txt.tvk");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.out, c.said)) << r.out;
        // A shortfall in the count is reported as such and never as a wrong password.
        EXPECT_FALSE(Contains(r.out, "Wrong Password")) << r.out;
        // An unchanged listing means no [Decrypted] file was started.
        EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"one.key", "plan.txt.tvk", "two.key"}));
    }
    // verify takes keyfiles as decrypt does, and writes nothing either way.
    const CliResult unverified = Run("verify", {"one.key"}, "plan.txt.tvk");
    EXPECT_EQ(unverified.status, 1);
    EXPECT_TRUE(Contains(unverified.out, "plan.txt.tvk needs 2 keyfiles, 1 given"))
        << unverified.out;
    const CliResult verified = Run("verify", {"one.key", "two.key"}, "plan.txt.tvk");
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_TRUE(Contains(verified.out, "plan.txt.tvk verified")) << verified.out;
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"one.key", "plan.txt.tvk", "two.key"}));

    // The keyfiles are given in the reverse of the order used to encrypt, and the file still
    // opens.
    const CliResult r = Run("decrypt", {"two.key", "one.key"}, "plan.txt.tvk");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadBytes(dir_.file("[Decrypted]plan.txt")), kPlain);
}

// With as many keyfiles as the file needs, a changed keyfile and a wrong password look alike.
TEST_F(CliKeyfileTest, AKeyfileChangedByOneByteOrAWrongPasswordOpensNothing) {
    EncryptWith({"one.key"});
    auto changed = ReadBytes(dir_.file("one.key"));
    // Flips the lowest bit of byte 17 in a copy, so the length stays 32 and the count of keyfiles
    // still matches.
    changed[17] ^= 1;
    WriteBytes(dir_.file("changed.key"), changed);
    const CliResult wrongKeyfile = Run("decrypt", {"changed.key"}, "plan.txt.tvk");
    const CliResult wrongPassword = Run("decrypt", {"one.key"}, "plan.txt.tvk", "not the password");
    // Both failures give the same message, so the output does not tell which of the two secrets
    // was wrong.
    for (const CliResult& r : {wrongKeyfile, wrongPassword}) {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.out, "Wrong Password or wrong keyfiles")) << r.out;
        EXPECT_EQ(dir_.entries(),
                  (std::vector<std::string>{"changed.key", "one.key", "plan.txt.tvk", "two.key"}));
    }
}

TEST_F(CliKeyfileTest, AnUpgradeCanAddKeyfiles) {
    // A format 1 archive of plan.txt is named plan.tvk, which is the name the upgrade and decrypt
    // lines below use.
    ASSERT_EQ(Cli({"encrypt", "--format", "1", "--password-stdin", "plan.txt"},
                  std::string(kPassword) + "\n")
                  .status,
              0);
    ASSERT_EQ(std::remove(dir_.file("plan.txt").c_str()), 0);
    ASSERT_EQ(Run("upgrade", {"one.key"}, "plan.tvk").status, 0);
    // After the upgrade the archive needs one.key, so a decrypt without it fails with status 1.
    EXPECT_EQ(Run("decrypt", {}, "plan.tvk").status, 1);
    EXPECT_EQ(Run("decrypt", {"one.key"}, "plan.tvk").status, 0);
    EXPECT_EQ(ReadBytes(dir_.file("[Decrypted]plan.txt")), kPlain);
}

// Refused before the password is asked for, and before anything is written.
TEST_F(CliKeyfileTest, UnusableKeyfilesAreUsageErrors) {
    // The empty keyfile stays in the folder, which is why it appears in every expected listing
    // below.
    WriteBytes(dir_.file("empty.key"), {});
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"encrypt", "--format", "1", "--keyfile", "one.key", "plan.txt"},
         "--keyfile cannot be used with --format 1 (Tarvok 1.0 has no keyfiles)"},
        {{"encrypt", "--keyfile", "missing.key", "plan.txt"},
         "The keyfile missing.key cannot be read"},
        {{"encrypt", "--keyfile", "empty.key", "plan.txt"},
         "The keyfile empty.key is empty: a keyfile must hold something"},
        {{"inspect", "--keyfile", "one.key", "plan.txt"}, "inspect takes no --keyfile"},
        {{"keyfile", "old", "x.key"}, "keyfile takes exactly: keyfile new FILE"},
    };
    for (const Case& c : cases) {
        const CliResult r = Cli(c.args);
        // Usage errors exit with 2, apart from the 1 that runtime failures give. No password is
        // sent on standard input, and the unchanged listing shows that nothing was written.
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_TRUE(Contains(r.err, c.said)) << r.err;
        EXPECT_EQ(dir_.entries(),
                  (std::vector<std::string>{"empty.key", "one.key", "plan.txt", "two.key"}));
    }
}

}  // namespace
}  // namespace tarvok::test
