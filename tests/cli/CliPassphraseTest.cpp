// tarvok-cli passphrase: a phrase of list words on standard output, its strength on standard
// error when it is short, and the usage errors of --words.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CliProcess.h"
#include "OutputText.h"
#include "common/PassphraseWords.h"
#include "support/TempDir.h"

namespace tarvok::test {
namespace {

// The words of one printed line, each checked against the list.
std::vector<std::string> ListWordsOf(const std::string& out) {
    const std::vector<std::string> lines = Lines(out);
    EXPECT_EQ(lines.size(), 1U) << out;
    EXPECT_EQ(out.back(), '\n');
    // The set holds views into list, which must outlive it; both are locals of this function.
    const auto list = PassphraseWordList();
    const std::set<std::string_view> known(list.begin(), list.end());
    std::vector<std::string> words;
    std::string word;
    // Splits on each single space. A doubled, leading or trailing space yields an empty word,
    // which then fails the list check below.
    for (const char c : lines.front()) {
        if (c != ' ') {
            word += c;
            continue;
        }
        words.push_back(word);
        word.clear();
    }
    words.push_back(word);
    for (const std::string& w : words) {
        // count on a set is 0 or 1, so this requires every word to be on the list.
        EXPECT_EQ(known.count(w), 1U) << "'" << w << "' in " << out;
    }
    return words;
}

class CliPassphraseTest : public ::testing::Test {
protected:
    CliResult Cli(const std::vector<std::string>& args) { return RunCli(args, dir_.path()); }

    TempDir dir_;
};

TEST_F(CliPassphraseTest, SixWordsByDefaultAndAsManyAsAsked) {
    const CliResult byDefault = Cli({"passphrase"});
    EXPECT_EQ(byDefault.status, 0);
    EXPECT_EQ(byDefault.err, "");
    // Without --words the phrase has six words, and nothing goes to standard error.
    EXPECT_EQ(ListWordsOf(byDefault.out).size(), 6U);

    const CliResult eight = Cli({"passphrase", "--words", "8"});
    EXPECT_EQ(eight.status, 0);
    EXPECT_EQ(eight.err, "");
    EXPECT_EQ(ListWordsOf(eight.out).size(), 8U);

    // The --words=N form, at the largest count accepted.
    const CliResult most = Cli({"passphrase", "--words=25"});
    EXPECT_EQ(most.status, 0);
    EXPECT_EQ(ListWordsOf(most.out).size(), 25U);
    // Nothing is left behind in the folder the program ran in.
    EXPECT_TRUE(dir_.entries().empty());
}

TEST_F(CliPassphraseTest, FewerThanSixWordsAreGivenWithTheirBitsOnStandardError) {
    const CliResult r = Cli({"passphrase", "--words", "4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ListWordsOf(r.out).size(), 4U);
    // The bits shown work out to about 12.9 per word: 4 words give 51.7, 1 word gives 12.9, and
    // six words are the fewest that reach 77.
    EXPECT_EQ(r.err,
              "tarvok-cli: a passphrase of 4 words holds 51.7 bits, fewer than 77 (6 words or "
              "more reach it)\n");
    // The phrase itself never reaches standard error.
    EXPECT_FALSE(Contains(r.err, Lines(r.out).front()));

    const CliResult one = Cli({"passphrase", "--words", "1"});
    EXPECT_EQ(one.status, 0);
    EXPECT_TRUE(Contains(one.err, "a passphrase of 1 word holds 12.9 bits")) << one.err;
}

TEST_F(CliPassphraseTest, UsageErrorsExitTwoAndPrintNoPhrase) {
    struct Case {
        std::vector<std::string> args;
        std::string message;  // part of the first line on standard error
    };
    // The cases below are out of range (0 and 26), negative, followed by trailing characters, or
    // too large for a 64-bit integer (10^20 exceeds 2^64).
    const std::string badCount = "--words takes a number from 1 to 25";
    const std::vector<Case> cases = {
        {{"passphrase", "--words", "0"}, badCount},
        {{"passphrase", "--words", "26"}, badCount},
        {{"passphrase", "--words", "-3"}, badCount},
        {{"passphrase", "--words", "6x"}, badCount},
        {{"passphrase", "--words", "100000000000000000000"}, badCount},
        {{"passphrase", "--words="}, "needs a non-empty value"},
        {{"passphrase", "--words"}, "needs a value"},
        {{"passphrase", "a.txt"}, "passphrase takes no PATH and no options besides --words"},
        {{"passphrase", "--quiet"}, "passphrase takes no PATH and no options besides --words"},
        {{"encrypt", "--words", "6", "a.txt"}, "--words applies to passphrase only"},
    };
    for (const Case& c : cases) {
        // Several cases share one message, so the trace names the last argument of whichever case
        // fails.
        SCOPED_TRACE(c.args.back());
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const std::vector<std::string> lines = Lines(r.err);
        ASSERT_FALSE(lines.empty());
        // rfind from position 0 tests for a prefix: the first error line must begin with the
        // program's name.
        EXPECT_EQ(lines.front().rfind("tarvok-cli: ", 0), 0U) << r.err;
        EXPECT_TRUE(Contains(lines.front(), c.message)) << r.err;
    }
}

}  // namespace
}  // namespace tarvok::test
