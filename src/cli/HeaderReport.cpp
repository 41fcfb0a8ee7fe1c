/*
 * Reads the header at the start of an archive's zip entry, which needs no password, and lays its
 * fields out as an aligned text report. Names from the header are converted from CP1252 to UTF-8
 * and escaped by Printable before printing. Every failure yields a one-line error prefixed with
 * the path and no report.
 */
#include "cli/HeaderReport.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cipher/ArchiveProblems.h"
#include "cipher/FileHeader.h"
#include "cipher/ZipArchive.h"
#include "common/Cp1252.h"

namespace tarvok::cli {

namespace {

// Control characters of a crafted name must not reach the terminal as such.
std::string Printable(const std::string& utf8) {
    std::string out;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

// Pads the label with spaces to 17 columns so the values line up; "File:" gets 12 spaces, and the
// 16-character labels keep one.
std::string Field(const char* name, const std::string& value) {
    std::string line = name;
    line.resize(17, ' ');
    return line + value + "\n";
}

}  // namespace

// Counts whole days from 1899-12-30, and floor drops any fraction, so 1.5 gives 1899-12-31 and
// -0.5 gives 1899-12-29. The range check also keeps the int cast from overflowing.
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
    InspectResult r;
    auto opened = zip::EntryReader::Open(path, zip::kEntryName);
    if (!opened.reader) {
        r.error = path + ": " + ArchiveOpenProblem(opened);
        return r;
    }
    zip::EntryReader& reader = *opened.reader;
    std::vector<std::uint8_t> bytes;
    DecodedHeader decoded;
    std::uint8_t chunk[64 * 1024];
    // Decoding is retried on all the bytes read so far after each piece, so the header is found
    // however the reads split it. The loop stops at the first result that is not a truncation, or
    // once the cap is reached.
    for (;;) {
        decoded = DecodeHeader(bytes);
        if (decoded.error != HeaderError::Truncated || bytes.size() >= kMaxHeaderBytes) {
            break;
        }
        const std::int64_t n = reader.read(chunk, sizeof chunk);
        if (n < 0) {
            r.error = path + ": is a corrupt archive" +
                      (reader.detail().empty() ? std::string() : " (" + reader.detail() + ")");
            return r;
        }
        // The entry ended while the header was still truncated, which leads to the
        // malformed-header error below.
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (decoded.error != HeaderError::None) {
        r.error = path + ": has a short or malformed header";
        return r;
    }
    const FileHeader& h = decoded.header;
    const std::uint64_t size = reader.size();
    const std::uint64_t packed = reader.compressedSize();
    // Any method other than Store is reported as deflated.
    const char* method = reader.method() == zip::Method::Store ? "stored" : "deflated";
    r.report += Field("File:", path);
    r.report += Field("Stored name:", Printable(Cp1252ToUtf8(h.SourceName)));
    r.report += Field("Version:", Printable(Cp1252ToUtf8(h.VersionText)));
    r.report += Field("Date:", IsoDateOf(h.StampDate));
    r.report += Field("Password length:", std::to_string(h.EncryptedPassword.size()));
    r.report += Field("Header size:", std::to_string(decoded.size) + " bytes");
    // An entry shorter than its decoded header reports a payload of 0 instead of wrapping the
    // unsigned subtraction.
    r.report += Field("Payload size:",
                      std::to_string(size >= decoded.size ? size - decoded.size : 0) + " bytes");
    r.report += Field("Entry size:", std::to_string(size) + " bytes");
    r.report += Field("Compressed size:", std::to_string(packed) + " bytes");
    r.report += Field("Method:", method);
    return r;
}

}  // namespace tarvok::cli
