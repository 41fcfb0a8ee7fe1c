// Whole folders through tarvok-cli: a tree encrypted file by file with --recursive comes back
// file for file and folder for folder.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "OutputText.h"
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
    // A link is counted, not failed: it is no file to encrypt.
    EXPECT_NE(enc.err.find("tarvok-cli: 1 symbolic link not followed (--verbose names it)\n"),
              std::string::npos)
        << enc.err;
#endif
    EXPECT_EQ(enc.status, oneZero ? 1 : 0) << enc.err;
    EXPECT_NE(enc.err.find("tarvok-cli: 1 hidden file and 1 hidden folder (not entered) stay in "
                           "clear\n"),
              std::string::npos)
        << enc.err;
    EXPECT_EQ(enc.err.find(".hidden"), std::string::npos)
        << "hidden entries are counted, not named";

    const CliResult dec = Run(decrypt);
    EXPECT_EQ(dec.status, 0) << dec.err;
    EXPECT_EQ(dec.err.find("stay in clear"), std::string::npos) << "plain files are not decrypt's";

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

    const CliResult r =
        RunCli({"encrypt", "--format", "1", "--password-stdin", "-r", "--dest", "D", "src/A"},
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

// What an encryption of a tree leaves in clear, by the folder it is in: hidden files, a hidden
// folder, and plain files whose name ends in "tvk"; the files named so that are archives by
// their first bytes are not plaintext and go unmentioned (a read-only one too).
std::map<std::string, std::vector<std::uint8_t>> MakeTreeWithPlainFilesLeft(const TempDir& dir) {
    fs::create_directories(PathOf(dir.file("src/A/b")));
    fs::create_directories(PathOf(dir.file("src/A/.git")));
    const std::vector<std::uint8_t> zipStart = {'P', 'K', 3, 4, 20, 0, 0, 0};
    const std::vector<std::uint8_t> tvk2Start = {0x89, 'T', 'V', 'K', '\r', '\n', 0x1a, '\n', 1};
    std::map<std::string, std::vector<std::uint8_t>> left = {
        {".env", PatternBytes(5, 1)},
        {".git/config", PatternBytes(6, 2)},
        {"abctvk", PatternBytes(7, 3)},
        {"notes.tvk", PatternBytes(8, 4)},
        {"one.tvk", zipStart},
        {"two.tvk", tvk2Start},
        {"b/.DS_Store", PatternBytes(9, 5)},
        {"b/photo.jpg.tvk", PatternBytes(10, 6)},
    };
    for (const auto& [relative, bytes] : left) {
        WriteBytes(dir.file("src/A/" + relative), bytes);
    }
    for (const char* hidden : {".env", ".git", "b/.DS_Store"}) {
        MakeHidden(dir.file(std::string("src/A/") + hidden));
    }
    // An archive is no file for an encryption to refuse, whatever its attributes.
    left["sealed.tvk"] = tvk2Start;
    WriteBytes(dir.file("src/A/sealed.tvk"), tvk2Start);
    MakeReadOnly(dir.file("src/A/sealed.tvk"));
    WriteBytes(dir.file("src/A/keep.txt"), PatternBytes(11, 7));
    WriteBytes(dir.file("src/A/b/deep.txt"), PatternBytes(12, 8));
    return left;
}

// Each is there byte for byte afterwards and told: by default a line a folder that counts them
// (a folder's entries reach the walk together), with --verbose a line each; and once more for
// the whole run. They are no failure: the run's own files were all encrypted.
TEST(CliTreePlainFiles, WhatEncryptLeavesInClearIsToldAndKept) {
    const std::string a = "src/A";
    const std::string b = "src/A" + Native("/b");
    const std::string named =
        ": stays in clear: its name ends in \"tvk\" but it is not an encrypted file";
    const std::string summary =
        "tarvok-cli: 5 plain files and 1 hidden folder (not entered) stay "
        "in clear (2 hidden, 3 named like an encrypted file)";
    const struct {
        bool verbose;
        std::vector<std::string> err;
    } cases[] = {
        {false,
         {"tarvok-cli: " + a +
              ": 3 files and 1 hidden folder (not entered) stay in clear: "
              "1 hidden, 2 named like an encrypted file (--verbose names them)",
          "tarvok-cli: " + b +
              ": 2 files stay in clear: 1 hidden, 1 named like an encrypted "
              "file (--verbose names them)",
          kFormatOneNote, summary}},
        {true,
         {"tarvok-cli: " + a + Native("/.env") + ": stays in clear: a hidden file",
          "tarvok-cli: " + a + Native("/.git") +
              ": stays in clear: a hidden folder, which is not entered",
          "tarvok-cli: " + a + Native("/abctvk") + named,
          "tarvok-cli: " + a + Native("/notes.tvk") + named,
          "tarvok-cli: " + b + Native("/.DS_Store") + ": stays in clear: a hidden file",
          "tarvok-cli: " + b + Native("/photo.jpg.tvk") + named, kFormatOneNote, summary}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verbose ? "--verbose" : "default");
        TempDir dir;
        const auto left = MakeTreeWithPlainFilesLeft(dir);
        std::vector<std::string> args = {"encrypt",          "--format", "1",
                                         "--password-stdin", "-r",       "--delete-source"};
        if (c.verbose) {
            args.push_back("--verbose");
        }
        args.push_back("src/A");

        const CliResult r = RunCli(args, dir.path(), std::string(kPassword) + "\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Lines(r.err), c.err);
        for (const auto& [relative, bytes] : left) {
            EXPECT_EQ(ReadBytes(dir.file("src/A/" + relative)), bytes) << relative;
        }
        EXPECT_FALSE(Exists(dir.file("src/A/keep.txt")));
        EXPECT_TRUE(Exists(dir.file("src/A/keep.tvk")));
        EXPECT_FALSE(Exists(dir.file("src/A/b/deep.txt")));
        EXPECT_TRUE(Exists(dir.file("src/A/b/deep.tvk")));
    }
}

#ifndef _WIN32
// Links and special files are no files to encrypt: one line a run counts each kind, so that the
// line about a file that was refused stands out, and the summary counts the files alone.
TEST(CliTreeLinks, AHundredLinksMakeOneLineAndAreNoFilesOfTheSummary) {
    constexpr int kLinks = 100;
    const std::string linkLine = ": not added: a symbolic link, which is not followed";
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "default");
        TempDir dir;
        fs::create_directories(PathOf(dir.file("src/A")));
        WriteText(dir.file("src/A/a.txt"), "a");
        WriteText(dir.file("src/A/b.txt"), "b");
        WriteText(dir.file("src/A/locked.txt"), "read-only");
        MakeReadOnly(dir.file("src/A/locked.txt"));
        ASSERT_EQ(::mkfifo(dir.file("src/A/fifo").c_str(), 0644), 0);
        for (int i = 0; i < kLinks; ++i) {
            // Some lead to a file of the tree, some nowhere: neither is followed.
            fs::create_symlink(i % 2 == 0 ? "a.txt" : "gone",
                               dir.file("src/A/l" + std::to_string(i)));
        }
        std::vector<std::string> args = {"encrypt", "--format", "1", "--password-stdin", "-r"};
        if (verbose) {
            args.push_back("-v");
        }
        args.push_back("src/A");

        const CliResult r = RunCli(args, dir.path(), std::string(kPassword) + "\n");
        EXPECT_EQ(r.status, 1) << r.err;
        const std::vector<std::string> lines = Lines(r.err);
        const auto count = [&lines](const std::string& part) {
            return std::count_if(lines.begin(), lines.end(), [&part](const std::string& line) {
                return line.find(part) != std::string::npos;
            });
        };
        EXPECT_EQ(count("symbolic link"), verbose ? kLinks : 1) << r.err;
        EXPECT_EQ(count(linkLine), verbose ? kLinks : 0) << r.err;
        if (!verbose) {
            EXPECT_EQ(count("tarvok-cli: 100 symbolic links not followed (--verbose names each)"),
                      1);
            EXPECT_EQ(count("tarvok-cli: 1 special file not taken: a FIFO, socket or device "
                            "(--verbose names it)"),
                      1);
        } else {
            EXPECT_EQ(count("tarvok-cli: src/A/fifo: not added: not a regular file"), 1);
        }
        EXPECT_EQ(count("tarvok-cli: src/A/locked.txt: not added: a read-only file"), 1);
        EXPECT_EQ(lines.back(), "tarvok-cli: 1 of 3 files not encrypted (see the log above)");
        EXPECT_TRUE(Exists(dir.file("src/A/a.tvk")));
        EXPECT_TRUE(fs::is_symlink(dir.file("src/A/l0")));
    }
}
#endif

}  // namespace
}  // namespace tarvok::test
