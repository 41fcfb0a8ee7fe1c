/*
 * Picks a reporter by the file's first bytes. An unreadable start still goes to the 1.0 report,
 * which words the failure. A file in no format gets only the line "path: is not a Tarvok file".
 */
#include "formats/FileReport.h"

#include "formats/FileKind.h"
#include "formats/tvk1/Tvk1Report.h"
#include "formats/tvk2/Tvk2Report.h"

namespace tarvok {

FileReport ReportOnFile(const std::string& path, const std::string& shownPath) {
    const std::optional<ArchiveFormat> format = FormatReading(KindOfFile(path));
    if (!format) {
        return {{}, path + ": " + kNotTarvokFile};
    }
    switch (*format) {
        case ArchiveFormat::Tvk1:
            return ReportOnTvk1File(path, shownPath);
        case ArchiveFormat::Tvk2:
            return ReportOnTvk2File(path, shownPath);
    }
    return {};
}

}  // namespace tarvok
