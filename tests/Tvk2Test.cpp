// Tarvok 2 through the per-file operations and the batch runs: round trips, the one key
// derivation per run, the password rules of each run, and the project's own vectors
// (tests/data/vectors2, written by tarvok_make_vectors2 with t = 1, m = 8192).

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstring>

#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/WriteBehind.h"
#include "fileops/DecryptFile.h"
#include "fileops/EncryptFile.h"
#include "formats/tvk2/Tvk2Format.h"
#include "formats/tvk2/Tvk2Header.h"
#include "formats/tvk2/Tvk2Keys.h"
#include "os/FileIdentity.h"
#include "os/FileIo.h"
#include "runs/BatchRun.h"
#include "support/Platform.h"
#include "support/SessionFixture.h"

namespace tarvok {
namespace {

using test::OutcomeName;
using test::PatternBytes;
using test::ReadBytes;

const std::string kVectors = std::string(TARVOK_TEST_DATA) + "/vectors2";
constexpr tvk2::WriteParameters kTestParameters{{1, tvk2::kMinMemoryKiB}, 16};
constexpr std::size_t kChunk = std::size_t{1} << 16;

class Tvk2 : public test::SessionTest {
protected:
    Tvk2() {
        session.formats.tvk2Written() = kTestParameters;
        session.options.format = ArchiveFormat::Tvk2;
    }
    RunSummary EnCrypt(const std::string& password = "secret") {
        session.options.Password = password;
        return tarvok::Run(session, list, RunKind::Encrypt);
    }
    RunSummary DeCrypt(const std::string& password = "secret") {
        session.options.Password = password;
        return tarvok::Run(session, list, RunKind::Decrypt);
    }
    std::size_t Derivations() const { return session.formats.tvk2Keys().derivations(); }

    FileList list;
};

TEST_F(Tvk2, RoundTripsEverySizeAroundTheChunksWithOneDerivationPerRun) {
    // Stream = 2 + name (8 bytes, as "f0ab.bin") + 8 + bytes: sizes that end the stream with a
    // chunk, one byte past it, and inside one; and one whose chunks are written on a second thread.
    constexpr std::size_t kStart = 2 + 8 + 8;
    const std::vector<std::size_t> sizes = {0,
                                            1,
                                            kChunk - kStart,
                                            kChunk - kStart + 1,
                                            3 * kChunk - kStart,
                                            3 * kChunk + 7,
                                            kWriteBehindFrom + 7};
    // Times below the microsecond, in the 100 ns steps that Windows keeps.
    constexpr std::int64_t kModified = 1234567890123456700;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "f" + std::to_string(i) + "ab.bin";
        const std::string path = MakeFile(name, PatternBytes(sizes[i], static_cast<int>(i)));
        ASSERT_TRUE(test::SetModifiedNs(path, kModified + 100 * static_cast<std::int64_t>(i)));
        list.add(path);
        names.push_back(name);
    }
    const std::size_t before = Derivations();
    EXPECT_EQ(EnCrypt().succeeded, sizes.size());
    EXPECT_EQ(Derivations(), before + 1) << "one derivation for the whole run";

    for (const auto& name : names) {
        list.add(dir.file(name + ".tvk"));  // Tarvok 2 keeps the whole name
    }
    EXPECT_EQ(DeCrypt().succeeded, sizes.size());
    EXPECT_EQ(Derivations(), before + 2) << "files of one run share their salt";
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string out = dir.file("[Decrypted]" + names[i]);
        EXPECT_EQ(ReadBytes(out), PatternBytes(sizes[i], static_cast<int>(i))) << names[i];
        EXPECT_EQ(FileIdentity::of(out)->modifiedNs,
                  kModified + 100 * static_cast<std::int64_t>(i));
    }
}

// A modification time past 2262 does not fit in 64-bit nanoseconds: it is kept as the latest
// time that does, never wrapped round into the past.
TEST_F(Tvk2, AModificationTimePastTheRangeIsClampedToIt) {
    constexpr std::int64_t k2400 = 13569465600;  // 2400-01-01 00:00:00 UTC
    constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
    const std::string path = MakeFile("future.txt", PatternBytes(10));
    if (!test::SetModifiedSeconds(path, k2400)) {
        GTEST_SKIP() << "the file system cannot keep a date in 2400";
    }
    EXPECT_EQ(FileIdentity::of(path)->modifiedNs, kLatest);
    list.add(path);
    ASSERT_EQ(EnCrypt().succeeded, 1u);
    list.add(dir.file("future.txt.tvk"));
    ASSERT_EQ(DeCrypt().succeeded, 1u);
    // Whole seconds survive every file system; the year is what matters.
    const std::int64_t out = FileIdentity::of(dir.file("[Decrypted]future.txt"))->modifiedNs;
    EXPECT_EQ(out / 1000000000, kLatest / 1000000000);
}

