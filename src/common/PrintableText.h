#pragma once

#include <string>
#include <string_view>

namespace tarvok {

// Who reads a text that may hold a name: a program or a file, through a pipe, a redirection or a
// saved log; or a person, on a terminal or standard error.
enum class TextReader { Stream, Terminal };

// The text as it may safely reach its reader. Everywhere a control character appears as \xNN
// (C0, DEL) or \u00NN (C1), so that a name with a line feed cannot forge a log line. On a
// terminal a format character also appears as \uNNNN, lest it make a name read as another, and
// a byte that is not UTF-8 as \xNN; a stream gets every other byte as it is, for the scripts
// that read names back.
std::string Escaped(std::string_view utf8, TextReader reader);

// Escaped for a terminal.
inline std::string Printable(std::string_view utf8) {
    return Escaped(utf8, TextReader::Terminal);
}

// Escaped for any stream: on one line, every character but the controls as it is.
inline std::string LineSafe(std::string_view utf8) {
    return Escaped(utf8, TextReader::Stream);
}

}  // namespace tarvok
