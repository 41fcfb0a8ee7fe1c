#pragma once

#include <functional>
#include <string>
#include <utility>

#include "formats/FileFormat.h"
#include "formats/tvk2/Tvk2Header.h"
#include "formats/tvk2/Tvk2Keys.h"

namespace tarvok {

// Tarvok 2: a 100-byte authenticated header, then the plaintext stream (name, modification
// time, bytes) in chunks sealed with ChaCha20-Poly1305. keys holds the run's password and the
// master keys derived from it; written says how new files are made.
class Tvk2Format : public FileFormat {
public:
    // costlyKeyCheck is asked before a key costlier than Tarvok writes is derived; without one,
    // every key is.
    Tvk2Format(tvk2::KeyCache& keys, const tvk2::WriteParameters& written,
               CostlyKeyCheck costlyKeyCheck = {})
        : keys_(keys), written_(written), costlyKeyCheck_(std::move(costlyKeyCheck)) {}

    NameProblem storedNameOf(std::string_view sourcePath, std::string* stored) const override;
    std::string nameProblemText(NameProblem problem) const override;
    bool canStoreName(std::string_view utf8) const override;
    WriteOutcome write(int fd, std::string_view storedName, PlainSource& plain) override;
    OpenedPayload open(const std::string& path, const ConsumedBytes& consumed) override;
    // Also a file read back through the descriptor that wrote it, before it has a name of its
    // own.
    OpenedPayload openDescriptor(int fd, const ConsumedBytes& consumed) override;

private:
    tvk2::KeyCache& keys_;
    tvk2::WriteParameters written_;
    CostlyKeyCheck costlyKeyCheck_;
};

}  // namespace tarvok
