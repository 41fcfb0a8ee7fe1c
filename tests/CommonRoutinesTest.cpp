/*
 * Unit tests for small shared routines: wrapping byte arithmetic, splitting a path at its last
 * separator, seconds since local midnight, a wait measured on an injected clock, the fatal-error
 * message, and a delete that refuses some files. Each test that needs a user interface uses a
 * FakeFrontEnd, which records messages and pumps and holds a settable clock.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/ByteArithmetic.h"
#include "common/FatalReport.h"
#include "common/GuardedDelete.h"
#include "common/Wait.h"
#include "os/LocalTime.h"
#include "os/Paths.h"
#include "support/FakeFrontEnd.h"
#include "support/Platform.h"
#include "support/TempDir.h"

namespace tarvok {
namespace {

using test::FakeFrontEnd;
using test::LocalTime;

TEST(ByteArithmetic, WrapsModulo256) {
    // 200 + 100 = 300, and 300 − 256 = 44; the next line undoes it, 44 − 100 = −56, and −56 + 256
    // = 200.
    EXPECT_EQ(AddByte(200, 100), 44);
    EXPECT_EQ(SubByte(44, 100), 200);
    EXPECT_EQ(AddByte(255, 1), 0);
    EXPECT_EQ(SubByte(0, 1), 255);
    EXPECT_EQ(SubByte(7, 7), 0);
    for (int x = 0; x < 256; ++x) {
        // Steps of 17 give 16 keys, 0 to 255, and every byte is checked to survive an add and
        // subtract.
        for (int k = 0; k < 256; k += 17) {
            const auto bx = static_cast<std::uint8_t>(x);
            const auto bk = static_cast<std::uint8_t>(k);
            ASSERT_EQ(SubByte(AddByte(bx, bk), bk), bx);
        }
    }
}

struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
};

// The same cases hold for either separator, the other one being an ordinary character.
class PathSplit : public ::testing::TestWithParam<char> {};

TEST_P(PathSplit, SplitsAtTheLastSeparator) {
    const char sep = GetParam();
    const char other = sep == '/' ? '\\' : '/';
    // In the table, '|' becomes the separator under test and '~' the other one, so one table
    // serves both instances.
    auto withSep = [&](std::string s) {
        for (auto& c : s) {
            if (c == '|')
                c = sep;
            if (c == '~')
                c = other;
        }
        return s;
    };
    const SplitCase cases[] = {
        {"C:|Data|report.doc", "C:|Data|", "report.doc"},
        {"report.doc", "", "report.doc"},
        {"C:|Data|", "C:|Data|", ""},
        {"", "", ""},
        {"C:~Data~report.doc", "", "C:~Data~report.doc"},
        {"|", "|", ""},
    };
    for (const auto& c : cases) {
        const std::string path = withSep(c.path);
        EXPECT_EQ(FolderOf(path, sep), withSep(c.folder)) << path;
        EXPECT_EQ(FileNameOf(path, sep), withSep(c.name)) << path;
        EXPECT_EQ(FolderOf(path, sep) + FileNameOf(path, sep), path);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, PathSplit, ::testing::Values('\\', '/'));

TEST(SecondsOfDay, CountsFromLocalMidnight) {
    EXPECT_EQ(SecondsOfDay(LocalTime(2026, 3, 1, 0, 0, 0)), 0);
    EXPECT_EQ(SecondsOfDay(LocalTime(2026, 3, 1, 23, 59, 59)), 86399);
    // 12 × 3600 + 30 × 60 + 15 = 45015.
    EXPECT_EQ(SecondsOfDay(LocalTime(2026, 3, 1, 12, 30, 15)), 45015);
}

TEST(WaitSeconds, WaitsOnTheInjectedClockWhilePumping) {
    FakeFrontEnd ui;
    const auto start = ui.clock;
    // Time passes only as the wait pumps the fake UI, so the clock moves exactly 8 seconds, over
    // more than one pump.
    WaitSeconds(ui, 8);
    EXPECT_EQ(ui.clock - start, std::chrono::seconds(8));
    EXPECT_GT(ui.pumps, 1);
}

TEST(WaitSeconds, EndsAcrossMidnight) {
    FakeFrontEnd ui;
    // Three seconds before midnight plus 8 seconds ends at 5 seconds past midnight, so the wait
    // must not loop on a seconds-of-day value that wraps.
    ui.clock = LocalTime(2026, 12, 31, 23, 59, 57);
    WaitSeconds(ui, 8);
    EXPECT_EQ(SecondsOfDay(ui.clock), 5);
}

TEST(WaitSeconds, ReturnsAtOnceAbove180AndForNothing) {
    // Above 180, zero and negative all return without a single pump.
    for (const int s : {181, 0, -3}) {
        FakeFrontEnd ui;
        WaitSeconds(ui, s);
        EXPECT_EQ(ui.pumps, 0) << s;
    }
}

TEST(FatalError, ShowsTheTrappedErrorReport) {
    FakeFrontEnd ui;
    FatalError(ui, "Errore: disk full in procedura Crypta");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "A trapped error occured. Pls report to the author the following messagge: "
              "Errore: disk full in procedura Crypta");
    EXPECT_EQ(ui.messages[0].title, "Tarvok Beta version");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Critical);
}

TEST(DeleteChecked, RefusesMissingHiddenAndReadOnlyFiles) {
    test::TempDir dir;
    const std::string missing = dir.file("nothing.txt");
    const std::string hidden = dir.file(".hidden");
    const std::string readOnly = dir.file("ro.txt");
    const std::string folder = dir.file("sub");
    test::WriteText(hidden, "h");
    test::MakeHidden(hidden);
    test::WriteText(readOnly, "r");
    test::MakeReadOnly(readOnly);
    std::filesystem::create_directory(test::PathOf(folder));

    FakeFrontEnd ui;
    EXPECT_EQ(DeleteChecked(ui, missing), DeleteResult::Refused);
    EXPECT_EQ(DeleteChecked(ui, hidden), DeleteResult::Refused);
    // A folder is refused as well; its message, the third, is not checked.
    EXPECT_EQ(DeleteChecked(ui, folder), DeleteResult::Refused);
    EXPECT_EQ(DeleteChecked(ui, readOnly), DeleteResult::Refused);
    ASSERT_EQ(ui.messages.size(), 4u);
    // A missing file and a hidden one get the same message, with no space before the words.
    EXPECT_EQ(ui.messages[0].text, missing + "does not exist");
    EXPECT_EQ(ui.messages[1].text, hidden + "does not exist");
    EXPECT_EQ(ui.messages[3].text, readOnly + " is readonly");
    EXPECT_EQ(ui.messages[3].title, "Tarvok");
    // Refused files are left in place.
    EXPECT_TRUE(test::Exists(hidden));
    EXPECT_TRUE(test::Exists(readOnly));
}

TEST(DeleteChecked, DeletesAnOrdinaryFileSilently) {
    test::TempDir dir;
    const std::string path = dir.file("plain.txt");
    test::WriteText(path, "x");
    FakeFrontEnd ui;
    EXPECT_EQ(DeleteChecked(ui, path), DeleteResult::Deleted);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(test::Exists(path));
}

}  // namespace
}  // namespace tarvok
