#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/ProblemTexts.h"
#include "os/FolderWalk.h"
#include "os/MakeFolders.h"
#include "runs/AddFolderTree.h"
#include "runs/FileList.h"
#include "support/Platform.h"
#include "support/TempDir.h"

namespace tarvok {
namespace {

namespace fs = std::filesystem;
using test::Native;
using test::TempDir;
using test::WriteText;

#ifdef _WIN32
constexpr bool kLinksAndFifos = false;  // neither made by an unprivileged Windows test
bool CanLockFolders() {
    return false;
}
#else
constexpr bool kLinksAndFifos = true;
// Root reads every folder.
bool CanLockFolders() {
    return ::geteuid() != 0;
}
#endif

// The walk into a plain list, as the front ends' sinks fill theirs.
class ListSink : public FolderTreeSink {
public:
    explicit ListSink(FileList& list) : list_(list) {}
    bool take(const std::string& path, std::size_t treeBase) override {
        list_.add(path, treeBase);
        return true;
    }

private:
    FileList& list_;
};

FolderTreeTally AddFolderTree(FileList& list, const std::string& root,
                              const std::string& destinationFolder = "") {
    ListSink sink(list);
    return WalkFolderTree(root, sink, destinationFolder);
}

// A small tree under tmp/A: nested folders, a hidden file and folder, a read-only file; on Linux
// links to a folder and to a file, a FIFO and (unless root) a folder nobody may read.
class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(test::PathOf(at("A/sub/deeper")));
        fs::create_directories(test::PathOf(at("A/.hiddendir")));
        fs::create_directories(test::PathOf(at("A/aa")));
        for (const char* name : {"A/b.txt", "A/a.txt", "A/.hidden.txt", "A/.hiddendir/inner.txt",
                                 "A/sub/z.txt", "A/sub/deeper/y.txt", "A/aa/x.txt", "A/ro.txt"}) {
            WriteText(at(name), name);
        }
        test::MakeHidden(at("A/.hidden.txt"));
        test::MakeHidden(at("A/.hiddendir"));
        test::MakeReadOnly(at("A/ro.txt"));
#ifndef _WIN32
        fs::create_directory_symlink(at("A/sub"), at("A/link-to-dir"));
        fs::create_symlink(at("A/a.txt"), at("A/link-to-file"));
        ASSERT_EQ(::mkfifo(at("A/fifo").c_str(), 0600), 0);
#endif
        if (CanLockFolders()) {
            fs::create_directory(at("A/locked"));
            fs::permissions(at("A/locked"), fs::perms::none);
        }
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(test::PathOf(at("A/locked")), fs::perms::owner_all, ec);
    }

    // tmp/relative, written with the platform's separator.
    std::string at(const std::string& relative) const {
        return dir_.file(Native(relative));
    }
    // The entries a walk of A hands over, as paths relative to tmp and kinds.
    std::vector<std::pair<std::string, WalkEntryKind>> walked(WalkResult* result,
                                                              const WalkVisitor& also = {}) {
        std::vector<std::pair<std::string, WalkEntryKind>> seen;
        *result = WalkFolder(at("A"), [&](const WalkEntry& e) {
            seen.emplace_back(std::string(e.path.substr(dir_.path().size() + 1)), e.kind);
            return !also || also(e);
        });
        return seen;
    }

    TempDir dir_;
};

using K = WalkEntryKind;

// In each folder everything but the subfolders first, by name; then each subfolder whole.
// Nothing under a hidden folder or behind a link is visited.
TEST_F(TreeFixture, WalkIsSortedFilesFirstAndFollowsNoLink) {
    WalkResult result;
    const auto seen = walked(&result);
    std::vector<std::pair<std::string, WalkEntryKind>> expected = {
        {"A/.hidden.txt", K::Hidden}, {"A/.hiddendir", K::Hidden}, {"A/a.txt", K::File},
        {"A/b.txt", K::File},         {"A/fifo", K::Special},      {"A/link-to-dir", K::Link},
        {"A/link-to-file", K::Link},  {"A/ro.txt", K::File},       {"A/aa", K::Folder},
        {"A/aa/x.txt", K::File},      {"A/locked", K::Unreadable}, {"A/sub", K::Folder},
        {"A/sub/z.txt", K::File},     {"A/sub/deeper", K::Folder}, {"A/sub/deeper/y.txt", K::File},
    };
    std::erase_if(expected, [](const auto& entry) {
        return (!kLinksAndFifos && (entry.second == K::Link || entry.second == K::Special)) ||
               (!CanLockFolders() && entry.second == K::Unreadable);
    });
    for (auto& entry : expected) {
        entry.first = Native(entry.first);
    }
    EXPECT_EQ(result.outcome, WalkOutcome::Done);
    EXPECT_EQ(seen, expected);
}

TEST_F(TreeFixture, VisitorStopsTheWalk) {
    WalkResult result;
    const auto seen = walked(&result, [](const WalkEntry& e) { return e.kind != K::Folder; });
    EXPECT_EQ(result.outcome, WalkOutcome::Stopped);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_pair(Native("A/aa"), K::Folder));
}

