#include "common/PasswordStrength.h"

#include <array>
#include <cmath>
#include <cstdio>

#ifdef TARVOK_HAS_ZXCVBN
#include <zxcvbn.h>
#endif

namespace tarvok {

namespace {

constexpr double kMinute = 60;
constexpr double kHour = 60 * kMinute;
constexpr double kDay = 24 * kHour;
constexpr double kYear = 365.25 * kDay;
constexpr double kMonth = kYear / 12;
constexpr double kCentury = 100 * kYear;

// The levels by the time an attacker with the file needs: a month is within reach of anyone
// who cares, a decade of a patient one; a thousand years leaves room for a rig a hundred times
// larger than the one assumed.
constexpr double kFairFrom = kMonth;
constexpr double kGoodFrom = 10 * kYear;
constexpr double kStrongFrom = 1000 * kYear;

struct Unit {
    double seconds;
    const char* singular;
    const char* plural;
};
constexpr std::array<Unit, 6> kUnits = {{{kYear, "year", "years"},
                                         {kMonth, "month", "months"},
                                         {kDay, "day", "days"},
                                         {kHour, "hour", "hours"},
                                         {kMinute, "minute", "minutes"},
                                         {1, "second", "seconds"}}};

constexpr double kLog2Of10 = 3.321928094887362;

StrengthLevel LevelFor(double withFileSeconds) {
    if (withFileSeconds >= kStrongFrom) {
        return StrengthLevel::Strong;
    }
    if (withFileSeconds >= kGoodFrom) {
        return StrengthLevel::Good;
    }
    return withFileSeconds >= kFairFrom ? StrengthLevel::Fair : StrengthLevel::Weak;
}

// "instantly", "in about 3 hours", "in centuries", "in more than a thousand years": Good and
// Strong part at a thousand years, and their words must part there too.
std::string GuessedWhen(double seconds) {
    if (seconds < 1) {
        return "instantly";
    }
    if (seconds >= kStrongFrom) {
        return "in more than a thousand years";
    }
    if (seconds >= kCentury) {
        return "in centuries";
    }
    for (const Unit& unit : kUnits) {
        if (seconds >= unit.seconds) {
            const long count = std::lround(seconds / unit.seconds);
            return "in about " + std::to_string(count) + " " +
                   (count == 1 ? unit.singular : unit.plural);
        }
    }
    return "instantly";
}

// "250", "4.1 thousand", "2.4 million": two figures are all an estimate deserves.
std::string Factor(double factor) {
    struct Scale {
        double size;
        const char* name;
    };
    constexpr std::array<Scale, 3> kScales = {
        {{1e12, " trillion"}, {1e9, " billion"}, {1e6, " million"}}};
    constexpr double kThousand = 1e3;
    constexpr double kTwoFigures = 10;
    const char* name = "";
    double shown = factor;
    for (const Scale& scale : kScales) {
        if (factor >= scale.size) {
            shown = factor / scale.size;
            name = scale.name;
            break;
        }
    }
    if (*name == '\0' && factor >= kThousand) {
        shown = factor / kThousand;
        name = " thousand";
    }
    std::array<char, 32> figures{};
    if (*name == '\0' || shown >= kTwoFigures) {
        std::snprintf(figures.data(), figures.size(), "%.0f", shown);
    } else {
        std::snprintf(figures.data(), figures.size(), "%.1f", shown);
    }
    return std::string(figures.data()) + name;
}

}  // namespace

const char* StrengthLevelName(StrengthLevel level) {
    switch (level) {
        case StrengthLevel::Fair:
            return "Fair";
        case StrengthLevel::Good:
            return "Good";
        case StrengthLevel::Strong:
            return "Strong";
        default:
            return "Weak";
    }
}

bool StrengthEstimatorBuiltIn() {
#ifdef TARVOK_HAS_ZXCVBN
    return true;
#else
    return false;
#endif
}

std::optional<double> Log10Guesses(const SecretString& password) {
#ifdef TARVOK_HAS_ZXCVBN
    // The secret's own bytes, which end in a NUL like any std::string's: no copy is made here.
    // The estimator's reversed copy is overwritten with its own marks before it is freed, and
    // the match list holds only positions and figures.
    ZxcMatch_t* info = nullptr;
    const double bits = ZxcvbnMatch(password.data(), nullptr, &info);
    ZxcvbnFreeInfo(info);
    return bits / kLog2Of10;
#else
    (void)password;
    return std::nullopt;
#endif
}

PasswordStrength JudgeGuesses(double log10Guesses, const GuessCost& cost) {
    PasswordStrength judged;
    judged.log10Guesses = log10Guesses;
    const double guesses = std::pow(10.0, log10Guesses);
    judged.fastHashSeconds = guesses / kFastHashGuessesPerSecond;
    judged.withFileSeconds = guesses / cost.guessesPerSecond;
    judged.slowdown = kFastHashGuessesPerSecond / cost.guessesPerSecond;
    judged.level = LevelFor(judged.withFileSeconds);
    judged.text = std::string(StrengthLevelName(judged.level)) + ": guessed " +
                  GuessedWhen(judged.withFileSeconds) + " by an attacker with the file (" +
                  cost.kdfName + " makes each guess " + Factor(judged.slowdown) + " times slower)";
    return judged;
}

std::optional<PasswordStrength> JudgePassword(const SecretString& password, const GuessCost& cost) {
    const std::optional<double> log10 = Log10Guesses(password);
    if (!log10) {
        return std::nullopt;
    }
    return JudgeGuesses(*log10, cost);
}

}  // namespace tarvok
