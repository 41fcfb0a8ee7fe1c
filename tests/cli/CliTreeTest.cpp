// Whole folders through tarvok-cli: a tree encrypted file by file with --recursive comes back
// file for file and folder for folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/Platform.h"
#include "support/TempDir.h"

namespace tarvok::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "tree password";
// Longer than the 60 characters a 1.0 header stores; Tarvok 2 takes it.
const std::string kLongName = std::string(61, 'n') + ".txt";

struct TreeCase {
    const char* name;
    int format;
    bool dest;
    bool deleteSource;
};

void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

class CliTreeTest : public ::testing::TestWithParam<TreeCase> {
protected:
    std::string At(const std::string& name) const { return dir_.file(name); }
    CliResult Run(std::vector<std::string> args) {
        args.insert(args.begin() + 1, {"--password-stdin", "-r"});
        return RunCli(args, dir_.path(), std::string(kPassword) + "\n");
    }

    // src/A: files at three depths, hidden entries, a name only Tarvok 2 stores, and on Linux a
    // link to a folder (never followed: it would walk b twice).
    void MakeTree() {
        fs::create_directories(PathOf(At("src/A/b/c")));
        fs::create_directories(PathOf(At("src/A/.secret")));
        expected_ = {{"top.txt", PatternBytes(11, 1)},
                     {"b/mid.bin", PatternBytes(2 * 1024 * 1024 + 3, 2)},
                     {"b/c/deep.txt", {}},
                     {"b/c/café.doc", PatternBytes(4096, 3)},
                     {"b/" + kLongName, PatternBytes(7, 4)}};
        for (const auto& [relative, bytes] : expected_) {
            WriteBytes(At("src/A/" + relative), bytes);
        }
        WriteBytes(At("src/A/.hidden.txt"), PatternBytes(5, 5));
        MakeHidden(At("src/A/.hidden.txt"));
        WriteBytes(At("src/A/.secret/inner.txt"), PatternBytes(5, 6));
        MakeHidden(At("src/A/.secret"));
#ifndef _WIN32
        fs::create_directory_symlink("../b", PathOf(At("src/A/b/c/up")));
#endif
    }

    // Every file under folder by its path relative to it, and every folder.
    void Collect(const std::string& folder, std::map<std::string, std::vector<std::uint8_t>>* files,
                 std::set<std::string>* folders) const {
        const fs::path root = PathOf(folder);
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            std::string relative = Utf8Of(e.path().lexically_relative(root));
            std::replace(relative.begin(), relative.end(), '\\', '/');
            if (e.is_symlink()) {
                continue;
            }
            if (e.is_directory()) {
                folders->insert(relative);
            } else {
                (*files)[relative] = ReadBytes(Utf8Of(e.path()));
            }
        }
    }

    TempDir dir_;
    std::map<std::string, std::vector<std::uint8_t>> expected_;
};