// A subfolder replaced by a link to another folder after it was listed is reported as a link,
// and nothing behind it is visited.
TEST_F(TreeFixture, FolderSwappedForALinkMidWalkIsNotFollowed) {
    if (!kLinksAndFifos) {
        GTEST_SKIP() << "no symbolic links here";
    }
    fs::create_directory(at("elsewhere"));
    WriteText(at("elsewhere/secret.txt"), "secret");
    WalkResult result;
    const auto seen = walked(&result, [&](const WalkEntry& e) {
        if (e.path.ends_with("b.txt")) {
            fs::rename(at("A/sub"), at("moved"));
            fs::create_directory_symlink(at("elsewhere"), at("A/sub"));
        }
        return true;
    });
    EXPECT_EQ(result.outcome, WalkOutcome::Done);
    for (const auto& [path, kind] : seen) {
        EXPECT_EQ(path.find("secret"), std::string::npos) << path;
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(std::string("A/sub"), K::Link)),
              seen.end());
}

TEST_F(TreeFixture, RootsThatAreNoFolderAreRefused) {
    const auto none = [](const WalkEntry&) {
        ADD_FAILURE() << "visited";
        return true;
    };
    if (kLinksAndFifos) {
        EXPECT_EQ(WalkFolder(at("A/link-to-dir"), none).outcome, WalkOutcome::RootIsLink);
        EXPECT_EQ(WalkFolder(at("A/fifo"), none).outcome, WalkOutcome::RootNotFolder);
    }
    EXPECT_EQ(WalkFolder(at("A/a.txt"), none).outcome, WalkOutcome::RootNotFolder);
    const WalkResult missing = WalkFolder(at("A/nothing"), none);
    EXPECT_EQ(missing.outcome, WalkOutcome::RootMissing);
    EXPECT_EQ(missing.error, ENOENT);
    if (CanLockFolders()) {
        const WalkResult locked = WalkFolder(at("A/locked"), none);
        EXPECT_EQ(locked.outcome, WalkOutcome::RootUnreadable);
        EXPECT_EQ(locked.error, EACCES);
    }
}

class RecordingSink : public FolderTreeSink {
public:
    bool take(const std::string& path, std::size_t treeBase) override {
        taken.emplace_back(path.substr(treeBase), treeBase);
        return true;
    }
    void leftOut(std::string_view path, LeftOutReason reason, int /*error*/) override {
        left.emplace_back(path, reason);
    }
    std::vector<std::pair<std::string, std::size_t>> taken;
    std::vector<std::pair<std::string, LeftOutReason>> left;
};

// The list takes what AggiungiLstVw takes, each with the base that leaves "A/..." as its
// relative part; the rest is counted by reason and said in one line.
TEST_F(TreeFixture, AddFolderTreeAddsWhatTheListAcceptsAndCountsTheRest) {
    FileList list;
    const FolderTreeTally tally = AddFolderTree(list, at("A"));
    const std::size_t base = dir_.path().size() + 1;
    const std::vector<std::string> relative = {"A/a.txt", "A/b.txt", "A/aa/x.txt", "A/sub/z.txt",
                                               "A/sub/deeper/y.txt"};
    ASSERT_EQ(list.count(), relative.size());
    for (std::size_t i = 0; i < relative.size(); ++i) {
        EXPECT_EQ(list.text(i), at(relative[i]));
        EXPECT_EQ(list.treeBase(i), base);
    }
    const std::string unreadable = CanLockFolders() ? ", 1 not readable" : "";
    const std::string others = kLinksAndFifos ? ", 1 special file, 2 links" : "";
    const std::size_t total = 3 + (CanLockFolders() ? 1 : 0) + (kLinksAndFifos ? 3 : 0);
    EXPECT_EQ(FolderTreeLogLine(tally), "5 files added from " + at("A") + "; " +
                                            std::to_string(total) + " left out: 2 hidden, " +
                                            "1 read-only" + unreadable + others);
    RecordingSink sink;
    WalkFolderTree(at("A"), sink);
    EXPECT_EQ(sink.left.front(), std::make_pair(at("A/.hidden.txt"), LeftOutReason::Hidden));
}

// A destination inside the walked folder is not entered, so a run never takes its own outputs
// (an upgrade would otherwise write into the folder it walks, deeper each time).
TEST_F(TreeFixture, TheDestinationInsideTheTreeIsNotEntered) {
    FileList list;
    const FolderTreeTally tally = AddFolderTree(list, at("A"), at("A/sub"));
    EXPECT_EQ(tally.added, 3U);
    EXPECT_EQ(tally.count(LeftOutReason::Outputs), 1U);
    for (const std::string& item : list.items()) {
        EXPECT_EQ(item.find(at("A/sub")), std::string::npos) << item;
    }
    EXPECT_NE(FolderTreeLogLine(tally).find(", 1 output folder"), std::string::npos)
        << FolderTreeLogLine(tally);
    // The walked folder itself as the destination: it is walked all the same.
    EXPECT_EQ(AddFolderTree(list, at("A"), at("A")).added, 5U);
}

