#include "formats/PasswordRules.h"

#include "formats/tvk1/KeyMaterial.h"
#include "formats/tvk2/Tvk2Names.h"
#include "formats/tvk2/Tvk2Strength.h"

namespace tarvok {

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
    return {};
}

PasswordProblem CheckRunPassword(std::string_view utf8, RunKind kind, ArchiveFormat chosen) {
    if (ReadsArchives(kind) || chosen == ArchiveFormat::Tvk2) {
        return tvk2::CheckPassword(utf8);
    }
    return CheckPassword(utf8);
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
