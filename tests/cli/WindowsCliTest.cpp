// What only Windows has, end to end through tarvok-cli: files held open without sharing, the
// read-only attribute, drive-letter paths with either slash, names the system reserves, and
// access lists handed from a source to its outputs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "OutputText.h"
#include "support/Platform.h"
#include "support/TempDir.h"
#include "support/WindowsAccess.h"

namespace tarvok::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "secret pass";

// A file held open the way another program holds it: without sharing it (a sharing violation for
// everyone else), or sharing reading alone.
class HeldOpen {
public:
    HeldOpen(const std::string& path, DWORD share) {
        handle_ = ::CreateFileW(PathOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~HeldOpen() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

bool IsReadOnly(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(PathOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The file name in a path typed with either slash.
std::string FileNameOfTyped(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

class WindowsCli : public ::testing::Test {
protected:
    std::string At(const std::string& name) const { return dir_.file(name); }
    // These cases were written around the 1.0 format's names (a.txt -> a.tvk): an encryption
    // that names no format writes 1.0 here.
    CliResult Run(const std::string& command, std::vector<std::string> args) {
        if (command == "encrypt" && std::find(args.begin(), args.end(), "--format") == args.end()) {
            args.insert(args.begin(), {"--format", "1"});
        }
        args.insert(args.begin(), {command, "--password-stdin"});
        return RunCli(args, dir_.path(), std::string(kPassword) + "\n");
    }
    // The folder's entries: a listing, since a device name (CON, NUL...) "exists" anywhere.
    std::set<std::string> Entries() const {
        const auto v = dir_.entries();
        return {v.begin(), v.end()};
    }
    // Working files a run could leave behind, in the folder and the folders in it.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(PathOf(dir_.path()))) {
            const std::string name = Utf8Of(e.path().filename());
            if (name.rfind(".tarvok-", 0) == 0 || Contains(name, "##TMP#")) {
                found.push_back(Utf8Of(e.path()));
            }
        }
        return found;
    }

    TempDir dir_;
};

// Another program holds the file without sharing it: that file fails with a line that says it
// cannot be read, nothing is written for it, and the run goes on to the next file.
TEST_F(WindowsCli, AFileOpenElsewhereWithoutSharingFailsAloneAndTheRunGoesOn) {
    WriteText(At("held.txt"), "held by another program");
    WriteText(At("next.txt"), "waits its turn");
    ASSERT_EQ(Run("encrypt", {"-q", "next.txt"}).status, 0);
    fs::copy_file(PathOf(At("next.tvk")), PathOf(At("busy.tvk")));
    fs::rename(PathOf(At("next.tvk")), PathOf(At("other.tvk")));
    const struct {
        const char* command;
        const char* held;
        const char* next;
        const char* nextOutput;
    } cases[] = {
        {"encrypt", "held.txt", "next.txt", "next.tvk"},
        {"decrypt", "busy.tvk", "other.tvk", "[Decrypted]next.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto before = Entries();
        const auto heldBytes = ReadBytes(At(c.held));
        CliResult r;
        {
            const HeldOpen other(At(c.held), 0);
            ASSERT_TRUE(other.held());
            r = Run(c.command, {c.held, c.next});
        }
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(Contains(r.out, std::string(c.held) +
                                        " cannot be read: the file is in use by another program\n"))
            << r.out;
        EXPECT_TRUE(Contains(r.out, c.next)) << r.out;
        auto after = before;
        after.insert(c.nextOutput);
        EXPECT_EQ(Entries(), after);
        EXPECT_EQ(ReadBytes(At(c.held)), heldBytes);
    }
    EXPECT_EQ(ReadText(At("[Decrypted]next.txt")), "waits its turn");
    EXPECT_TRUE(Leftovers().empty());
}

// The read-only attribute means "do not change this file", as Explorer treats it: a read-only
// source is not taken into a run (as on Linux, where the mode says the same); an existing
// read-only output is preserved like any existing output, and with --overwrite the run stops
// before any file, since replacing it would change a file the user protected.
TEST_F(WindowsCli, ReadOnlyFilesAreNeitherTakenNorReplaced) {
    WriteText(At("locked.txt"), "read-only source");
    WriteText(At("open.txt"), "ordinary source");
    MakeReadOnly(At("locked.txt"));
    CliResult r = Run("encrypt", {"locked.txt", "open.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("tarvok-cli: locked.txt: not added: a read-only file\n", 0), 0u) << r.err;
    EXPECT_EQ(Entries(), (std::set<std::string>{"locked.txt", "open.tvk", "open.txt"}));
    EXPECT_TRUE(IsReadOnly(At("locked.txt")));

    const auto archive = ReadBytes(At("open.tvk"));
    MakeReadOnly(At("open.tvk"));
    // A source changed since: its archive no longer holds it.
    WriteText(At("open.txt"), "ordinary source, edited");
    r = Run("encrypt", {"open.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out, "open.tvk already exists and has been preserved")) << r.out;

    r = Run("encrypt", {"--overwrite", "open.txt"});
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out + r.err, "open.tvk is readonly")) << r.out << r.err;
    EXPECT_FALSE(Contains(r.out, "Encrypted in")) << r.out;
    EXPECT_EQ(ReadBytes(At("open.tvk")), archive);
    EXPECT_TRUE(IsReadOnly(At("open.tvk")));
    EXPECT_EQ(Entries(), (std::set<std::string>{"locked.txt", "open.tvk", "open.txt"}));
}

// Paths as Windows users type them: absolute with a drive letter, with "\\" or "/" or both,
// relative with either; a destination given the same ways. The log names the file as typed.
TEST_F(WindowsCli, DriveLetterPathsWithEitherSlash) {
    const std::string root = dir_.path();  // C:\\...\\tarvok-test-N
    ASSERT_EQ(root.substr(1, 2), ":\\") << root;
    std::string slashed = root;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    fs::create_directory(PathOf(At("sub")));
    fs::create_directory(PathOf(At("out")));
    const struct {
        const char* name;
        std::string path;    // of the source, as typed
        std::string dest;    // --dest, or empty
        std::string output;  // where the archive must be, in the test's folder
    } cases[] = {
        {"backslashes", root + "\\a.txt", "", "a.tvk"},
        {"forward slashes", slashed + "/b.txt", "", "b.tvk"},
        {"both", root + "\\sub/c.txt", "", "sub\\c.tvk"},
        {"relative", "sub\\d.txt", "", "sub\\d.tvk"},
        {"relative, forward", "sub/e.txt", "", "sub\\e.tvk"},
        {"destination with a drive letter", "f.txt", root + "\\out", "out\\f.tvk"},
        {"destination with forward slashes", "g.txt", slashed + "/out", "out\\g.tvk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool absolute = c.path.find(':') != std::string::npos;
        WriteText(absolute ? c.path : At(c.path), c.name);
        std::vector<std::string> args = {c.path};
        if (!c.dest.empty()) {
            args.insert(args.begin(), {"--dest", c.dest});
        }
        const CliResult r = Run("encrypt", args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(Contains(r.out, ": " + c.path + " Encrypted in ")) << r.out;
        ASSERT_TRUE(Exists(At(c.output))) << r.out;

        // Back again, beside the archive.
        const CliResult back = Run("decrypt", {"-q", At(c.output)});
        ASSERT_EQ(back.status, 0) << back.err;
        const std::string folder = At(c.output.substr(0, c.output.find_last_of('\\') + 1));
        EXPECT_EQ(ReadText(folder + "[Decrypted]" + FileNameOfTyped(c.path)), c.name);
    }
    EXPECT_TRUE(Leftovers().empty());
}

// An archive on another drive than the destination's (under Wine the test data is on Z:, the
// Linux root, and the temporary folder on C:): the output is made in the destination's folder,
// never moved across drives.
TEST_F(WindowsCli, AnArchiveOnAnotherDriveDecryptsIntoTheDestination) {
    const std::string archive =
        Utf8Of(fs::absolute(PathOf(TARVOK_TEST_DATA)) / "vectors" / "good.tvk");
    ASSERT_EQ(archive.substr(1, 2), ":\\") << archive;
    const std::string plain = archive + ".plain";
    const std::string dest = dir_.path() + "\\";  // with the separator at its end as well

    const CliResult r =
        RunCli({"decrypt", "--password-stdin", "--dest", dest, archive}, dir_.path(), "secret\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, ": " + archive + " Decrypted in ")) << r.out;
    EXPECT_EQ(Entries(), std::set<std::string>{"[Decrypted]report.doc"});
    EXPECT_EQ(ReadBytes(At("[Decrypted]report.doc")), ReadBytes(plain));
    EXPECT_TRUE(Leftovers().empty());
}

// Names Windows keeps for devices cannot be files, whatever their extension: a source whose
// output would have such a name is refused with a line that says so, and nothing is written
// (the output name drops the source's last four characters, so "auxABCD" becomes "aux.tvk").
TEST_F(WindowsCli, ReservedOutputNamesAreRefusedAndNothingIsWritten) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CONABCD", "CON.tvk"},   {"auxWXYZ", "aux.tvk"},   {"NUL1234", "NUL.tvk"},
        {"com1abcd", "com1.tvk"}, {"Lpt9abcd", "Lpt9.tvk"}, {"PRNabcd", "PRN.tvk"},
    };
    std::vector<std::string> args = {"fine.txt"};
    WriteText(At("fine.txt"), "an ordinary name");
    for (const auto& [source, output] : cases) {
        WriteText(At(source), source);
        args.push_back(source);
    }
    const auto before = Entries();

    const CliResult r = Run("encrypt", args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const auto& [source, output] : cases) {
        EXPECT_TRUE(Contains(r.out, source + " cannot be written as \"" + output +
                                        "\": Windows does not allow that file name\n"))
            << source << "\n"
            << r.out;
    }
    auto after = before;
    after.insert("fine.tvk");
    EXPECT_EQ(Entries(), after);
    for (const auto& [source, output] : cases) {
        EXPECT_EQ(ReadText(At(source)), source);
    }
}

// A file readable by its owner alone gives an archive readable by its owner alone, and that
// archive a decrypted file likewise, in both formats; a file readable by all stays so.
// Names match whatever their case: the line names the file that is there, as it is spelled.
TEST_F(WindowsCli, AnExistingOutputIsNamedAsTheDiskSpellsIt) {
    WriteText(At("Readme.txt"), "plain");
    WriteText(At("README.txt.tvk"), "the user's own file");
    const CliResult r = Run("encrypt", {"--format", "2", At("Readme.txt")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "README.txt.tvk already exists and has been preserved")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Readme.txt.tvk")) << r.out;
    EXPECT_EQ(ReadText(At("README.txt.tvk")), "the user's own file");
}

// Linux archives may hold ":" in their names; seen from Windows such a name is no file at all.
TEST_F(WindowsCli, ANameWindowsCannotHoldIsSaidToBeOne) {
    const CliResult r = Run("decrypt", {At("notes:2026.tvk")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "notes:2026.tvk: not added: its name cannot exist on Windows"))
        << r.err;
}

TEST_F(WindowsCli, EveryOutputTakesTheAccessListOfWhatItWasMadeFrom) {
    // Tarvok 2 keeps the whole name: a.txt becomes a.txt.tvk.
    const struct {
        const char* format;
        const char* archive;
    } formats[] = {{"1", "a.tvk"}, {"2", "a.txt.tvk"}};
    for (const auto& f : formats) {
        for (const auto readers : {Readers::OwnerAlone, Readers::Everyone}) {
            SCOPED_TRACE(std::string("format ") + f.format +
                         (readers == Readers::OwnerAlone ? ", owner alone" : ", everyone"));
            ASSERT_TRUE(WriteWithDacl(At("a.txt"), "private words", readers));
            const Dacl source = DaclOf(At("a.txt"));
            ASSERT_FALSE(source.bytes.empty());
            ASSERT_EQ(Run("encrypt", {"-q", "--format", f.format, "a.txt"}).status, 0);
            EXPECT_EQ(DaclOf(At(f.archive)).bytes, source.bytes);
            ASSERT_EQ(Run("decrypt", {"-q", f.archive}).status, 0);
            EXPECT_EQ(DaclOf(At("[Decrypted]a.txt")).bytes, source.bytes);
            EXPECT_EQ(GrantsTheOwnerAlone(DaclOf(At("[Decrypted]a.txt"))),
                      readers == Readers::OwnerAlone);
            EXPECT_EQ(ReadText(At("[Decrypted]a.txt")), "private words");
            for (const char* name : {"a.txt", f.archive, "[Decrypted]a.txt"}) {
                fs::remove(PathOf(At(name)));
            }
        }
    }
}

}  // namespace
}  // namespace tarvok::test
