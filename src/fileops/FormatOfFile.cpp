#include "fileops/FormatOfFile.h"

#include "formats/FileKind.h"
#include "formats/tvk1/Tvk1Format.h"
#include "formats/tvk2/Tvk2Format.h"

namespace tarvok {

namespace {

// A file that starts as neither format: opening it only says so.
class NotTarvokFile : public FileFormat {
public:
    NameProblem storedNameOf(std::string_view, std::string*) const override {
        return NameProblem::NotStorable;
    }
    WriteOutcome write(int, std::string_view, PlainSource&) override {
        WriteOutcome out;
        out.detail = "no format to write in";
        return out;
    }
    OpenedPayload open(const std::string&, const ConsumedBytes&) override {
        OpenedPayload out;
        out.problem = kNotTarvokFile;
        return out;
    }
};

}  // namespace

std::unique_ptr<FileFormat> FormatForWriting(Session& s) {
    if (s.options.format == ArchiveFormat::Tvk2) {
        return std::make_unique<Tvk2Format>(s.tvk2Keys, s.tvk2Written);
    }
    return std::make_unique<Tvk1Format>(s.keys, s.options.compression, s.ui.now());
}

std::unique_ptr<FileFormat> FormatForReading(Session& s, const std::string& path) {
    switch (KindOfFile(path)) {
        case FileKind::Tvk2:
            return std::make_unique<Tvk2Format>(s.tvk2Keys, s.tvk2Written);
        case FileKind::NotTarvok:
            return std::make_unique<NotTarvokFile>();
        case FileKind::Tvk1:
        case FileKind::Unreadable:
            // The 1.0 reader words why a file cannot be read, as it always has.
            break;
    }
    return std::make_unique<Tvk1Format>(s.keys, s.options.compression, s.ui.now());
}

}  // namespace tarvok
