// Hostile and broken ".tvk" files with the outcome each must have (tests/data/vectors/EXPECTED,
// written with the files by make_vectors.py). Whatever the file, a failure is one log line
// naming the file and the problem, nothing is written, and memory and disk stay bounded. Each
// vector comes under a comment line that says why it is there.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "fileops/DecryptFile.h"
#include "support/Platform.h"
#include "support/SessionFixture.h"

namespace tarvok {
namespace {

using test::OutcomeName;

const std::string kVectors = std::string(TARVOK_TEST_DATA) + "/vectors";

struct Vector {
    std::string file;
    std::string outcome;
    std::string text;
    std::string why;        // the comment line above it
    bool disabled = false;  // a vector Tarvok does not meet yet
};

void PrintTo(const Vector& v, std::ostream* os) {
    *os << v.file;
}

std::vector<Vector> LoadVectors(bool disabledOnes) {
    std::vector<Vector> out;
    std::ifstream in(kVectors + "/EXPECTED");
    std::string line;
    std::string comment;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            comment = line.empty() ? "" : line.substr(1);
            continue;
        }
        constexpr std::string_view kDisabled = "DISABLED ";
        const bool disabled = line.starts_with(kDisabled);
        if (disabled) {
            line.erase(0, kDisabled.size());
        }
        const auto a = line.find(' ');
        const auto b = line.find(' ', a + 1);
        if (disabled == disabledOnes) {
            out.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1),
                           comment, disabled});
        }
        comment.clear();
    }
    return out;
}

// Bytes held by the folder's entries other than `except`.
std::uintmax_t BytesBesides(const std::string& folder, const std::string& except) {
    std::uintmax_t total = 0;
    for (const auto& e : std::filesystem::directory_iterator(test::PathOf(folder))) {
        if (test::Utf8Of(e.path().filename()) != except && e.is_regular_file()) {
            total += e.file_size();
        }
    }
    return total;
}

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(test::PathOf(folder))) {
        names.push_back(test::Utf8Of(e.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Vectors : public test::SessionTest, public ::testing::WithParamInterface<Vector> {
protected:
    // The archive sits in a folder of its own, so that an output or a temporary left beside it,
    // or a stored name that leads into the folder above, shows.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::create_directory(test::PathOf(runFolder)));
    }

    void ExpectRunLeft(std::vector<std::string> names) const {
        std::sort(names.begin(), names.end());
        EXPECT_EQ(EntriesOf(runFolder), names) << "in the folder the run used";
        ExpectOnlyEntries({"run"});
    }

    const std::string runFolder = dir.file("run");
};

TEST_P(Vectors, OutcomeLogAndNothingLeftBehind) {
    const Vector& v = GetParam();
    EXPECT_FALSE(v.why.empty()) << "no comment line says why the vector is there";
    const std::string archive = runFolder + test::Native("/") + v.file;
    const auto original = test::ReadBytes(kVectors + "/" + v.file);
    test::WriteBytes(archive, original);

    // Every vector declares at most a few KiB; a reader that trusts a size or inflates ahead
    // would show here, between chunks, and in the peak of this test's own process.
    std::uintmax_t peakDisk = 0;
    ui.onPump = [&](int) { peakDisk = std::max(peakDisk, BytesBesides(runFolder, v.file)); };
    const long rssBefore = test::PeakMemoryKiB();

    const FileOutcome outcome = DeCrypta(session, archive);

    EXPECT_EQ(OutcomeName(outcome), v.outcome);
    EXPECT_LT(peakDisk, 4u << 20);
    EXPECT_LT(test::PeakMemoryKiB() - rssBefore, 48 * 1024) << "KiB of peak memory";
    EXPECT_EQ(test::ReadBytes(archive), original) << "the archive itself was changed";

    const auto log = LogWithoutTimes();
    if (v.outcome == "Decrypted") {
        const std::string output = runFolder + test::Native("/") + v.text;
        EXPECT_EQ(log, (std::vector<std::string>{"Decrypting " + archive,
                                                 "T: " + archive + " Decrypted in " + output}));
        EXPECT_EQ(test::ReadBytes(output), test::ReadBytes(kVectors + "/" + v.file + ".plain"));
        ExpectRunLeft({v.file, v.text});
        return;
    }
    ExpectRunLeft({v.file});
    if (v.outcome == "WrongPassword") {
        EXPECT_EQ(log, (std::vector<std::string>{"Decrypting " + archive, "T: Wrong Password"}));
        return;
    }
    // A fault found only at the entry's end (a CRC) follows the "Decrypting" line.
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.size() == 1 || (log.size() == 2 && log[0] == "Decrypting " + archive))
        << ::testing::PrintToString(log);
    // Alternatives ("a|b") where either description is true of the file.
    bool named = false;
    std::string_view alternatives = v.text;
    while (!named && !alternatives.empty()) {
        const auto bar = std::min(alternatives.find('|'), alternatives.size());
        named = log.back().starts_with("T: " + archive + " " +
                                       std::string(alternatives.substr(0, bar)));
        alternatives.remove_prefix(std::min(bar + 1, alternatives.size()));
    }
    EXPECT_TRUE(named) << log.back() << "\nwanted: T: " << archive << " " << v.text;
}

std::string TestName(const ::testing::TestParamInfo<Vector>& p) {
    std::string name =
        (p.param.disabled ? "DISABLED_" : "") + p.param.file.substr(0, p.param.file.size() - 4);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, Vectors, ::testing::ValuesIn(LoadVectors(false)), TestName);
// Vectors Tarvok does not meet yet: run them with --gtest_also_run_disabled_tests.
INSTANTIATE_TEST_SUITE_P(DISABLED_Known, Vectors, ::testing::ValuesIn(LoadVectors(true)), TestName);

}  // namespace
}  // namespace tarvok