// A stream of several MiB is written on threads of the pipeline, encrypting (a writer behind
// the sealing) and decrypting (the workers that opened the chunks): a write refused there (by
// the file size limit, as by a full disk) fails the file with the system's reason and leaves
// nothing, whether an early chunk or the last one is refused.
TEST_F(Tvk2, AWriteRefusedBehindTheSealingFailsTheFileAndLeavesNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a file size limit (RLIMIT_FSIZE) stands in for a full disk";
#else
    const auto bytes = PatternBytes(kWriteBehindFrom + 5 * kChunk);
    const std::string source = MakeFile("big.bin", bytes);
    list.add(source);
    ASSERT_EQ(EnCrypt().succeeded, 1u);
    ASSERT_EQ(std::rename(dir.file("big.bin.tvk").c_str(), dir.file("kept.tvk").c_str()), 0);
    const std::string kept = dir.file("kept.tvk");
    const auto keptBytes = ReadBytes(kept);
    session.formats.tvk2Keys().setPassword("secret");
    struct Case {
        bool encrypting;
        rlim_t limit;
    };
    for (const Case c : {Case{true, rlim_t{2} << 20}, Case{true, bytes.size()},
                         Case{false, rlim_t{2} << 20}, Case{false, bytes.size() - 1}}) {
        SCOPED_TRACE(std::string(c.encrypting ? "encrypt " : "decrypt ") + std::to_string(c.limit));
        const rlim_t limit = c.limit;
        list.clear();
        list.add(c.encrypting ? source : kept);
        ui.log.clear();
        ui.messages.clear();
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = std::min(limit, old.rlim_max);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const RunSummary r = c.encrypting ? EnCrypt() : DeCrypt();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(r.succeeded, 0u);
        ASSERT_EQ(ui.messages.size(), 1u) << ::testing::PrintToString(LogWithoutTimes());
        EXPECT_NE(ui.messages[0].text.find(std::strerror(EFBIG)), std::string::npos)
            << ui.messages[0].text;
        ExpectOnlyEntries({"big.bin", "kept.tvk"});
        EXPECT_EQ(ReadBytes(source), bytes);
        EXPECT_EQ(ReadBytes(kept), keptBytes);
    }
#endif
}

TEST_F(Tvk2, EachEncryptionRunHasItsOwnSaltAndEachRunForgetsItsKeys) {
    list.add(MakeFile("a.doc", PatternBytes(10)));
    EnCrypt();
    const auto first = ReadBytes(dir.file("a.doc.tvk"));
    session.options.OverwriteExisting = true;
    list.add(dir.file("a.doc"));
    EnCrypt();
    const auto second = ReadBytes(dir.file("a.doc.tvk"));
    const auto salt = [](const std::vector<std::uint8_t>& f) {
        return std::vector<std::uint8_t>(f.begin() + tvk2::kSaltAt,
                                         f.begin() + tvk2::kSaltAt + tvk2::kSaltBytes);
    };
    EXPECT_NE(salt(first), salt(second));

    const std::size_t before = Derivations();
    for (int run = 0; run < 2; ++run) {
        list.add(dir.file("a.doc.tvk"));
        session.options.OverwriteExisting = true;
        EXPECT_EQ(DeCrypt().succeeded, 1u);
    }
    EXPECT_EQ(Derivations(), before + 2) << "a run must not reuse the keys of the one before";
}

TEST_F(Tvk2, AnyScriptForPasswordsAndNamesThatOneZeroCannotHold) {
    const std::string name = "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt";
    const std::string password = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";  // 6 letters
    list.add(MakeFile(name, PatternBytes(100)));
    ASSERT_EQ(EnCrypt(password).succeeded, 1u);
    list.add(dir.file(name + ".tvk"));
    EXPECT_EQ(DeCrypt(password + "x").failed, 1u);
    EXPECT_NE(LogWithoutTimes().at(LogWithoutTimes().size() - 2).find("Wrong Password"),
              std::string::npos);
    ExpectOnlyEntries({name, name + ".tvk"});
    list.add(dir.file(name + ".tvk"));
    EXPECT_EQ(DeCrypt(password).succeeded, 1u);
    EXPECT_EQ(ReadBytes(dir.file("[Decrypted]" + name)), PatternBytes(100));
}

