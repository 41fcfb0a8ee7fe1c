#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "fileops/DecryptFile.h"
#include "fileops/EncryptFile.h"
#include "fileops/GroupCommit.h"
#include "os/SafeOutput.h"
#include "support/Platform.h"
#include "support/SessionFixture.h"

namespace tarvok {
namespace {

using test::PatternBytes;
using test::ReadBytes;

// Large enough that decryption pumps events while its output is open (the header read takes
// the first 64 KiB).
constexpr std::size_t kPayload = 100 << 10;

#ifndef _WIN32
// Outputs take their mode from the umask, which a process reads once: the whole test program
// runs under the usual 022, whatever the shell's is.
[[maybe_unused]] const mode_t kShellUmask = ::umask(022);

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}
#endif

void EraseFile(const std::string& path) {
    ASSERT_TRUE(std::filesystem::remove(test::PathOf(path))) << path;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// Outputs are written as nameless files where the file system has them, else under a hidden
// temporary name; this chooses the way for the rest of a test.
class OutputWay {
public:
    explicit OutputWay(bool nameless) { SafeOutput::setNamelessOutputs(nameless); }
    ~OutputWay() { SafeOutput::setNamelessOutputs(true); }
    OutputWay(const OutputWay&) = delete;
    OutputWay& operator=(const OutputWay&) = delete;
};

class FileSafety : public test::SessionTest {
protected:
    // The run's temporary file in the folder, empty when there is none.
    std::string TempFile() const {
        for (const auto& name : dir.entries()) {
            if (StartsWith(name, ".tarvok-")) {
                return dir.file(name);
            }
        }
        return {};
    }

    // An archive of `name` made without deleting its source.
    std::string EncryptedCopy(const std::string& name, const std::vector<std::uint8_t>& data) {
        const bool deleteSource = session.options.DeleteSource;
        session.options.DeleteSource = false;
        EXPECT_EQ(Crypta(session, MakeFile(name + ".txt", data)), FileOutcome::Encrypted);
        session.options.DeleteSource = deleteSource;
        return dir.file(name + ".tvk");
    }
};

TEST_F(FileSafety, OutputsAreNeverWiderThanTheirSourceAndUnreachableWhileWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: permission bits and the umask";
#else
    const struct {
        mode_t source;
        mode_t output;  // under umask 022
    } cases[] = {{0600, 0600}, {0640, 0640}, {0666, 0644}, {0750, 0750}};
    for (const bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "nameless outputs" : "hidden temporary names");
        const OutputWay way(nameless);
        std::vector<mode_t> tempModes;
        std::size_t namelessSeen = 0;
        ui.onPump = [&](int) {
            const std::string temp = TempFile();
            if (!temp.empty()) {
                tempModes.push_back(ModeOf(temp));
            }
            namelessSeen += test::NamelessFilesOpen();
        };
        for (const auto& c : cases) {
            char name[8];
            std::snprintf(name, sizeof name, "%c%03o", nameless ? 'n' : 't',
                          static_cast<unsigned>(c.source));
            SCOPED_TRACE(name);
            const std::string src = MakeFile(std::string(name) + ".txt", PatternBytes(kPayload));
            ASSERT_EQ(::chmod(src.c_str(), c.source), 0);
            tempModes.clear();
            namelessSeen = 0;
            ASSERT_EQ(Crypta(session, src), FileOutcome::Encrypted);
            const std::string tvk = dir.file(std::string(name) + ".tvk");
            EXPECT_EQ(ModeOf(tvk), c.output);

            // Decryption takes the archive's bits.
            ASSERT_EQ(::chmod(tvk.c_str(), c.source), 0);
            ASSERT_EQ(DeCrypta(session, tvk), FileOutcome::Decrypted);
            EXPECT_EQ(ModeOf(dir.file("[Decrypted]" + std::string(name) + ".txt")), c.output);
            if (nameless) {
                // Both outputs were written with no name in the folder at all.
                EXPECT_TRUE(tempModes.empty());
                EXPECT_GE(namelessSeen, 2u);
            } else {
                // Both temporary files were seen, and never readable by anyone else.
                EXPECT_GE(tempModes.size(), 2u);
                EXPECT_EQ(std::count(tempModes.begin(), tempModes.end(), 0600),
                          static_cast<std::ptrdiff_t>(tempModes.size()));
            }
        }
    }
#endif
}

TEST_F(FileSafety, AnOutputNameTakenWhileWritingIsNeverReplaced) {
    const auto theirs = PatternBytes(10, 5);
    for (const bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "nameless outputs" : "hidden temporary names");
        const OutputWay way(nameless);
        const std::string name = nameless ? "n" : "t";
        const std::string src = MakeFile(name + ".txt", PatternBytes(kPayload, 1));
        const std::string taken = dir.file(name + ".tvk");
        // Another program creates the name once the output is being written.
        ui.onPump = [&](int) {
            if (!test::Exists(taken)) {
                test::WriteBytes(taken, theirs);
            }
        };
        EXPECT_EQ(Crypta(session, src), FileOutcome::OutputExists);
        ui.onPump = nullptr;
        EXPECT_EQ(LogWithoutTimes().back(), taken + " already exists and has been preserved");
        EXPECT_EQ(ReadBytes(taken), theirs);
        EXPECT_EQ(ReadBytes(src), PatternBytes(kPayload, 1));
    }
    ExpectOnlyEntries({"n.tvk", "n.txt", "t.tvk", "t.txt"});
}

