// The passphrase generator: its words and their number, not its randomness (libsodium's).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/Passphrase.h"
#include "common/PassphraseWords.h"
#include "formats/PasswordRules.h"

namespace tarvok {
namespace {

// Splits at every single space and keeps empty parts, so "a  b" gives "a", "", "b" and " a" gives
// "", "a". A doubled, leading or trailing space therefore yields an empty part, which the
// known-word check then rejects.
std::vector<std::string> SplitAtSpaces(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t space = text.find(' '); space != std::string_view::npos;
         space = text.find(' ', start)) {
        parts.emplace_back(text.substr(start, space - start));
        start = space + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

// 7776 is 6 to the fifth power, one word for each roll of five dice. The distinct-set check
// catches repeated words, which would make the list weaker than its size suggests. Words may hold
// only lowercase letters and hyphens.
TEST(Passphrase, TheListIsTheEffLargeListOfPlainWords) {
    const auto list = PassphraseWordList();
    ASSERT_EQ(list.size(), 7776U);
    EXPECT_EQ(list.front(), "abacus");
    EXPECT_EQ(list.back(), "zoom");
    const std::set<std::string_view> distinct(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), list.size());
    for (const std::string_view word : list) {
        EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == '-';
        })) << word;
    }
}

TEST(Passphrase, HasTheWordsAskedForFromTheListJoinedBySingleSpaces) {
    const auto list = PassphraseWordList();
    const std::set<std::string_view> known(list.begin(), list.end());
    // Checks one word, the default count and the largest count, so both ends and the usual case
    // are covered.
    for (const std::size_t words : {std::size_t{1}, kPassphraseWords, kMaxPassphraseWords}) {
        SCOPED_TRACE(words);
        const auto phrase = GeneratePassphrase(words);
        ASSERT_TRUE(phrase.has_value());
        // An empty part would be a space doubled, or one at either end.
        const std::vector<std::string> parts = SplitAtSpaces(phrase->view());
        ASSERT_EQ(parts.size(), words) << phrase->view();
        for (const std::string& part : parts) {
            EXPECT_EQ(known.count(part), 1U) << "'" << part << "' in " << phrase->view();
        }
    }
}

// One word carries log2(7776), about 12.925 bits. Five words give about 64.6 bits and six about
// 77.5, so six is the least count that is not below kPassphraseLeastBits.
TEST(Passphrase, SixWordsAreTheFewestThatReach77Bits) {
    EXPECT_GE(PassphraseBits(kPassphraseWords), kPassphraseLeastBits);
    EXPECT_LT(PassphraseBits(kPassphraseWords - 1), kPassphraseLeastBits);
    EXPECT_NEAR(PassphraseBits(1), 12.925, 0.001);
}

// Builds the worst case: the longest word in the list repeated kMaxPassphraseWords times, joined
// by single spaces. Both formats must accept it as an encryption password. The last check shows
// that one more space and longest word would pass kMaxPasswordLen.
TEST(Passphrase, TheMostWordsOfTheLongestKindStillMakeAPasswordEveryFormatTakes) {
    const auto list = PassphraseWordList();
    const std::string_view longest = *std::max_element(
        list.begin(), list.end(), [](auto a, auto b) { return a.size() < b.size(); });
    std::string phrase(longest);
    for (std::size_t i = 1; i < kMaxPassphraseWords; ++i) {
        phrase += ' ';
        phrase += longest;
    }
    for (const ArchiveFormat format : {ArchiveFormat::Tvk1, ArchiveFormat::Tvk2}) {
        EXPECT_EQ(CheckRunPassword(phrase, RunKind::Encrypt, format), PasswordProblem::None);
    }
    // One word more would not always fit.
    EXPECT_GT(phrase.size() + 1 + longest.size(), kMaxPasswordLen);
}

}  // namespace
}  // namespace tarvok
