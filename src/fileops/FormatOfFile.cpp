#include "fileops/FormatOfFile.h"

#include <array>

#include "formats/tvk1/Tvk1Format.h"
#include "formats/tvk2/Tvk2Format.h"
#include "os/FileIo.h"

namespace tarvok {

namespace {

// Whether the file starts with the Tarvok 2 magic. Anything else is left to the 1.0 format,
// which reads ZIP archives and words every other file's problem.
bool StartsAsTvk2(const std::string& path) {
    int err = 0;
    const int fd = OpenForReading(path, &err);
    if (fd < 0) {
        return false;
    }
    std::array<std::uint8_t, tvk2::kMagic.size()> first{};
    const std::int64_t got = ReadAt(fd, first.data(), first.size(), 0, &err);
    CloseFile(fd);
    return got > 0 && tvk2::HasMagic(first.data(), static_cast<std::size_t>(got));
}

}  // namespace

std::unique_ptr<FileFormat> FormatForWriting(Session& s) {
    if (s.options.format == ArchiveFormat::Tvk2) {
        return std::make_unique<Tvk2Format>(s.tvk2Keys, s.tvk2Written);
    }
    return std::make_unique<Tvk1Format>(s.keys, s.options.compression, s.ui.now());
}

std::unique_ptr<FileFormat> FormatForReading(Session& s, const std::string& path) {
    if (StartsAsTvk2(path)) {
        return std::make_unique<Tvk2Format>(s.tvk2Keys, s.tvk2Written);
    }
    return std::make_unique<Tvk1Format>(s.keys, s.options.compression, s.ui.now());
}

}  // namespace tarvok
