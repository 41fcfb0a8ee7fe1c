/*
 * Checks the log's text forms: the time in the C locale's %X form, entries that bound a run and
 * entries for a file. It also checks the saved log file, with its dated header, CRLF line ends and
 * escaped line breaks, and the error returned when the file cannot be written.
 */
#include <gtest/gtest.h>

#include "common/LogText.h"
#include "support/FakeFrontEnd.h"
#include "support/TempDir.h"

namespace tarvok {
namespace {

using test::LocalTime;

TEST(LogText, EntryForms) {
    const auto t = LocalTime(2026, 12, 6, 14, 3, 27);
    EXPECT_EQ(TimeText(t), "14:03:27");  // the C locale's %X
    EXPECT_EQ(RunBoundaryEntry(t, "Ready."), "Time: 14:03:27 - Ready.");
    EXPECT_EQ(FileEntry(t, "Wrong Password"), "14:03:27: Wrong Password");
}

// A name with a line break or a carriage return cannot add a line to the saved log.
TEST(LogText, SavedFileHasAHeaderAndCrLfAfterEveryLine) {
    test::TempDir dir;
    const auto t = LocalTime(2026, 12, 6, 14, 3, 27);
    const std::string path = dir.file("TvkLog.txt");
    test::WriteText(path, "an older log that is replaced");
    const std::vector<std::string> entries = {"Time: 14:03:27 - Start Processing...",
                                              "two\r\nlines", "Time: 14:03:27 - Ready."};
    ASSERT_TRUE(WriteLogFile(path, t, entries).ok);
    // Each entry ends in CRLF, a CR or LF inside an entry is written as the text \x0D or \x0A, and
    // the header's date is month/day/two-digit year.
    EXPECT_EQ(
        test::ReadText(path),
        "TVK Log. Date : 12/06/26\r\nTime: 14:03:27 - Start Processing...\r\ntwo\\x0D\\x0Alines\r\n"
        "Time: 14:03:27 - Ready.\r\n");
    // An empty list leaves only the header, and the older file is replaced rather than appended
    // to.
    ASSERT_TRUE(WriteLogFile(path, t, {}).ok);
    EXPECT_EQ(test::ReadText(path), "TVK Log. Date : 12/06/26\r\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"TvkLog.txt"});
}

TEST(LogText, UnwritableLogFileGetsAClearMessage) {
    test::TempDir dir;
    const auto r = WriteLogFile(dir.file("missing/TvkLog.txt"), LocalTime(2026, 1, 1, 0, 0, 0), {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("missing/TvkLog.txt"), std::string::npos);
    // The error names the path and gives the system's message for a missing folder.
    EXPECT_NE(r.error.find("No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace tarvok
