#include <gtest/gtest.h>

#include <signal.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "CliProcess.h"
#include "OutputText.h"
#include "common/PasswordStrength.h"
#include "support/ArchiveFile.h"
#include "support/Platform.h"
#include "support/TempDir.h"
#include "zip/ZipArchive.h"

namespace tarvok::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "secret pass";

std::string RepeatText(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

std::string TodayIso() {
    const std::tm local = LocalTm(std::time(nullptr));
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

// Names of every working or temporary file a run could leave behind in a folder.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(PathOf(folder))) {
        const std::string name = Utf8Of(e.path().filename());
        if (name.rfind(".tarvok-", 0) == 0 || Contains(name, "##TMP#")) {
            found.push_back(name);
        }
    }
    return found;
}

// Sets an environment variable (or removes it, given nullptr) for the programs started while
// this lives; the test's own environment is restored afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        SetEnvironment(name, value);
    }
    ~ScopedEnvironment() { SetEnvironment(name_, old_ ? old_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class CliTest : public ::testing::Test {
protected:
    std::string At(const std::string& name) const { return dir_.file(name); }
    CliResult Cli(const std::vector<std::string>& args, const std::string& stdinText = {}) {
        return RunCli(args, dir_.path(), stdinText);
    }
    // Most cases here were written around the 1.0 format's names (a.txt -> a.tvk).
    CliResult Encrypt(std::vector<std::string> args, const std::string& password = kPassword) {
        args.insert(args.begin(), {"encrypt", "--format", "1", "--password-stdin"});
        return Cli(args, password + "\n");
    }
    CliResult Decrypt(std::vector<std::string> args, const std::string& password = kPassword) {
        args.insert(args.begin(), {"decrypt", "--password-stdin"});
        return Cli(args, password + "\n");
    }
    std::set<std::string> Entries() const {
        const auto v = dir_.entries();
        return {v.begin(), v.end()};
    }

    TempDir dir_;
};

TEST_F(CliTest, RoundTripOfSeveralFilesRestoresEveryByte) {
    // Sizes around the core's 1 MiB chunk, an empty file, and a name outside ASCII.
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"a.txt", 11}, {"big.bin", 3 * 1024 * 1024 + 17}, {"empty.dat", 0}, {"café été.doc", 4096}};
    std::uint32_t seed = 1;
    for (const auto& [name, size] : files) {
        WriteBytes(At(name), PatternBytes(size, seed++));
    }

    const CliResult enc = Encrypt({"a.txt", "big.bin", "empty.dat", "café été.doc"});
    ASSERT_EQ(enc.status, 0) << enc.err;
    // Not a terminal: no progress line, and nothing went wrong; the format's note alone.
    EXPECT_EQ(enc.err, kFormatOneNote + "\n");
    const auto log = Lines(enc.out);
    ASSERT_GE(log.size(), 2u);
    EXPECT_TRUE(Contains(log.front(), "Start Processing...")) << enc.out;
    EXPECT_TRUE(Contains(log.back(), "Ready.")) << enc.out;
    EXPECT_TRUE(Contains(enc.out, "big.bin Encrypted in big.tvk")) << enc.out;
    EXPECT_TRUE(Contains(enc.out, "café été.doc Encrypted in café été.tvk")) << enc.out;

    fs::create_directory(At("out"));
    const CliResult dec =
        Decrypt({"--dest", "out/", "a.tvk", "big.tvk", "empty.tvk", "café été.tvk"});
    ASSERT_EQ(dec.status, 0) << dec.err;
    EXPECT_EQ(dec.err, "");
    seed = 1;
    for (const auto& [name, size] : files) {
        EXPECT_EQ(ReadBytes(At("out/[Decrypted]" + name)), PatternBytes(size, seed++)) << name;
    }
    EXPECT_EQ(Entries(),
              (std::set<std::string>{"a.tvk", "a.txt", "big.bin", "big.tvk", "café été.doc",
                                     "café été.tvk", "empty.dat", "empty.tvk", "out"}));
    EXPECT_TRUE(Leftovers(At("out")).empty());
}

