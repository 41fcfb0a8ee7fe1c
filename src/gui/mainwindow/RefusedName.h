#pragma once

#include <optional>
#include <string>

#include "common/FrontEnd.h"
#include "formats/FormatChoice.h"

namespace tarvok::gui {

// What the window makes of the one notice of a run that names the file in hand on its last
// line with nothing to answer: the file's name cannot be stored in the chosen format, and the
// file is left as it is. The saved log must not read as a clean run, so the refusal gets a line
// of its own; a 1.0 run also hears that the Strong format stores such names.
struct RefusedName {
    std::string logLine;
    Message told;
};

// The refusal, or nothing when the message is no such notice for this file.
std::optional<RefusedName> RefusedNameOf(const Message& message, const std::string& fileInHand,
                                         ArchiveFormat format);

}  // namespace tarvok::gui
