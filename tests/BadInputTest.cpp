#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstring>

#include "fileops/DecryptFile.h"
#include "fileops/EncryptFile.h"
#include "formats/tvk1/FileHeader.h"
#include "formats/tvk1/KeyMaterial.h"
#include "formats/tvk1/KeyStream.h"
#include "support/ArchiveFile.h"
#include "support/SessionFixture.h"
#include "zip/ZipArchive.h"

namespace tarvok {

using namespace tvk1;
namespace {

using test::PatternBytes;

class BadInput : public test::SessionTest {
protected:
    // An archive holding `entry` under `name`.
    std::string Archive(const std::string& file, const std::vector<std::uint8_t>& entry,
                        std::string_view name = zip::kEntryName) {
        const std::string path = dir.file(file);
        test::WriteStoredArchive(path, entry, name);
        return path;
    }

    // A well-formed entry for the session's password with the given stored name.
    std::vector<std::uint8_t> Entry(const std::string& storedName, std::size_t payload = 100) {
        return test::Tvk1Entry(session.formats.tvk1Keys(), storedName, PatternBytes(payload),
                               ui.now());
    }

    // Decrypts and expects a bad-input line ending in `problem` and nothing written. A fault
    // found only at the end of the entry comes after the "Decrypting" line.
    void ExpectRefused(const std::string& archive, const std::string& problem,
                       bool afterDecrypting = false) {
        const auto before = dir.entries();
        ui.log.clear();
        EXPECT_EQ(DeCrypta(session, archive), FileOutcome::BadInput) << problem;
        std::vector<std::string> expected{"T: " + archive + " " + problem};
        if (afterDecrypting) {
            expected.insert(expected.begin(), "Decrypting " + archive);
        }
        EXPECT_EQ(LogWithoutTimes(), expected);
        EXPECT_EQ(dir.entries(), before);
    }
};

// Broken and hostile archives, one log line each and nothing written, are the vectors
// (VectorsTest.cpp, tests/data/vectors/EXPECTED); here is what a vector file cannot be.

TEST_F(BadInput, AMissingArchiveIsOneLogLineAndNoOutput) {
    ExpectRefused(dir.file("missing.tvk"), "cannot be read: No such file or directory");
}

// Several chunks are written before the CRC at the entry's end fails, and delete source is on:
// the output begun is thrown away and the archive stays.
TEST_F(BadInput, CrcMismatchLeavesNoOutput) {
    const std::string archive = Archive("flip.tvk", Entry("a.txt", 3 << 20));
    auto bytes = test::ReadBytes(archive);
    bytes[bytes.size() / 2] ^= 0x01;  // inside the stored payload
    test::WriteBytes(archive, bytes);
    session.options.DeleteSource = true;
    ExpectRefused(archive, "is a corrupt archive (CRC mismatch)", true);
}

TEST_F(BadInput, UnreadableSourcesAreLoggedNotFatal) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a named pipe in a folder";
#else
    const std::string fifo = dir.file("pipe.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(Crypta(session, fifo), FileOutcome::BadInput);
    EXPECT_EQ(LogWithoutTimes(), std::vector<std::string>{"T: " + fifo + " is not a regular file"});
    ExpectOnlyEntries({"pipe.txt"});
#endif
}

TEST_F(BadInput, AnOutputThatCannotBeCreatedIsFatalAndLeavesNothing) {
    const std::string src = MakeFile("a.txt", PatternBytes(10));
    session.options.DestinationFolder = dir.file("no such folder");
    EXPECT_EQ(Crypta(session, src), FileOutcome::Fatal);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Tarvok Beta version");
    EXPECT_NE(ui.messages[0].text.find("in procedura Crypta"), std::string::npos);
    ExpectOnlyEntries({"a.txt"});
}

}  // namespace
}  // namespace tarvok