TEST_F(FileSafety, ATemporaryNameSwappedForASymlinkRedirectsNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: symbolic links made without privileges";
#else
    // A nameless output has no name to swap; this is the way of file systems without them.
    const OutputWay way(false);
    session.options.DeleteSource = true;
    const auto precious = PatternBytes(10, 7);
    const std::string victim = MakeFile("victim.txt", precious);
    const std::string archive = EncryptedCopy("b", PatternBytes(kPayload, 2));
    ExpectOnlyEntries({"b.txt", "b.tvk", "victim.txt"});
    ASSERT_EQ(::unlink(dir.file("b.txt").c_str()), 0);
    const std::string src = MakeFile("a.txt", PatternBytes(kPayload, 1));
    // Between creating its temporary file and writing it, each direction logs a line.
    ui.onLog = [&](const std::string& line) {
        if (StartsWith(line, "Encrypting ") || StartsWith(line, "Decrypting ")) {
            const std::string temp = TempFile();
            ASSERT_FALSE(temp.empty());
            ASSERT_EQ(::unlink(temp.c_str()), 0);
            ASSERT_EQ(::symlink(victim.c_str(), temp.c_str()), 0);
        }
    };

    EXPECT_EQ(Crypta(session, src), FileOutcome::Fatal);
    EXPECT_EQ(DeCrypta(session, archive), FileOutcome::Fatal);
    EXPECT_EQ(ReadBytes(victim), precious);
    // Neither output took the symlink's place, and both sources are kept.
    ExpectOnlyEntries({"a.txt", "b.tvk", "victim.txt"});
    EXPECT_EQ(ReadBytes(src), PatternBytes(kPayload, 1));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[0].text.find("in procedura Crypta"), std::string::npos);
    EXPECT_NE(ui.messages[1].text.find("in procedura DeCrypta"), std::string::npos);
#endif
}

TEST_F(FileSafety, AnArchiveRewrittenInPlaceWhileDecryptedIsNotDeleted) {
    const struct {
        const char* name;
        bool sameBytes;  // else a shorter file; with the same bytes only the times tell
    } cases[] = {{"other", false}, {"same", true}};
    session.options.DeleteSource = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = PatternBytes(kPayload, 3);
        const std::string archive = EncryptedCopy(c.name, data);
        EraseFile(dir.file(std::string(c.name) + ".txt"));
        // A year old, so that a rewrite within the same clock tick still shows.
        const auto yearAgo = std::chrono::system_clock::now() - std::chrono::hours(365 * 24);
        ASSERT_TRUE(test::SetModifiedNs(
            archive, std::chrono::nanoseconds(yearAgo.time_since_epoch()).count()));
        const auto rewritten = c.sameBytes ? ReadBytes(archive) : PatternBytes(5000, 9);
        bool done = false;
        const auto rewrite = [&] {
            if (!done) {
                done = true;
                test::WriteBytes(archive, rewritten);  // truncates and writes: the same inode
            }
        };
        ui.log.clear();
#ifdef _WIN32
        // No other program may write the archive there while it is read: the rewrite comes
        // between the decryption and the deletion.
        EXPECT_EQ(DeCrypta(session, archive), FileOutcome::Decrypted);
        rewrite();
#else
        ui.onPump = [&](int) { rewrite(); };
        EXPECT_EQ(DeCrypta(session, archive), FileOutcome::Decrypted);
        ui.onPump = nullptr;
#endif
        EXPECT_EQ(FlushGroup(session).kept, 1u);
        EXPECT_TRUE(done);
        EXPECT_EQ(
            LogWithoutTimes().back(),
            "T: " + archive + " changed while it was being decrypted and has not been deleted");
        EXPECT_EQ(ReadBytes(archive), rewritten);
        const std::string out = dir.file("[Decrypted]" + std::string(c.name) + ".txt");
        EXPECT_EQ(ReadBytes(out), data);
        EraseFile(out);
    }
}

}  // namespace
}  // namespace tarvok
