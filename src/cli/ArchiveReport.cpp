/*
 * Builds the text that inspect prints for a .tvk file, read without any password. It sorts the
 * file by kind, then reads either the Tarvok 2 header and the file's size, or the Tarvok 1.0
 * archive's zip entry and its decoded header. Each field becomes a padded line through Field. A
 * failure comes back in ArchiveReport::error as one line starting with the path, and report is
 * left empty in that case.
 */
#include "cli/ArchiveReport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/Cp1252.h"
#include "common/PrintableText.h"
#include "common/ProblemTexts.h"
#include "formats/FileKind.h"
#include "formats/tvk1/ArchiveHeader.h"
#include "formats/tvk1/ArchiveProblems.h"
#include "formats/tvk1/FileHeader.h"
#include "formats/tvk2/PlainStream.h"
#include "formats/tvk2/Tvk2Header.h"
#include "formats/tvk2/Tvk2Names.h"
#include "os/FileIdentity.h"
#include "os/FileIo.h"
#include "zip/ZipArchive.h"

namespace tarvok::cli {

namespace {

// Pads the label with spaces to 17 columns so the values line up. The longest labels used here,
// such as "Password length:", have 16 characters and so keep one space before the value.
std::string Field(const char* name, const std::string& value) {
    std::string line = name;
    line.resize(17, ' ');
    return line + value + "\n";
}

// The plaintext's size is known to within the stored name's length, which only the key reveals.
std::string ContentSize(std::uint64_t streamBytes) {
    // These two fixed fields are taken off every stream's size; the only part still unknown is the
    // stored name's own length.
    constexpr std::uint64_t kFixed = tvk2::kNameLengthBytes + tvk2::kModifiedTimeBytes;
    // Takes the fixed fields and a name of nameBytes off the stream. It gives 0 instead of
    // wrapping around when the stream is not longer than both together, including when the two are
    // equal.
    const auto within = [&](std::uint64_t nameBytes) {
        return streamBytes > kFixed + nameBytes ? streamBytes - kFixed - nameBytes : 0;
    };
    // The longest possible name leaves the least content and a one-byte name the most, so the
    // range reads from low to high.
    return std::to_string(within(tvk2::kMaxNameBytes)) + " to " + std::to_string(within(1)) +
           " bytes";
}

ArchiveReport ReportOnTvk2File(const std::string& path, const std::string& shownPath) {
    ArchiveReport r;
    int err = 0;
    // The descriptor is closed right after the header is read. Everything the report needs
    // afterwards comes from the header bytes and the size recorded in FileIdentity.
    const int fd = OpenForReading(path, &err);
    const auto identity = fd >= 0 ? FileIdentity::of(fd) : std::nullopt;
    tvk2::HeaderBytes bytes{};
    tvk2::Header h;
    // Starts as the text of the open failure, so that a file that could not be opened, or whose
    // identity could not be taken, is reported without any header read.
    std::string problem = CannotBeRead(err);
    if (identity) {
        problem = tvk2::ReadHeader(fd, &bytes, &h);
    }
    if (fd >= 0) {
        CloseFile(fd);
    }
    if (!problem.empty()) {
        r.error = path + ": " + problem;
        return r;
    }
    const std::uint64_t fileSize = identity->size;
    // The layout is worked out from the file size and the chunk exponent alone. When it is not
    // valid, the content size line says so instead of giving a range.
    const tvk2::PayloadLayout layout = tvk2::LayoutOf(fileSize, h.chunkExponent);
    r.report += Field("File:", shownPath);
    r.report += Field("Format:", "Tarvok 2 (version " + std::to_string(tvk2::kFormatVersion) + ")");
    r.report += Field("Key derivation:", "Argon2id 1.3, " + std::to_string(h.cost.iterations) +
                                             " iterations, " + std::to_string(h.cost.memoryKiB) +
                                             " KiB, parallelism 1");
    r.report += Field("Cipher:", "ChaCha20-Poly1305");
    r.report += Field("Chunk size:", std::to_string(h.chunkBytes()) + " bytes");
    r.report += Field("Chunks:", std::to_string(layout.chunks));
    r.report += Field("Content size:", layout.valid() ? ContentSize(layout.plainBytes)
                                                      : std::string("(no valid payload)"));
    // Said before anyone waits minutes for its key.
    if (const std::string costly = tvk2::CostBeyondWritten(h.cost); !costly.empty()) {
        r.report += path + " " + costly + "\n";
    }
    return r;
}

}  // namespace

// Adds the integer part of the day count to 1899-12-30 and drops the fraction, which is a time of
// day. For example, 1.5 gives 1899-12-31, and floor makes -0.5 give 1899-12-29 rather than the
// epoch itself.
std::string IsoDateOf(double stampDate) {
    using namespace std::chrono;
    // Beyond the years 0001 to 9999 a day count can only come from a damaged or crafted header.
    constexpr double kFirstDay = -693593;
    constexpr double kLastDay = 2958465;
    // The isfinite test comes first because every comparison with NaN is false, so NaN would
    // otherwise pass the range check and reach the cast.
    if (!std::isfinite(stampDate) || stampDate < kFirstDay || stampDate > kLastDay) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "(not a date: %g)", stampDate);
        return buf;
    }
    const sys_days epoch = year{1899} / December / 30;
    const year_month_day d{epoch + days{static_cast<int>(std::floor(stampDate))}};
    // Inside the checked range the year has at most four digits, so the ten characters and the
    // terminator fit in buf.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

