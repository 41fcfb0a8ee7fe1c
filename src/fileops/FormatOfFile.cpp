#include "fileops/FormatOfFile.h"

#include <array>

#include "common/LogText.h"
#include "formats/FileKind.h"
#include "formats/tvk1/Tvk1Format.h"
#include "formats/tvk2/Tvk2Format.h"
#include "os/FileIo.h"

namespace tarvok {

namespace {

// A file that starts as neither format: opening it only says so.
class NotTarvokFile : public FileFormat {
public:
    NameProblem storedNameOf(std::string_view, std::string*) const override {
        return NameProblem::NotStorable;
    }
    std::string nameProblemText(NameProblem) const override { return kNameNotStorableText; }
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
    OpenedPayload openDescriptor(int fd, const ConsumedBytes& consumed) override {
        CloseFile(fd);
        return open({}, consumed);
    }
};

// The format of a file read at path: a costly key derivation is announced in the log before it
// starts, so a wait of minutes has its reason on screen.
std::unique_ptr<FileFormat> FormatOfKind(Session& s, FileKind kind, const std::string& path) {
    switch (kind) {
        case FileKind::Tvk2:
            return std::make_unique<Tvk2Format>(
                s.tvk2Keys, s.tvk2Written,
                [&s, path](const std::string& words) { AggiungiLog(s.ui, path + " " + words); });
        case FileKind::NotTarvok:
            return std::make_unique<NotTarvokFile>();
        case FileKind::Tvk1:
        case FileKind::Unreadable:
            // The 1.0 reader words why a file cannot be read, as it always has.
            break;
    }
    return std::make_unique<Tvk1Format>(s.keys, s.options.compression, s.ui.now());
}

}  // namespace

std::unique_ptr<FileFormat> FormatForWriting(Session& s) {
    if (s.options.format == ArchiveFormat::Tvk2) {
        return std::make_unique<Tvk2Format>(s.tvk2Keys, s.tvk2Written);
    }
    return std::make_unique<Tvk1Format>(s.keys, s.options.compression, s.ui.now());
}

EncryptedNameRule EncryptedNameRuleOf(const Session& s) {
    return s.options.format == ArchiveFormat::Tvk2 ? EncryptedNameRule::WholeName
                                                   : EncryptedNameRule::CutLastFour;
}

std::string EncryptOutputName(const Session& s, std::string_view sourcePath) {
    return EncryptOutputName(sourcePath, s.options.DestinationFolder, EncryptedNameRuleOf(s));
}

std::string ResultLineSuffix(ArchiveFormat format) {
    return format == ArchiveFormat::Tvk2 ? " (Tarvok 2)" : "";
}

std::unique_ptr<FileFormat> FormatForReading(Session& s, const std::string& path) {
    return FormatOfKind(s, KindOfFile(path), path);
}

FileOpenedForReading OpenInItsFormat(Session& s, const std::string& path,
                                     const ConsumedBytes& consumed) {
    FileOpenedForReading out;
    int err = 0;
    const int fd = OpenForReading(path, &err);
    std::array<std::uint8_t, kKindBytes> first{};
    const std::int64_t got = fd >= 0 ? ReadAt(fd, first.data(), first.size(), 0, &err) : -1;
    if (got < 0) {
        // Through the path again, so that the reader words the reason as it always has.
        if (fd >= 0) {
            CloseFile(fd);
        }
        out.format = FormatForReading(s, path);
        out.payload = out.format->open(path, consumed);
        return out;
    }
    const FileKind kind = KindOfFirstBytes(first.data(), static_cast<std::size_t>(got));
    if (kind == FileKind::Tvk2) {
        out.written = ArchiveFormat::Tvk2;
    }
    out.format = FormatOfKind(s, kind, path);
    out.payload = out.format->openDescriptor(fd, consumed);
    return out;
}

}  // namespace tarvok
