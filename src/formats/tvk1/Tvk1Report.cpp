#include "formats/tvk1/Tvk1Report.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "common/Cp1252.h"
#include "common/PrintableText.h"
#include "formats/tvk1/ArchiveHeader.h"
#include "formats/tvk1/ArchiveProblems.h"
#include "formats/tvk1/FileHeader.h"
#include "zip/ZipArchive.h"

namespace tarvok {

using namespace tvk1;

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

FileReport ReportOnTvk1File(const std::string& path, const std::string& shownPath) {
    FileReport r;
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
    r.report += ReportField("File:", shownPath);
    r.report += ReportField("Stored name:", Printable(Cp1252ToUtf8(h.SourceName)));
    r.report += ReportField("Version:", Printable(Cp1252ToUtf8(h.VersionText)));
    r.report += ReportField("Date:", IsoDateOf(h.StampDate));
    r.report += ReportField("Password length:", std::to_string(h.EncryptedPassword.size()));
    r.report += ReportField("Header size:", std::to_string(decoded.size) + " bytes");
    r.report += ReportField(
        "Payload size:", std::to_string(size >= decoded.size ? size - decoded.size : 0) + " bytes");
    r.report += ReportField("Entry size:", std::to_string(size) + " bytes");
    r.report += ReportField("Compressed size:", std::to_string(packed) + " bytes");
    r.report += ReportField("Method:", method);
    return r;
}

}  // namespace tarvok
