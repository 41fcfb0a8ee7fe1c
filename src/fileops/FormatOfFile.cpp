/*
 * Links the session to its format registry. The options pick the writing format and the name rule
 * for encrypted outputs. An encrypted descriptor is opened with a key-derivation callback that
 * reaches back into the session.
 */
#include "fileops/FormatOfFile.h"

#include "fileops/CostlyKeys.h"

namespace tarvok {

std::unique_ptr<FileFormat> FormatForWriting(Session& s) {
    return s.formats.forWriting(s.options.format, s.options.compression, s.ui.now());
}

EncryptedNameRule EncryptedNameRuleOf(const Session& s) {
    return NameRuleOf(s.options.format);
}

std::string EncryptedPathInRun(const Session& s, std::string_view sourcePath,
                               const OutputPlace& place) {
    return EncryptOutputName(sourcePath, place.folder, EncryptedNameRuleOf(s));
}

std::string EncryptedPathInRun(const Session& s, std::string_view sourcePath,
                               std::size_t treeBase) {
    return EncryptedPathInRun(s, sourcePath,
                              OutputPlaceOf(sourcePath, treeBase, s.options.DestinationFolder));
}

FileOpenedForReading OpenInItsFormat(Session& s, const std::string& path, int fd,
                                     const ConsumedBytes& consumed) {
    // path is captured by copy and s by reference, so the session must outlive any call the
    // registry makes to this callback.
    return s.formats.openDescriptor(fd, consumed, [&s, path](const CostlyKey& costly) {
        return DeriveCostlyKey(s, path, costly);
    });
}

}  // namespace tarvok