TEST_P(CliTreeTest, ATreeRoundTripsFileForFileAndFolderForFolder) {
    const TreeCase& c = GetParam();
    MakeTree();
    std::vector<std::string> encrypt = {"encrypt", "--format", std::to_string(c.format)};
    std::vector<std::string> decrypt = {"decrypt"};
    if (c.deleteSource) {
        encrypt.push_back("--delete-source");
    }
    std::string archives = "src/A";
    std::string plain = "src/A";
    if (c.dest) {
        fs::create_directory(PathOf(At("D")));
        fs::create_directory(PathOf(At("E")));
        encrypt.insert(encrypt.end(), {"--dest", "D"});
        decrypt.insert(decrypt.end(), {"--dest", "E"});
        archives = "D/A";
        plain = "E/A";
    }
    encrypt.push_back("src/A");
    decrypt.push_back(archives);

    const CliResult enc = Run(encrypt);
    const bool oneZero = c.format == 1;
    if (oneZero) {
        // The name the 1.0 header cannot store is refused, named with its path (the folder as
        // given,
        // then the system's separators).
        EXPECT_NE(enc.err.find("src/A" + Native("/b/" + kLongName)), std::string::npos) << enc.err;
        expected_.erase("b/" + kLongName);
    }
#ifndef _WIN32
    EXPECT_NE(enc.err.find(Native("src/A/b/c/up") + ": not added: a symbolic link"),
              std::string::npos)
        << enc.err;
    EXPECT_EQ(enc.status, 1) << enc.err;
#else
    EXPECT_EQ(enc.status, oneZero ? 1 : 0) << enc.err;
#endif
    EXPECT_EQ(enc.err.find(".hidden"), std::string::npos) << "hidden entries pass in silence";

    const CliResult dec = Run(decrypt);
#ifndef _WIN32
    // Beside the sources the link is met again, and reported again.
    EXPECT_EQ(dec.status, c.dest ? 0 : 1) << dec.err;
#else
    EXPECT_EQ(dec.status, 0) << dec.err;
#endif

    std::map<std::string, std::vector<std::uint8_t>> files;
    std::set<std::string> folders;
    Collect(At(plain), &files, &folders);
    std::map<std::string, std::vector<std::uint8_t>> decrypted;
    for (const auto& [relative, bytes] : files) {
        const std::size_t slash = relative.rfind('/');
        const std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.rfind("[Decrypted]", 0) == 0) {
            decrypted[relative.substr(0, relative.size() - name.size()) + name.substr(11)] = bytes;
        }
    }
    EXPECT_EQ(decrypted, expected_);
    if (c.dest) {
        // Only the tree's folders that hold files, none of the hidden one.
        EXPECT_EQ(folders, (std::set<std::string>{"b", "b/c"}));
        EXPECT_EQ(files.size(), expected_.size()) << "nothing but the decrypted files in E/A";
    }
    // Delete source removes the files it encrypted, never a folder, never what it left out.
    for (const auto& [relative, bytes] : expected_) {
        EXPECT_EQ(fs::exists(PathOf(At("src/A/" + relative))), !c.deleteSource) << relative;
    }
    EXPECT_TRUE(fs::is_directory(PathOf(At("src/A/b/c"))));
    EXPECT_TRUE(fs::exists(PathOf(At("src/A/.secret/inner.txt"))));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, CliTreeTest,
    ::testing::Values(TreeCase{"OneZeroIntoDestination", 1, true, false},
                      TreeCase{"Tarvok2IntoDestinationDeletingSources", 2, true, true},
                      TreeCase{"OneZeroBesideSourcesDeletingThem", 1, false, true},
                      TreeCase{"Tarvok2BesideSources", 2, false, false}),
    [](const auto& param) { return std::string(param.param.name); });

// The pre-scan looks at the mirrored paths, and a folder that cannot be made (a file holds its
// name) fails its files alone, with nothing left behind.
TEST(CliTreeOutputs, ExistingMirroredOutputsAreKeptAndAFolderThatCannotBeMadeIsReported) {
    TempDir dir;
    fs::create_directories(PathOf(dir.file("src/A/b")));
    WriteBytes(dir.file("src/A/top.txt"), PatternBytes(10, 1));
    WriteBytes(dir.file("src/A/b/low.txt"), PatternBytes(10, 2));
    fs::create_directories(PathOf(dir.file("D/A")));
    WriteText(dir.file("D/A/top.tvk"), "kept");
    WriteText(dir.file("D/A/b"), "a file where a folder would go");

    const CliResult r = RunCli({"encrypt", "--password-stdin", "-r", "--dest", "D", "src/A"},
                               dir.path(), std::string(kPassword) + "\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find(Native("D/A/top.tvk") + " already exists and has been preserved"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("src/A" + Native("/b/low.txt") + " cannot be written: the folder " +
                         Native("D/A/b") + " cannot be made"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadText(dir.file("D/A/top.tvk")), "kept");
    EXPECT_EQ(ReadText(dir.file("D/A/b")), "a file where a folder would go");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"D", "src"}));
}

}  // namespace
}  // namespace tarvok::test