TEST_F(Tvk2, PasswordRulesOfEachRun) {
    const std::string cyrillic = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";
    // Writing 1.0 keeps the code page's rule, and refuses before any file is touched.
    session.options.format = ArchiveFormat::Tvk1;
    list.add(MakeFile("a.doc", PatternBytes(10)));
    EXPECT_EQ(EnCrypt(cyrillic).failed, 1u);
    ASSERT_EQ(ui.messages.size(), 1u);
    ExpectOnlyEntries({"a.doc"});

    // A 1.0 file and a password outside the code page: a wrong password, nothing written.
    ASSERT_EQ(EnCrypt("secret").succeeded, 1u);
    list.add(dir.file("a.tvk"));
    const RunSummary r = DeCrypt(cyrillic);
    EXPECT_EQ(r.failed, 1u);
    EXPECT_EQ(ui.messages.size(), 1u) << "not refused up front";
    EXPECT_NE(LogWithoutTimes().at(LogWithoutTimes().size() - 2).find("Wrong Password"),
              std::string::npos);
    ExpectOnlyEntries({"a.doc", "a.tvk"});

    // Too short in code points, though long in bytes; and text that is not UTF-8.
    for (const std::string& bad :
         {std::string("\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB"), std::string("secret\xFF")}) {
        list.add(dir.file("a.tvk"));
        ui.messages.clear();
        EXPECT_EQ(DeCrypt(bad).failed, 1u);
        EXPECT_EQ(ui.messages.size(), 1u) << "refused up front";
    }
}

TEST_F(Tvk2, WrongPasswordWritesNothingAndKeepsAnExistingOutput) {
    list.add(MakeFile("a.doc", PatternBytes(10)));
    ASSERT_EQ(EnCrypt().succeeded, 1u);
    const std::string existing = MakeFile("[Decrypted]a.doc", PatternBytes(3, 9));
    session.options.OverwriteExisting = true;
    EXPECT_EQ(DeCrypta(session, dir.file("a.doc.tvk")), FileOutcome::WrongPassword);
    EXPECT_EQ(ReadBytes(existing), PatternBytes(3, 9));
    ExpectOnlyEntries({"a.doc", "a.doc.tvk", "[Decrypted]a.doc"});
}

// Each format keeps the one wrong-password contract: no reader, and the stored name only where
// the format keeps it readable without the key (the 1.0 header does; Tarvok 2 seals it).
TEST_F(Tvk2, EveryFormatOpensAWrongPasswordWithoutAReader) {
    const struct {
        ArchiveFormat format;
        const char* file;
        std::optional<std::string> nameWithoutKey;
    } cases[] = {{ArchiveFormat::Tvk1, "a.tvk", "a.doc"}, {ArchiveFormat::Tvk2, "a.doc.tvk", {}}};
    MakeFile("a.doc", PatternBytes(10));
    for (const auto& c : cases) {
        SCOPED_TRACE(WritableFormatOf(c.format).title);
        session.options.format = c.format;
        list.add(dir.file("a.doc"));
        ASSERT_EQ(EnCrypt().succeeded, 1u);
        RunPassword wrong = "wrong password";
        ASSERT_EQ(session.formats.beginRun(wrong, RunKind::Decrypt, c.format),
                  PasswordProblem::None);
        int err = 0;
        const int fd = OpenForReading(dir.file(c.file), &err);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(Formats::writtenIn(fd), c.format);
        const FileOpenedForReading opened =
            session.formats.openDescriptor(fd, [](std::uint64_t) {}, {});
        session.formats.endRun();
        EXPECT_EQ(opened.payload.verdict, OpenVerdict::WrongPassword);
        EXPECT_EQ(opened.payload.reader, nullptr);
        EXPECT_EQ(opened.payload.storedName(), c.nameWithoutKey);
    }
}

