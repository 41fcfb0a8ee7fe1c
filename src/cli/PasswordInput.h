#pragma once

#include <string>

#include "cli/Args.h"
#include "common/Secret.h"

namespace tarvok::cli {

struct PasswordRead {
    SecretString password;     // UTF-8, as typed or read
    std::string error;         // one line naming the cause when the password could not be had
    bool interrupted = false;  // Ctrl-C at the prompt
};

// Reads the password from the source the options name. On a terminal it prompts without echo,
// twice when confirm is set, and the two entries must match.
PasswordRead ReadPassword(const Args& args, bool confirm);

}  // namespace tarvok::cli
