/*
 * Keeps the typed text, its code-page bytes and the last verdict; a verdict is reused only under
 * the same code-page rule, and new text clears all three.
 */
#include "formats/RunPassword.h"

namespace tarvok {

RunPassword& RunPassword::operator=(std::string_view typed) {
    clear();
    typed_ = typed;
    return *this;
}

PasswordProblem RunPassword::check(RunKind kind, ArchiveFormat chosen) {
    const bool codePageRule = WritesCodePageFiles(kind, chosen);
    if (verdict_ && verdict_->codePageRule == codePageRule) {
        return verdict_->problem;
    }
    // Cleared first because the check writes bytes only on a pass.
    codePage_.clear();
    verdict_ = Verdict{codePageRule, CheckRunPassword(typed_, kind, chosen, &codePage_)};
    return verdict_->problem;
}

void RunPassword::clear() {
    typed_.clear();
    codePage_.clear();
    verdict_.reset();
}

}  // namespace tarvok