ArchiveReport ReportOnArchive(const std::string& path, const std::string& shownPath) {
    ArchiveReport r;
    // The kind check settles Tarvok 2 files and files of no Tarvok kind. A 1.0 file and an
    // unreadable one both go on to ReadArchiveHeader, which then names the problem.
    switch (KindOfFile(path)) {
        case FileKind::Tvk2:
            return ReportOnTvk2File(path, shownPath);
        case FileKind::NotTarvok:
            r.error = path + ": " + kNotTarvokFile;
            return r;
        case FileKind::Tvk1:
        case FileKind::Unreadable:
            break;
    }
    // The progress callback does nothing because inspect shows no progress.
    const ArchiveHeader read = ReadArchiveHeader(path, [](std::uint64_t) {});
    if (!read.ok()) {
        r.error = path + ": " + read.problem;
        return r;
    }
    const zip::EntryReader& reader = *read.reader;
    const DecodedHeader& decoded = read.decoded;
    const FileHeader& h = decoded.header;
    const std::uint64_t size = reader.size();
    const std::uint64_t packed = reader.compressedSize();
    // Any method other than Store is reported as deflated.
    const std::string method = CompressionMethodName(
        reader.method() == zip::Method::Store ? zip::kMethodStored : zip::kMethodDeflated);
    r.report += Field("File:", shownPath);
    r.report += Field("Stored name:", Printable(Cp1252ToUtf8(h.SourceName)));
    r.report += Field("Version:", Printable(Cp1252ToUtf8(h.VersionText)));
    r.report += Field("Date:", IsoDateOf(h.StampDate));
    r.report += Field("Password length:", std::to_string(h.EncryptedPassword.size()));
    r.report += Field("Header size:", std::to_string(decoded.size) + " bytes");
    // The payload is what follows the decoded header inside the entry. A header that claims more
    // bytes than the entry holds gives 0 instead of a wrapped-around size.
    r.report += Field("Payload size:",
                      std::to_string(size >= decoded.size ? size - decoded.size : 0) + " bytes");
    r.report += Field("Entry size:", std::to_string(size) + " bytes");
    r.report += Field("Compressed size:", std::to_string(packed) + " bytes");
    r.report += Field("Method:", method);
    return r;
}

}  // namespace tarvok::cli
