// Output files made ahead on a second thread for runs over many files (Linux).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

TEST(NamelessFiles, AreMadeForAFolderAskedForTwiceWithTheModeAsked) {
    const FilesDroppedAtEnd release;
    const test::TempDir dir;
    const mode_t mode = 0640;  // the tests run under umask 022, which leaves it as it is
    EXPECT_EQ(TakeNamelessFile(dir.path(), mode), -1) << "made for a folder asked for once";
    int fd = -1;
    ASSERT_TRUE(Eventually([&] { return (fd = TakeNamelessFile(dir.path(), mode)) >= 0; }));
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(::fstat(fd, &file), 0);
    ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_nlink, 0u);
    EXPECT_EQ(file.st_size, 0);
    EXPECT_EQ(file.st_mode & 07777, mode);
    EXPECT_EQ(file.st_dev, folder.st_dev);
    ::close(fd);
    EXPECT_TRUE(dir.entries().empty());

    // Asking for another mode drops what was made; so does the release.
    EXPECT_EQ(TakeNamelessFile(dir.path(), 0600), -1);
    EXPECT_TRUE(Eventually([] { return test::NamelessFilesOpen() == 0; }));
    ASSERT_TRUE(Eventually([&] { return (fd = TakeNamelessFile(dir.path(), 0600)) >= 0; }));
    ::close(fd);
    EXPECT_TRUE(Eventually([] { return test::NamelessFilesOpen() > 0; }));
    ReleaseNamelessFiles();
    EXPECT_TRUE(Eventually([] { return test::NamelessFilesOpen() == 0; }));
}

TEST(NamelessFiles, AFolderThatRefusesThemGetsNone) {
    const FilesDroppedAtEnd release;
    const test::TempDir dir;
    const std::string missing = dir.file("missing");
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(TakeNamelessFile(missing, 0644), -1);
    }
    EXPECT_EQ(test::NamelessFilesOpen(), 0u);
}

class RunOverManyFiles : public test::SessionTest {};

// Files made ahead and not used would keep the destination busy (a removable drive could not
// be unmounted): a run closes them when it ends.
TEST_F(RunOverManyFiles, LeavesNoFileMadeAheadOpen) {
    FileList list;
    for (int i = 0; i < 40; ++i) {
        list.add(MakeFile("f" + std::to_string(i) + ".txt", test::PatternBytes(100, i)));
    }
    session.options.Password = "secret";
    EXPECT_EQ(EnCryptRun(session, list).succeeded, 40u);
    // At most the one the maker was making as the run ended, which it closes when done.
    EXPECT_LE(test::NamelessFilesOpen(), 1u);
    EXPECT_TRUE(Eventually([] { return test::NamelessFilesOpen() == 0; }));
}

}  // namespace
}  // namespace tarvok
