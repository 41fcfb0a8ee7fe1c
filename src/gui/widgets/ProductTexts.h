#pragma once

#include "common/ProductTexts.h"

namespace tarvok::gui {

// The product's identity texts as the window shows them. The name and the caption come from the
// core, which shares them with the command line; the rest are the window's own.

// The name the desktop knows the program by.
inline constexpr const char* kApplicationName = kAppTitle;
// The about box: its title is this prefix and the window's caption.
inline constexpr const char* kAboutTitlePrefix = "About ";
inline constexpr const char* kAboutVersion = "Version 0.1.2004.Beta \"Quillor\"";
inline constexpr const char* kAboutCredit =
    "File encryption with a password.\nWritten by the Tarvok author, 2004.";

// The processing view while a Tarvok 2 key derivation runs, in place of the time estimate.
inline constexpr const char* kDerivingKey = "Deriving the key...";

}  // namespace tarvok::gui
