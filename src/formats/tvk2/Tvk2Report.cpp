/*
 * Builds the report shown without the password. It opens the file, takes its identity, and reads
 * and checks the header through tvk2::ReadHeader. It then closes the file and formats the header's
 * fields, along with a chunk layout derived from the file size. An open or header problem becomes
 * r.error, prefixed with the path, and leaves the report empty.
 */
#include "formats/tvk2/Tvk2Report.h"

#include <cstdint>
#include <optional>

#include "common/ProblemTexts.h"
#include "formats/tvk2/PlainStream.h"
#include "formats/tvk2/Tvk2Header.h"
#include "formats/tvk2/Tvk2Names.h"
#include "os/FileIdentity.h"
#include "os/FileIo.h"

namespace tarvok {

namespace {

// The plaintext's size is known to within the stored name's length, which only the key reveals.
std::string ContentSize(std::uint64_t streamBytes) {
    // The stream holds these fixed fields besides the name and the content.
    constexpr std::uint64_t kFixed = tvk2::kNameLengthBytes + tvk2::kModifiedTimeBytes;
    const auto within = [&](std::uint64_t nameBytes) {
        // Clamped at zero, since subtracting more than streamBytes would wrap the unsigned value.
        return streamBytes > kFixed + nameBytes ? streamBytes - kFixed - nameBytes : 0;
    };
    // The longest name leaves the least content, so within(kMaxNameBytes) is the lower bound and a
    // 1-byte name gives the upper.
    return std::to_string(within(tvk2::kMaxNameBytes)) + " to " + std::to_string(within(1)) +
           " bytes";
}

}  // namespace

FileReport ReportOnTvk2File(const std::string& path, const std::string& shownPath) {
    FileReport r;
    int err = 0;
    const int fd = OpenForReading(path, &err);
    // An identity is taken only from an open descriptor; the header is read only when one was
    // obtained.
    const auto identity = fd >= 0 ? FileIdentity::of(fd) : std::nullopt;
    tvk2::HeaderBytes bytes{};
    tvk2::Header h;
    std::string problem = CannotBeRead(err);
    if (identity) {
        problem = tvk2::ReadHeader(fd, &bytes, &h);
    }
    // Closed before formatting; everything still needed is in bytes, h and identity.
    if (fd >= 0) {
        CloseFile(fd);
    }
    if (!problem.empty()) {
        r.error = path + ": " + problem;
        return r;
    }
    const std::uint64_t fileSize = identity->size;
    // The layout comes from the file size alone; the key is not needed for it.
    const tvk2::PayloadLayout layout = tvk2::LayoutOf(fileSize, h.chunkExponent);
    r.report += ReportField("File:", shownPath);
    r.report +=
        ReportField("Format:", "Tarvok 2 (version " + std::to_string(tvk2::kFormatVersion) + ")");
    r.report += ReportField("Key derivation:",
                            "Argon2id 1.3, " + std::to_string(h.cost.iterations) + " iterations, " +
                                std::to_string(h.cost.memoryKiB) + " KiB, parallelism 1");
    r.report += ReportField("Keyfiles:", h.keyfiles == 0 ? std::string("none")
                                                         : std::to_string(h.keyfiles) + " needed");
    r.report += ReportField("Cipher:", "ChaCha20-Poly1305");
    r.report += ReportField("Chunk size:", std::to_string(h.chunkBytes()) + " bytes");
    r.report += ReportField("Chunks:", std::to_string(layout.chunks));
    // A layout without a chunk holding plaintext gets no size range.
    r.report += ReportField("Content size:", layout.valid() ? ContentSize(layout.plainBytes)
                                                            : std::string("(no valid payload)"));
    // Said before anyone waits minutes for its key.
    if (const std::string costly = tvk2::CostBeyondWritten(h.cost); !costly.empty()) {
        // This line names the real path rather than shownPath and stands outside the fields.
        r.report += path + " " + costly + "\n";
    }
    return r;
}

}  // namespace tarvok
