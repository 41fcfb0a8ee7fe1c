/*
 * Exercises whole encrypt and decrypt runs through a session fixture. Each test makes files in a
 * temporary folder, puts their paths in a FileList and calls tarvok::Run. It then checks the
 * summary counts, the files left on disk, the list's remaining items and the log, which
 * LogWithoutTimes gives with each time shown as T. The fake UI's onPump and onLog hooks let a test
 * raise an abort or swap a file at a chosen moment of a run, and its clock lets pauses be measured
 * without real waiting. One fixture serves several runs, so tests clear ui.log, itemsStarted or
 * the list between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "formats/tvk1/KeyMaterial.h"
#include "runs/BatchRun.h"
#include "support/ArchiveFile.h"
#include "support/Platform.h"
#include "support/SessionFixture.h"

namespace tarvok {

using namespace tvk1;
namespace {

using test::PatternBytes;
using test::ReadBytes;
using Lines = std::vector<std::string>;

class BatchRun : public test::SessionTest {
protected:
    // Appends in order without clearing, so items a run left behind stay in front; tests call
    // list.clear() first when they want only the new paths.
    void List(const std::vector<std::string>& paths) {
        for (const auto& p : paths) {
            list.add(p);
        }
    }
    // Each run takes its password from the dialog and wipes it at its end, so every run here is
    // given one, unless the test has put a password of its own in place.
    RunSummary EnCrypt() {
        GivePassword();
        return tarvok::Run(session, list, RunKind::Encrypt);
    }
    RunSummary DeCrypt() {
        GivePassword();
        return tarvok::Run(session, list, RunKind::Decrypt);
    }
    void GivePassword() {
        if (session.options.Password.empty()) {
            session.options.Password = "secret";
        }
    }
    // Shared by every run of a test: a run drops the items of its own kind, whether they succeed,
    // fail or abort, and leaves items of the other kind, as the mixed-list test shows.
    FileList list;
};

// Both kinds run on the empty list in turn; the log is cleared each pass, so each kind's two lines
// are checked alone.
TEST_F(BatchRun, AnEmptyListLogsStartAndReady) {
    for (const RunKind kind : {RunKind::Encrypt, RunKind::Decrypt}) {
        ui.log.clear();
        GivePassword();
        const RunSummary r = tarvok::Run(session, list, kind);
        EXPECT_EQ(LogWithoutTimes(), (Lines{"Time: T - Start Processing...", "Time: T - Ready."}));
        EXPECT_EQ(r.succeeded + r.failed, 0u);
    }
}

TEST_F(BatchRun, MixedListsEachRunTakesItsOwnKind) {
    const std::string x = MakeFile("x.doc", PatternBytes(10, 1));
    const std::string z = MakeFile("z.txt", PatternBytes(20, 2));
    // Has no extension at all, yet encrypt treats it as already encrypted and leaves it in the
    // list.
    const std::string raw = MakeFile("rawtvk", PatternBytes(5, 3));
#ifdef _WIN32
    // Names that differ in case alone are one file there: "u.TVK" would be its own output.
    const std::string upper = MakeFile("uTVK", PatternBytes(5, 4));
    // With no dot in the name, the output name is the whole name with ".tvk" appended.
    const std::string upperOutput = dir.file("uTVK.tvk");
#else
    const std::string upper = MakeFile("u.TVK", PatternBytes(5, 4));
    // The extension is replaced whatever its case, so "u.TVK" is taken as plain and gives "u.tvk",
    // just as "x.doc" gives "x.tvk".
    const std::string upperOutput = dir.file("u.tvk");
#endif
    List({x, raw, z, upper});
    EXPECT_EQ(EnCrypt().succeeded, 3u);
    EXPECT_EQ(list.items(), (Lines{raw}));  // "rawtvk" counts as encrypted; ".TVK" does not
    EXPECT_EQ(LogWithoutTimes(),
              (Lines{"Time: T - Start Processing...", "Encrypting " + x,
                     "T: " + x + " Encrypted in " + dir.file("x.tvk"), "Encrypting " + z,
                     "T: " + z + " Encrypted in " + dir.file("z.tvk"), "Encrypting " + upper,
                     "T: " + upper + " Encrypted in " + upperOutput, "Time: T - Ready."}));
    // The counters number only the three files taken, 0/3 to 2/3, not their places in the list,
    // where rawtvk sits second.
    EXPECT_EQ(ui.itemsStarted, (Lines{"0/3 " + x, "1/3 " + z, "2/3 " + upper}));

    list.clear();
    // The plain x.doc is listed with the two archives; decrypt takes only the archives and leaves
    // it (checked below).
    List({x, dir.file("x.tvk"), dir.file("z.tvk")});
    ui.log.clear();
    ui.itemsStarted.clear();
    EXPECT_EQ(DeCrypt().succeeded, 2u);
    EXPECT_EQ(ui.itemsStarted, (Lines{"0/2 " + dir.file("x.tvk"), "1/2 " + dir.file("z.tvk")}));
    EXPECT_EQ(list.items(), (Lines{x}));
    // Each output takes the name stored in its archive, with the "[Decrypted]" prefix, so z.tvk
    // gives back z.txt rather than a name derived from the archive's own name.
    EXPECT_EQ(ReadBytes(dir.file("[Decrypted]x.doc")), PatternBytes(10, 1));
    EXPECT_EQ(ReadBytes(dir.file("[Decrypted]z.txt")), PatternBytes(20, 2));
    EXPECT_EQ(LogWithoutTimes().front(), "Time: T - Start Processing...");
    EXPECT_EQ(LogWithoutTimes().back(), "Time: T - Ready.");
}

// A scan before the start line finds a.tvk and b.tvk already present, so a and b are dropped with
// a line each, and only c is encrypted. TotalBytes still sums all three sizes, 1000 + 2000 + 3000
// = 6000.
TEST_F(BatchRun, PreScanPreservesExistingOutputsAndCountsEveryPlainFile) {
    const std::string a = MakeFile("a.doc", PatternBytes(1000));
    const std::string b = MakeFile("b.doc", PatternBytes(2000));
    const std::string c = MakeFile("c.doc", PatternBytes(3000));
    test::WriteText(dir.file("a.tvk"), "old a");
    test::WriteText(dir.file("b.tvk"), "old b");
    List({a, b, c});
    const RunSummary r = EnCrypt();
    const Lines log = LogWithoutTimes();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], dir.file("a.tvk") + " already exists and has been preserved");
    EXPECT_EQ(log[1], dir.file("b.tvk") + " already exists and has been preserved");
    EXPECT_EQ(log[2], "Time: T - Start Processing...");
    EXPECT_EQ(test::ReadText(dir.file("a.tvk")), "old a");
    EXPECT_EQ(r.succeeded, 1u);
    EXPECT_EQ(session.counters.TotalBytes, 6000u);  // dropped items still count
    EXPECT_TRUE(list.items().empty());
}

TEST_F(BatchRun, OverwriteReplacesOutputsOnlyWhenTheNewOneIsComplete) {
    session.options.OverwriteExisting = true;
    // At 3 MiB the encryption pumps events more than once, so the abort raised on the first pump
    // lands mid-file.
    const std::string a = MakeFile("a.doc", PatternBytes(3 << 20));
    // Only an archive is replaced: this one starts as one.
    test::WriteStoredArchive(dir.file("a.tvk"), PatternBytes(5, 9));
    const std::vector<std::uint8_t> old = ReadBytes(dir.file("a.tvk"));
    List({a});
    ui.onPump = [&](int) { session.AbortRequested = true; };
    EnCrypt();
    EXPECT_EQ(ReadBytes(dir.file("a.tvk")), old);  // aborted: the old archive stays

    ui.onPump = nullptr;
    // The aborted run emptied the list, so a is listed again.
    List({a});
    EXPECT_EQ(EnCrypt().succeeded, 1u);
    EXPECT_NE(ReadBytes(dir.file("a.tvk")), old);
    // Neither the aborted nor the finished run leaves any other file in the folder.
    ExpectOnlyEntries({"a.doc", "a.tvk"});
}

// A run that finds a file's own archive in place (left by a run that ended before it deleted
// the source) keeps it; with delete source the source still goes only while that archive is the
// very file checked, and an abort during the check touches nothing.
TEST_F(BatchRun, AnArchiveCheckedAndKeptMustStillBeInPlaceWhenItsSourceGoes) {
    const std::vector<std::uint8_t> bytes = PatternBytes(3 << 20);  // a pump after each chunk
    const std::string a = MakeFile("a.doc", bytes);
    const std::string archive = dir.file("a.tvk");
    List({a});
    // Seals a.tvk once; each case below restores this archive and a fresh a.doc, so every case
    // starts from the same pair.
    ASSERT_EQ(EnCrypt().succeeded, 1u);
    const std::vector<std::uint8_t> sealed = ReadBytes(archive);
    const std::string kept =
        archive + " already holds " + a + " under this password: checked and kept";
    const std::string result = "T: " + a + " Encrypted in " + archive;
    // onceChecked runs when the "checked and kept" line is logged; abortWhileChecking raises the
    // abort on every pump; sourceGoes says whether a.doc is deleted; log is the expected log
    // between the start and ready lines.
    struct Case {
        const char* name;
        std::function<void()> onceChecked;  // between the check and the group's flush
        bool abortWhileChecking;
        bool sourceGoes;
        Lines log;
    };
    const std::vector<Case> cases = {
        {"left alone", nullptr, false, true, {kept, a + " deleted as required", result}},
        {"replaced by another file before the flush",
         [&] {
             test::WriteText(dir.file("new"), "another file");
             std::filesystem::rename(test::PathOf(dir.file("new")), test::PathOf(archive));
         },
         false,
         false,
         {kept, "T: " + a + " has not been deleted: its output " + archive + " has changed",
          result}},
        {"aborted while checked",
         nullptr,
         true,
         false,
         {"Checking " + archive + " against " + a, "Aborted Procedure"}},
    };
    session.options.DeleteSource = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile("a.doc", bytes);
        test::WriteBytes(archive, sealed);
        ui.log.clear();
        // The kept line is logged after the check and before the source is deleted, so the swap
        // happens in that gap and the later comparison meets a different file.
        ui.onLog = [&](const std::string& entry) {
            if (entry == kept && c.onceChecked) {
                c.onceChecked();
            }
        };
        // Set on every pump rather than once, so the third case aborts during the check itself and
        // the other two never abort.
        ui.onPump = [&](int) { session.AbortRequested = c.abortWhileChecking; };
        List({a});
        const RunSummary r = EnCrypt();
        // A case counts as a success only when its source is deleted.
        EXPECT_EQ(r.succeeded, c.sourceGoes ? 1u : 0u);
        Lines log = LogWithoutTimes();
        ASSERT_GE(log.size(), 2u);
        // Drops the first and last entries, the start and ready lines, so only each case's own
        // lines are compared.
        EXPECT_EQ(Lines(log.begin() + 1, log.end() - 1), c.log);
        EXPECT_EQ(test::Exists(a), !c.sourceGoes);
        ExpectOnlyEntries(c.sourceGoes ? Lines{"a.tvk"} : Lines{"a.doc", "a.tvk"});
    }
    EXPECT_EQ(ReadBytes(archive), sealed) << "the last case left the archive as it was";
}

TEST_F(BatchRun, AbortDuringTheSecondOfFourFiles) {
    session.options.DeleteSource = true;
    std::vector<std::string> paths;
    for (int i = 1; i <= 4; ++i) {
        paths.push_back(MakeFile("f" + std::to_string(i) + ".bin", PatternBytes(3 << 20, i)));
    }
    List(paths);
    // The abort is raised only while "Encrypting f2.bin" is the newest log line; at 3 MiB per
    // file, f2's encryption pumps often enough for that to happen mid-file.
    ui.onPump = [&](int) {
        if (!ui.log.empty() && ui.log.back() == "Encrypting " + paths[1]) {
            session.AbortRequested = true;
        }
    };
    const RunSummary r = EnCrypt();
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.succeeded, 1u);
    // The aborted file and those never started are all dropped from the list too.
    EXPECT_TRUE(list.items().empty());
    // The run clears the abort flag before it returns, so the next run starts fresh.
    EXPECT_FALSE(session.AbortRequested);
    // The first file is encrypted and its source deleted; the aborted and later ones keep their
    // sources and get no archive.
    ExpectOnlyEntries({"f1.tvk", "f2.bin", "f3.bin", "f4.bin"});
    const Lines log = LogWithoutTimes();
    // One line each for f2, f3 and f4.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Aborted Procedure"), 3);
    EXPECT_EQ(log.back(), "Time: T - Ready.");
}

TEST_F(BatchRun, WrongPasswordOverThreeArchives) {
    std::vector<std::string> archives;
    for (int i = 1; i <= 3; ++i) {
        const std::string src = MakeFile("w" + std::to_string(i) + ".txt", PatternBytes(10, i));
        // Called once per file, each call appends one source; all three are encrypted under the
        // default password.
        List({src});
    }
    ASSERT_EQ(EnCrypt().succeeded, 3u);
    for (int i = 1; i <= 3; ++i) {
        archives.push_back(dir.file("w" + std::to_string(i) + ".tvk"));
    }
    // The window pauses after every wrong password; the command line once a run, so that a
    // script given many files under another password is not held for minutes.
    const std::pair<WrongPasswordPause, std::chrono::seconds> rules[] = {
        {WrongPasswordPause::EveryFile, std::chrono::seconds(24)},
        {WrongPasswordPause::OncePerRun, std::chrono::seconds(8)},
    };
    // Three wrong passwords cost 3 × 8 = 24 seconds when the pause follows every file, but 8
    // seconds when it comes once a run. Each bound allows under one second more, measured on the
    // fake clock.
    for (const auto& [rule, paused] : rules) {
        List(archives);
        // Set before each run, because the previous run wiped it; a non-empty value stops
        // GivePassword from putting "secret" back.
        session.options.Password = "not the password";
        // Delete source is on, yet every archive must survive a failed decryption.
        session.options.DeleteSource = true;
        session.wrongPasswordPause = rule;
        ui.log.clear();
        const auto before = ui.clock;
        const RunSummary r = DeCrypt();
        EXPECT_EQ(r.failed, 3u);
        EXPECT_GE(ui.clock - before, paused);
        EXPECT_LT(ui.clock - before, paused + std::chrono::seconds(1));
        const Lines log = LogWithoutTimes();
        EXPECT_EQ(std::count(log.begin(), log.end(), "T: Wrong Password"), 3);
        EXPECT_TRUE(list.items().empty());
        for (const auto& a : archives) {
            EXPECT_TRUE(test::Exists(a));
        }
    }
}

// report.doc and report.txt both map to report.tvk. Listed first, doc takes that name; txt is
// refused even with overwrite on and keeps its source though delete source is on.
TEST_F(BatchRun, CoincidingOutputsNeverReplaceEachOther) {
    session.options.OverwriteExisting = true;
    session.options.DeleteSource = true;
    const std::string doc = MakeFile("report.doc", PatternBytes(100, 1));
    const std::string txt = MakeFile("report.txt", PatternBytes(100, 2));
    List({doc, txt});
    const RunSummary r = EnCrypt();
    EXPECT_EQ(r.succeeded, 1u);
    // The line names the file that took the name.
    EXPECT_EQ(
        LogWithoutTimes()[0].rfind(txt + " has not been encrypted: " + doc +
                                       " of this run is encrypted into " + dir.file("report.tvk"),
                                   0),
        0u)
        << LogWithoutTimes()[0];
    ExpectOnlyEntries({"report.tvk", "report.txt"});

    // Two archives of one stored name into one destination: the second is preserved.
    namespace fs = std::filesystem;
    fs::create_directory(test::PathOf(dir.file("copy")));
    // A hard link gives a second archive with the same content, so both decrypt into
    // out/[Decrypted]report.doc.
    fs::create_hard_link(test::PathOf(dir.file("report.tvk")),
                         test::PathOf(dir.file(test::Native("copy/report.tvk"))));
    fs::create_directory(test::PathOf(dir.file("out")));
    session.options.DestinationFolder = dir.file("out");
    List({dir.file("report.tvk"), dir.file(test::Native("copy/report.tvk"))});
    ui.log.clear();
    const RunSummary d = DeCrypt();
    EXPECT_EQ(d.succeeded, 1u);
    // The second archive fails, so it stays despite delete source, and the output holds the first
    // one's content.
    EXPECT_TRUE(test::Exists(dir.file(test::Native("copy/report.tvk"))));
    EXPECT_EQ(ReadBytes(dir.file(test::Native("out/[Decrypted]report.doc"))), PatternBytes(100, 1));
}

TEST_F(BatchRun, VanishedFilesAreDroppedWithALine) {
    const std::string gone = dir.file("gone.doc");
    const std::string goneTvk = dir.file("gone.tvk");
    // Neither path exists. Encrypt drops only gone.doc and leaves gone.tvk for the decrypt run,
    // which drops it in turn.
    List({gone, goneTvk});
    EnCrypt();
    EXPECT_EQ(LogWithoutTimes()[0], gone + " no longer exists and has been removed from the list");
    EXPECT_EQ(list.items(), (Lines{goneTvk}));
    ui.log.clear();
    DeCrypt();
    EXPECT_EQ(LogWithoutTimes()[0],
              goneTvk + " no longer exists and has been removed from the list");
    EXPECT_TRUE(list.items().empty());
}

// A file is told by its first bytes: a ZIP local header is read as 1.0 and keeps the ZIP
// wording when broken; neither that nor the Tarvok 2 magic is no Tarvok file.
TEST_F(BatchRun, BadArchivesAreLoggedAndTheRunGoesOn) {
    // Pattern bytes start with neither known header, so the file gets the generic message.
    const std::string bad = MakeFile("bad.tvk", PatternBytes(300));
    std::vector<std::uint8_t> zipStart = {0x50, 0x4B, 0x03, 0x04};
    const auto junk = PatternBytes(300);
    zipStart.insert(zipStart.end(), junk.begin(), junk.end());
    const std::string broken = MakeFile("broken.tvk", zipStart);
    const std::string src = MakeFile("ok.txt", PatternBytes(30));
    List({src});
    EnCrypt();
    List({bad, broken, dir.file("ok.tvk")});
    ui.log.clear();
    const RunSummary r = DeCrypt();
    EXPECT_EQ(r.succeeded, 1u);
    const auto log = LogWithoutTimes();
    // Lines follow list order after the start line at index 0, and ok.tvk still decrypts after
    // both failures.
    EXPECT_EQ(log[1], "T: " + bad + " is not a Tarvok file");
    EXPECT_EQ(log[2], "T: " + broken + " is not a ZIP archive");
    // The two bad archives produce no output file.
    ExpectOnlyEntries({"bad.tvk", "broken.tvk", "ok.txt", "ok.tvk", "[Decrypted]ok.txt"});
}

// The password and its key table are wiped when a run ends, whatever its end, and no log line or
// message carries the password.
TEST_F(BatchRun, EveryRunEndsWithThePasswordWiped) {
    // A distinctive password, so the searches below through the log and messages cannot match by
    // chance.
    const std::string password = "Xylophone-secret-77";
    const std::string plain = MakeFile("p.doc", PatternBytes(3000));
    // Checks three things: the option string is empty, the key table's length is zero, and every
    // byte of the table is zero.
    const auto wiped = [&](const char* when) {
        EXPECT_TRUE(session.options.Password.empty()) << when;
        EXPECT_EQ(session.formats.tvk1Keys().passwordLen(), 0u) << when;
        const auto& table = session.formats.tvk1Keys().PasswordBytes.bytes;
        EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](auto b) { return b == 0; })) << when;
    };
    const auto runWith = [&](const std::string& typed, RunKind kind, const char* when) {
        session.options.Password = typed;
        tarvok::Run(session, list, kind);
        wiped(when);
    };
    List({plain});
    runWith(password, RunKind::Encrypt, "after encrypting");
    List({dir.file("p.tvk")});
    session.ui.pumpEvents(0);
    runWith(password, RunKind::Decrypt, "after decrypting");
    List({dir.file("p.tvk")});
    // This failed run drops p.tvk, so the run with "short" that follows meets an empty list and
    // still has to wipe.
    runWith("wrong password", RunKind::Decrypt, "after a wrong password");
    runWith("short", RunKind::Encrypt, "after a refused password");
    // The file decrypted earlier is encrypted again, with an abort raised on the first pump.
    ui.onPump = [&](int) { session.AbortRequested = true; };
    List({dir.file("[Decrypted]p.doc")});
    runWith(password, RunKind::Encrypt, "after an abort");
    for (const auto& line : ui.log) {
        EXPECT_EQ(line.find(password), std::string::npos) << line;
    }
    for (const auto& m : ui.messages) {
        EXPECT_EQ(m.text.find(password), std::string::npos) << m.text;
    }
}

TEST_F(BatchRun, ReadOnlyExistingOutputWithOverwriteIsFatalBeforeAnyFile) {
    session.options.OverwriteExisting = true;
    const std::string a = MakeFile("a.doc", PatternBytes(10));
    test::WriteStoredArchive(dir.file("a.tvk"), PatternBytes(5, 9));
    test::MakeReadOnly(dir.file("a.tvk"));
    List({a});
    const RunSummary r = EnCrypt();
    EXPECT_TRUE(r.fatal);
    // First the read-only message, then the fatal report naming the output; the log stays empty,
    // not even a start line, because the run stops before reaching any file.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, dir.file("a.tvk") + " is readonly");
    EXPECT_EQ(
        ui.messages[1].text,
        "A trapped error occured. Pls report to the author the following messagge: Error with" +
            dir.file("a.tvk"));
    EXPECT_TRUE(ui.log.empty());
}

}  // namespace
}  // namespace tarvok
