// A file with several names (hard links) under --delete-source: deleting one name does not take
// the content away, so the run says through how many other names it stays readable; and the
// run's own deletion of one name (which moves the file's change time and link count) is not
// taken for a change by someone else when the next name comes to be deleted.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "OutputText.h"
#include "support/Platform.h"
#include "support/TempDir.h"

namespace tarvok::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "three names, one file";

class CliHardLinksTest : public ::testing::Test {
protected:
    std::string At(const std::string& name) const { return dir_.file(name); }
    CliResult Run(std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"--password-stdin", "--format", "2", "--delete-source"});
        return RunCli(args, dir_.path(), std::string(kPassword) + "\n");
    }
    // A/one, A/two and A/sub/three: one file.
    void MakeThreeNames() {
        fs::create_directories(PathOf(At("A/sub")));
        WriteBytes(At("A/one"), content_);
        fs::create_hard_link(PathOf(At("A/one")), PathOf(At("A/two")));
        fs::create_hard_link(PathOf(At("A/one")), PathOf(At("A/sub/three")));
    }

    TempDir dir_;
    const std::vector<std::uint8_t> content_ = PatternBytes(70000, 9);
};

TEST_F(CliHardLinksTest, EveryNameInTheRunIsDeletedAndEachLineSaysWhatStillLeadsToIt) {
    MakeThreeNames();
    const CliResult r = Run({"encrypt", "-r", At("A")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(Contains(r.out, "changed while")) << r.out;
    EXPECT_TRUE(Contains(r.out,
                         "one deleted as required, but its content stays readable through "
                         "2 other names (hard links)"))
        << r.out;
    EXPECT_TRUE(Contains(r.out,
                         "two deleted as required, but its content stays readable through "
                         "1 other name (hard links)"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "three deleted as required\n")) << r.out;
    for (const char* name : {"A/one", "A/two", "A/sub/three"}) {
        EXPECT_FALSE(Exists(At(name))) << name;
        EXPECT_TRUE(Exists(At(std::string(name) + ".tvk"))) << name;
    }

    const CliResult back = RunCli({"decrypt", "--password-stdin", At("A/sub/three.tvk")},
                                  dir_.path(), std::string(kPassword) + "\n");
    ASSERT_EQ(back.status, 0) << back.out << back.err;
    EXPECT_EQ(ReadBytes(At("A/sub/[Decrypted]three")), content_);
}

TEST_F(CliHardLinksTest, ANameLeftOutsideTheRunKeepsTheContentAndTheLineSaysSo) {
    MakeThreeNames();
    const CliResult r = Run({"encrypt", At("A/one")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "stays readable through 2 other names")) << r.out;
    EXPECT_FALSE(Exists(At("A/one")));
    EXPECT_EQ(ReadBytes(At("A/two")), content_);
    EXPECT_EQ(ReadBytes(At("A/sub/three")), content_);
}

}  // namespace
}  // namespace tarvok::test
