#pragma once

// The reading half of Tarvok 2's sealed stream: a key and a descriptor in, the plaintext out.

#include <memory>
#include <string>

#include "formats/FileFormat.h"
#include "formats/tvk2/Tvk2Header.h"
#include "formats/tvk2/Tvk2Keys.h"

namespace tarvok::tvk2 {

// The sealed stream of the file open at fd (which the result now owns), whose header was read
// and authenticated: a reader whose first chunk opened and named the file, or nullptr with
// *problem (the descriptor then closed).
std::unique_ptr<PayloadReader> OpenSealedStream(int fd, const FileIdentity& identity,
                                                const Header& header, const FileKeys& keys,
                                                ConsumedBytes consumed, std::string* problem);

}  // namespace tarvok::tvk2