// Every derivation is announced to the view, and a front end that keeps answering (the window)
// is pumped while it runs; one that does not (the command line) keeps it on its own thread.
TEST_F(Tvk2, EachKeyDerivationIsShownAndPumpsTheFrontEndsThatKeepAnswering) {
    for (const bool offThread : {true, false}) {
        SCOPED_TRACE(offThread ? "off the run's thread" : "on the run's thread");
        ui.offThread = offThread;
        ui.events.clear();
        const std::string source = MakeFile("a.doc", PatternBytes(3000));
        list.add(source);
        bool deriving = false;
        int pumpsWhileDeriving = 0;
        ui.onViewEvent = [&](ViewEvent e) {
            deriving = e == ViewEvent::DerivingKey || (deriving && e != ViewEvent::KeyDerived);
        };
        ui.onPump = [&](int) { pumpsWhileDeriving += deriving ? 1 : 0; };
        ASSERT_EQ(EnCrypt().succeeded, 1u);
        std::remove(source.c_str());
        list.add(dir.file("a.doc.tvk"));
        ASSERT_EQ(DeCrypt().succeeded, 1u);
        EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), ViewEvent::DerivingKey), 2);
        EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), ViewEvent::KeyDerived), 2);
        EXPECT_EQ(pumpsWhileDeriving >= 2, offThread) << pumpsWhileDeriving;
        EXPECT_EQ(ReadBytes(dir.file("[Decrypted]a.doc")), PatternBytes(3000));
        std::remove(dir.file("a.doc.tvk").c_str());
        std::remove(dir.file("[Decrypted]a.doc").c_str());
    }
}

// The stop button pressed while the key is derived ends the file as soon as the derivation
// returns: nothing read past it, nothing written, no wait after a wrong password (the log says
// no "Wrong Password").
TEST_F(Tvk2, AbortDuringTheKeyDerivationEndsTheFileAsSoonAsItReturns) {
    const std::vector<std::uint8_t> bytes = PatternBytes(kWriteBehindFrom + 7);
    list.add(MakeFile("a.doc", bytes));
    ASSERT_EQ(EnCrypt().succeeded, 1u);
    ASSERT_EQ(std::remove(dir.file("a.doc").c_str()), 0);
    const std::string source = MakeFile("b.doc", bytes);
    struct Case {
        const char* name;
        bool encrypting;
        const char* password;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"encrypt", true, "secret", {"Encrypting " + source, "Aborted Procedure"}},
        {"decrypt",
         false,
         "secret",
         {"Decrypting " + dir.file("a.doc.tvk"), "T: Aborted Procedure"}},
        {"wrong password",
         false,
         "another",
         {"Decrypting " + dir.file("a.doc.tvk"), "T: Aborted Procedure"}},
    };
    ui.offThread = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pumpsAtTheEnd = -1;
        int pumpsAtTheAbortLine = -2;
        ui.onViewEvent = [&](ViewEvent e) {
            if (e == ViewEvent::KeyDerived) {
                pumpsAtTheEnd = ui.pumps;
            }
        };
        ui.onLog = [&](const std::string& entry) {
            if (entry.ends_with("Aborted Procedure")) {
                pumpsAtTheAbortLine = ui.pumps;
            }
        };
        ui.onPump = [&](int) {
            if (!ui.events.empty() && ui.events.back() == ViewEvent::DerivingKey) {
                session.AbortRequested = true;
            }
        };
        ui.log.clear();
        list.add(c.encrypting ? source : dir.file("a.doc.tvk"));
        const RunSummary run = c.encrypting ? EnCrypt(c.password) : DeCrypt(c.password);
        EXPECT_TRUE(run.aborted) << (ui.messages.empty() ? "" : ui.messages.back().text);
        EXPECT_EQ(pumpsAtTheAbortLine, pumpsAtTheEnd) << "pumped again after the derivation";
        const std::vector<std::string> log = LogWithoutTimes();
        ASSERT_GE(log.size(), 2 + c.lines.size());
        EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 1 + c.lines.size()),
                  c.lines);
        ExpectOnlyEntries({"a.doc.tvk", "b.doc"});
        EXPECT_EQ(ReadBytes(source), bytes);
        list.clear();
    }
}

