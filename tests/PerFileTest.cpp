/*
 * Drives per-file encryption (Crypta) and decryption (DeCrypta) on real files in the fixture's
 * temporary folder. Each test checks the outcome, the log lines without times, the messages shown,
 * and which folder entries remain. Source deletion and the result line that follows it wait until
 * FlushGroup commits the group, so some tests look at the folder both before and after a flush.
 * Aborts are made by setting session.AbortRequested from the UI's pump callback, or before the
 * call.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fileops/DecryptFile.h"
#include "fileops/EncryptFile.h"
#include "fileops/GroupCommit.h"
#include "formats/tvk1/FileHeader.h"
#include "formats/tvk1/KeyMaterial.h"
#include "formats/tvk1/KeyStream.h"
#include "formats/tvk2/Tvk2Header.h"
#include "formats/tvk2/Tvk2Keys.h"
#include "os/FileAttributes.h"
#include "support/Platform.h"
#include "support/SessionFixture.h"
#include "zip/ZipArchive.h"

namespace tarvok {

using namespace tvk1;
namespace {

using test::Exists;
using test::PatternBytes;
using test::ReadBytes;

// Fixture that adds a round trip on top of the shared session test, which provides session, ui,
// dir, MakeFile and the log helpers.
class PerFile : public test::SessionTest {
protected:
    // Encrypts then decrypts `name` and returns the decrypted bytes.
    std::vector<std::uint8_t> RoundTrip(const std::string& name,
                                        const std::vector<std::uint8_t>& data) {
        const std::string src = MakeFile(name, data);
        EXPECT_EQ(Crypta(session, src), FileOutcome::Encrypted);
        // The archive name drops the last four characters of the source name, so `name` needs a
        // four-character extension: "f1.bin" becomes "f1.tvk". With no destination folder set, the
        // output lands beside it as "[Decrypted]f1.bin".
        const std::string tvk = dir.file(name.substr(0, name.size() - 4) + ".tvk");
        EXPECT_EQ(DeCrypta(session, tvk), FileOutcome::Decrypted);
        return ReadBytes(dir.file("[Decrypted]" + name));
    }
};

// The passwords cover a short one, 82 ASCII bytes, and 255 two-byte characters (510 bytes), which
// separates a character limit from a byte limit. The sizes cover empty, one byte and an odd length
// past 3 MiB. The seed k runs from 1 to 9, so each file has its own name and contents.
TEST_F(PerFile, RoundTripsEveryPasswordLengthAndSize) {
    std::string longest;
    for (int i = 0; i < 255; ++i) {
        longest += "\xC3\xA8";  // 255 characters, 510 UTF-8 bytes
    }
    const std::string passwords[] = {"secret", std::string(82, 'p'), longest};
    const std::size_t sizes[] = {0, 1, 3 * (1 << 20) + 17};
    int k = 0;
    for (const auto& password : passwords) {
        UsePassword(password);
        for (const std::size_t n : sizes) {
            const auto data = PatternBytes(n, static_cast<std::uint32_t>(++k));
            const std::string name = "f" + std::to_string(k) + ".bin";
            EXPECT_EQ(RoundTrip(name, data), data) << name;
        }
    }
}

// The zip entry holds a 77-byte header followed by the 1000 payload bytes. The header records the
// source name. Deciphering the bytes after the header with the session's 1.0 key stream must give
// back the data, which also shows the payload is stored without further framing.
TEST_F(PerFile, EncryptionWritesTheFormatAndTheLogLines) {
    const auto data = PatternBytes(1000);
    const std::string src = MakeFile("a.txt", data);
    ASSERT_EQ(Crypta(session, src), FileOutcome::Encrypted);
    const std::string tvk = dir.file("a.tvk");
    EXPECT_EQ(LogWithoutTimes(), (std::vector<std::string>{"Encrypting " + src,
                                                           "T: " + src + " Encrypted in " + tvk}));
    ExpectOnlyEntries({"a.tvk", "a.txt"});

    auto opened = zip::EntryReader::open(tvk, zip::kEntryName);
    ASSERT_TRUE(opened.reader);
    std::vector<std::uint8_t> entry(opened.reader->size());
    ASSERT_EQ(opened.reader->read(entry.data(), entry.size()), 77 + 1000);
    const DecodedHeader h = DecodeHeader(entry);
    ASSERT_EQ(h.error, HeaderError::None);
    EXPECT_EQ(h.size, 77u);
    EXPECT_EQ(h.header.SourceName, "a.txt");
    std::vector<std::uint8_t> payload(entry.begin() + 77, entry.end());
    KeyStream(session.formats.tvk1Keys()).decipher(payload.data(), payload.size());
    EXPECT_EQ(payload, data);
}

// The archive is renamed before decryption, so the output name must come from the stored name
// "report.doc" and not from the archive's file name. The output folder is created first, and the
// log is cleared so only the decryption lines are compared.
TEST_F(PerFile, DecryptionLogsAndHonoursTheDestinationFolder) {
    const std::string src = MakeFile("report.doc", PatternBytes(10));
    ASSERT_EQ(Crypta(session, src), FileOutcome::Encrypted);
    std::filesystem::create_directory(test::PathOf(dir.file("out")));
    session.options.DestinationFolder = dir.file("out");
    ui.log.clear();
    const std::string tvk = dir.file("report.tvk");
    // Renaming the archive does not change what it decrypts to.
    std::filesystem::rename(test::PathOf(tvk), test::PathOf(dir.file("renamed.tvk")));
    ASSERT_EQ(DeCrypta(session, dir.file("renamed.tvk")), FileOutcome::Decrypted);
    const std::string out = dir.file(test::Native("out/[Decrypted]report.doc"));
    EXPECT_EQ(LogWithoutTimes(),
              (std::vector<std::string>{"Decrypting " + dir.file("renamed.tvk"),
                                        "T: " + dir.file("renamed.tvk") + " Decrypted in " + out}));
    EXPECT_EQ(ReadBytes(out), PatternBytes(10));
}

// Before the flush, both files exist and only "Encrypting" is logged. The flush reports nothing
// kept, logs the deletion, then the deferred result line. DeleteSource stays on, so decrypting and
// flushing removes the archive too, leaving only the output.
TEST_F(PerFile, DeleteSourceRemovesItOnlyAfterSuccess) {
    session.options.DeleteSource = true;
    const std::string src = MakeFile("doc.txt", PatternBytes(5000));
    ASSERT_EQ(Crypta(session, src), FileOutcome::Encrypted);
    // The source waits for its group's flush, then goes.
    ExpectOnlyEntries({"doc.txt", "doc.tvk"});
    // Its result line waits for the deletion's, and follows it.
    EXPECT_EQ(LogWithoutTimes(), std::vector<std::string>{"Encrypting " + src});
    EXPECT_EQ(FlushGroup(session).kept, 0u);
    EXPECT_EQ(LogWithoutTimes(),
              (std::vector<std::string>{"Encrypting " + src, src + " deleted as required",
                                        "T: " + src + " Encrypted in " + dir.file("doc.tvk")}));
    ExpectOnlyEntries({"doc.tvk"});
    ASSERT_EQ(DeCrypta(session, dir.file("doc.tvk")), FileOutcome::Decrypted);
    EXPECT_EQ(FlushGroup(session).kept, 0u);
    ExpectOnlyEntries({"[Decrypted]doc.txt"});
    EXPECT_EQ(ReadBytes(dir.file("[Decrypted]doc.txt")), PatternBytes(5000));
}

TEST_F(PerFile, AbortDuringThePayloadLeavesNoOutputAndKeepsTheSource) {
    session.options.DeleteSource = true;
    const auto data = PatternBytes(5 << 20);
    const std::string src = MakeFile("big.bin", data);
    // The pump callback receives a running count. Aborting at the second pump stops the run after
    // some payload has been handled.
    ui.onPump = [&](int n) {
        if (n == 2)
            session.AbortRequested = true;
    };
    // Even with DeleteSource on, an abort leaves no archive, no result line and the source
    // unchanged.
    ASSERT_EQ(Crypta(session, src), FileOutcome::Aborted);
    EXPECT_EQ(LogWithoutTimes(),
              (std::vector<std::string>{"Encrypting " + src, "Aborted Procedure"}))
        << "an aborted file is not logged as encrypted into an archive that does not exist";
    ExpectOnlyEntries({"big.bin"});
    EXPECT_EQ(ReadBytes(src), data);

    session.AbortRequested = false;
    ui.onPump = nullptr;
    ASSERT_EQ(Crypta(session, src), FileOutcome::Encrypted);
    // DeleteSource is still on, so this flush deletes big.bin. That is why only kept.tvk remains
    // once the aborted decryption has removed its partial output.
    FlushGroup(session);
    std::filesystem::rename(test::PathOf(dir.file("big.tvk")), test::PathOf(dir.file("kept.tvk")));
    ui.log.clear();
    ui.onPump = [&](int) { session.AbortRequested = true; };
    ASSERT_EQ(DeCrypta(session, dir.file("kept.tvk")), FileOutcome::Aborted);
    const std::string out = dir.file("[Decrypted]big.bin");
    EXPECT_EQ(LogWithoutTimes(), (std::vector<std::string>{"Decrypting " + dir.file("kept.tvk"),
                                                           "T: Aborted Procedure"}));
    EXPECT_FALSE(NameTaken(out));
    ExpectOnlyEntries({"kept.tvk"});
}

// With AbortRequested already set, every call ends as Aborted before any file is opened: an empty
// file, a small one and even a missing one. None of them reports the file as not found.
TEST_F(PerFile, AbortAlreadySetEndsEveryFileAsAborted) {
    const std::string empty = MakeFile("empty.txt", {});
    const std::string small = MakeFile("small.txt", PatternBytes(10));
    session.AbortRequested = true;
    EXPECT_EQ(Crypta(session, empty), FileOutcome::Aborted);
    EXPECT_EQ(Crypta(session, small), FileOutcome::Aborted);
    ExpectOnlyEntries({"empty.txt", "small.txt"});
    EXPECT_EQ(ui.log.back(), "Aborted Procedure");
    // Nothing is opened any more: after an abort, a long list ends at once.
    ui.log.clear();
    const std::string missing = dir.file("missing.txt");
    EXPECT_EQ(Crypta(session, missing), FileOutcome::Aborted);
    EXPECT_EQ(LogWithoutTimes(),
              (std::vector<std::string>{"Encrypting " + missing, "Aborted Procedure"}));
    ui.log.clear();
    EXPECT_EQ(DeCrypta(session, dir.file("missing.tvk")), FileOutcome::Aborted);
    EXPECT_EQ(LogWithoutTimes(), (std::vector<std::string>{"Decrypting " + dir.file("missing.tvk"),
                                                           "T: Aborted Procedure"}));
}

// The 1.0 name of 57 + 4 characters exceeds 60. The Tarvok 2 name of 241 + 4 bytes exceeds 244.
// The two-byte character is one 1.0 cannot store, and Tarvok 2 refuses the invisible format
// characters. Each refusal shows one message with the file's path and writes no log line. All the
// sources stay in place.
TEST_F(PerFile, NamesThatCannotBeStoredAreRefusedWithAMessage) {
    struct Case {
        ArchiveFormat format;
        std::string name;
        std::string message;
    } cases[] = {
        {ArchiveFormat::Tvk1, std::string(57, 'n') + ".txt",
         "File name length must be less then 60 characters. Please, rename your file"},
        {ArchiveFormat::Tvk1, "\xD0\x96.txt",
         "File name contains characters that cannot be stored. Please, rename your file"},
        // Tarvok 2 stores any script, up to its own limit.
        {ArchiveFormat::Tvk2, std::string(241, 'n') + ".txt",
         "File name length must be at most 244 bytes (UTF-8) in the Tarvok 2 format. Please, "
         "rename your file"},
        // "report\u202Etxt.exe" shows as "reportexe.txt": a false extension.
        {ArchiveFormat::Tvk2, "report\xE2\x80\xAEtxt.exe",
         "File name contains characters that cannot be stored. Please, rename your file"},
        {ArchiveFormat::Tvk2, "zero\xE2\x80\x8Bwidth.txt",
         "File name contains characters that cannot be stored. Please, rename your file"},
        // The rest of Unicode's invisible format characters: an Arabic letter mark, a deprecated
        // digit shape, an annotation anchor, a tag letter.
        {ArchiveFormat::Tvk2, "arabic\xD8\x9Cmark.txt",
         "File name contains characters that cannot be stored. Please, rename your file"},
        {ArchiveFormat::Tvk2, "digit\xE2\x81\xAEshape.txt",
         "File name contains characters that cannot be stored. Please, rename your file"},
        {ArchiveFormat::Tvk2, "anchor\xEF\xBF\xB9.txt",
         "File name contains characters that cannot be stored. Please, rename your file"},
        {ArchiveFormat::Tvk2, "tag\xF3\xA0\x81\x81.txt",
         "File name contains characters that cannot be stored. Please, rename your file"},
    };
    session.formats.tvk2Written() = {{1, tvk2::kMinMemoryKiB}, 16};
    std::vector<std::string> names;
    for (const auto& c : cases) {
        session.options.format = c.format;
        const std::string src = MakeFile(c.name, PatternBytes(3));
        names.push_back(c.name);
        ui.messages.clear();
        EXPECT_EQ(Crypta(session, src), FileOutcome::NameRefused) << c.name;
        ASSERT_EQ(ui.messages.size(), 1u);
        // The text as it stands, then the file, so that one of many files can be found.
        EXPECT_EQ(ui.messages[0].text, c.message + "\n" + src);
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
    }
    EXPECT_TRUE(ui.log.empty());
    ExpectOnlyEntries(names);
    // Exactly 60 characters is fine in 1.0, exactly 244 bytes in Tarvok 2.
    session.options.format = ArchiveFormat::Tvk1;
    EXPECT_EQ(Crypta(session, MakeFile(std::string(56, 'n') + ".txt", {})), FileOutcome::Encrypted);
    session.options.format = ArchiveFormat::Tvk2;
    session.formats.tvk2Keys().setPassword("secret");
    session.formats.tvk2Keys().startEncryptionRun();
    EXPECT_EQ(Crypta(session, MakeFile(std::string(240, 'n') + ".txt", {})),
              FileOutcome::Encrypted);
}

// An existing output ends the file as OutputExists with a single log line, and the file's contents
// stay unchanged. With OverwriteExisting set, the same call replaces the file with the decrypted
// bytes.
TEST_F(PerFile, ExistingDecryptedOutput) {
    const std::string src = MakeFile("x.txt", PatternBytes(100, 1));
    ASSERT_EQ(Crypta(session, src), FileOutcome::Encrypted);
    const std::string out = dir.file("[Decrypted]x.txt");
    test::WriteText(out, "older");
    ui.log.clear();
    EXPECT_EQ(DeCrypta(session, dir.file("x.tvk")), FileOutcome::OutputExists);
    EXPECT_EQ(ui.log,
              std::vector<std::string>{out + " already exists. Elaboration aborted as required"});
    EXPECT_EQ(test::ReadText(out), "older");

    session.options.OverwriteExisting = true;
    EXPECT_EQ(DeCrypta(session, dir.file("x.tvk")), FileOutcome::Decrypted);
    EXPECT_EQ(ReadBytes(out), PatternBytes(100, 1));
    ExpectOnlyEntries({"x.tvk", "x.txt", "[Decrypted]x.txt"});
}

// A second session encrypts with another password and keeps its source. The main session's
// decryption then fails, waiting 8 to 9 seconds on the fixture's clock. Its existing output stays
// untouched despite OverwriteExisting, and its archive is not deleted despite DeleteSource.
TEST_F(PerFile, WrongPasswordWritesNothingAndWaitsEightSeconds) {
    session.options.DeleteSource = true;
    session.options.OverwriteExisting = true;
    const std::string src = MakeFile("x.txt", PatternBytes(100));
    {
        Session other(ui);
        other.options = session.options;
        other.options.DeleteSource = false;
        other.formats.tvk1Keys().setPassword("another");
        ASSERT_EQ(Crypta(other, src), FileOutcome::Encrypted);
    }
    const std::string out = dir.file("[Decrypted]x.txt");
    test::WriteText(out, "keep me");
    ui.log.clear();
    const auto before = ui.clock;
    EXPECT_EQ(DeCrypta(session, dir.file("x.tvk")), FileOutcome::WrongPassword);
    EXPECT_GE(ui.clock - before, std::chrono::seconds(8));
    EXPECT_LT(ui.clock - before, std::chrono::seconds(9));
    EXPECT_EQ(LogWithoutTimes(),
              (std::vector<std::string>{"Decrypting " + dir.file("x.tvk"), "T: Wrong Password"}));
    EXPECT_EQ(test::ReadText(out), "keep me");
    ExpectOnlyEntries({"x.tvk", "x.txt", "[Decrypted]x.txt"});
}

}  // namespace
}  // namespace tarvok
