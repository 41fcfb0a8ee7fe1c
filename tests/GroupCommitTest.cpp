// "Delete source" in groups: a source goes only after one flush has made its output durable,
// in groups by count, bytes or age, and never when its output has gone meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fileops/SourceDeletions.h"
#include "os/FileAttributes.h"
#include "runs/BatchRun.h"
#include "support/Platform.h"
#include "support/SessionFixture.h"

namespace tarvok {
namespace {

using test::PatternBytes;

TEST(SourceDeletions, AGroupIsDueByCountBytesOrAgeAndAlwaysWhenTheClockGoesBack) {
    const WallClock::time_point t0{std::chrono::hours(1000)};
    const auto pending = [](std::uint64_t size) {
        PendingDeletion p;
        p.sourceRead.size = size;
        return p;
    };
    struct Case {
        const char* name;
        std::size_t files;
        std::uint64_t bytesEach;
        WallClock::duration later;
        bool due;
    } cases[] = {
        {"empty", 0, 0, std::chrono::hours(1), false},
        {"a few small, young", 3, 10, std::chrono::milliseconds(1999), false},
        {"count reached", kGroupFiles, 1, {}, true},
        {"bytes reached", 2, kGroupBytes / 2, {}, true},
        {"age reached", 1, 1, kGroupAge, true},
        {"clock set back", 1, 1, -std::chrono::seconds(5), true},
    };
    for (const auto& c : cases) {
        SourceDeletions group;
        for (std::size_t i = 0; i < c.files; ++i) {
            group.add(pending(c.bytesEach), t0);
        }
        EXPECT_EQ(group.due(t0 + c.later), c.due) << c.name;
        group.take();
        EXPECT_FALSE(group.due(t0 + c.later)) << c.name << ": taken, nothing is due";
    }
}

class GroupCommit : public test::SessionTest {
protected:
    GroupCommit() { session.options.DeleteSource = true; }
    RunSummary EnCrypt() {
        session.options.Password = "secret";
        return EnCryptRun(session, list);
    }
    FileList list;
};

TEST_F(GroupCommit, SourcesGoAGroupAtATimeAfterTheirOutputsAreLogged) {
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < kGroupFiles + 2; ++i) {
        sources.push_back(MakeFile("f" + std::to_string(i) + ".bin",
                                   PatternBytes(16, static_cast<std::uint32_t>(i))));
        list.add(sources.back());
    }
    // When the file after a full group starts, the whole group has gone, and no file after it.
    bool checked = false;
    ui.onLog = [&](const std::string& line) {
        if (line == "Encrypting " + sources[kGroupFiles + 1]) {
            checked = true;
            EXPECT_FALSE(NameTaken(sources[0]));
            EXPECT_FALSE(NameTaken(sources[kGroupFiles - 1]));
            EXPECT_TRUE(NameTaken(sources[kGroupFiles])) << "deleted before its group's flush";
        }
    };
    const RunSummary r = EnCrypt();
    EXPECT_TRUE(checked);
    EXPECT_EQ(r.succeeded, sources.size());
    for (const auto& s : sources) {
        EXPECT_FALSE(NameTaken(s)) << s << ": the last group is flushed at the end of the run";
    }
    // Each file's own lines keep their order: encrypted first, deleted later.
    const auto log = LogWithoutTimes();
    const auto at = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    const std::string first = sources[0];
    EXPECT_LT(at("T: " + first + " Encrypted in " + dir.file("f0.tvk")),
              at(first + " deleted as required"));
    EXPECT_LT(at(sources[kGroupFiles - 1] + " deleted as required"),
              at("Encrypting " + sources[kGroupFiles]));
}

// The output taken away before the flush, or the source changed: the source stays, with a line
// that says why, and the file counts as failed.
TEST_F(GroupCommit, ASourceStaysWhenItsOutputIsGoneOrItChanged) {
    const std::string gone = MakeFile("gone.bin", PatternBytes(100));
    const std::string changed = MakeFile("changed.bin", PatternBytes(100));
    const std::string fine = MakeFile("fine.bin", PatternBytes(100));
    list.add(gone);
    list.add(changed);
    list.add(fine);
    ui.onLog = [&](const std::string& line) {
        if (line.ends_with("gone.bin Encrypted in " + dir.file("gone.tvk"))) {
            std::filesystem::remove(test::PathOf(dir.file("gone.tvk")));
        }
        // Once the next file is begun: Windows lets no other program write a source while it
        // is being read.
        if (line == "Encrypting " + fine) {
            test::WriteBytes(changed, PatternBytes(50));
        }
    };
    const RunSummary r = EnCrypt();
    EXPECT_EQ(r.succeeded, 1u);
    EXPECT_EQ(r.failed, 2u);
    const auto log = LogWithoutTimes();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "T: " + gone + " has not been deleted: its output " + dir.file("gone.tvk") +
                            " is gone"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "T: " + changed +
                            " changed while it was being encrypted and has not been deleted"),
              log.end());
    ExpectOnlyEntries({"gone.bin", "changed.bin", "changed.tvk", "fine.tvk"});
}

// An abort keeps the sources of files never committed, and deletes those of files committed
// before it, once flushed.
TEST_F(GroupCommit, AnAbortDeletesOnlySourcesOfCommittedFiles) {
    const std::string done = MakeFile("done.bin", PatternBytes(100));
    const std::string big = MakeFile("big.bin", PatternBytes(3 << 20));
    list.add(done);
    list.add(big);
    ui.onPump = [&](int) {
        if (!ui.log.empty() && ui.log.back() == "Encrypting " + big) {
            session.AbortRequested = true;
        }
    };
    EXPECT_TRUE(EnCrypt().aborted);
    ExpectOnlyEntries({"done.tvk", "big.bin"});
}

}  // namespace
}  // namespace tarvok
