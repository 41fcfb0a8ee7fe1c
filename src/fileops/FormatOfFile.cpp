#include "fileops/FormatOfFile.h"

#include "common/LogText.h"

namespace tarvok {

std::unique_ptr<FileFormat> FormatForWriting(Session& s) {
    return s.formats.forWriting(s.options.format, s.options.compression, s.ui.now());
}

EncryptedNameRule EncryptedNameRuleOf(const Session& s) {
    return NameRuleOf(s.options.format);
}

std::string EncryptOutputName(const Session& s, std::string_view sourcePath, std::size_t treeBase) {
    return EncryptTreeOutputName(sourcePath, treeBase, s.options.DestinationFolder,
                                 EncryptedNameRuleOf(s));
}

namespace {

Formats::CostNotice CostNoticeFor(Session& s, const std::string& path) {
    return [&s, path](const std::string& words) { AggiungiLog(s.ui, path + " " + words); };
}

}  // namespace

FileOpenedForReading OpenInItsFormat(Session& s, const std::string& path,
                                     const ConsumedBytes& consumed) {
    return s.formats.open(path, consumed, CostNoticeFor(s, path));
}

FileOpenedForReading OpenInItsFormat(Session& s, const std::string& path, int fd,
                                     const ConsumedBytes& consumed) {
    return s.formats.openDescriptor(fd, consumed, CostNoticeFor(s, path));
}

}  // namespace tarvok