// A header that asks for more than Tarvok writes is read where the run derives such keys, and
// said so in the log before its derivation starts; the words, whole. (Skipped by default: the
// vector costly-passes.tvk.)
TEST_F(Tvk2, AKeyDerivationCostlierThanTarvokWritesIsLoggedBeforeItStarts) {
    session.costlyKeys = CostlyKeys::Derive;
    session.formats.tvk2Written() = {{tvk2::kWrittenIterations + 1, tvk2::kMinMemoryKiB}, 16};
    list.add(MakeFile("a.doc", PatternBytes(10)));
    ASSERT_EQ(EnCrypt().succeeded, 1u);
    ASSERT_EQ(std::remove(dir.file("a.doc").c_str()), 0);
    std::vector<std::string> logAtDerivation;
    ui.onViewEvent = [&](ViewEvent e) {
        if (e == ViewEvent::DerivingKey) {
            logAtDerivation = ui.log;
        }
    };
    ui.log.clear();
    list.add(dir.file("a.doc.tvk"));
    ASSERT_EQ(DeCrypt().succeeded, 1u);
    const std::string notice = dir.file("a.doc.tvk") +
                               " asks for a key derivation of 8 MiB and 4 passes, more than Tarvok "
                               "writes (256 MiB, 3 passes)";
    EXPECT_NE(std::find(logAtDerivation.begin(), logAtDerivation.end(), notice),
              logAtDerivation.end());

    struct Cost {
        tvk2::KdfCost cost;
        const char* words;
    };
    const std::vector<Cost> costs = {
        {{3, 262144}, ""},
        {{1, 8192}, ""},
        {{4, 262144}, "of 256 MiB and 4 passes"},
        {{1, 262145}, "of 262145 KiB and 1 pass"},
        {{16, 2097152}, "of 2048 MiB and 16 passes"},
    };
    for (const Cost& c : costs) {
        const std::string words = tvk2::CostBeyondWritten(c.cost);
        EXPECT_EQ(words.empty() ? "" : words,
                  *c.words == 0 ? std::string()
                                : "asks for a key derivation " + std::string(c.words) +
                                      ", more than Tarvok writes (256 MiB, 3 passes)");
    }
}

// A chunk is handed out only once it has opened, whatever the caller's buffer: smaller than a
// chunk (through the reader's own buffer) or large enough for a whole one (opened straight into
// it, where a chunk that fails leaves none of its deciphered bytes).
TEST(Tvk2Reader, ChunksComeWholeOrInPiecesAndOneThatFailsLeavesNothingInTheBuffer) {
    tvk2::KeyCache keys;
    keys.setPassword("vector password");
    Tvk2Format format(keys, kTestParameters);
    const auto open = [&](const std::string& vector) {
        OpenedPayload opened = format.open(kVectors + "/" + vector, [](std::uint64_t) {});
        EXPECT_EQ(opened.verdict, OpenVerdict::Ready);
        return std::move(opened.reader);
    };
    const auto plain = ReadBytes(kVectors + "/good-three-chunks.tvk.plain");
    for (const std::size_t cap : {std::size_t{1}, std::size_t{1000}, kChunk, 3 * kChunk}) {
        SCOPED_TRACE(cap);
        const auto reader = open("good-three-chunks.tvk");
        ASSERT_TRUE(reader);
        std::vector<std::uint8_t> got;
        std::vector<std::uint8_t> buf(cap);
        std::int64_t n = 0;
        while ((n = reader->read(buf.data(), cap)) > 0) {
            got.insert(got.end(), buf.begin(), buf.begin() + n);
        }
        EXPECT_EQ(n, 0);
        EXPECT_EQ(got, plain);
    }

    // Chunk 1 has a flipped ciphertext bit: what it deciphers to is not left in the buffer.
    const auto reader = open("flip-ciphertext.tvk");
    ASSERT_TRUE(reader);
    std::vector<std::uint8_t> buf(kChunk);
    const std::int64_t first = reader->read(buf.data(), kChunk);
    ASSERT_GT(first, 0);
    EXPECT_EQ(reader->read(buf.data(), kChunk), -1);
    EXPECT_EQ(reader->problem(), "is a corrupt Tarvok 2 file (chunk 1 does not open)");
    const auto chunk1 = plain.begin() + first;
    std::size_t same = 0;
    for (std::size_t i = 0; i < kChunk; ++i) {
        same += buf[i] == chunk1[static_cast<std::ptrdiff_t>(i)] ? 1 : 0;
    }
    EXPECT_LT(same, kChunk / 16) << "bytes of the failed chunk left in the caller's buffer";
}

