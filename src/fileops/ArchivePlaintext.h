#pragma once

#include <cstdint>
#include <string>

#include "common/ContentDigest.h"
#include "fileops/Session.h"
#include "formats/FileFormat.h"

namespace tarvok {

// The plaintext of an opened encrypted file as the source of a new one: digested as it passes,
// so that the new file can be checked against it, and read like a source file (progress counted
// by the reader, events pumped, the abort flag read after every piece).
class ArchivePlaintext : public PlainSource {
public:
    ArchivePlaintext(Session& s, PayloadReader& payload) : s_(s), payload_(payload) {}

    std::uint64_t size() const override { return payload_.declaredPlainSize(); }
    std::int64_t read(std::uint8_t* buf, std::size_t n) override;
    // The encrypted file's own time: the one its plaintext was last given.
    std::int64_t modifiedNs() const override { return payload_.identity().modifiedNs; }

    bool abortRequested() override;

    bool aborted() const { return aborted_; }
    // Why the plaintext could not be read whole (the file is broken), or empty.
    const std::string& readProblem() const { return readProblem_; }
    // The digest of everything delivered; call once, after the end was read.
    ContentDigestValue digest() { return digest_.finish(); }

private:
    Session& s_;
    PayloadReader& payload_;
    ContentDigest digest_;
    bool stopped_ = false;
    bool aborted_ = false;
    std::string readProblem_;
};

}  // namespace tarvok
