#pragma once

#include "formats/FileFormat.h"
#include "formats/tvk1/ArchiveHeader.h"
#include "formats/tvk1/KeyMaterial.h"
#include "os/LocalTime.h"
#include "zip/ZipArchive.h"

namespace tarvok {

// The 1.0 ".tvk" format: a ZIP archive whose one entry holds the header and the payload under
// the additive byte cipher. keys must hold the run's password.
class Tvk1Format : public FileFormat {
public:
    // stamp: the moment the header's date is taken from; compression: how new archives store
    // their entry.
    Tvk1Format(const tvk1::KeyMaterial& keys, zip::Method compression, WallClock::time_point stamp)
        : keys_(keys), compression_(compression), stamp_(stamp) {}

    NameProblem storedNameOf(std::string_view sourcePath, std::string* stored) const override;
    std::string nameProblemText(NameProblem problem) const override;
    bool canStoreName(std::string_view utf8) const override;
    WriteOutcome write(int fd, std::string_view storedName, PlainSource& plain) override;
    OpenedPayload open(const std::string& path, const ConsumedBytes& consumed) override;
    OpenedPayload openDescriptor(int fd, const ConsumedBytes& consumed) override;

private:
    // The payload of an archive whose header was read (or the reason there is none).
    OpenedPayload opened(tvk1::ArchiveHeader header, const ConsumedBytes& consumed) const;

    const tvk1::KeyMaterial& keys_;
    zip::Method compression_;
    WallClock::time_point stamp_;
};

}  // namespace tarvok