// A payload large enough to be read ahead, its chunks opened two at once by workers: the first
// chunk that does not open (changed, swapped, cut, or the last one dropped) fails the file with
// its number as chunks read one by one do, and nothing is left. Through the reader, every byte
// before that chunk comes out and none of it or after it; bytes appended once the file is open
// are found after its last chunk.
TEST_F(Tvk2, ALargePayloadReadAheadStopsAtItsFirstBadChunkAndReleasesNothingOfIt) {
    const auto bytes = PatternBytes(kWriteBehindFrom + 7);
    list.add(MakeFile("big.bin", bytes));
    ASSERT_EQ(EnCrypt().succeeded, 1u);
    const auto good = ReadBytes(dir.file("big.bin.tvk"));
    constexpr std::size_t kSealed = kChunk + tvk2::kTagBytes;
    const std::size_t chunks = (good.size() - tvk2::kHeaderBytes + kSealed - 1) / kSealed;
    ASSERT_GT(chunks, 64u);
    const auto at = [](std::size_t chunk) { return tvk2::kHeaderBytes + chunk * kSealed; };
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::size_t badChunk;
    };
    const std::vector<Case> cases = {
        {"flipped", [&](Bytes& f) { f[at(40) + 5] ^= 1; }, 40},
        {"swapped",
         [&](Bytes& f) {
             std::swap_ranges(f.begin() + static_cast<std::ptrdiff_t>(at(10)),
                              f.begin() + static_cast<std::ptrdiff_t>(at(11)),
                              f.begin() + static_cast<std::ptrdiff_t>(at(11)));
         },
         10},
        {"cut inside a chunk", [&](Bytes& f) { f.resize(at(50) + 100); }, 50},
        {"last chunk dropped", [&](Bytes& f) { f.resize(at(chunks - 1)); }, chunks - 2},
    };
    session.formats.tvk2Keys().setPassword("secret");
    tvk2::KeyCache keys;
    keys.setPassword("secret");
    Tvk2Format format(keys, kTestParameters);
    const std::size_t streamStart = 2 + std::string("big.bin").size() + 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        c.damage(damaged);
        const std::string file = dir.file("damaged.tvk");
        test::WriteBytes(file, damaged);
        const std::string problem =
            "is a corrupt Tarvok 2 file (chunk " + std::to_string(c.badChunk) + " does not open)";

        ui.log.clear();
        EXPECT_EQ(OutcomeName(DeCrypta(session, file)), std::string("BadInput"));
        EXPECT_EQ(LogWithoutTimes().back(), "T: " + file + " " + problem);
        ExpectOnlyEntries({"big.bin", "big.bin.tvk", "damaged.tvk"});

        OpenedPayload opened = format.open(file, [](std::uint64_t) {});
        ASSERT_EQ(opened.verdict, OpenVerdict::Ready);
        Bytes got;
        Bytes buf(kChunk);
        std::int64_t n = 0;
        while ((n = opened.reader->read(buf.data(), buf.size())) > 0) {
            got.insert(got.end(), buf.begin(), buf.begin() + n);
        }
        EXPECT_EQ(n, -1);
        EXPECT_EQ(opened.reader->problem(), problem);
        ASSERT_EQ(got.size(), c.badChunk * kChunk - streamStart) << "bytes of a bad chunk came out";
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin()));

        // The same when the reader's workers write the chunks themselves.
        opened = format.open(file, [](std::uint64_t) {});
        ASSERT_EQ(opened.verdict, OpenVerdict::Ready);
        Bytes sunk;
        if (!opened.reader->writeThrough([&](const std::uint8_t* d, std::size_t k, int*) {
                sunk.insert(sunk.end(), d, d + k);
                return true;
            })) {
            // Cut below the size read ahead: read on the calling thread, as above.
            EXPECT_LT(damaged.size(), kWriteBehindFrom);
            continue;
        }
        int err = 0;
        std::uint64_t counted = 0;
        while ((n = opened.reader->written(&err)) > 0) {
            counted += static_cast<std::uint64_t>(n);
        }
        opened.reader->stopWriting();
        EXPECT_EQ(n, -1);
        EXPECT_EQ(opened.reader->problem(), problem);
        EXPECT_EQ(sunk, got) << "written through the sink: not the bytes before the bad chunk";
        EXPECT_EQ(counted, got.size());
    }

    const std::string grown = dir.file("grown.tvk");
    test::WriteBytes(grown, good);
    OpenedPayload opened = format.open(grown, [](std::uint64_t) {});
    ASSERT_EQ(opened.verdict, OpenVerdict::Ready);
    std::ofstream(test::PathOf(grown), std::ios::binary | std::ios::app) << 'x';
    std::vector<std::uint8_t> buf(kChunk);
    std::int64_t n = 0;
    std::uint64_t total = 0;
    while ((n = opened.reader->read(buf.data(), buf.size())) > 0) {
        total += static_cast<std::uint64_t>(n);
    }
    EXPECT_EQ(n, -1);
    EXPECT_EQ(total, bytes.size()) << "every chunk opened";
    EXPECT_EQ(opened.reader->problem(), "is a corrupt Tarvok 2 file (bytes follow its last chunk)");
}

