// A run touches exactly what it found. The run is held at its password prompt, after the folder
// walk or the listing of its paths; then someone who may write in the tree swaps a folder, a file
// or an archive for a link or a FIFO; then the run goes on. Nothing outside the tree may be read,
// written or deleted, the run never hangs, and the item's line names it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "OutputText.h"
#include "support/Platform.h"
#include "support/TempDir.h"

namespace tarvok::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "swap the folder";
const std::string kSecret = "root's own secret, never to be touched";

class CliSwapTest : public ::testing::Test {
protected:
    std::string At(const std::string& name) const { return dir_.file(name); }

    // Runs tarvok-cli on a terminal, doing `swap` while it waits for the password.
    CliResult RunWithSwap(const std::vector<std::string>& args, bool asksTwice,
                          const std::function<void()>& swap) {
        CliProcess p(args, dir_.path(), {}, CliProcess::Terminal::Yes);
        EXPECT_TRUE(p.WaitForOutput("Password: "));
        swap();
        p.Type(std::string(kPassword) + "\n");
        if (asksTwice) {
            EXPECT_TRUE(p.WaitForOutput("Repeat password: "));
            p.Type(std::string(kPassword) + "\n");
        }
        return p.Finish();
    }

    // Encrypts the file in place of itself, in the 1.0 format.
    bool Seal(const std::string& file) {
        return RunCli({"encrypt", "--format", "1", "--password-stdin", "--delete-source", file},
                      dir_.path(), std::string(kPassword) + "\n")
                   .status == 0;
    }

    // outside/f.txt: a file outside the tree, with a copy of the tree's name for it.
    void MakeOutside() {
        fs::create_directories(At("outside"));
        WriteText(At("outside/f.txt"), kSecret);
        ::chmod(At("outside/f.txt").c_str(), 0600);
    }
    void ExpectOutsideUntouched() const {
        EXPECT_EQ(ReadText(At("outside/f.txt")), kSecret);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(At("outside"))) {
            names.push_back(e.path().filename().string());
        }
        EXPECT_EQ(names.size(), outsideEntries_) << "something was written outside the tree";
    }
    void SwapForLink(const std::string& inTree, const std::string& to) {
        fs::rename(At(inTree), At(inTree + ".aside"));
        fs::create_symlink(At(to), At(inTree));
    }

    TempDir dir_;
    std::size_t outsideEntries_ = 1;
};

// A subfolder of the walked tree swapped for a link to a folder outside: the file found in it is
// refused, whatever the run, and the file of the same name outside stays as it is.
TEST_F(CliSwapTest, AFolderSwappedForALinkAfterTheWalkLeadsNowhere) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"encrypt, delete source", {"encrypt", "--format", "1", "-r", "--delete-source", "tree/A"}},
        {"encrypt 2, delete source, dest",
         {"encrypt", "-r", "--format", "2", "--delete-source", "--dest", "dest", "tree/A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(At("tree"));
        fs::remove_all(At("outside"));
        fs::remove_all(At("dest"));
        fs::create_directories(At("tree/A/sub"));
        fs::create_directories(At("dest"));
        WriteText(At("tree/A/top.txt"), "top");
        WriteText(At("tree/A/sub/f.txt"), "in the tree");
        MakeOutside();
        const CliResult r =
            RunWithSwap(c.args, true, [&] { SwapForLink("tree/A/sub", "outside"); });
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(Contains(r.out,
                             "tree/A/sub/f.txt is no longer the file that was listed: a "
                             "folder on its path was replaced by a link"))
            << r.out;
        ExpectOutsideUntouched();
        EXPECT_EQ(ReadText(At("tree/A/sub.aside/f.txt")), "in the tree");
        EXPECT_FALSE(fs::exists(At("tree/A/top.txt"))) << "the file beside it was encrypted";
    }
}

// A walked file swapped for a link to a file outside: refused, both kept.
TEST_F(CliSwapTest, AFileSwappedForALinkIsRefused) {
    fs::create_directories(At("tree/A"));
    WriteText(At("tree/A/f.txt"), "in the tree");
    MakeOutside();
    const CliResult r =
        RunWithSwap({"encrypt", "--format", "1", "-r", "--delete-source", "tree/A"}, true, [&] {
            fs::remove(At("tree/A/f.txt"));
            fs::create_symlink(At("outside/f.txt"), At("tree/A/f.txt"));
        });
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Contains(r.out,
                         "tree/A/f.txt is no longer the file that was listed: it was "
                         "replaced by a link"))
        << r.out;
    ExpectOutsideUntouched();
    EXPECT_TRUE(fs::is_symlink(At("tree/A/f.txt")));
    EXPECT_FALSE(fs::exists(At("tree/A/f.tvk")));
}

