#pragma once

#include <memory>
#include <string>

#include "fileops/OutputNames.h"
#include "fileops/Session.h"
#include "formats/FileFormat.h"

namespace tarvok {

// The format a new encrypted file is written in, with the run's keys and options.
std::unique_ptr<FileFormat> FormatForWriting(Session& s);

// How the run's format names an encrypted file after its source.
EncryptedNameRule EncryptedNameRuleOf(const Session& s);

// Where the run encrypts the source at sourcePath.
std::string EncryptOutputName(const Session& s, std::string_view sourcePath);

// What ends a result line of a file in format: a Tarvok 2 file says so, a 1.0 line stays as it
// always was.
std::string ResultLineSuffix(ArchiveFormat format);

// The format an encrypted file is read with, told by its first bytes; a file of neither format
// gets one whose open() says it is not a Tarvok file.
std::unique_ptr<FileFormat> FormatForReading(Session& s, const std::string& path);

// An encrypted file opened in the format its first bytes name, read through the one descriptor
// they were read from. The format stays with the payload, which may refer to it.
struct FileOpenedForReading {
    std::unique_ptr<FileFormat> format;
    OpenedPayload payload;
    ArchiveFormat written = ArchiveFormat::Tvk1;  // the format the file was written in
};
FileOpenedForReading OpenInItsFormat(Session& s, const std::string& path,
                                     const ConsumedBytes& consumed);

}  // namespace tarvok