// The stop button in the middle of a large payload ends the file within the chunk in hand,
// encrypting (chunks sealed by workers behind the reading) and decrypting (chunks opened by
// workers ahead of the writing): nothing is read or pumped after it, nothing is left.
TEST_F(Tvk2, AnAbortInTheMiddleOfALargePayloadEndsItWithinItsChunk) {
    const auto bytes = PatternBytes(kWriteBehindFrom + 5 * kChunk);
    const std::string source = MakeFile("big.bin", bytes);
    list.add(source);
    ASSERT_EQ(EnCrypt().succeeded, 1u);
    ASSERT_EQ(std::rename(dir.file("big.bin.tvk").c_str(), dir.file("kept.tvk").c_str()), 0);
    session.formats.tvk2Keys().setPassword("secret");
    for (const bool encrypting : {true, false}) {
        SCOPED_TRACE(encrypting ? "encrypt" : "decrypt");
        const int pumpsAtTheAbort = ui.pumps + 3;
        ui.onPump = [&](int n) {
            if (n == pumpsAtTheAbort) {
                session.AbortRequested = true;
            }
        };
        const FileOutcome outcome =
            encrypting ? Crypta(session, source) : DeCrypta(session, dir.file("kept.tvk"));
        EXPECT_EQ(outcome, FileOutcome::Aborted);
        EXPECT_EQ(ui.pumps, pumpsAtTheAbort) << "pumped again after the abort";
        ExpectOnlyEntries({"big.bin", "kept.tvk"});
        session.AbortRequested = false;
        ui.onPump = nullptr;
    }
    EXPECT_EQ(ReadBytes(source), bytes);
}

// The master key with keyfiles: another one than the password's alone, the same whatever the
// keyfiles' order, another one for other keyfiles even under a salt whose key is cached.
TEST(Tvk2Keyfiles, TheMasterKeyNeedsEveryKeyfileButNotTheirOrder) {
    tvk2::KeyCache keys;
    keys.setPassword("secret");
    const tvk2::Salt salt{};
    const tvk2::KdfCost cost{1, tvk2::kMinMemoryKiB};
    const auto digest = [](std::uint8_t fill) {
        tvk2::Key key;
        std::fill(key.bytes.begin(), key.bytes.end(), fill);
        return key;
    };
    const auto masterWith = [&](std::vector<tvk2::Key> digests) {
        keys.setKeyfiles(std::move(digests));
        const tvk2::Key* master = keys.masterFor(salt, cost, true);
        return std::vector<std::uint8_t>(master->bytes.begin(), master->bytes.end());
    };
    const tvk2::Key* alone = keys.masterFor(salt, cost);
    const std::vector<std::uint8_t> passwordOnly(alone->bytes.begin(), alone->bytes.end());
    const auto ab = masterWith({digest(1), digest(2)});
    EXPECT_NE(ab, passwordOnly);
    EXPECT_EQ(masterWith({digest(2), digest(1)}), ab);
    EXPECT_NE(masterWith({digest(1)}), ab);
    EXPECT_NE(masterWith({digest(1), digest(3)}), ab);
    EXPECT_EQ(keys.derivations(), 1U) << "keyfiles cost no second derivation";
}

// The vectors, each with the outcome EXPECTED gives it, one log line on failure, and nothing
// written: not the output, not a temporary.
struct Vector {
    std::string file;
    std::string outcome;
    std::string text;
    std::string why;
};

void PrintTo(const Vector& v, std::ostream* os) {
    *os << v.file;
}

std::vector<Vector> LoadVectors() {
    std::vector<Vector> out;
    std::ifstream in(kVectors + "/EXPECTED");
    std::string line;
    std::string comment;
    while (std::getline(in, line)) {
        if (line.starts_with("#")) {
            comment = line.substr(1);
            continue;
        }
        const auto a = line.find(' ');
        const auto b = line.find(' ', a + 1);
        out.push_back(
            {line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1), comment});
    }
    return out;
}

class Tvk2Vectors : public test::SessionTest, public ::testing::WithParamInterface<Vector> {
protected:
    Tvk2Vectors() { UsePassword("vector password"); }
};

