// The password judgement: zxcvbn's estimate turned into a level and one line of words, with the
// cost of a guess against a Tarvok 2 file.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/PasswordStrength.h"
#include "formats/tvk2/Tvk2Strength.h"

namespace tarvok {
namespace {

struct Case {
    const char* password;
    StrengthLevel level;
};

TEST(Strength, KnownPasswordsGetTheirLevelInOrder) {
    if (!StrengthEstimatorBuiltIn()) {
        GTEST_SKIP() << "built without the estimator";
    }
    // From the most guessable to the least; each guess count must exceed the one before. The
    // Windows build's estimator is an older release with other word lists (its source comes
    // from another Debian package), so each password sits well inside its level in both.
    const std::vector<Case> cases = {
        {"password", StrengthLevel::Weak},
        {"Summer2024!", StrengthLevel::Weak},
        {"green lamp 2", StrengthLevel::Fair},
        {"silver boat 931", StrengthLevel::Good},
        {"correct horse battery staple", StrengthLevel::Strong},
        {"q8#Lm2$vZ9!tR4@wX7^kP1&nY6", StrengthLevel::Strong},
    };
    double previous = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        const auto judged = tvk2::JudgeNewFilePassword(SecretString(c.password));
        ASSERT_TRUE(judged.has_value());
        EXPECT_EQ(judged->level, c.level) << judged->log10Guesses;
        EXPECT_GT(judged->log10Guesses, previous);
        previous = judged->log10Guesses;
        // The words name the level first and never repeat the password.
        EXPECT_EQ(judged->text.rfind(std::string(StrengthLevelName(c.level)) + ": ", 0), 0U)
            << judged->text;
        EXPECT_EQ(judged->text.find(c.password), std::string::npos);
        EXPECT_EQ(judged->text.find('\n'), std::string::npos);
    }
}

TEST(Strength, Argon2idAtTheWrittenCostSlowsEachGuessMillionsOfTimes) {
    // 3 passes over 256 MiB, 3 bytes moved per byte of memory: about 2.4 GB a guess, so a rig
    // moving 1e13 bytes a second tries some 4,100 passwords a second instead of 1e10.
    const GuessCost cost = tvk2::GuessCostOf(tvk2::KdfCost{});
    EXPECT_NEAR(cost.guessesPerSecond, 4139, 1);
    const PasswordStrength judged = JudgeGuesses(6, cost);
    EXPECT_NEAR(judged.slowdown, 2.416e6, 1e3);
    // A million guesses: instant against a fast hash, minutes against the file.
    EXPECT_LT(judged.fastHashSeconds, 1);
    EXPECT_EQ(judged.text,
              "Weak: guessed in about 4 minutes by an attacker with the file (Argon2id makes each "
              "guess 2.4 million times slower)");
}

TEST(Strength, LevelsFollowTheTimeAnAttackerWithTheFileNeeds) {
    // One guess a second makes seconds of guesses.
    const GuessCost oneASecond{"Argon2id", 1};
    struct Row {
        double seconds;
        StrengthLevel level;
        const char* when;
    };
    constexpr double kDay = 86400;
    constexpr double kYear = 365.25 * kDay;
    const std::vector<Row> rows = {
        {0.5, StrengthLevel::Weak, "guessed instantly"},
        {1, StrengthLevel::Weak, "guessed in about 1 second "},
        {90 * 60, StrengthLevel::Weak, "in about 2 hours"},
        {29 * kDay, StrengthLevel::Weak, "in about 29 days"},
        {31 * kDay, StrengthLevel::Fair, "in about 1 month "},
        {9 * kYear, StrengthLevel::Fair, "in about 9 years"},
        {11 * kYear, StrengthLevel::Good, "in about 11 years"},
        {999 * kYear, StrengthLevel::Good, "in centuries"},
        {1001 * kYear, StrengthLevel::Strong, "in more than a thousand years"},
    };
    for (const Row& row : rows) {
        const PasswordStrength judged = JudgeGuesses(std::log10(row.seconds), oneASecond);
        SCOPED_TRACE(judged.text);
        EXPECT_EQ(judged.level, row.level);
        EXPECT_NE(judged.text.find(row.when), std::string::npos);
    }
}

}  // namespace
}  // namespace tarvok
