#include <gtest/gtest.h>

#include "common/Cp1252.h"
#include "formats/PasswordRules.h"
#include "formats/RunPassword.h"

namespace tarvok {
namespace {

TEST(Cp1252, MapsTheWholeCodePageBothWays) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const auto back = Utf8ToCp1252(Cp1252ToUtf8(byte));
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, byte) << b;
    }
}

TEST(Cp1252, KnownCharacters) {
    EXPECT_EQ(Utf8ToCp1252("\xC3\xA8"), std::string("\xE8"));      // è
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC"), std::string("\x80"));  // €
    EXPECT_EQ(Utf8ToCp1252("\xC5\xB8"), std::string("\x9F"));      // Ÿ
    EXPECT_EQ(Cp1252ToUtf8("\x99"), "\xE2\x84\xA2");               // ™
}

TEST(Cp1252, RefusesWhatTheCodePageCannotHoldAndBrokenUtf8) {
    const char* refused[] = {
        "\xD0\x96",          // Cyrillic Zhe
        "\xE2\x80\x8B",      // zero width space
        "\xF0\x9F\x94\x92",  // emoji
        "\xC3",              // truncated sequence
        "\xC0\xAF",          // overlong "/"
        "\xED\xA0\x80",      // surrogate
        "\xFF",
    };
    for (const char* s : refused) {
        EXPECT_FALSE(Utf8ToCp1252(s).has_value()) << s;
    }
}

TEST(Passwords, RulesOfLengthAndCodePage) {
    SecretString bytes;
    EXPECT_EQ(CheckPassword("12345"), PasswordProblem::TooShort);
    EXPECT_EQ(CheckPassword("      "), PasswordProblem::None);
    EXPECT_EQ(CheckPassword("\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8", &bytes),
              PasswordProblem::None);
    EXPECT_EQ(bytes.view(), std::string(6, '\xE8'));  // six characters, though twelve UTF-8 bytes
    EXPECT_EQ(CheckPassword(std::string(255, 'a')), PasswordProblem::None);
    EXPECT_EQ(CheckPassword(std::string(256, 'a')), PasswordProblem::TooLong);
    EXPECT_EQ(CheckPassword("secret\xD0\x96"), PasswordProblem::NotRepresentable);
    EXPECT_EQ(PasswordProblemText(PasswordProblem::TooShort),
              "At least 6 characters in the password");
    EXPECT_EQ(PasswordProblemText(PasswordProblem::TooLong),
              "At most 255 characters in the password");
}

// A front end's check is the run's: asked again under the same rule the password keeps its
// answer, but a run under another rule (the dialog judged it for Tarvok 2, the run writes 1.0
// files) or a new password is judged afresh.
TEST(Passwords, ARunPasswordIsCheckedOnceForEachRule) {
    RunPassword password = "secret\xD0\x96";  // Cyrillic: no 1.0 file can be written with it
    EXPECT_EQ(password.check(RunKind::Encrypt, ArchiveFormat::Tvk2), PasswordProblem::None);
    EXPECT_EQ(password.check(RunKind::Decrypt, ArchiveFormat::Tvk1), PasswordProblem::None);
    EXPECT_TRUE(password.codePage().empty());  // it opens no 1.0 file
    EXPECT_EQ(password.check(RunKind::Encrypt, ArchiveFormat::Tvk1),
              PasswordProblem::NotRepresentable);

    password = "caf\xC3\xA9 au lait";
    EXPECT_EQ(password.check(RunKind::Encrypt, ArchiveFormat::Tvk1), PasswordProblem::None);
    EXPECT_EQ(password.codePage().view(), "caf\xE9 au lait");
    password = "short";
    EXPECT_EQ(password.check(RunKind::Encrypt, ArchiveFormat::Tvk1), PasswordProblem::TooShort);
    EXPECT_TRUE(password.codePage().empty());
    password.clear();
    EXPECT_TRUE(password.empty());
}

}  // namespace
}  // namespace tarvok
