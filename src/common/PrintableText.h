#pragma once

#include <string>
#include <string_view>

namespace tarvok {

// The text as it may safely reach a terminal: a name crafted with control characters must not
// retitle or clear the screen, nor a format character make it read as another name. A control
// character appears as \xNN (C0, DEL) or \u00NN (C1), a format character as \uNNNN and a byte
// that is not UTF-8 as \xNN; everything else is unchanged.
std::string Printable(std::string_view utf8);

}  // namespace tarvok
