// "Delete source" in groups: a source goes only after one flush has made its output durable,
// in groups by count, bytes or age, and never when its output has gone or changed meanwhile;
// each file's lines keep their order, the deletion before the result.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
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
        return tarvok::Run(session, list, RunKind::Encrypt);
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
    // Each file's own lines keep their order, deletion first, and a group's lines come before
    // the next file is begun.
    const auto log = LogWithoutTimes();
    const auto at = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    for (const std::size_t i : {std::size_t{0}, kGroupFiles - 1, kGroupFiles + 1}) {
        const std::string deleted = sources[i] + " deleted as required";
        ASSERT_LT(at(deleted), static_cast<std::ptrdiff_t>(log.size())) << deleted;
        EXPECT_EQ(log[at(deleted) + 1], "T: " + sources[i] + " Encrypted in " +
                                            dir.file("f" + std::to_string(i) + ".tvk"));
    }
    EXPECT_LT(at("T: " + sources[kGroupFiles - 1] + " Encrypted in " +
                 dir.file("f" + std::to_string(kGroupFiles - 1) + ".tvk")),
              at("Encrypting " + sources[kGroupFiles]));
}

// What can befall an output or a source between the commit and the flush: the source stays,
// with a line that says why in the place of its deletion line, its result line after it, and
// the file counts as failed. A new file made under the output's name may get the old one's
// inode number, so the output is checked as a source is: size and times too.
TEST_F(GroupCommit, ASourceStaysUnlessItAndItsOutputAreTheFilesWritten) {
    const auto outputOf = [&](const std::string& name) { return dir.file(name + ".tvk"); };
    struct Case {
        const char* name;
        std::function<void(const std::string& source, const std::string& output)> befall;
        std::string problem;  // after the source's path
    };
    const std::vector<Case> cases = {
        {"gone", [](auto&, auto& out) { std::filesystem::remove(test::PathOf(out)); },
         "has not been deleted: its output " + outputOf("gone") + " is gone"},
        {"truncated", [](auto&, auto& out) { std::filesystem::resize_file(test::PathOf(out), 0); },
         "has not been deleted: its output " + outputOf("truncated") + " has changed"},
        {"rewritten", [](auto&, auto& out) { test::WriteBytes(out, PatternBytes(60)); },
         "has not been deleted: its output " + outputOf("rewritten") + " has changed"},
        {"replaced",
         [](auto&, auto& out) {
             std::filesystem::remove(test::PathOf(out));
             test::WriteBytes(out, PatternBytes(70));
         },
         "has not been deleted: its output " + outputOf("replaced") + " has changed"},
        {"changed", [](auto& src, auto&) { test::WriteBytes(src, PatternBytes(50)); },
         "changed while it was being encrypted and has not been deleted"},
    };
    std::vector<std::string> entries = {"fine.tvk"};
    for (const auto& c : cases) {
        list.add(MakeFile(std::string(c.name) + ".bin", PatternBytes(100)));
        entries.push_back(std::string(c.name) + ".bin");
        if (std::string(c.name) != "gone") {
            entries.push_back(std::string(c.name) + ".tvk");
        }
    }
    const std::string fine = MakeFile("fine.bin", PatternBytes(100));
    list.add(fine);
    // Once the last file is begun: Windows lets no other program write a source while it is
    // being read.
    ui.onLog = [&](const std::string& line) {
        if (line == "Encrypting " + fine) {
            for (const auto& c : cases) {
                c.befall(dir.file(std::string(c.name) + ".bin"), outputOf(c.name));
            }
        }
    };
    const RunSummary r = EnCrypt();
    EXPECT_EQ(r.succeeded, 1u);
    EXPECT_EQ(r.failed, cases.size());
    const auto log = LogWithoutTimes();
    for (const auto& c : cases) {
        const std::string source = dir.file(std::string(c.name) + ".bin");
        const auto kept = std::find(log.begin(), log.end(), "T: " + source + " " + c.problem);
        ASSERT_NE(kept, log.end()) << c.name;
        ASSERT_NE(kept + 1, log.end()) << c.name;
        EXPECT_EQ(kept[1], "T: " + source + " Encrypted in " + outputOf(c.name)) << c.name;
    }
    ExpectOnlyEntries(entries);
}

// A fatal error ends the run before the group's flush: the group's sources stay, and each
// file's lines are in the log before the fatal report, with the reason its source stays.
TEST_F(GroupCommit, AFatalErrorKeepsTheGroupAndLosesNoLine) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets no one remove a folder the run holds";
#endif
    const std::string a = MakeFile("a.bin", PatternBytes(100));
    const std::string b = MakeFile("b.bin", PatternBytes(100));
    const std::string out = dir.file("out");
    std::filesystem::create_directory(test::PathOf(out));
    session.options.DestinationFolder = out;
    list.add(a);
    list.add(b);
    // No output can be made for b: the destination the run holds is gone (a's output taken
    // out of it first), and a file has its name.
    ui.onItemStarted = [&](const std::string& path) {
        if (path == b) {
            std::filesystem::rename(test::PathOf(dir.file(test::Native("out/a.tvk"))),
                                    test::PathOf(dir.file("a.tvk")));
            std::filesystem::remove(test::PathOf(out));
            test::WriteText(out, "not a folder");
        }
    };
    std::vector<std::string> logAtReport;
    ui.onMessage = [&](const Message&) { logAtReport = LogWithoutTimes(); };
    const RunSummary r = EnCrypt();
    EXPECT_TRUE(r.fatal);
    EXPECT_EQ(r.succeeded, 0u) << "a's source was kept";
    const std::string aOut = dir.file(test::Native("out/a.tvk"));
    const std::vector<std::string> aLines = {
        "Time: T - Start Processing...", "Encrypting " + a,
        "T: " + a + " has not been deleted: the run ended before its output was flushed to disk",
        "T: " + a + " Encrypted in " + aOut};
    EXPECT_EQ(logAtReport, aLines);
    ExpectOnlyEntries({"a.bin", "a.tvk", "b.bin", "out"});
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
    // The lines done.bin held come out at the last flush, before the run's last line.
    const auto log = LogWithoutTimes();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{done + " deleted as required",
                                        "T: " + done + " Encrypted in " + dir.file("done.tvk"),
                                        "Time: T - Ready."}));
}

}  // namespace
}  // namespace tarvok
