#pragma once

// Which passwords a run takes, and the words that refuse the others. Every front end asks
// here, so that the window, the command line and the run itself apply one rule.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/PasswordStrength.h"
#include "common/Secret.h"
#include "formats/FormatChoice.h"
#include "formats/RunKind.h"

namespace tarvok {

// Every format's limits, in characters.
inline constexpr std::size_t kMinPasswordLen = 6;
inline constexpr std::size_t kMaxPasswordLen = 255;

// NotRepresentable: a character the 1.0 format's code page (Windows-1252) cannot hold.
// NotUtf8: text that is not valid UTF-8 (the Tarvok 2 rule, where any script is allowed).
enum class PasswordProblem { None, TooShort, TooLong, NotRepresentable, NotUtf8 };

// The message that refuses a password for the given problem.
std::string PasswordProblemText(PasswordProblem problem);

// The rule of writing 1.0 files, for a typed password (UTF-8): 6 to 255 characters, all of them
// in Windows-1252. On None, *bytes receives the password's code-page bytes.
PasswordProblem CheckPassword(std::string_view utf8, SecretString* bytes = nullptr);

// The rule of writing Tarvok 2: 6 to 255 characters (code points) of valid UTF-8, any script.
PasswordProblem CheckAnyScriptPassword(std::string_view utf8);

// Whether a run's password must fit the code page: the runs that write 1.0 files.
bool WritesCodePageFiles(RunKind kind, ArchiveFormat chosen);

// The rule of a run: the code page for writing 1.0 files, any script for writing Tarvok 2 and
// for every run that reads encrypted files (for a 1.0 file a password the code page cannot hold
// is then simply a wrong password). chosen: the format an encryption writes. When it passes,
// *codePage (if given) receives the password's Windows-1252 bytes, a 1.0 file's key, and stays
// empty when the code page cannot hold it: the password is converted once.
PasswordProblem CheckRunPassword(std::string_view utf8, RunKind kind, ArchiveFormat chosen,
                                 SecretString* codePage = nullptr);

// Whether the run's password is judged for strength: the runs that write Tarvok 2 files, whose
// key derivation makes a guess costly, and only in a build with the estimator.
bool RunPasswordJudged(RunKind kind, ArchiveFormat chosen);

// The judgement of a password for the files the run writes; nullopt when it is not judged.
std::optional<PasswordStrength> JudgeRunPassword(const SecretString& password, RunKind kind,
                                                 ArchiveFormat chosen);

}  // namespace tarvok