TEST_F(CliTest, CompressedArchiveFromPasswordFileRoundTripsAndInspectShowsItsHeader) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "line " + std::to_string(i % 97) + " of a very compressible report\n";
    }
    WriteText(At("report.txt"), text);
    WriteText(At("plain.txt"), text);
    // A file written on Windows: the line ends in CR LF and a second line follows.
    WriteText(At("pw"), std::string(kPassword) + "\r\nnot the password\n");

    CliResult r =
        Cli({"encrypt", "--format", "1", "--compress", "--password-file", "pw", "report.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Encrypt({"plain.txt"}).status, 0);

    const CliResult deflated = Cli({"inspect", "report.tvk"});
    ASSERT_EQ(deflated.status, 0) << deflated.err;
    EXPECT_EQ(deflated.err, "");
    for (const std::string& field :
         std::vector<std::string>{"Stored name:     report.txt", "Version:         0.1",
                                  "Date:            " + TodayIso(), "Password length: 11",
                                  "Method:          deflated"}) {
        EXPECT_TRUE(Contains(deflated.out, field)) << field << "\n" << deflated.out;
    }
    EXPECT_LT(fs::file_size(At("report.tvk")), text.size() / 2);
    EXPECT_TRUE(Contains(Cli({"inspect", "plain.tvk"}).out, "Method:          stored"));

    // The same file decrypts with the password given either way.
    r = Cli({"decrypt", "--password-file", "pw", "report.tvk"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(At("[Decrypted]report.txt")), text);
    fs::remove(At("[Decrypted]report.txt"));
    ASSERT_EQ(Decrypt({"report.tvk"}).status, 0);
    EXPECT_EQ(ReadText(At("[Decrypted]report.txt")), text);
    EXPECT_TRUE(Leftovers(dir_.path()).empty());
}

TEST_F(CliTest, ExistingOutputIsKeptUnlessOverwriteAndDeleteSourceRemovesTheSource) {
    // An archive of an older version: overwrite replaces only an archive.
    WriteText(At("a.txt"), "an older version");
    ASSERT_EQ(Encrypt({"a.txt"}).status, 0);
    const auto older = ReadBytes(At("a.tvk"));
    WriteText(At("a.txt"), "the document");

    CliResult r = Encrypt({"a.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out, "a.tvk already exists and has been preserved")) << r.out;
    EXPECT_TRUE(Contains(r.err, "1 of 1 file not encrypted")) << r.err;
    EXPECT_EQ(ReadBytes(At("a.tvk")), older);

    r = Encrypt({"--overwrite", "--delete-source", "-q", "a.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kFormatOneNote + "\n");
    EXPECT_EQ(Entries(), std::set<std::string>{"a.tvk"});
    ASSERT_EQ(Decrypt({"a.tvk"}).status, 0);
    EXPECT_EQ(ReadText(At("[Decrypted]a.txt")), "the document");
}

TEST_F(CliTest, BadArchivesAmongGoodOnesExitOneAndTheGoodOnesAreDecrypted) {
    WriteText(At("one.txt"), "first");
    WriteText(At("two.txt"), "second");
    ASSERT_EQ(Encrypt({"one.txt", "two.txt"}).status, 0);
    fs::remove(At("one.txt"));
    fs::remove(At("two.txt"));
    WriteText(At("junk.tvk"), "this is not a zip archive at all");
    // A real archive cut in half, and a ZIP that holds something else.
    const auto whole = ReadBytes(At("two.tvk"));
    WriteBytes(At("cut.tvk"), {whole.begin(), whole.begin() + whole.size() / 2});
    const std::string other = "other";
    zip::WriteSingleEntryArchive(At("other.tvk"), "notes.txt", other.size(), zip::Method::Store,
                                 [&, done = false](std::uint8_t* buf, std::size_t) mutable {
                                     if (done) {
                                         return std::int64_t{0};
                                     }
                                     done = true;
                                     std::copy(other.begin(), other.end(), buf);
                                     return static_cast<std::int64_t>(other.size());
                                 });
    const auto before = Entries();

    const CliResult r = Decrypt({"junk.tvk", "one.tvk", "cut.tvk", "other.tvk", "two.tvk"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadText(At("[Decrypted]one.txt")), "first");
    EXPECT_EQ(ReadText(At("[Decrypted]two.txt")), "second");
    for (const char* bad : {"junk.tvk", "cut.tvk", "other.tvk"}) {
        EXPECT_TRUE(Contains(r.out, std::string(": ") + bad + " ")) << bad << "\n" << r.out;
    }
    EXPECT_TRUE(Contains(r.err, "3 of 5 files not decrypted")) << r.err;
    auto expected = before;
    expected.insert({"[Decrypted]one.txt", "[Decrypted]two.txt"});
    EXPECT_EQ(Entries(), expected);
}

TEST_F(CliTest, RefusedAndSkippedPathsAreReportedAndTheOthersAreEncrypted) {
    WriteText(At("good.txt"), "good");
    WriteText(At(".hidden"), "hidden");
    MakeHidden(At(".hidden"));
    WriteText(At("locked.txt"), "read-only");
    MakeReadOnly(At("locked.txt"));
    fs::create_directory(At("folder"));
    WriteText(At("old.tvk"), "not touched by encrypt");
    std::vector<std::string> paths = {"missing.txt", "folder",     ".hidden",
                                      "good.txt",    "locked.txt", "old.tvk"};
    std::vector<std::string> expected = {
        "tarvok-cli: missing.txt: not added: no such file",
        "tarvok-cli: folder: not added: a folder",
#ifdef _WIN32
        "tarvok-cli: .hidden: not added: a hidden file",
#else
        "tarvok-cli: .hidden: not added: a hidden file (its name starts with \".\")",
#endif
        "tarvok-cli: locked.txt: not added: a read-only file",
        "tarvok-cli: old.tvk: skipped: its name ends in \"tvk\" but it is not an encrypted file",
    };
#ifndef _WIN32  // Windows has no named pipe in a folder
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0644), 0);
    paths.insert(paths.end() - 1, "pipe");
    expected.insert(expected.end() - 1, "tarvok-cli: pipe: not added: not a regular file");
#endif
    expected.push_back(kFormatOneNote);
    // Every path given counts in the summary, the refused and skipped ones too.
    expected.push_back("tarvok-cli: " + std::to_string(paths.size() - 1) + " of " +
                       std::to_string(paths.size()) + " files not encrypted (see the log above)");
    const auto before = Entries();

    const CliResult r = Encrypt(paths);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err), expected);
    auto after = before;
    after.insert("good.tvk");
    EXPECT_EQ(Entries(), after);
    EXPECT_EQ(ReadText(At("old.tvk")), "not touched by encrypt");

    // Nothing left to do at all: no password is read and nothing runs.
    const CliResult none = Decrypt({"good.txt", "missing.tvk"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(Contains(none.err, "nothing to decrypt")) << none.err;
    EXPECT_EQ(Entries(), after);
}

// A list of paths as find and xargs users write it, or PowerShell (a byte order mark, line ends
// of CR LF): after the PATHs of the command line, empty entries ignored, blanks kept at both ends
// of NUL-separated names.
TEST_F(CliTest, FilesFromAddsListedPathsAfterTheCommandLine) {
    for (const char* name : {"first.txt", "b c.txt", "d.txt", " lead and trail .txt", "e.txt"}) {
        WriteText(At(name), name);
    }
    WriteText(At("pw"), std::string(kPassword) + "\n");
    // A list named outside ASCII: on Windows it opens by its wide name.
    WriteText(At("listé"),
              "\xEF\xBB\xBF"
              "b c.txt\r\n\r\nd.txt\r\n");

    const CliResult r = Cli({"encrypt", "--format", "1", "--password-file", "pw", "--files-from",
                             "listé", "first.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> done;
    for (const std::string& line : Lines(r.out)) {
        if (Contains(line, " Encrypted in ")) {
            done.push_back(line.substr(line.find(": ") + 2));
        }
    }
    EXPECT_EQ(done, (std::vector<std::string>{"first.txt Encrypted in first.tvk",
                                              "b c.txt Encrypted in b c.tvk",
                                              "d.txt Encrypted in d.tvk"}));

    // From standard input, NUL-separated, the last name without its NUL; a missing one is
    // reported like a missing PATH.
    using namespace std::string_literals;
    const std::string nulList = " lead and trail .txt\0\0missing.txt\0e.txt"s;
    const CliResult n = Cli({"encrypt", "--format", "1", "--password-file", "pw", "--null",
                             "--files-from", "-", "--delete-source"},
                            nulList);
    EXPECT_EQ(n.status, 1);
    EXPECT_EQ(Lines(n.err).front(), "tarvok-cli: missing.txt: not added: no such file");
    EXPECT_TRUE(Contains(n.out, " lead and trail .txt Encrypted in")) << n.out;
    EXPECT_TRUE(Contains(n.out, "e.txt Encrypted in")) << n.out;
    EXPECT_EQ(Entries(),
              (std::set<std::string>{"b c.tvk", "b c.txt", "d.tvk", "d.txt", "e.tvk", "first.tvk",
                                     "first.txt", " lead and trail .tvk", "listé", "pw"}));
}

// A name crafted with escape sequences or a line break reaches every reader escaped: a terminal
// is never retitled or cleared, and a log piped to a script or a file gets no line the name
// made up. Format characters are escaped on a terminal only; a pipe gets them, and every other
// character but the controls, byte for byte. Standard error, read by people, is escaped either
// way.
TEST_F(CliTest, CraftedNamesReachEveryReaderEscaped) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: names with control characters and a pseudo-terminal";
#else
    const std::string evil = "evil\033]0;pwned\007\033[2J.tvk";
    const std::string shown = "evil\\x1B]0;pwned\\x07\\x1B[2J.tvk";
    // A line feed, then what a decryption's result line looks like; C1 and DEL for good measure.
    const std::string forged =
        "f.tvk\n12:00:00: payroll.tvk Decrypted in [Decrypted]payroll\xC2\x85\x7F.tvk";
    const std::string forgedShown =
        "f.tvk\\x0A12:00:00: payroll.tvk Decrypted in [Decrypted]payroll\\u0085\\x7F.tvk";
    const std::string mirrored = "report\xE2\x80\xAEtxt.exe.tvk";
    // Each holds a file of its own, so that the three outputs do not meet.
    const std::pair<std::string, std::string> archives[] = {
        {"a", evil}, {"b", forged}, {"c", mirrored}};
    for (const auto& [stem, name] : archives) {
        WriteText(At(stem + ".txt"), "content of " + stem);
        ASSERT_EQ(Encrypt({"--delete-source", stem + ".txt"}).status, 0);
        fs::rename(PathOf(At(stem + ".tvk")), PathOf(At(name)));
    }
    WriteText(At("pw.txt"), std::string(kPassword) + "\n");

    CliProcess onTerminal(
        {"decrypt", "--password-file", "pw.txt", evil, mirrored, "gone\nline.tvk"}, dir_.path(), {},
        CliProcess::Terminal::Yes);
    const CliResult t = onTerminal.Finish();
    EXPECT_EQ(t.status, 1) << t.out;
    EXPECT_FALSE(Contains(t.out, "\033]0;")) << t.out;
    EXPECT_FALSE(Contains(t.out, "\007")) << t.out;
    EXPECT_TRUE(Contains(t.out, "Decrypting " + shown)) << t.out;
    EXPECT_TRUE(Contains(t.out, "Decrypting report\\u202Etxt.exe.tvk")) << t.out;
    EXPECT_TRUE(Contains(t.out, "tarvok-cli: gone\\x0Aline.tvk: not added: no such file")) << t.out;
    CliProcess inspected({"inspect", evil}, dir_.path(), {}, CliProcess::Terminal::Yes);
    const CliResult i = inspected.Finish();
    EXPECT_EQ(i.status, 0) << i.out;
    EXPECT_TRUE(Contains(i.out, "File:            " + shown)) << i.out;
    EXPECT_FALSE(Contains(i.out, "\033]0;")) << i.out;

    // Piped: one line per entry whatever the names, each name escaped but for its format
    // character. Every line is the log's own: a run boundary, a file started, or a timed entry.
    const CliResult piped = Cli({"decrypt", "--overwrite", "--password-file", "pw.txt", evil,
                                 forged, mirrored, "gone\nline.tvk"});
    EXPECT_EQ(piped.status, 1);
    const std::vector<std::string> lines = Lines(piped.out);
    EXPECT_EQ(lines.size(), 2u + 3 * 2) << piped.out;
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.starts_with("12:00:00: payroll.tvk")) << piped.out;
        EXPECT_FALSE(Contains(line, "\x7F") || Contains(line, "\xC2\x85") || Contains(line, "\033"))
            << line;
    }
    EXPECT_TRUE(Contains(piped.out, "Decrypting " + shown + "\n")) << piped.out;
    EXPECT_TRUE(Contains(piped.out, "Decrypting " + forgedShown + "\n")) << piped.out;
    EXPECT_TRUE(Contains(piped.out, "Decrypting " + mirrored + "\n")) << piped.out;
    EXPECT_EQ(Lines(piped.err).front(), "tarvok-cli: gone\\x0Aline.tvk: not added: no such file");
    // So is inspect's report, and the message that refuses to store such a name.
    const CliResult report = Cli({"inspect", forged});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(Contains(report.out, "File:            " + forgedShown + "\n")) << report.out;
    WriteText(At("line\nbreak.txt"), "content");
    const CliResult refused =
        Cli({"encrypt", "--format", "2", "--password-file", "pw.txt", "line\nbreak.txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "rename your file line\\x0Abreak.txt\n")) << refused.err;
#endif
}

// The program waits 8 real seconds after the first wrong password of a run.
// Tarvok 2 end to end, with the written parameters: encrypt, inspect without a password, then
// decrypt beside a 1.0 archive in one run with a password that only Tarvok 2 can hold.
TEST_F(CliTest, TheDefaultFormatTwoRoundTripsBesideOneZeroAndInspectShowsItsHeader) {
    const std::string password = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";
    WriteBytes(At("strong.bin"), PatternBytes(1024 * 1024 + 5, 7));
    WriteText(At("old.txt"), "compatible");
    ASSERT_EQ(Encrypt({"old.txt"}).status, 0);
    // Without --format: Tarvok 2, and no word of the 1.0 format.
    CliResult r = Cli({"encrypt", "--password-stdin", "strong.bin"}, password + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "strong.bin Encrypted in strong.bin.tvk (Tarvok 2)")) << r.out;
    EXPECT_FALSE(Contains(r.err, "format 1")) << r.err;

    r = Cli({"inspect", "strong.bin.tvk"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string field :
         {"Format:          Tarvok 2 (version 2)",
          "Key derivation:  Argon2id 1.3, 3 iterations, 262144 KiB, parallelism 1",
          "Cipher:          ChaCha20-Poly1305", "Chunk size:      1048576 bytes",
          "Chunks:          2", "Content size:    1048347 to 1048590 bytes"}) {
        EXPECT_TRUE(Contains(r.out, field)) << field << "\n" << r.out;
    }
    EXPECT_FALSE(Contains(r.out, "asks for")) << r.out;
    // The same header asking for the most a reader accepts (t = 16, m = 2 GiB) is said to ask
    // for more than Tarvok writes.
    std::vector<std::uint8_t> costly = ReadBytes(At("strong.bin.tvk"));
    for (const auto& [at, value] : {std::pair{12, 16u}, std::pair{16, 2097152u}}) {
        for (int i = 0; i < 4; ++i) {
            costly[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    WriteBytes(At("costly.tvk"), costly);
    r = Cli({"inspect", "costly.tvk"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out,
                         "costly.tvk asks for a key derivation of 2048 MiB and 16 passes, "
                         "more than Tarvok writes (256 MiB, 3 passes)\n"))
        << r.out;
    fs::remove(At("costly.tvk"));

    // One password for both files: right for the Tarvok 2 file, simply wrong for the 1.0 one.
    r = Cli({"decrypt", "--password-stdin", "old.tvk", "strong.bin.tvk"}, password + "\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.out, "Wrong Password")) << r.out;
    EXPECT_EQ(ReadBytes(At("[Decrypted]strong.bin")), PatternBytes(1024 * 1024 + 5, 7));
    EXPECT_FALSE(fs::exists(At("[Decrypted]old.txt")));
    EXPECT_TRUE(Leftovers(dir_.path()).empty());

    EXPECT_EQ(Entries(), (std::set<std::string>{"old.tvk", "old.txt", "strong.bin",
                                                "strong.bin.tvk", "[Decrypted]strong.bin"}));
}

// A Tarvok 2 file whose key costs more than Tarvok writes is skipped by default, with a line
// that names it and the option (exit 1, nothing written); with --allow-costly-keys it is
// named before its key is derived, and decrypted.
TEST_F(CliTest, AKeyCostlierThanTarvokWritesIsDerivedOnlyWithTheOption) {
    const std::string vectors = std::string(TARVOK_TEST_DATA) + "/vectors2/";
    WriteBytes(At("costly.tvk"), ReadBytes(vectors + "costly-passes.tvk"));
    CliResult r = Decrypt({"costly.tvk"}, "vector password");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.out,
                         ": costly.tvk was not decrypted: it asks for 8 MiB and 4 passes to derive "
                         "its key, more than Tarvok writes (256 MiB, 3 passes); allow it with "
                         "--allow-costly-keys\n"))
        << r.out;
    EXPECT_EQ(Entries(), std::set<std::string>{"costly.tvk"});

    r = Decrypt({"--allow-costly-keys", "costly.tvk"}, "vector password");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out,
                         "costly.tvk asks for a key derivation of 8 MiB and 4 passes, more than "
                         "Tarvok writes (256 MiB, 3 passes)\nDecrypting costly.tvk\n"))
        << r.out;
    EXPECT_EQ(ReadBytes(At("[Decrypted]report.doc")),
              ReadBytes(vectors + "costly-passes.tvk.plain"));
}

// A run that writes Tarvok 2 files with a weak password goes ahead but says, in one line on
// standard error, how long the password holds; a strong one, or a 1.0 run, says nothing. The
// password itself appears in no output. A build without the estimator judges nothing.
TEST_F(CliTest, AWeakPasswordForTarvok2IsJudgedOnStandardError) {
    const std::string weak = "password";
    const std::string strong = "correct horse battery staple";
    WriteText(At("a.txt"), "a");
    WriteText(At("b.txt"), "b");
    WriteText(At("c.txt"), "c");
    struct Run {
        const char* name;
        std::vector<std::string> args;
        const std::string& password;
        bool judged;
    };
    const std::vector<Run> runs = {
        {"weak, format 2", {"encrypt", "--format", "2", "a.txt"}, weak, true},
        {"strong, format 2", {"encrypt", "--format", "2", "b.txt"}, strong, false},
        {"weak, format 1", {"encrypt", "--format", "1", "c.txt"}, weak, false},
        {"weak, upgrade", {"upgrade", "c.tvk"}, weak, true},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        std::vector<std::string> args = run.args;
        args.insert(args.begin() + 1, "--password-stdin");
        const CliResult r = Cli(args, run.password + "\n");
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> judgements;
        for (const std::string& line : Lines(r.err)) {
            if (Contains(line, "by an attacker with the file")) {
                judgements.push_back(line);
            }
        }
        if (run.judged && StrengthEstimatorBuiltIn()) {
            ASSERT_EQ(judgements.size(), 1U) << r.err;
            EXPECT_EQ(judgements[0].rfind("tarvok-cli: Weak: guessed ", 0), 0U) << r.err;
            EXPECT_TRUE(Contains(judgements[0], "(Argon2id makes each guess ")) << r.err;
        } else {
            EXPECT_TRUE(judgements.empty()) << r.err;
        }
        EXPECT_FALSE(Contains(r.err, run.password)) << r.err;
        EXPECT_FALSE(Contains(r.out, run.password)) << r.out;
    }
    EXPECT_EQ(Entries(), (std::set<std::string>{"a.txt", "a.txt.tvk", "b.txt", "b.txt.tvk", "c.tvk",
                                                "c.txt"}));
}

// The 1.0 format names an archive after the file less its last four characters, so two names
// that differ only there meet in one archive: the later file is kept, and the line says which
// file took the name and what avoids it. Tarvok 2 keeps whole names: both are encrypted.
TEST_F(CliTest, NamesThatMeetInOneArchiveAreToldAndTarvok2KeepsThemApart) {
    WriteText(At("iso_3166-2.mo"), "two");
    WriteText(At("iso_3166-3.mo"), "three");
    CliResult r = Encrypt({"--delete-source", "iso_3166-2.mo", "iso_3166-3.mo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out,
                         "iso_3166-3.mo has not been encrypted: iso_3166-2.mo of this run "
                         "is encrypted into iso_3166-.tvk (the 1.0 format"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "the Tarvok 2 format, which keeps the whole name")) << r.out;
    EXPECT_TRUE(Contains(r.err, "1 of 2 files not encrypted")) << r.err;
    EXPECT_EQ(Entries(), (std::set<std::string>{"iso_3166-.tvk", "iso_3166-3.mo"}));

    r = Cli({"encrypt", "--format", "2", "--password-stdin", "--delete-source", "iso_3166-3.mo"},
            std::string(kPassword) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The result line, held until the source's deletion, names the format it was written in.
    EXPECT_TRUE(Contains(r.out, ": iso_3166-3.mo Encrypted in iso_3166-3.mo.tvk (Tarvok 2)\n"))
        << r.out;
    EXPECT_EQ(Entries(), (std::set<std::string>{"iso_3166-.tvk", "iso_3166-3.mo.tvk"}));
    r = Decrypt({"iso_3166-.tvk", "iso_3166-3.mo.tvk"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, ": iso_3166-.tvk Decrypted in [Decrypted]iso_3166-2.mo\n"))
        << r.out;
    EXPECT_TRUE(
        Contains(r.out, ": iso_3166-3.mo.tvk Decrypted in [Decrypted]iso_3166-3.mo (Tarvok 2)\n"))
        << r.out;
    EXPECT_EQ(ReadText(At("[Decrypted]iso_3166-2.mo")), "two");
    EXPECT_EQ(ReadText(At("[Decrypted]iso_3166-3.mo")), "three");
}

// The whole path a user takes: a 1.0 archive upgraded in place, then decrypted; a second
// upgrade of the same file skips it.
TEST_F(CliTest, UpgradeRewritesAOneZeroArchiveThatThenDecryptsToTheSameBytes) {
    WriteBytes(At("a.bin"), PatternBytes(300000, 3));
    const CliResult encrypted = Encrypt({"--delete-source", "a.bin"});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    // The source's deletion is logged before the file's result line.
    const auto deleted = encrypted.out.find("\na.bin deleted as required\n");
    const auto result = encrypted.out.find(": a.bin Encrypted in a.tvk\n");
    ASSERT_NE(deleted, std::string::npos) << encrypted.out;
    ASSERT_NE(result, std::string::npos) << encrypted.out;
    EXPECT_LT(deleted, result) << encrypted.out;

    CliResult r = Cli({"upgrade", "--password-stdin", "a.tvk"}, std::string(kPassword) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "Upgrading a.tvk\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, ": a.tvk Upgraded in a.tvk (Tarvok 2)\n")) << r.out;
    EXPECT_TRUE(Contains(Cli({"inspect", "a.tvk"}).out, "Tarvok 2"));

    r = Cli({"upgrade", "--password-stdin", "a.tvk"}, std::string(kPassword) + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out, "a.tvk is already a Tarvok 2 file and has been skipped")) << r.out;
    EXPECT_TRUE(Contains(r.err, "1 of 1 file not upgraded")) << r.err;

    ASSERT_EQ(Decrypt({"a.tvk"}).status, 0);
    EXPECT_EQ(ReadBytes(At("[Decrypted]a.bin")), PatternBytes(300000, 3));
    EXPECT_EQ(Entries(), (std::set<std::string>{"a.tvk", "[Decrypted]a.bin"}));
}

// The program pauses 8 s after the first wrong password of a run only: a script handed files
// under another password is not held for 8 s each. Each pause lasts at least 8 s by the clock,
// so a run of three files that ends in under 16 s has paused once, however slow the machine.
TEST_F(CliTest, WrongPasswordLeavesTheArchivesWritesNothingAndPausesOncePerRun) {
    std::map<std::string, std::vector<std::uint8_t>> archives;
    for (const std::string stem : {"a", "b", "c"}) {
        WriteText(At(stem + ".txt"), "content of " + stem);
        ASSERT_EQ(Encrypt({"--delete-source", stem + ".txt"}).status, 0);
        archives[stem + ".tvk"] = ReadBytes(At(stem + ".tvk"));
    }

    const auto started = std::chrono::steady_clock::now();
    const CliResult r = Decrypt({"a.tvk", "b.tvk", "c.tvk"}, "another password");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::ranges::count_if(
                  Lines(r.out),
                  [](const std::string& line) { return line.ends_with(": Wrong Password"); }),
              3)
        << r.out;
    EXPECT_GE(took, std::chrono::seconds(8));
    EXPECT_LT(took, std::chrono::seconds(16)) << "paused more than once";
    EXPECT_EQ(Entries(), (std::set<std::string>{"a.tvk", "b.tvk", "c.tvk"}));
    for (const auto& [name, bytes] : archives) {
        EXPECT_EQ(ReadBytes(At(name)), bytes) << name;
    }
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string stdinText;
    std::string message;  // part of the first line on standard error
};

TEST_F(CliTest, UsageErrorsExitTwoBeforeAnyFileIsTouched) {
    WriteText(At("a.txt"), "plain");
    WriteText(At("pw"), "short\n");
    ASSERT_EQ(Encrypt({"--dest", ".", "a.txt"}).status, 0);
    const auto archive = ReadBytes(At("a.tvk"));
    const auto before = Entries();
    const std::string pw = std::string(kPassword) + "\n";

    const std::vector<UsageCase> cases = {
        {"no arguments", {}, "", "no command given"},
        {"unknown command", {"shred", "a.txt"}, "", "unknown command 'shred'"},
        // More input than a pipe holds: the program is gone before the harness has written it.
        {"unknown command with input unread",
         {"shred", "a.txt"},
         std::string(1 << 20, 'x'),
         "unknown command 'shred'"},
        {"unknown option",
         {"encrypt", "--format", "1", "--fast", "a.txt"},
         pw,
         "unknown option '--fast'"},
        {"inspect walks no folder",
         {"inspect", "-r", "a.tvk"},
         "",
         "inspect takes no options besides --quiet"},
        {"option value missing",
         {"encrypt", "--format", "1", "a.txt", "--dest"},
         pw,
         "needs a value"},
        {"no path", {"encrypt", "--format", "1", "--password-stdin"}, pw, "no PATH given"},
        {"dest missing",
         {"encrypt", "--format", "1", "--password-stdin", "--dest", "nowhere", "a.txt"},
         pw,
         "nowhere: --dest is not an existing folder"},
        {"dest is a file",
         {"encrypt", "--format", "1", "--password-stdin", "--dest=a.txt", "a.txt"},
         pw,
         "a.txt: --dest is not an existing folder"},
        {"two password options",
         {"encrypt", "--format", "1", "--password-stdin", "--password-file", "pw", "a.txt"},
         pw,
         "at most one of"},
        {"compress on decrypt",
         {"decrypt", "--compress", "--password-stdin", "a.tvk"},
         pw,
         "--compress applies to encrypt only"},
        {"inspect without file", {"inspect"}, "", "exactly one"},
        {"inspect with two files", {"inspect", "a.tvk", "a.tvk"}, "", "exactly one"},
        {"no password and no terminal",
         {"encrypt", "--format", "1", "a.txt"},
         "",
         "no password given"},
        {"empty standard input", {"decrypt", "--password-stdin", "a.tvk"}, "", "no password"},
        {"password file missing",
         {"encrypt", "--format", "1", "--password-file", "nofile", "a.txt"},
         "",
         "nofile: cannot open the password file"},
        {"password too short in file",
         {"decrypt", "--password-file", "pw", "a.tvk"},
         "",
         "At least 6 characters"},
        {"password of 256 characters",
         {"encrypt", "--format", "1", "--password-stdin", "a.txt"},
         std::string(256, 'x') + "\n",
         "At most 255 characters"},
        {"password outside Windows-1252 for a 1.0 archive",
         {"encrypt", "--format", "1", "--password-stdin", "a.txt"},
         RepeatText("\xE5\xAF\x86", 8) + "\n",
         "cannot be used"},
        {"compress without --format (Tarvok 2 does not compress)",
         {"encrypt", "--compress", "--password-stdin", "a.txt"},
         pw,
         "--compress needs --format 1"},
        {"password line that is not UTF-8",
         {"decrypt", "--password-stdin", "a.tvk"},
         "secret\xFF\n",
         "not valid UTF-8"},
        {"compress with format 2",
         {"encrypt", "--format", "2", "--compress", "--password-stdin", "a.txt"},
         pw,
         "--compress cannot be used with --format 2"},
        {"format 3", {"encrypt", "--format=3", "--password-stdin", "a.txt"}, pw, "--format takes"},
        {"format on decrypt",
         {"decrypt", "--format", "2", "--password-stdin", "a.tvk"},
         pw,
         "--format applies to encrypt only"},
        {"delete source on upgrade",
         {"upgrade", "--delete-source", "--password-stdin", "a.tvk"},
         pw,
         "upgrade takes no --delete-source"},
        {"upgrade without file", {"upgrade", "--password-stdin"}, pw, "no FILE.tvk given"},
        {"costly keys on encrypt",
         {"encrypt", "--format", "1", "--allow-costly-keys", "--password-stdin", "a.txt"},
         pw,
         "--allow-costly-keys applies to decrypt and verify only"},
        {"dest on verify",
         {"verify", "--dest", ".", "--password-stdin", "a.tvk"},
         pw,
         "verify takes no --overwrite, --delete-source, --dest"},
        {"verify without file", {"verify", "--password-stdin"}, pw, "no FILE.tvk given"},
        {"list on standard input beside the password",
         {"encrypt", "--format", "1", "--password-stdin", "--files-from", "-"},
         pw + "a.txt\n",
         "give the password with --password-file"},
        {"list on standard input and a password prompt",
         {"encrypt", "--format", "1", "--files-from=-", "a.txt"},
         "a.txt\n",
         "give the password with --password-file"},
        {"null without a list",
         {"encrypt", "--format", "1", "--null", "--password-stdin", "a.txt"},
         pw,
         "--null applies to --files-from only"},
        {"list missing",
         {"encrypt", "--format", "1", "--password-stdin", "--files-from", "nolist"},
         pw,
         "nolist: cannot open the list of paths"},
        {"list on inspect", {"inspect", "--files-from", "pw", "a.tvk"}, "", "inspect takes no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = Cli(c.args, c.stdinText);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const auto lines = Lines(r.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().rfind("tarvok-cli: ", 0), 0u) << r.err;
        EXPECT_TRUE(Contains(lines.front(), c.message)) << r.err;
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(ReadBytes(At("a.tvk")), archive);
    }
}

TEST_F(CliTest, FatalErrorExitsThreeAndNamesTheOutput) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: /proc, a folder that refuses new files even to root";
#else
    // Root may write anywhere a permission would stop others; /proc refuses new files to all.
    const std::string probe = "/proc/tarvok-probe";
    if (::access("/proc", F_OK) != 0 || fs::exists(probe)) {
        GTEST_SKIP() << "no /proc to write into";
    }
    WriteText(At("a.txt"), "plain");
    WriteText(At("b.txt"), "plain too");

    const CliResult r = Encrypt({"--dest", "/proc", "a.txt", "b.txt"});
    EXPECT_EQ(r.status, 3);
    auto errors = Lines(r.err);
    ASSERT_EQ(errors.size(), 2u) << r.err;
    EXPECT_EQ(errors.front(), kFormatOneNote);
    errors.erase(errors.begin());
    EXPECT_TRUE(Contains(errors[0], "a.txt")) << r.err;
    EXPECT_TRUE(Contains(errors[0], "/proc/a.tvk")) << r.err;
    EXPECT_EQ(Entries(), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_FALSE(fs::exists("/proc/a.tvk"));
#endif
}

struct InterruptCase {
    const char* name;
    int signo;
    int status;
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

class CliInterruptTest : public CliTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(CliInterruptTest, SignalDuringALargeFileAbortsTheRestAndLeavesNoOutput) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: signals sent to a process";
#else
    constexpr std::uintmax_t kBig = 300u << 20;
    {
        WriteText(At("big.img"), "");
        fs::resize_file(At("big.img"), kBig);
    }
    WriteText(At("after.txt"), "waits its turn");

    CliProcess p({"encrypt", "--format", "1", "--password-stdin", "big.img", "after.txt"},
                 dir_.path(), std::string(kPassword) + "\n");
    ASSERT_TRUE(p.WaitForOutput("Encrypting big.img"));
    p.Signal(GetParam().signo);
    const CliResult r = p.Finish();

    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_TRUE(Contains(r.out, "Aborted Procedure")) << r.out;
    EXPECT_TRUE(Contains(Lines(r.out).back(), "Ready.")) << r.out;
    EXPECT_EQ(Entries(), (std::set<std::string>{"after.txt", "big.img"}));
    EXPECT_EQ(fs::file_size(At("big.img")), kBig);
    EXPECT_EQ(ReadText(At("after.txt")), "waits its turn");
#endif
}

// A closed terminal, a dropped connection, Ctrl-\ and a reader gone away end the run like Ctrl-C.
// (Windows knows only the first two, and the cases are skipped there.)
const InterruptCase kInterruptCases[] = {
    {"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143},
#ifndef _WIN32
    {"SIGHUP", SIGHUP, 129}, {"SIGQUIT", SIGQUIT, 131}, {"SIGPIPE", SIGPIPE, 141},
#endif
};
INSTANTIATE_TEST_SUITE_P(Signals, CliInterruptTest, ::testing::ValuesIn(kInterruptCases),
                         [](const auto& param) { return std::string(param.param.name); });

struct BrokenOutputCase {
    const char* name;
    CliProcess::Stdout stdoutTo;
    int status;
    std::string cause;
};

void PrintTo(const BrokenOutputCase& c, std::ostream* os) {
    *os << c.name;
}

class CliBrokenOutputTest : public CliTest,
                            public ::testing::WithParamInterface<BrokenOutputCase> {};

// The log cannot be written: the run stops as if interrupted, says why on standard error, and
// neither deletes a source nor leaves an output or a temporary behind.
TEST_P(CliBrokenOutputTest, RunAbortsAndLosesNoFile) {
#ifdef _WIN32
    if (GetParam().stdoutTo == CliProcess::Stdout::DevFull) {
        GTEST_SKIP() << "POSIX only: /dev/full";
    }
#endif
    const auto first = PatternBytes(3 * 1024 * 1024 + 5, 11);
    WriteBytes(At("first.bin"), first);
    WriteText(At("second.txt"), "waits its turn");

    CliProcess p({"encrypt", "--format", "1", "--delete-source", "--password-stdin", "first.bin",
                  "second.txt"},
                 dir_.path(), std::string(kPassword) + "\n", CliProcess::Terminal::No,
                 GetParam().stdoutTo);
    const CliResult r = p.Finish();

    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_TRUE(
        Contains(r.err, "tarvok-cli: cannot write the log to standard output: " + GetParam().cause))
        << r.err;
    EXPECT_EQ(Entries(), (std::set<std::string>{"first.bin", "second.txt"}));
    EXPECT_EQ(ReadBytes(At("first.bin")), first);
    EXPECT_EQ(ReadText(At("second.txt")), "waits its turn");
}

TEST_F(CliTest, ReportsThatCannotBeWrittenExitThree) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: /dev/full";
#endif
    WriteText(At("a.txt"), "plain");
    ASSERT_EQ(Encrypt({"-q", "a.txt"}).status, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--version"}, {"inspect", "a.tvk"}}) {
        SCOPED_TRACE(args.front());
        CliProcess p(args, dir_.path(), {}, CliProcess::Terminal::No, CliProcess::Stdout::DevFull);
        const CliResult r = p.Finish();
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, "tarvok-cli: cannot write to standard output: No space left on device\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, CliBrokenOutputTest,
                         ::testing::Values(BrokenOutputCase{"DevFull", CliProcess::Stdout::DevFull,
                                                            3, "No space left on device"},
                                           BrokenOutputCase{"ClosedPipe",
                                                            CliProcess::Stdout::ClosedPipe, 141,
                                                            "Broken pipe"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CliTest, InspectOfAnUnreadableFileExitsOneWithOneLine) {
    WriteText(At("junk.tvk"), "PK but not really");
    WriteText(At("empty.tvk"), "");
    for (const std::string name : {"junk.tvk", "empty.tvk", "missing.tvk"}) {
        SCOPED_TRACE(name);
        const CliResult r = Cli({"inspect", name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("tarvok-cli: " + name + ": ", 0), 0u) << r.err;
    }
    EXPECT_EQ(Entries(), (std::set<std::string>{"empty.tvk", "junk.tvk"}));
}

// A file is told by its first bytes, in a decryption run and in inspect alike: without a ZIP
// local header or the whole Tarvok 2 magic it is no Tarvok file; a ZIP start keeps ZIP words.
TEST_F(CliTest, AFileOfNeitherFormatIsNotATarvokFile) {
    const std::string zipStart("PK\x03\x04", 4);
    const std::string magic("\x89TVK\r\n\x1A\n", 8);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "is not a Tarvok file"},
        {"PK but not really", "is not a Tarvok file"},
        {"PK\x03", "is not a Tarvok file"},
        {magic.substr(0, 7), "is not a Tarvok file"},
        {zipStart + "and no archive after it", "is not a ZIP archive"},
    };
    std::set<std::string> files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [bytes, words] = cases[i];
        const std::string name = "case" + std::to_string(i) + ".tvk";
        SCOPED_TRACE(name);
        WriteText(At(name), bytes);
        files.insert(name);

        const CliResult inspect = Cli({"inspect", name});
        EXPECT_EQ(inspect.status, 1);
        EXPECT_EQ(inspect.out, "");
        EXPECT_EQ(inspect.err, "tarvok-cli: " + name + ": " + words + "\n");

        const CliResult run = Decrypt({name});
        EXPECT_EQ(run.status, 1);
        const auto lines = Lines(run.out);
        const auto about = std::count_if(lines.begin(), lines.end(),
                                         [&](const std::string& l) { return Contains(l, name); });
        EXPECT_EQ(about, 1) << run.out;
        EXPECT_TRUE(Contains(run.out, ": " + name + " " + words + "\n")) << run.out;
    }
    EXPECT_EQ(Entries(), files);
}

TEST_F(CliTest, InspectEscapesControlCharactersAndNamesTheCompressionMethod) {
    const std::string vectors = std::string(TARVOK_TEST_DATA) + "/vectors/";
    // The C1 controls of Windows-1252's undefined codes (an OSC first) appear escaped; the
    // printable 0x9C and 0x80 (œ and €) as they are.
    const CliResult c1 = Cli({"inspect", vectors + "name-c1-controls.tvk"});
    ASSERT_EQ(c1.status, 0) << c1.err;
    EXPECT_TRUE(Contains(
        c1.out, "Stored name:     \\u009D2;pwned\u0153\\u0081\\u008D\\u008F\\u0090\u20AC.txt\n"))
        << c1.out;
    for (unsigned c = 0x80; c <= 0x9F; ++c) {
        EXPECT_FALSE(Contains(c1.out, {'\xC2', static_cast<char>(c)})) << std::hex << c;
    }

    // Entries that are not read are refused with their method named, not called "deflated".
    for (const auto& [file, name] :
         std::vector<std::pair<std::string, std::string>>{{"method-bzip2-64mib.tvk", "bzip2"},
                                                          {"method-lzma.tvk", "lzma"},
                                                          {"method-xz.tvk", "xz"},
                                                          {"method-zstd.tvk", "zstd"},
                                                          {"method-shrink.tvk", "method 1"}}) {
        SCOPED_TRACE(file);
        const CliResult r = Cli({"inspect", vectors + file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(
            Contains(r.err, file + ": uses an unsupported compression method (" + name + ")\n"))
            << r.err;
    }
}

TEST_F(CliTest, HelpAndVersion) {
    const CliResult version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tarvok-cli 1.0\n");

    const CliResult help = Cli({"encrypt", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part :
         {"tarvok-cli encrypt [options] PATH...", "tarvok-cli inspect FILE.tvk", "--overwrite",
          "--delete-source", "--dest DIR", "--password-stdin", "--password-file FILE", "--compress",
          "--quiet", "Exit status", "  0 ", "  1 ", "  2 ", "  3 ", "  130 "}) {
        EXPECT_TRUE(Contains(help.out, part)) << part;
    }
}

// On a terminal: the password is asked for without echo, twice for encryption, and a progress
// line is drawn and cleared again.
TEST_F(CliTest, TerminalPromptsWithoutEchoAndShowsProgress) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a pseudo-terminal the test drives";
#else
    // Data that deflate works hard on, so the run lasts past the progress line's first refresh.
    const auto content = PatternBytes(48u << 20, 7);
    WriteBytes(At("big.img"), content);

    CliProcess p({"encrypt", "--format", "1", "--compress", "big.img"}, dir_.path(), {},
                 CliProcess::Terminal::Yes);
    ASSERT_TRUE(p.WaitForOutput("Password: "));
    p.Type(std::string(kPassword) + "\n");
    ASSERT_TRUE(p.WaitForOutput("Repeat password: "));
    p.Type(std::string(kPassword) + "\n");
    const CliResult r = p.Finish();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(Contains(r.out, kPassword)) << r.out;
    EXPECT_TRUE(Contains(r.out, "MB/s")) << r.out;
    EXPECT_TRUE(Contains(r.out, " left")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\033[K")) << r.out;  // redrawn in place
    // The last thing on the screen is the log's end, not a stale progress line.
    const std::size_t ready = r.out.rfind("Ready.");
    ASSERT_NE(ready, std::string::npos);
    EXPECT_FALSE(Contains(r.out.substr(ready), "MB/s"));
    // The archive is under the password typed at the prompt.
    fs::remove(At("big.img"));
    const CliResult dec = Decrypt({"-q", "big.tvk"});
    ASSERT_EQ(dec.status, 0) << dec.err;
    EXPECT_EQ(ReadBytes(At("[Decrypted]big.img")), content);

    CliProcess mismatch({"encrypt", "--format", "1", "[Decrypted]big.img"}, dir_.path(), {},
                        CliProcess::Terminal::Yes);
    ASSERT_TRUE(mismatch.WaitForOutput("Password: "));
    mismatch.Type(std::string(kPassword) + "\n");
    ASSERT_TRUE(mismatch.WaitForOutput("Repeat password: "));
    mismatch.Type("something else\n");
    const CliResult m = mismatch.Finish();
    EXPECT_EQ(m.status, 2);
    EXPECT_TRUE(Contains(m.out, "the two passwords do not match")) << m.out;
    EXPECT_EQ(Entries(), (std::set<std::string>{"[Decrypted]big.img", "big.tvk"}));
#endif
}

// NO_COLOR (set and not empty) asks for plain text: the progress line is still drawn on a
// terminal, but with carriage returns and blanks, no escape sequence (without it the line is
// erased with one, see above). A standard error that is not a terminal gets no progress line.
TEST_F(CliTest, ProgressLineFollowsTheTerminalAndNoColor) {
    struct Case {
        const char* name;
        const char* noColor;  // nullptr: not set
        CliProcess::Terminal terminal;
        bool progress;
        bool escapes;
    };
    const Case cases[] = {
        {"terminal, NO_COLOR=1", "1", CliProcess::Terminal::Yes, true, false},
        {"terminal, NO_COLOR empty", "", CliProcess::Terminal::Yes, true, true},
        {"pipes, not a terminal", nullptr, CliProcess::Terminal::No, false, false},
    };
    // Data that deflate works hard on, so the run lasts past the progress line's first refresh.
    WriteBytes(At("big.img"), PatternBytes(48u << 20, 7));
    WriteText(At("pw.txt"), std::string(kPassword) + "\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (c.terminal == CliProcess::Terminal::Yes) {
            continue;  // POSIX only: a pseudo-terminal the test drives
        }
#endif
        const ScopedEnvironment noColor("NO_COLOR", c.noColor);
        CliProcess p({"encrypt", "--format", "1", "--compress", "--overwrite", "--password-file",
                      "pw.txt", "big.img"},
                     dir_.path(), {}, c.terminal);
        const CliResult r = p.Finish();
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string written = r.out + r.err;
        EXPECT_EQ(Contains(written, "MB/s"), c.progress) << written;
        EXPECT_EQ(Contains(written, "\033"), c.escapes) << written;
        // However it was drawn, the line is gone when the log ends.
        const std::size_t ready = written.rfind("Ready.");
        ASSERT_NE(ready, std::string::npos);
        EXPECT_FALSE(Contains(written.substr(ready), "MB/s"));
    }
}

TEST_F(CliTest, InterruptAtThePromptEndsWith128PlusTheSignalAndTouchesNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a pseudo-terminal the test drives, and signals";
#else
    struct Case {
        const char* name;
        const char* key;  // typed on the terminal; none: the signal is sent
        int signo;
    };
    const Case cases[] = {
        {"Ctrl-C", "\x03", SIGINT},
        {"Ctrl-\\", "\x1c", SIGQUIT},
        {"hangup", nullptr, SIGHUP},
    };
    WriteText(At("a.txt"), "plain");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliProcess p({"encrypt", "--format", "1", "a.txt"}, dir_.path(), {},
                     CliProcess::Terminal::Yes);
        ASSERT_TRUE(p.WaitForOutput("Password: "));
        p.Type("half a pass");
        if (c.key != nullptr) {
            p.Type(c.key);
        } else {
            p.Signal(c.signo);
        }
        const CliResult r = p.Finish();
        EXPECT_EQ(r.status, 128 + c.signo) << r.out;
        EXPECT_FALSE(Contains(r.out, "Start Processing")) << r.out;
        EXPECT_EQ(Entries(), std::set<std::string>{"a.txt"});
    }
#endif
}

}  // namespace
}  // namespace tarvok::test
