#pragma once

namespace tarvok {

// The runs over the list. Each takes its own files and applies its own password rule.
enum class RunKind { Encrypt, Decrypt, Upgrade, Verify };

// Decryption, upgrade and verification read encrypted files (and take the list's ".tvk" items);
// encryption reads plain ones.
constexpr bool ReadsArchives(RunKind kind) {
    return kind != RunKind::Encrypt;
}

}  // namespace tarvok
