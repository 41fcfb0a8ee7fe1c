#include "formats/Formats.h"

#include "formats/FileKind.h"
#include "formats/tvk1/KeyMaterial.h"
#include "formats/tvk1/Tvk1Format.h"
#include "formats/tvk2/Tvk2Format.h"
#include "formats/tvk2/Tvk2Keyfiles.h"
#include "formats/tvk2/Tvk2Keys.h"
#include "os/FileIo.h"

namespace tarvok {

struct Formats::Keys {
    tvk1::KeyMaterial tvk1;
    // Tarvok 2: the run's password and master keys, wiped at the end of every run.
    tvk2::KeyCache tvk2;
    // How Tarvok 2 files are written: the defaults, or a small cost in tests.
    tvk2::WriteParameters tvk2Written;
};

namespace {

// "The keyfile PATH cannot be read (...)": a keyfile refused before a run starts.
std::string KeyfileRefused(const std::string& path, const std::string& problem) {
    return "The keyfile " + path + " " + problem;
}

// A reader writes no header: it has no date to take.
constexpr WallClock::time_point kNotWriting{};

// A file that starts as neither format: opening it only says so.
class NotTarvokFile : public FileFormat {
public:
    NameProblem storedNameOf(std::string_view, std::string*) const override {
        return NameProblem::NotStorable;
    }
    std::string nameProblemText(NameProblem) const override { return kNameNotStorableText; }
    bool canStoreName(std::string_view) const override { return false; }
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

}  // namespace

Formats::Formats() : keys_(std::make_unique<Keys>()) {}

Formats::~Formats() = default;

void Formats::setDerivationRunner(DerivationRunner runner) {
    keys_->tvk2.setRunner(std::move(runner));
}

PasswordProblem Formats::beginRun(RunPassword& password, RunKind kind, ArchiveFormat chosen) {
    const PasswordProblem problem = password.check(kind, chosen);
    if (problem != PasswordProblem::None) {
        return problem;
    }
    // A password the code page cannot hold opens no 1.0 file: its table stays empty.
    if (password.codePage().empty()) {
        keys_->tvk1.forgetPassword();
    } else {
        keys_->tvk1.setPassword(password.codePage());
    }
    keys_->tvk2.setPassword(password.typed());
    if (FormatWrittenBy(kind, chosen) == ArchiveFormat::Tvk2) {
        keys_->tvk2.startEncryptionRun();
    }
    return PasswordProblem::None;
}

namespace {

// The refusals of a set of keyfiles that need none of them opened.
std::string KeyfileSetProblem(const std::vector<std::string>& paths, RunKind kind,
                              ArchiveFormat chosen) {
    if (paths.empty()) {
        return {};
    }
    // A decryption takes them for the files that need them; the others are read without.
    if (const auto written = FormatWrittenBy(kind, chosen);
        written && !WritableFormatOf(*written).takesKeyfiles) {
        return kKeyfilesNeedTarvok2;
    }
    if (paths.size() > tvk2::kMaxKeyfiles) {
        return "At most " + std::to_string(tvk2::kMaxKeyfiles) + " keyfiles can be used";
    }
    return {};
}

}  // namespace

std::string Formats::checkKeyfiles(const std::vector<std::string>& paths, RunKind kind,
                                   ArchiveFormat chosen) {
    if (std::string refused = KeyfileSetProblem(paths, kind, chosen); !refused.empty()) {
        return refused;
    }
    for (const std::string& path : paths) {
        if (std::string problem = tvk2::KeyfileOpenProblem(path); !problem.empty()) {
            return KeyfileRefused(path, problem);
        }
    }
    return {};
}

std::string Formats::takeKeyfiles(const std::vector<std::string>& paths, RunKind kind,
                                  ArchiveFormat chosen) {
    // Each keyfile is opened once here: the digest refuses what the front end's check would.
    if (std::string refused = KeyfileSetProblem(paths, kind, chosen); !refused.empty()) {
        return refused;
    }
    std::vector<tvk2::Key> digests(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (std::string problem = tvk2::DigestKeyfile(paths[i], &digests[i]); !problem.empty()) {
            return KeyfileRefused(paths[i], problem);
        }
    }
    keys_->tvk2.setKeyfiles(std::move(digests));
    return {};
}

std::string Formats::makeKeyfile(const std::string& path) {
    return tvk2::MakeKeyfile(path);
}

void Formats::endRun() {
    keys_->tvk1.forgetPassword();
    keys_->tvk2.forget();
}

std::unique_ptr<FileFormat> Formats::forWriting(ArchiveFormat format, Compression compression,
                                                WallClock::time_point stamp) {
    switch (format) {
        case ArchiveFormat::Tvk1:
            break;
        case ArchiveFormat::Tvk2:
            return std::make_unique<Tvk2Format>(keys_->tvk2, keys_->tvk2Written);
    }
    const zip::Method method =
        compression == Compression::Deflate ? zip::Method::Deflate : zip::Method::Store;
    return std::make_unique<Tvk1Format>(keys_->tvk1, method, stamp);
}

std::unique_ptr<FileFormat> Formats::forReading(ArchiveFormat format,
                                                const CostlyKeyCheck& costlyKeyCheck) {
    switch (format) {
        case ArchiveFormat::Tvk1:
            break;
        case ArchiveFormat::Tvk2:
            return std::make_unique<Tvk2Format>(keys_->tvk2, keys_->tvk2Written, costlyKeyCheck);
    }
    return std::make_unique<Tvk1Format>(keys_->tvk1, zip::Method::Store, kNotWriting);
}

std::optional<ArchiveFormat> Formats::writtenIn(int fd) {
    return FormatReading(KindOfOpenFile(fd));
}

FileOpenedForReading Formats::openDescriptor(int fd, const ConsumedBytes& consumed,
                                             const CostlyKeyCheck& costlyKeyCheck) {
    FileOpenedForReading out;
    if (const std::optional<ArchiveFormat> written = writtenIn(fd)) {
        out.written = *written;
        out.format = forReading(*written, costlyKeyCheck);
    } else {
        out.format = std::make_unique<NotTarvokFile>();
    }
    out.payload = out.format->openDescriptor(fd, consumed);
    return out;
}

void Formats::writeAtLeastCost() {
    keys_->tvk2Written = {{tvk2::kMinIterations, tvk2::kMinMemoryKiB}, tvk2::kMinChunkExponent};
}

tvk1::KeyMaterial& Formats::tvk1Keys() {
    return keys_->tvk1;
}

tvk2::KeyCache& Formats::tvk2Keys() {
    return keys_->tvk2;
}

const tvk2::KeyCache& Formats::tvk2Keys() const {
    return keys_->tvk2;
}

tvk2::WriteParameters& Formats::tvk2Written() {
    return keys_->tvk2Written;
}

}  // namespace tarvok
