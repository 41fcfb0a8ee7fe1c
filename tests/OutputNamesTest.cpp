#include <gtest/gtest.h>

#include "fileops/OutputNames.h"
#include "formats/tvk1/StoredNames.h"
#include "support/Platform.h"

namespace tarvok {

using namespace tvk1;
namespace {

using test::Native;

TEST(OutputNames, EncryptedFileTestIsTheLastThreeCharacters) {
    EXPECT_TRUE(IsEncryptedFileName("/data/a.tvk"));
    EXPECT_TRUE(IsEncryptedFileName("/data/rawtvk"));
    EXPECT_FALSE(IsEncryptedFileName("/data/a.TVK"));
    EXPECT_FALSE(IsEncryptedFileName("vk"));
}

TEST(OutputNames, EncryptionCutsTheLastFourCharacters) {
    struct Case {
        const char* source;
        const char* dest;
        const char* output;
    } cases[] = {
        {"/data/report.doc", "", "/data/report.tvk"},
        {"/data/page.html", "", "/data/page..tvk"},
        {"/data/notes", "", "/data/n.tvk"},
        {"/data/plan.doc", "/out", "/out/plan.tvk"},
        {"/data/plan.doc", "/", "//plan.tvk"},
        // Four characters or fewer: the whole name, never a cut into the folder part.
        {"/data/abc", "", "/data/abc.tvk"},
        {"/data/abcd", "/out", "/out/abcd.tvk"},
        {"plan.doc", "", "plan.tvk"},
        // Characters, not bytes.
        {"/data/caf\xC3\xA9.txt", "", "/data/caf\xC3\xA9.tvk"},
        {"/data/r\xC3\xA9sum\xC3\xA9", "", "/data/r\xC3\xA9.tvk"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncryptOutputName(Native(c.source), Native(c.dest)), Native(c.output))
            << c.source;
    }
}

// Tarvok 2 keeps the whole name, so names that differ only in their last four characters never
// meet in one archive, and no cut makes a name Windows cannot hold (control -> con.tvk).
TEST(OutputNames, Tarvok2KeepsTheWholeName) {
    struct Case {
        const char* source;
        const char* dest;
        const char* output;
    } cases[] = {
        {"/data/report.txt", "", "/data/report.txt.tvk"},
        {"/data/iso_3166-2.mo", "/out", "/out/iso_3166-2.mo.tvk"},
        {"/data/iso_3166-3.mo", "/out", "/out/iso_3166-3.mo.tvk"},
        {"/data/control", "", "/data/control.tvk"},
        {"/data/a", "", "/data/a.tvk"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncryptOutputName(Native(c.source), Native(c.dest), EncryptedNameRule::WholeName),
                  Native(c.output))
            << c.source;
    }
}

TEST(OutputNames, DecryptionPrefixesTheStoredName) {
    EXPECT_EQ(DecryptOutputName(Native("/work/report.tvk"), "", "report.doc"),
              Native("/work/[Decrypted]report.doc"));
    EXPECT_EQ(DecryptOutputName(Native("/a/x.tvk"), Native("/out"), "Report 2004.xls"),
              Native("/out/[Decrypted]Report 2004.xls"));
    EXPECT_EQ(DecryptOutputName("x.tvk", "", "y.txt"), "[Decrypted]y.txt");
}

TEST(OutputNames, StoredNamesMustBeSafe) {
    const std::string unsafe[] = {"",     ".",    "..",   "../x",  "a/b",
                                  "a\\b", "a\nb", "\x7F", "a\x81", std::string(61, 'x')};
    for (const auto& n : unsafe) {
        EXPECT_FALSE(IsSafeStoredName(n)) << n;
    }
    EXPECT_TRUE(IsSafeStoredName("...."));
    EXPECT_TRUE(IsSafeStoredName("r\xE9sum\xE9 \x80.txt"));
    EXPECT_TRUE(IsSafeStoredName(std::string(60, 'x')));
}

TEST(OutputNames, StoredNameOfASource) {
    std::string stored;
    const std::string d = Native("/d/");
    EXPECT_EQ(StoredNameOf(d + "caf\xC3\xA9.txt", &stored), NameProblem::None);
    EXPECT_EQ(stored, "caf\xE9.txt");
    EXPECT_EQ(StoredNameOf(d + std::string(60, 'x'), nullptr), NameProblem::None);
    EXPECT_EQ(StoredNameOf(d + std::string(61, 'x'), nullptr), NameProblem::TooLong);
    EXPECT_EQ(StoredNameOf(d + "\xD0\x96.txt", nullptr), NameProblem::NotStorable);
#ifndef _WIN32  // there the backslash separates folders
    EXPECT_EQ(StoredNameOf(d + "a\\b.txt", nullptr), NameProblem::NotStorable);
#endif
    EXPECT_EQ(StoredNameOf(d + "a\tb.txt", nullptr), NameProblem::NotStorable);
    EXPECT_EQ(StoredNameOf(d + "\xFF.txt", nullptr), NameProblem::NotStorable);
}

// A file found under a walked folder keeps its place below the folder's parent in the
// destination; base 0 or no destination: the names of a lone file.
TEST(OutputNames, TreeOutputsKeepTheirPlaceUnderTheDestination) {
    struct Case {
        const char* path;
        std::size_t base;
        const char* dest;
        const char* encrypted;
        const char* decrypted;  // of path as an archive storing "c.txt"
        const char* upgraded;
    } cases[] = {
        {"/x/y/A/b/c.txt", 5, "/D", "/D/A/b/c.tvk", "/D/A/b/[Decrypted]c.txt", "/D/A/b/c.txt"},
        {"/x/y/A/c.txt", 5, "/D", "/D/A/c.tvk", "/D/A/[Decrypted]c.txt", "/D/A/c.txt"},
        {"/x/y/A/b/c.txt", 7, "/D", "/D/b/c.tvk", "/D/b/[Decrypted]c.txt", "/D/b/c.txt"},
        {"/x/y/c.txt", 5, "/D", "/D/c.tvk", "/D/[Decrypted]c.txt", "/D/c.txt"},
        {"/x/y/A/b/c.txt", 0, "/D", "/D/c.tvk", "/D/[Decrypted]c.txt", "/D/c.txt"},
        {"/x/y/A/b/c.txt", 5, "", "/x/y/A/b/c.tvk", "/x/y/A/b/[Decrypted]c.txt", "/x/y/A/b/c.txt"},
    };
    for (const auto& c : cases) {
        const std::string path = Native(c.path);
        const std::string folder = OutputPlaceOf(path, c.base, Native(c.dest)).folder;
        EXPECT_EQ(EncryptOutputName(path, folder), Native(c.encrypted)) << c.path << " " << c.base;
        EXPECT_EQ(DecryptOutputName(path, folder, "c.txt"), Native(c.decrypted))
            << c.path << " " << c.base;
        EXPECT_EQ(UpgradeOutputName(path, folder), Native(c.upgraded)) << c.path << " " << c.base;
    }
    // Both ways round, as a user sees them: A/b/c.txt into D, then D/A/b/c.tvk into E.
    const std::string into = Native("/s/A/b/c.txt");
    EXPECT_EQ(EncryptOutputName(into, OutputPlaceOf(into, 3, Native("/D")).folder),
              Native("/D/A/b/c.tvk"));
    const std::string back = Native("/D/A/b/c.tvk");
    EXPECT_EQ(DecryptOutputName(back, OutputPlaceOf(back, 3, Native("/E")).folder, "c.txt"),
              Native("/E/A/b/[Decrypted]c.txt"));
    // The folders the place makes, and the walked levels they follow.
    const OutputPlace place = OutputPlaceOf(Native("/x/y/A/b/c.txt"), 5, Native("/D"));
    EXPECT_EQ(place.relative, Native("A/b"));
    EXPECT_EQ(place.treeParent, Native("/x/y/"));
    EXPECT_EQ(TreeRelativeFolder(Native("/x/y/A/b/c.txt"), 5), Native("A/b"));
}

}  // namespace
}  // namespace tarvok
