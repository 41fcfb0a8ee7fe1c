/*
 * Checks the path helpers in two parts. The first splits a path into its folder and file name
 * under Windows or POSIX rules. The second decides whether a file name can be held by Windows or
 * by the system the tests run on. Each table case is checked on its own and reports the input when
 * it fails.
 */
#include <gtest/gtest.h>

#include "os/Paths.h"

namespace tarvok {
namespace {

// One splitting case. The folder keeps its trailing separator or root, so folder followed by name
// gives back the whole path: "C:\Data\" + "report.doc", or "\\server\share" + "".
struct Split {
    const char* path;
    const char* folder;
    const char* name;
};

// Either separator, drives, shares and the long-path prefix: the root never ends up in the name.
TEST(WindowsPaths, SplitAfterTheLastSeparatorOrTheRoot) {
    // A path that is only a root, such as "C:", "C:\", a share or a long-path drive, keeps all of
    // it as the folder and gets an empty name.
    const Split cases[] = {
        {R"(C:\Data\report.doc)", R"(C:\Data\)", "report.doc"},
        {"C:/Data/report.doc", "C:/Data/", "report.doc"},
        {R"(C:\Data/sub\a.txt)", R"(C:\Data/sub\)", "a.txt"},
        {"C:report.doc", "C:", "report.doc"},
        {"C:", "C:", ""},
        {R"(C:\)", R"(C:\)", ""},
        {R"(\report.doc)", R"(\)", "report.doc"},
        {"report.doc", "", "report.doc"},
        {"", "", ""},
        {R"(\\server\share\a.txt)", R"(\\server\share\)", "a.txt"},
        {"//server/share/a.txt", "//server/share/", "a.txt"},
        {R"(\\server\share)", R"(\\server\share)", ""},
        {R"(\\?\C:\long\a.txt)", R"(\\?\C:\long\)", "a.txt"},
        {R"(\\?\C:)", R"(\\?\C:)", ""},
        {R"(\\?\UNC\server\share\a)", R"(\\?\UNC\server\share\)", "a"},
        {R"(\\?\UNC\server\share)", R"(\\?\UNC\server\share)", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOf(c.path, PathStyle::Windows), c.folder) << c.path;
        EXPECT_EQ(FileNameOf(c.path, PathStyle::Windows), c.name) << c.path;
    }
}

// Under POSIX rules backslashes and a drive colon are ordinary characters. So "C:report.doc" has
// no folder, and "//server/share" splits at its last slash to give "share".
TEST(PosixPaths, OnlyTheSlashSeparates) {
    EXPECT_EQ(FileNameOf(R"(C:\Data\a.txt)", PathStyle::Posix), R"(C:\Data\a.txt)");
    EXPECT_EQ(FolderOf("C:report.doc", PathStyle::Posix), "");
    EXPECT_EQ(FolderOf("/home/u/a.txt", PathStyle::Posix), "/home/u/");
    EXPECT_EQ(FileNameOf("//server/share", PathStyle::Posix), "share");
}

// Device names are refused in any case, with one extension or several ("nul.tar.gz"), and with a
// space before the dot ("nul .txt"). Names ending in a dot or space, and the empty name, "." and
// "..", are refused too. A device name counts only as the whole stem, so CONSOLE, COM0, LPT10,
// con1 and "[Decrypted]CON" are held.
TEST(WindowsNames, DeviceNamesAndForbiddenCharactersAreRefused) {
    const char* refused[] = {
        "CON",      "con", "aux.txt",   "NUL.tvk", "nul.tar.gz", "Com1", "LPT9.doc", "prn",
        "nul .txt", "a:b", "a<b",       "a>b",     "a\"b",       "a|b",  "a?b",      "a*b",
        "a\\b",     "a/b", "tab\tname", "dot.",    "space ",     "",     ".",        "..",
    };
    for (const char* name : refused) {
        EXPECT_FALSE(WindowsCanHoldName(name)) << name;
    }
    const char* held[] = {
        "report.doc", "[Decrypted]CON", "CONSOLE.txt",
        "COM0.txt",   "LPT10",          "con1",
        ".profile",   "a..b",           "r\xC3\xA9sum\xC3\xA9.txt",
        "x.tvk",
    };
    for (const char* name : held) {
        EXPECT_TRUE(WindowsCanHoldName(name)) << name;
    }
}

// SystemCanHoldName applies the Windows rules only in a Windows build. Elsewhere the device names
// and colons that Windows refuses are accepted.
TEST(SystemNames, FollowThePlatform) {
#ifdef _WIN32
    EXPECT_FALSE(SystemCanHoldName("aux.txt"));
    EXPECT_FALSE(SystemCanHoldName("a:b"));
#else
    // Linux holds them: what it accepted before stays accepted.
    EXPECT_TRUE(SystemCanHoldName("aux.txt"));
    EXPECT_TRUE(SystemCanHoldName("a:b"));
#endif
    EXPECT_TRUE(SystemCanHoldName("report.doc"));
}

}  // namespace
}  // namespace tarvok
