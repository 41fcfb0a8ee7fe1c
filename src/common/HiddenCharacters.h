#pragma once

namespace tarvok {

// What a character can do to someone who reads a name in a log, a terminal or a stored name
// without seeing it for what it is.
enum class HiddenCharacter {
    None,     // shows as itself
    Control,  // C0, DEL or C1: a line feed forges a log line, an escape retitles a terminal
    Format,   // Unicode's format category (Cf): invisible, yet "report\u202Etxt.exe" reads as
              // "reportexe.txt"
};

// The one rule of which characters must not reach a reader as themselves. A control character
// is escaped on every stream a log goes to; a format character is escaped where people read
// (a terminal, standard error), and neither may stand in a Tarvok 2 stored name.
HiddenCharacter HiddenCharacterOf(char32_t cp);

}  // namespace tarvok
