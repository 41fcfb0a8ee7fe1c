#include "cli/Inspect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/Cp1252.h"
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

// The code point of the UTF-8 sequence at text[at] and its length, or a length of 0 where the
// bytes there are not valid UTF-8 (overlong forms and surrogates included).
struct Decoded {
    char32_t cp = 0;
    std::size_t length = 0;
};

Decoded DecodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return {};
    }
    if (text.size() - at < length) {
        return {};
    }
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[at + k]);
        if ((c & 0xC0) != 0x80) {
            return {};
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {};
    }
    return {cp, length};
}

// Unicode's Cc: C0, DEL and C1 (the C1 controls come from the five codes Windows-1252 leaves
// undefined, and a terminal may obey them as it obeys ESC).
bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Control characters and invalid bytes of a crafted name must not reach the terminal as such:
// a control character appears as \xNN (C0, DEL) or \u00NN (C1), an invalid byte as \xNN.
std::string Printable(std::string_view utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const Decoded d = DecodeAt(utf8, at);
        char buf[8];
        if (d.length == 0) {
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(utf8[at]));
            out += buf;
            ++at;
            continue;
        }
        if (IsControl(d.cp)) {
            std::snprintf(buf, sizeof buf, d.cp < 0x80 ? "\\x%02X" : "\\u%04X",
                          static_cast<unsigned>(d.cp));
            out += buf;
        } else {
            out.append(utf8, at, d.length);
        }
        at += d.length;
    }
    return out;
}

std::string Field(const char* name, const std::string& value) {
    std::string line = name;
    line.resize(17, ' ');
    return line + value + "\n";
}

// The first bytes of a file, as many as it has up to n; empty when it cannot be read.
std::vector<std::uint8_t> FirstBytes(const std::string& path, std::size_t n,
                                     std::uint64_t* fileSize) {
    int err = 0;
    const int fd = OpenForReading(path, &err);
    if (fd < 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes(n);
    const std::int64_t got = ReadAt(fd, bytes.data(), n, 0, &err);
    const auto identity = FileIdentity::of(fd);
    CloseFile(fd);
    bytes.resize(got > 0 && identity ? static_cast<std::size_t>(got) : 0);
    *fileSize = identity ? identity->size : 0;
    return bytes;
}

// The plaintext's size is known to within the stored name's length, which only the key reveals.
std::string ContentSize(std::uint64_t streamBytes) {
    constexpr std::uint64_t kFixed = tvk2::kNameLengthBytes + tvk2::kModifiedTimeBytes;
    const auto within = [&](std::uint64_t nameBytes) {
        return streamBytes > kFixed + nameBytes ? streamBytes - kFixed - nameBytes : 0;
    };
    return std::to_string(within(tvk2::kMaxNameBytes)) + " to " + std::to_string(within(1)) +
           " bytes";
}

InspectResult InspectTvk2(const std::string& path, const std::vector<std::uint8_t>& first,
                          std::uint64_t fileSize) {
    InspectResult r;
    tvk2::HeaderBytes bytes{};
    tvk2::Header h;
    if (first.size() < bytes.size()) {
        r.error = path + ": is a corrupt Tarvok 2 file (its header is incomplete)";
        return r;
    }
    std::copy(first.begin(), first.end(), bytes.begin());
    if (const std::string problem = tvk2::DecodeHeader(bytes, &h); !problem.empty()) {
        r.error = path + ": " + problem;
        return r;
    }
    const tvk2::PayloadLayout layout = tvk2::LayoutOf(fileSize, h.chunkExponent);
    r.report += Field("File:", path);
    r.report += Field("Format:", "Tarvok 2 (version " + std::to_string(tvk2::kFormatVersion) + ")");
    r.report += Field("Key derivation:", "Argon2id 1.3, " + std::to_string(h.cost.iterations) +
                                             " iterations, " + std::to_string(h.cost.memoryKiB) +
                                             " KiB, parallelism 1");
    r.report += Field("Cipher:", "ChaCha20-Poly1305");
    r.report += Field("Chunk size:", std::to_string(h.chunkBytes()) + " bytes");
    r.report += Field("Chunks:", std::to_string(layout.chunks));
    r.report += Field("Content size:", layout.valid() ? ContentSize(layout.plainBytes)
                                                      : std::string("(no valid payload)"));
    return r;
}

}  // namespace

std::string IsoDateOf(double stampDate) {
    using namespace std::chrono;
    // Beyond the years 0001 to 9999 a day count can only come from a damaged or crafted header.
    constexpr double kFirstDay = -693593;
    constexpr double kLastDay = 2958465;
    if (!std::isfinite(stampDate) || stampDate < kFirstDay || stampDate > kLastDay) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "(not a date: %g)", stampDate);
        return buf;
    }
    const sys_days epoch = year{1899} / December / 30;
    const year_month_day d{epoch + days{static_cast<int>(std::floor(stampDate))}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return buf;
}

InspectResult Inspect(const std::string& path) {
    std::uint64_t fileSize = 0;
    const auto first = FirstBytes(path, tvk2::kHeaderBytes, &fileSize);
    if (tvk2::HasMagic(first.data(), first.size())) {
        return InspectTvk2(path, first, fileSize);
    }
    InspectResult r;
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
    const std::string method = CompressionMethodName(
        reader.method() == zip::Method::Store ? zip::kMethodStored : zip::kMethodDeflated);
    r.report += Field("File:", path);
    r.report += Field("Stored name:", Printable(Cp1252ToUtf8(h.SourceName)));
    r.report += Field("Version:", Printable(Cp1252ToUtf8(h.VersionText)));
    r.report += Field("Date:", IsoDateOf(h.StampDate));
    r.report += Field("Password length:", std::to_string(h.EncryptedPassword.size()));
    r.report += Field("Header size:", std::to_string(decoded.size) + " bytes");
    r.report += Field("Payload size:",
                      std::to_string(size >= decoded.size ? size - decoded.size : 0) + " bytes");
    r.report += Field("Entry size:", std::to_string(size) + " bytes");
    r.report += Field("Compressed size:", std::to_string(packed) + " bytes");
    r.report += Field("Method:", method);
    return r;
}

}  // namespace tarvok::cli
