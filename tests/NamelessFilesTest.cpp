// Output files made ahead on a second thread for runs over many files (Linux).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "os/FileIo.h"
#include "os/HeldFolder.h"
#include "os/SafeOutput.h"
#include "os/posix/NamelessFiles.h"
#include "runs/BatchRun.h"
#include "support/Platform.h"
#include "support/SessionFixture.h"
#include "support/TempDir.h"

namespace tarvok {
namespace {

using namespace std::chrono_literals;

// Waits for a condition another thread brings about; a minute means it never came.
template <class Condition>
bool Eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct FilesDroppedAtEnd {
    ~FilesDroppedAtEnd() { ReleaseNamelessFiles(); }
};

// The folder's name made to lead elsewhere: moved aside, a link to `to` in its place.
void SwapFolderForLink(const std::string& folder, const std::string& aside, const std::string& to) {
    std::filesystem::rename(folder, aside);
    std::filesystem::create_directory_symlink(to, folder);
}

FolderRef Held(const std::string& path) {
    int err = 0;
    FolderRef folder = HeldFolder::open(path, &err);
    EXPECT_TRUE(folder) << path << ": " << err;
    return folder;
}

TEST(NamelessFiles, AreMadeForAFolderAskedForTwiceWithTheModeAsked) {
    const FilesDroppedAtEnd release;
    const test::TempDir dir;
    const mode_t mode = 0640;  // the tests run under umask 022, which leaves it as it is
    const FolderRef folder = Held(dir.path());
    EXPECT_EQ(TakeNamelessFile(folder, mode), -1) << "made for a folder asked for once";
    int fd = -1;
    ASSERT_TRUE(Eventually([&] { return (fd = TakeNamelessFile(folder, mode)) >= 0; }));
    struct stat file {};
    struct stat inFolder {};
    ASSERT_EQ(::fstat(fd, &file), 0);
    ASSERT_EQ(::stat(dir.path().c_str(), &inFolder), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_nlink, 0u);
    EXPECT_EQ(file.st_size, 0);
    EXPECT_EQ(file.st_mode & 07777, mode);
    EXPECT_EQ(file.st_dev, inFolder.st_dev);
    ::close(fd);
    EXPECT_TRUE(dir.entries().empty());

    // Asking for another mode drops what was made; so does the release.
    EXPECT_EQ(TakeNamelessFile(folder, 0600), -1);
    EXPECT_TRUE(Eventually([] { return test::NamelessFilesOpen() == 0; }));
    ASSERT_TRUE(Eventually([&] { return (fd = TakeNamelessFile(folder, 0600)) >= 0; }));
    ::close(fd);
    EXPECT_TRUE(Eventually([] { return test::NamelessFilesOpen() > 0; }));
    ReleaseNamelessFiles();
    EXPECT_TRUE(Eventually([] { return test::NamelessFilesOpen() == 0; }));
}

TEST(NamelessFiles, AFolderThatRefusesThemGetsNone) {
    const FilesDroppedAtEnd release;
    const test::TempDir dir;
    const std::string gone = dir.file("gone");
    std::filesystem::create_directory(gone);
    const FolderRef folder = Held(gone);
    std::filesystem::remove(gone);  // held, but no file can be made in it any more
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(TakeNamelessFile(folder, 0644), -1);
    }
    EXPECT_EQ(test::NamelessFilesOpen(), 0u);
}

// The output's folder swapped for a link to another folder between the making of its file and
// its commit: the output is named in the folder it was made in, whatever its name leads to now,
// and nothing is written where the link leads (an existing file there stays as it was).
TEST(NamelessFiles, AnOutputIsNamedInTheFolderItWasMadeIn) {
    const FilesDroppedAtEnd release;
    const test::TempDir dir;
    const auto data = test::PatternBytes((1 << 20) + 5);
    const std::string elsewhere = dir.file("elsewhere");
    std::filesystem::create_directory(elsewhere);
    for (const auto replace : {SafeOutput::Replace::No, SafeOutput::Replace::Yes}) {
        const bool replacing = replace == SafeOutput::Replace::Yes;
        const std::string name = replacing ? "over.bin" : "new.bin";
        const std::string folder = dir.file(replacing ? "over" : "new");
        const std::string aside = folder + ".aside";
        std::filesystem::create_directory(folder);
        test::WriteText(elsewhere + "/" + name, "old");
        SafeOutput output;
        int err = 0;
        ASSERT_TRUE(output.create(folder + "/" + name, 0640, &err));
        ASSERT_TRUE(output.write(data.data(), data.size(), &err));
        SwapFolderForLink(folder, aside, elsewhere);
        ASSERT_EQ(
            output.commit(replace, SafeOutput::Durable::Yes, &err, SafeOutput::KeepIdentity::Yes),
            SafeOutput::CommitResult::Done)
            << err;
        EXPECT_EQ(test::ReadBytes(aside + "/" + name), data);
        EXPECT_EQ(output.committed(), FileIdentity::of(aside + "/" + name));
        EXPECT_EQ(test::ReadText(elsewhere + "/" + name), "old");
    }
}

class RunOverManyFiles : public test::SessionTest {};

// The destination's name swapped for a link mid-run, while files were made ahead for it: every
// file is still encrypted, each into the destination the run opened, and nothing goes where the
// link leads.
TEST_F(RunOverManyFiles, KeepsWritingIntoTheDestinationItOpened) {
    const std::string out = dir.file("out");
    const std::string elsewhere = dir.file("elsewhere");
    std::filesystem::create_directory(out);
    std::filesystem::create_directory(elsewhere);
    session.options.DestinationFolder = out;
    constexpr int kFiles = 30;
    constexpr int kSwappedAt = 10;
    FileList list;
    for (int i = 0; i < kFiles; ++i) {
        list.add(MakeFile("f" + std::to_string(i) + ".txt", test::PatternBytes(100, i)));
    }
    ui.onLog = [&](const std::string& line) {
        if (line == "Encrypting " + dir.file("f" + std::to_string(kSwappedAt) + ".txt")) {
            ASSERT_TRUE(Eventually([] { return test::NamelessFilesOpen() > 1; }))
                << "no file was made ahead";
            SwapFolderForLink(out, dir.file("aside"), elsewhere);
        }
    };
    session.options.Password = "secret";
    const RunSummary r = tarvok::Run(session, list, RunKind::Encrypt);
    EXPECT_FALSE(r.fatal);
    EXPECT_EQ(r.succeeded, static_cast<std::size_t>(kFiles));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    std::size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("aside"))) {
        written += entry.path().extension() == ".tvk" ? 1 : 0;
    }
    EXPECT_EQ(written, static_cast<std::size_t>(kFiles));
}

// Files made ahead and not used would keep the destination busy (a removable drive could not
// be unmounted): a run closes them when it ends.
TEST_F(RunOverManyFiles, LeavesNoFileMadeAheadOpen) {
    FileList list;
    for (int i = 0; i < 40; ++i) {
        list.add(MakeFile("f" + std::to_string(i) + ".txt", test::PatternBytes(100, i)));
    }
    session.options.Password = "secret";
    EXPECT_EQ(tarvok::Run(session, list, RunKind::Encrypt).succeeded, 40u);
    // At most the one the maker was making as the run ended, which it closes when done.
    EXPECT_LE(test::NamelessFilesOpen(), 1u);
    EXPECT_TRUE(Eventually([] { return test::NamelessFilesOpen() == 0; }));
}

}  // namespace
}  // namespace tarvok