// Decrypting a walked tree whose subfolder became a link to a folder holding an archive: the
// archive there is not decrypted, and no plaintext is written there.
TEST_F(CliSwapTest, ADecryptionNeverWritesWhereALinkLeads) {
    fs::create_directories(At("tree/A/sub"));
    WriteText(At("tree/A/sub/f.txt"), "in the tree");
    ASSERT_TRUE(Seal("tree/A/sub/f.txt"));
    MakeOutside();
    fs::copy_file(At("tree/A/sub/f.tvk"), At("outside/f.tvk"));
    outsideEntries_ = 2;
    const CliResult r = RunWithSwap({"decrypt", "-r", "--delete-source", "tree/A"}, false,
                                    [&] { SwapForLink("tree/A/sub", "outside"); });
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "a folder on its path was replaced by a link")) << r.out;
    ExpectOutsideUntouched();
    EXPECT_TRUE(fs::exists(At("outside/f.tvk")));
}

// An archive swapped for a FIFO after it was listed is refused at once: the run never waits on
// it, given by name or found by a walk.
TEST_F(CliSwapTest, AnArchiveSwappedForAFifoIsRefusedAtOnce) {
    for (const bool walked : {false, true}) {
        SCOPED_TRACE(walked ? "walked" : "named");
        fs::remove_all(At("tree"));
        fs::create_directories(At("tree/A"));
        WriteText(At("tree/A/f.txt"), "in the tree");
        ASSERT_TRUE(Seal("tree/A/f.txt"));
        const std::vector<std::string> args =
            walked ? std::vector<std::string>{"decrypt", "-r", "tree/A"}
                   : std::vector<std::string>{"decrypt", "tree/A/f.tvk"};
        const CliResult r = RunWithSwap(args, false, [&] {
            fs::remove(At("tree/A/f.tvk"));
            ASSERT_EQ(::mkfifo(At("tree/A/f.tvk").c_str(), 0600), 0);
        });
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(Contains(r.out, "tree/A/f.tvk is not a regular file")) << r.out;
    }
}

// A level of the mirrored tree under the destination that stands as a link is refused, never
// entered: the tree's plaintext does not go where it leads.
TEST_F(CliSwapTest, ADestinationLevelThatIsALinkIsRefused) {
    fs::create_directories(At("tree/A/sub"));
    WriteText(At("tree/A/sub/f.txt"), "in the tree");
    ASSERT_TRUE(Seal("tree/A/sub/f.txt"));
    MakeOutside();
    fs::create_directories(At("restored/A"));
    const CliResult r = RunWithSwap({"decrypt", "-r", "--dest", "restored", "tree/A"}, false, [&] {
        fs::create_symlink(At("outside"), At("restored/A/sub"));
    });
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "restored/A/sub is a symbolic link, which is not followed"))
        << r.out;
    ExpectOutsideUntouched();
    EXPECT_TRUE(fs::exists(At("tree/A/sub/f.tvk")));
}

// Delete source of a file named through a link: the link is not the file read, and deleting it
// would leave the plaintext where it leads. Both stay, and the line says why.
TEST_F(CliSwapTest, DeleteSourceNeverRemovesALinkInPlaceOfTheFileRead) {
    MakeOutside();
    fs::create_symlink(At("outside/f.txt"), At("link.txt"));
    const CliResult r =
        RunCli({"encrypt", "--format", "1", "--password-stdin", "--delete-source", "link.txt"},
               dir_.path(), std::string(kPassword) + "\n");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Contains(r.out,
                         "link.txt is a symbolic link and has not been deleted: the link "
                         "and the file it leads to are both kept"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "link.txt Encrypted in link.tvk")) << r.out;
    EXPECT_TRUE(fs::is_symlink(At("link.txt")));
    ExpectOutsideUntouched();
}

}  // namespace
}  // namespace tarvok::test
