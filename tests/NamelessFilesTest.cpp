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

// A folder on another file system than the test's folders (a tmpfs in /dev/shm), removed at the
// end; none where /dev/shm is missing or on the same one.
class FolderElsewhere {
public:
    explicit FolderElsewhere(const std::string& near) {
        std::string pattern = "/dev/shm/tarvok-test-XXXXXX";
        struct stat here {};
        struct stat there {};
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        path_ = pattern;
        if (::stat(near.c_str(), &here) != 0 || ::stat(pattern.c_str(), &there) != 0 ||
            here.st_dev == there.st_dev) {
            std::filesystem::remove_all(pattern);
            path_.reset();
        }
    }
    ~FolderElsewhere() {
        if (path_) {
            std::filesystem::remove_all(*path_);
        }
    }
    FolderElsewhere(const FolderElsewhere&) = delete;
    FolderElsewhere& operator=(const FolderElsewhere&) = delete;
    const std::optional<std::string>& path() const { return path_; }

private:
    std::optional<std::string> path_;
};

// The folder's name made to lead to another file system: moved aside, a link in its place.
void MoveFolderAway(const std::string& folder, const std::string& aside, const std::string& to) {
    std::filesystem::rename(folder, aside);
    std::filesystem::create_directory_symlink(to, folder);
}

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

// The output's folder moved to another file system between the making of its file and its
// commit: the bytes, mode and modification time go to a fresh file there, replacing an existing
// file only when asked, and nothing is left on the old one.
TEST(NamelessFiles, AnOutputWhoseFolderMovedToAnotherFileSystemIsPutThere) {
    const FilesDroppedAtEnd release;
    const test::TempDir dir;
    const FolderElsewhere elsewhere(dir.path());
    if (!elsewhere.path()) {
        GTEST_SKIP() << "no other file system in /dev/shm";
    }
    const auto data = test::PatternBytes((3 << 20) + 5);  // more than one piece of the copy
    constexpr std::int64_t kModifiedNs = 1'000'000'000'123'456'789;
    for (const auto replace : {SafeOutput::Replace::No, SafeOutput::Replace::Yes}) {
        const bool replacing = replace == SafeOutput::Replace::Yes;
        const std::string folder = dir.file(replacing ? "over" : "new");
        const std::string aside = folder + ".aside";
        const std::string there = *elsewhere.path() + "/" + (replacing ? "over.bin" : "new.bin");
        std::filesystem::create_directory(folder);
        SafeOutput output;
        int err = 0;
        ASSERT_TRUE(output.create(folder + "/" + (replacing ? "over.bin" : "new.bin"), 0640, &err));
        ASSERT_TRUE(output.write(data.data(), data.size(), &err));
        ASSERT_TRUE(SetModifiedTime(output.descriptor(), kModifiedNs, &err));
        MoveFolderAway(folder, aside, *elsewhere.path());
        if (replacing) {
            test::WriteText(there, "old");
        }
        ASSERT_EQ(
            output.commit(replace, SafeOutput::Durable::No, &err, SafeOutput::KeepIdentity::Yes),
            SafeOutput::CommitResult::Done)
            << err;
        EXPECT_EQ(test::ReadBytes(there), data);
        struct stat st {};
        ASSERT_EQ(::stat(there.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec, kModifiedNs);
        EXPECT_EQ(output.committed(), FileIdentity::of(there)) << "the file put there";
        EXPECT_TRUE(std::filesystem::is_empty(aside));
    }
}

class RunOverManyFiles : public test::SessionTest {};

// The destination moved to another file system mid-run, while files were made ahead for it on
// the old one: every file is still encrypted, each where the destination's name leads when it
// is committed.
TEST_F(RunOverManyFiles, GoesOnWhenItsDestinationMovesToAnotherFileSystem) {
    const FolderElsewhere elsewhere(dir.path());
    if (!elsewhere.path()) {
        GTEST_SKIP() << "no other file system in /dev/shm";
    }
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    session.options.DestinationFolder = out;
    constexpr int kFiles = 30;
    constexpr int kMovedAt = 10;
    FileList list;
    for (int i = 0; i < kFiles; ++i) {
        list.add(MakeFile("f" + std::to_string(i) + ".txt", test::PatternBytes(100, i)));
    }
    ui.onLog = [&](const std::string& line) {
        // f10's output is made by now: made ahead, or made at once.
        if (line == "Encrypting " + dir.file("f" + std::to_string(kMovedAt) + ".txt")) {
            ASSERT_TRUE(Eventually([] { return test::NamelessFilesOpen() > 1; }))
                << "no file was made ahead";
            MoveFolderAway(out, dir.file("aside"), *elsewhere.path());
        }
    };
    session.options.Password = "secret";
    const RunSummary r = EnCryptRun(session, list);
    EXPECT_FALSE(r.fatal);
    EXPECT_EQ(r.succeeded, static_cast<std::size_t>(kFiles));
    std::size_t moved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*elsewhere.path())) {
        moved += entry.path().extension() == ".tvk" ? 1 : 0;
    }
    EXPECT_EQ(moved, static_cast<std::size_t>(kFiles - kMovedAt));
}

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
