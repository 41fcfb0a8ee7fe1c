#include "fileops/FormatOfFile.h"

#include "formats/tvk1/Tvk1Format.h"

namespace tarvok {

std::unique_ptr<FileFormat> FormatForWriting(Session& s) {
    return std::make_unique<Tvk1Format>(s.keys, s.options.Compression, s.ui.now());
}

std::unique_ptr<FileFormat> FormatForReading(Session& s, const std::string& /*path*/) {
    // One format today; a second one is told apart here by the file's first bytes.
    return std::make_unique<Tvk1Format>(s.keys, s.options.Compression, s.ui.now());
}

}  // namespace tarvok