TEST_P(Tvk2Vectors, OutcomeAndNothingLeftBehind) {
    const Vector& v = GetParam();
    EXPECT_FALSE(v.why.empty());
    const std::string file = dir.file(v.file);
    test::WriteBytes(file, ReadBytes(kVectors + "/" + v.file));
    session.formats.tvk2Keys().setPassword("vector password");
    const std::size_t before = session.formats.tvk2Keys().derivations();

    EXPECT_EQ(OutcomeName(DeCrypta(session, file)), v.outcome) << v.why;
    if (v.outcome == "Decrypted") {
        EXPECT_EQ(ReadBytes(dir.file(v.text)), ReadBytes(kVectors + "/" + v.file + ".plain"));
        ExpectOnlyEntries({v.file, v.text});
        return;
    }
    ExpectOnlyEntries({v.file});
    if (v.outcome == "BadInput" || v.outcome == "Skipped") {
        EXPECT_EQ(LogWithoutTimes().back(), "T: " + file + " " + v.text);
        const bool refusedByHeader =
            v.text.find("chunk") == std::string::npos && v.text.find("unsafe") == std::string::npos;
        if (refusedByHeader) {
            EXPECT_EQ(session.formats.tvk2Keys().derivations(), before)
                << "no key derivation for it";
        }
    }
}

std::string TestNameOf(std::string text) {
    for (char& c : text) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(Files, Tvk2Vectors, ::testing::ValuesIn(LoadVectors()),
                         [](const auto& p) { return TestNameOf(p.param.file); });

// The vectors of files that need keyfiles (KEYFILES): each read with the keyfiles its line gives.
struct KeyfileVector {
    Vector vector;
    std::vector<std::string> keyfiles;
};

void PrintTo(const KeyfileVector& v, std::ostream* os) {
    *os << v.vector.file << " with " << v.keyfiles.size() << " keyfiles";
}

std::vector<std::string> KeyfilesGiven(const std::string& given) {
    std::vector<std::string> paths;
    std::size_t from = 0;
    while (given != "-" && from <= given.size()) {
        const std::size_t comma = std::min(given.find(',', from), given.size());
        paths.push_back(kVectors + "/" + given.substr(from, comma - from));
        from = comma + 1;
    }
    return paths;
}

std::vector<KeyfileVector> LoadKeyfileVectors() {
    std::vector<KeyfileVector> out;
    std::ifstream in(kVectors + "/KEYFILES");
    std::string line;
    std::string comment;
    while (std::getline(in, line)) {
        if (line.starts_with("#")) {
            comment = line.substr(1);
            continue;
        }
        const auto a = line.find(' ');
        const auto b = line.find(' ', a + 1);
        const auto c = line.find(' ', b + 1);
        out.push_back(
            {{line.substr(0, a), line.substr(b + 1, c - b - 1), line.substr(c + 1), comment},
             KeyfilesGiven(line.substr(a + 1, b - a - 1))});
    }
    return out;
}

class Tvk2KeyfileVectors : public test::SessionTest,
                           public ::testing::WithParamInterface<KeyfileVector> {};

TEST_P(Tvk2KeyfileVectors, OutcomeAndNothingLeftBehind) {
    const Vector& v = GetParam().vector;
    const std::string file = dir.file(v.file);
    test::WriteBytes(file, ReadBytes(kVectors + "/" + v.file));
    session.formats.tvk2Keys().setPassword("vector password");
    ASSERT_EQ(
        session.formats.takeKeyfiles(GetParam().keyfiles, RunKind::Decrypt, ArchiveFormat::Tvk2),
        "");

    EXPECT_EQ(OutcomeName(DeCrypta(session, file)), v.outcome) << v.why;
    if (v.outcome == "Decrypted") {
        EXPECT_EQ(ReadBytes(dir.file(v.text)), ReadBytes(kVectors + "/" + v.file + ".plain"));
        ExpectOnlyEntries({v.file, v.text});
        return;
    }
    ExpectOnlyEntries({v.file});
    const std::string said = v.outcome == "BadInput" ? file + " " + v.text : v.text;
    EXPECT_EQ(LogWithoutTimes().back(), "T: " + said) << v.why;
}

INSTANTIATE_TEST_SUITE_P(Files, Tvk2KeyfileVectors, ::testing::ValuesIn(LoadKeyfileVectors()),
                         [](const auto& p) {
                             return TestNameOf(p.param.vector.file + "_" + std::to_string(p.index));
                         });

}  // namespace
}  // namespace tarvok
