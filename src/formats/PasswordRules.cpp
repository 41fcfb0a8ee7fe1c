/*
 * Applies a run's password rule and words its refusals. CheckRunPassword converts the typed UTF-8
 * to Windows-1252 once, passes ProblemOf whether that conversion succeeded along with whether the
 * run writes 1.0 files, copies the bytes out only when the password passes, and then wipes its own
 * copy. CheckPassword and CheckAnyScriptPassword are that check for an encryption writing 1.0 or
 * Tarvok 2. Strength is judged only for runs writing Tarvok 2 in a build with the estimator.
 */
#include "formats/PasswordRules.h"

#include "common/Cp1252.h"
#include "formats/tvk1/KeyMaterial.h"
#include "formats/tvk2/Tvk2Strength.h"

namespace tarvok {

// A password fills one 1.0 key table: the longest one allowed fits it exactly.
static_assert(kMaxPasswordLen == tvk1::kKeyTableEntries);

namespace {

// The length rule, and the code page's when the run writes 1.0 files.
PasswordProblem ProblemOf(std::string_view utf8, bool inCodePage, bool codePageRule) {
    const auto length = Utf8Length(utf8);
    // Text with no length is refused before any length test: as NotRepresentable under the
    // code-page rule, otherwise as NotUtf8.
    if (!length) {
        return codePageRule ? PasswordProblem::NotRepresentable : PasswordProblem::NotUtf8;
    }
    if (*length < kMinPasswordLen) {
        return PasswordProblem::TooShort;
    }
    // Length is tested before the code page, so 300 characters outside Windows-1252 report
    // TooLong, not NotRepresentable.
    if (*length > kMaxPasswordLen) {
        return PasswordProblem::TooLong;
    }
    // Only a password of 6 to 255 characters reaches the code-page test, and only when the rule
    // applies.
    return codePageRule && !inCodePage ? PasswordProblem::NotRepresentable : PasswordProblem::None;
}

}  // namespace

bool WritesCodePageFiles(RunKind kind, ArchiveFormat chosen) {
    return FormatWrittenBy(kind, chosen) == ArchiveFormat::Tvk1;
}

std::string PasswordProblemText(PasswordProblem problem) {
    switch (problem) {
        case PasswordProblem::TooShort:
            return "At least 6 characters in the password";
        case PasswordProblem::TooLong:
            return "At most 255 characters in the password";
        case PasswordProblem::NotRepresentable:
            return "The password holds characters that cannot be used (only Western European "
                   "characters of the Windows-1252 code page are allowed)";
        case PasswordProblem::NotUtf8:
            return "The password is not valid UTF-8 text";
        case PasswordProblem::None:
            break;
    }
    // None, and any value outside the enumerators, gives an empty message.
    return {};
}

PasswordProblem CheckPassword(std::string_view utf8, SecretString* bytes) {
    return CheckRunPassword(utf8, RunKind::Encrypt, ArchiveFormat::Tvk1, bytes);
}

PasswordProblem CheckAnyScriptPassword(std::string_view utf8) {
    return CheckRunPassword(utf8, RunKind::Encrypt, ArchiveFormat::Tvk2);
}

PasswordProblem CheckRunPassword(std::string_view utf8, RunKind kind, ArchiveFormat chosen,
                                 SecretString* codePage) {
    // The conversion runs for every rule, so a reading run still receives code-page bytes for 1.0
    // files when the password fits.
    auto converted = Utf8ToCp1252(utf8);
    const PasswordProblem problem =
        ProblemOf(utf8, converted.has_value(), WritesCodePageFiles(kind, chosen));
    if (converted) {
        if (problem == PasswordProblem::None && codePage != nullptr) {
            *codePage = *converted;
        }
        // The temporary is wiped whether or not it was copied out.
        WipeString(*converted);
    }
    return problem;
}

bool RunPasswordJudged(RunKind kind, ArchiveFormat chosen) {
    return FormatWrittenBy(kind, chosen) == ArchiveFormat::Tvk2 && StrengthEstimatorBuiltIn();
}

std::optional<PasswordStrength> JudgeRunPassword(const SecretString& password, RunKind kind,
                                                 ArchiveFormat chosen) {
    if (!RunPasswordJudged(kind, chosen)) {
        return std::nullopt;
    }
    return tvk2::JudgeNewFilePassword(password);
}

}  // namespace tarvok
