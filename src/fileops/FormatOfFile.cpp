#include "fileops/FormatOfFile.h"

#include "formats/tvk1/Tvk1Format.h"
#include "formats/tvk2/Tvk2Format.h"
#include "formats/tvk2/Tvk2Header.h"

namespace tarvok {

std::unique_ptr<FileFormat> FormatForWriting(Session& s) {
    if (s.options.format == ArchiveFormat::Tvk2) {
        return std::make_unique<Tvk2Format>(s.tvk2Keys, s.tvk2Written);
    }
    return std::make_unique<Tvk1Format>(s.keys, s.options.compression, s.ui.now());
}

std::unique_ptr<FileFormat> FormatForReading(Session& s, const std::string& path) {
    // Anything but a Tarvok 2 file is left to the 1.0 format, which reads ZIP archives and words
    // every other file's problem.
    if (tvk2::StartsWithMagic(path)) {
        return std::make_unique<Tvk2Format>(s.tvk2Keys, s.tvk2Written);
    }
    return std::make_unique<Tvk1Format>(s.keys, s.options.compression, s.ui.now());
}

}  // namespace tarvok