// The relative part starts with the walked folder's own name, however the root is written.
TEST_F(TreeFixture, TreeBaseKeepsTheWalkedFoldersName) {
    struct Case {
        std::string root;
        std::string firstTaken;
    } cases[] = {
        {at("A"), "A/a.txt"},
        {at("A/"), "A/a.txt"},
        {at("A/sub//"), "sub/z.txt"},
        {at("A/sub/.."), "a.txt"},  // ".." has no name of its own: its contents start
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        WalkFolderTree(c.root, sink);
        ASSERT_FALSE(sink.taken.empty()) << c.root;
        EXPECT_EQ(sink.taken.front().first, Native(c.firstTaken)) << c.root;
    }
    // A bare name is walked as "./A", so that its base is not 0, the base of a lone file.
    const fs::path before = fs::current_path();
    fs::current_path(test::PathOf(dir_.path()));
    RecordingSink sink;
    WalkFolderTree("A", sink);
#ifdef _WIN32
    // A drive alone is its current folder, not its root.
    RecordingSink drive;
    WalkFolderTree(dir_.path().substr(0, 2), drive);
    ASSERT_FALSE(drive.taken.empty());
    EXPECT_EQ(drive.taken.front().first, Native("A/a.txt"));
#endif
    fs::current_path(before);
    ASSERT_FALSE(sink.taken.empty());
    EXPECT_EQ(sink.taken.front(), std::make_pair(Native("A/a.txt"), std::size_t{2}));
}

TEST_F(TreeFixture, RefusedRootsSayWhy) {
    FileList list;
    if (kLinksAndFifos) {
        EXPECT_EQ(FolderTreeLogLine(AddFolderTree(list, at("A/link-to-dir"))),
                  at("A/link-to-dir") + " is a symbolic link, which is not followed");
    }
    EXPECT_EQ(FolderTreeLogLine(AddFolderTree(list, at("A/a.txt"))),
              at("A/a.txt") + " is not a folder");
    EXPECT_EQ(FolderTreeLogLine(AddFolderTree(list, at("A/none"))),
              at("A/none") + " " + CannotBeRead(ENOENT));
    EXPECT_EQ(list.count(), 0U);
}

#ifndef _WIN32
// Made folders: every right for the owner, for the others no more than the model folder grants,
// less the umask; an existing folder is left as it is.
class MakeFoldersModeTest : public ::testing::Test {
protected:
    void TearDown() override { ::umask(previousMask_); }
    mode_t modeOf(const std::string& path) const {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    TempDir dir_;
    mode_t previousMask_ = ::umask(022);
};

TEST_F(MakeFoldersModeTest, EachFolderTakesItsModelsModeLimitedByTheUmask) {
    fs::create_directories(dir_.file("src/A/b"));
    ::chmod(dir_.file("src/A").c_str(), 0751);
    ::chmod(dir_.file("src/A/b").c_str(), 0500);
    fs::create_directory(dir_.file("D"));
    const FoldersMade made = MakeMissingFolders(dir_.file("D"), "A/b", dir_.file("src") + "/");
    ASSERT_TRUE(made.ok()) << made.error;
    EXPECT_EQ(modeOf(dir_.file("D/A")), 0751U & ~022U);
    EXPECT_EQ(modeOf(dir_.file("D/A/b")), 0700U);
    // Again: nothing to make, nothing changed.
    ::chmod(dir_.file("D/A").c_str(), 0700);
    EXPECT_TRUE(MakeMissingFolders(dir_.file("D"), "A/b", dir_.file("src") + "/").ok());
    EXPECT_EQ(modeOf(dir_.file("D/A")), 0700U);

    ::umask(077);
    EXPECT_TRUE(MakeMissingFolders(dir_.file("D"), "A/c", "").ok());
    EXPECT_EQ(modeOf(dir_.file("D/A/c")), 0700U);
}
#endif

TEST(MakeFolders, ANameTakenByAFileAMissingDestinationOrAWayOutFails) {
    TempDir dir;
    fs::create_directory(test::PathOf(dir.file("D")));
    WriteText(dir.file("D/A"), "a file");
    const FoldersMade taken = MakeMissingFolders(dir.file("D"), Native("A/b"), "");
    EXPECT_EQ(taken.error, ENOTDIR);
    EXPECT_EQ(taken.failedAt, dir.file(Native("D/A")));
    const FoldersMade missing = MakeMissingFolders(dir.file("none"), "A", "");
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(fs::exists(dir.file("none")));
    EXPECT_EQ(MakeMissingFolders(dir.file("D"), Native("b/../../out"), "").error, EINVAL);
    EXPECT_FALSE(fs::exists(dir.file("out")));
    EXPECT_FALSE(fs::exists(dir.file(Native("D/b"))));
}

}  // namespace
}  // namespace tarvok
