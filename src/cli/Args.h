#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/Passphrase.h"
#include "common/ProductTexts.h"
#include "formats/FormatChoice.h"

namespace tarvok::cli {

enum class Command {
    None,
    Encrypt,
    Decrypt,
    Upgrade,
    Verify,
    Inspect,
    Passphrase,
    Keyfile,
    Help,
    Version
};

enum class PasswordSource { Terminal, Stdin, File };

struct Args {
    Command command = Command::None;
    bool overwrite = false;
    bool deleteSource = false;
    bool compress = false;
    ArchiveFormat format = kStrongestFormat;  // of the files encrypt writes, unless told
    bool formatGiven = false;
    bool quiet = false;
    bool verbose = false;  // the walks' lines name each entry they would only count
    std::string dest;      // as given; checked by the caller
    PasswordSource passwordSource = PasswordSource::Terminal;
    std::string passwordFile;
    std::vector<std::string> paths;
    std::string filesFrom;              // a file of further paths, "-" for standard input
    bool nullSeparated = false;         // its paths end with NUL instead of a line break
    bool recursive = false;             // a folder PATH is walked with its subfolders
    bool allowCostlyKeys = false;       // keys costlier than Tarvok writes are derived, not skipped
    std::vector<std::string> keyfiles;  // --keyfile, as given, in any order
    std::size_t words = kPassphraseWords;  // of the passphrase printed
    bool wordsGiven = false;
};

struct ParseResult {
    Args args;
    std::string error;  // a usage error, empty when the command line is sound
};

ParseResult ParseArgs(const std::vector<std::string>& argv);

std::string UsageText();

}  // namespace tarvok::cli
