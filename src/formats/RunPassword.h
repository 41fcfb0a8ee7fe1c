#pragma once

// The password a run is given, and the one check of it. The front end checks it when it can
// still speak to the user (the dialog before it closes, the command line before it reads any
// file); the run asks again, because the core takes no password on trust, and gets the first
// answer back without converting the password a second time.

#include <optional>
#include <string_view>

#include "common/Secret.h"
#include "formats/FormatChoice.h"
#include "formats/PasswordRules.h"
#include "formats/RunKind.h"

namespace tarvok {

class RunPassword {
public:
    RunPassword() = default;
    RunPassword(std::string_view typed) : typed_(typed) {}  // NOLINT: implicit, as typed text
    RunPassword(const char* typed) : typed_(typed) {}       // NOLINT: implicit, as typed text
    RunPassword& operator=(std::string_view typed);
    RunPassword& operator=(const char* typed) { return *this = std::string_view(typed); }

    bool empty() const { return typed_.empty(); }
    // As typed (UTF-8).
    const SecretString& typed() const { return typed_; }

    // The rule of a run of this kind writing `chosen` (PasswordRules.h), applied once: asked
    // again under the same rule, it answers as before.
    PasswordProblem check(RunKind kind, ArchiveFormat chosen);
    // After a check that passed: the password's Windows-1252 bytes, a 1.0 file's key; empty when
    // the code page cannot hold the password.
    const SecretString& codePage() const { return codePage_; }

    // Wipes the password and what was made of it.
    void clear();

private:
    struct Verdict {
        bool codePageRule;
        PasswordProblem problem;
    };

    SecretString typed_;
    SecretString codePage_;
    std::optional<Verdict> verdict_;
};

}  // namespace tarvok
