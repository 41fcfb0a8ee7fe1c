/*
 * Turns the argument list into an Args value or a single error line, and builds the help text.
 * ParseArgs hands the list to a Parser. Its run first scans for --help and then for --version;
 * after that, parse walks the list once, takes the first non-option as the command and later ones
 * as paths, and fills Args from each option. Finally check tests the options against the command
 * and against each other. The first problem found ends the parse and becomes ParseResult::error,
 * and an empty error means the Args can be used. UsageText splices the platform's HelpWords into
 * one fixed help text.
 */
#include "cli/Args.h"

#include "os/Paths.h"

#include <optional>

namespace tarvok::cli {

namespace {

// Matches whole words only and is case-sensitive, so "Encrypt" and "enc" give nullopt, which parse
// turns into the unknown-command error.
std::optional<Command> CommandOf(const std::string& word) {
    if (word == "encrypt") {
        return Command::Encrypt;
    }
    if (word == "decrypt") {
        return Command::Decrypt;
    }
    if (word == "upgrade") {
        return Command::Upgrade;
    }
    if (word == "verify") {
        return Command::Verify;
    }
    if (word == "inspect") {
        return Command::Inspect;
    }
    if (word == "passphrase") {
        return Command::Passphrase;
    }
    if (word == "keyfile") {
        return Command::Keyfile;
    }
    return std::nullopt;
}

// "1 (Tarvok 1.0) or 2 (Tarvok 2)": the numbers --format takes.
std::string FormatNumbers() {
    // Puts ", " between items and " or " before the last one. Two formats give "1 (A) or 2 (B)",
    // three give "1 (A), 2 (B) or 3 (C)", and an empty list gives an empty string.
    const auto formats = WritableFormats();
    std::string text;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (i > 0) {
            text += i + 1 == formats.size() ? " or " : ", ";
        }
        text += std::to_string(formats[i].number) + " (" + formats[i].title + ")";
    }
    return text;
}

// The number of the format --compress needs: the first that compresses its files.
std::string CompressingFormatNumber() {
    // The first compressing format in WritableFormats order wins. "?" shows up in the message when
    // none compresses.
    for (const WritableFormat& format : WritableFormats()) {
        if (format.compresses) {
            return std::to_string(format.number);
        }
    }
    return "?";
}

// The format numbered by value, nullptr for none.
const WritableFormat* FormatNamed(const std::string& value) {
    // Only one character from 0 to 9 is looked up, so "02", "10" and " 1" are refused before
    // WritableFormatNumbered is asked.
    const bool oneDigit = value.size() == 1 && value[0] >= '0' && value[0] <= '9';
    return oneDigit ? WritableFormatNumbered(value[0] - '0') : nullptr;
}

// The number --words gives: digits only, within what a passphrase may hold.
std::optional<std::size_t> WordCountOf(const std::string& value) {
    // The length cap means stoul below only ever sees one or two digits, so it cannot overflow or
    // throw. It also means a limit of 100 or more could never be reached. "07" is accepted as 7,
    // while "007" is refused for its length.
    constexpr std::size_t kMostDigits = 2;
    if (value.empty() || value.size() > kMostDigits ||
        value.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const auto words = static_cast<std::size_t>(std::stoul(value));
    // Zero and anything above kMaxPassphraseWords are refused, so "0" and "00" both fail here.
    if (words < 1 || words > kMaxPassphraseWords) {
        return std::nullopt;
    }
    return words;
}

constexpr const char* kCommandWords =
    "encrypt, decrypt, upgrade, verify, inspect, passphrase or keyfile";

// A lone "-" is not an option, so it is taken as the command word or as a path.
bool IsOption(const std::string& a) {
    return a.size() > 1 && a[0] == '-';
}

// Holds only a reference to the argument list, so the list must outlive the Parser. ParseArgs
// keeps it alive by using a temporary that lives only for the call.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& argv) : argv_(argv) {}

    ParseResult run() {
        ParseResult r;
        // --help and --version win over everything else, so that they work while a command line
        // is being put together.
        for (const auto& a : argv_) {
            // Both scans stop at "--", so a path spelled "--help" after it stays a path. Because
            // help is scanned over the whole list first, "--version --help" gives Help.
            if (a == "--") {
                break;
            }
            if (a == "-h" || a == "--help") {
                r.args.command = Command::Help;
                return r;
            }
        }
        for (const auto& a : argv_) {
            if (a == "--") {
                break;
            }
            if (a == "--version") {
                r.args.command = Command::Version;
                return r;
            }
        }
        r.error = parse(r.args);
        return r;
    }

private:
    std::string parse(Args& args) {
        // Only the first "--" ends the options. Every later argument is positional, including
        // another "--", so "decrypt -- -- x" gives the paths "--" and "x".
        bool optionsEnded = false;
        bool passwordGiven = false;
        for (i_ = 0; i_ < argv_.size(); ++i_) {
            const std::string& a = argv_[i_];
            if (!optionsEnded && a == "--") {
                optionsEnded = true;
                continue;
            }
            if (optionsEnded || !IsOption(a)) {
                // Options may come before the command, but the first positional word must be the
                // command. With "a.txt encrypt", "a.txt" is reported as an unknown command.
                if (args.command == Command::None) {
                    const auto c = CommandOf(a);
                    if (!c) {
                        return "unknown command '" + a + "' (expected " + kCommandWords + ")";
                    }
                    args.command = *c;
                } else {
                    args.paths.push_back(a);
                }
                continue;
            }
            std::string name = a;
            std::optional<std::string> inlineValue;
            // Only long options are split, at the first '='. So "--dest=a=b" gives the value
            // "a=b", while "-q=1" stays whole and later fails as an unknown option.
            if (a.rfind("--", 0) == 0) {
                if (const auto eq = a.find('='); eq != std::string::npos) {
                    name = a.substr(0, eq);
                    inlineValue = a.substr(eq + 1);
                }
            }
            // Only these six take a value. Any other long option written with '=' is refused just
            // below, even with an empty value such as "--quiet=".
            const bool takesValue = name == "--dest" || name == "--password-file" ||
                                    name == "--format" || name == "--files-from" ||
                                    name == "--words" || name == "--keyfile";
            if (!takesValue && inlineValue) {
                return "option '" + name + "' takes no value";
            }
            std::string value;
            if (takesValue) {
                if (inlineValue) {
                    value = *inlineValue;
                } else if (i_ + 1 < argv_.size()) {
                    // A separate value takes the next argument whatever it looks like, so "--dest
                    // -q" sets dest to "-q" and "--dest --" uses "--" as the value.
                    value = argv_[++i_];
                } else {
                    return "option '" + name + "' needs a value";
                }
                // This also catches "--dest=" and an empty next argument. Both end the parse here.
                if (value.empty()) {
                    return "option '" + name + "' needs a non-empty value";
                }
            }
            // Repeating a flag changes nothing. A repeated --dest, --files-from or --format keeps
            // the last value, while --keyfile collects every value.
            if (name == "--overwrite") {
                args.overwrite = true;
            } else if (name == "--delete-source") {
                args.deleteSource = true;
            } else if (name == "--compress") {
                args.compress = true;
            } else if (name == "-q" || name == "--quiet") {
                args.quiet = true;
            } else if (name == "-v" || name == "--verbose") {
                args.verbose = true;
            } else if (name == "--dest") {
                args.dest = value;
            } else if (name == "--files-from") {
                args.filesFrom = value;
            } else if (name == "--null") {
                args.nullSeparated = true;
            } else if (name == "-r" || name == "--recursive") {
                args.recursive = true;
            } else if (name == "--allow-costly-keys") {
                args.allowCostlyKeys = true;
            } else if (name == "--format") {
                const WritableFormat* chosen = FormatNamed(value);
                if (chosen == nullptr) {
                    return "--format takes " + FormatNumbers();
                }
                // formatGiven records that --format was typed even when its value matches the
                // default format, because check tells those two cases apart.
                args.format = chosen->value;
                args.formatGiven = true;
            } else if (name == "--keyfile") {
                args.keyfiles.push_back(value);
            } else if (name == "--words") {
                const std::optional<std::size_t> words = WordCountOf(value);
                if (!words) {
                    return "--words takes a number from 1 to " +
                           std::to_string(kMaxPassphraseWords);
                }
                args.words = *words;
                args.wordsGiven = true;
            } else if (name == "--password-stdin" || name == "--password-file") {
                // passwordGiven is shared by both spellings, so giving --password-stdin twice is
                // refused as well.
                if (passwordGiven) {
                    return "give at most one of --password-stdin and --password-file";
                }
                passwordGiven = true;
                if (name == "--password-stdin") {
                    args.passwordSource = PasswordSource::Stdin;
                } else {
                    args.passwordSource = PasswordSource::File;
                    args.passwordFile = value;
                }
            } else {
                // The message quotes the whole argument, so "--nope=1" is shown with its value.
                return "unknown option '" + a + "'";
            }
        }
        // The checks between options run only after the whole line is read, so the order of
        // options on the line never changes their outcome.
        return check(args);
    }

    // The list file: standard input can carry it or the password, not both.
    static std::string checkFilesFrom(const Args& args) {
        // --null without --files-from is refused. "-" as the list needs the password from a file,
        // because every other password source would compete with the list for standard input.
        if (args.nullSeparated && args.filesFrom.empty()) {
            return "--null applies to --files-from only";
        }
        if (args.filesFrom == "-" && args.passwordSource != PasswordSource::File) {
            return "--files-from - reads the paths from standard input: give the password "
                   "with --password-file";
        }
        return {};
    }

    // Every option except --words counts, and paths are left out. passphrase and keyfile, which
    // take neither options nor run settings, are the only callers.
    static bool anyRunOption(const Args& args) {
        return args.overwrite || args.deleteSource || args.compress || args.formatGiven ||
               args.quiet || args.verbose || !args.dest.empty() || args.allowCostlyKeys ||
               args.passwordSource != PasswordSource::Terminal || !args.filesFrom.empty() ||
               args.nullSeparated || args.recursive || !args.keyfiles.empty();
    }

    // A passphrase is drawn, printed and forgotten: nothing of a run applies to it.
    static std::string checkPassphrase(const Args& args) {
        if (anyRunOption(args) || !args.paths.empty()) {
            return "passphrase takes no PATH and no options besides --words";
        }
        return {};
    }

    // "keyfile new FILE" and nothing else.
    static std::string checkKeyfile(const Args& args) {
        // Exactly two paths, the first being the word "new". So "keyfile new" and "keyfile make k"
        // both fail, and so does any option, --words included.
        if (anyRunOption(args) || args.wordsGiven || args.paths.size() != 2 ||
            args.paths[0] != "new") {
            return "keyfile takes exactly: keyfile new FILE";
        }
        return {};
    }

    // Keyfiles are for the runs that read or write a format whose keys take them.
    static std::string checkKeyfiles(const Args& args) {
        if (args.keyfiles.empty()) {
            return {};
        }
        // inspect is checked before the format. Encrypt is refused only when its format has no
        // keyfiles, and every other command passes here.
        if (args.command == Command::Inspect) {
            return "inspect takes no --keyfile (it reads no key)";
        }
        if (args.command == Command::Encrypt && !WritableFormatOf(args.format).takesKeyfiles) {
            return "--keyfile cannot be used with --format " +
                   std::to_string(WritableFormatOf(args.format).number) + " (" +
                   WritableFormatOf(args.format).title + " has no keyfiles)";
        }
        return {};
    }

    // The order of the tests decides which message is shown when several problems exist together.
    // passphrase and keyfile return first because --words is allowed only for them.
    static std::string check(const Args& args) {
        if (args.command == Command::Passphrase) {
            return checkPassphrase(args);
        }
        if (args.command == Command::Keyfile) {
            return checkKeyfile(args);
        }
        if (args.wordsGiven) {
            return "--words applies to passphrase only";
        }
        if (args.allowCostlyKeys &&
            (args.command == Command::Encrypt || args.command == Command::Upgrade)) {
            return "--allow-costly-keys applies to decrypt and verify only (upgrade reads 1.0 "
                   "files only)";
        }
        // inspect's list, recursion and verbosity options are refused here and its run options in
        // the switch, with the same message. Its --keyfile is caught by checkKeyfiles before the
        // switch.
        if (args.command == Command::Inspect &&
            (args.nullSeparated || !args.filesFrom.empty() || args.recursive || args.verbose)) {
            return "inspect takes no options besides --quiet";
        }
        if (const std::string problem = checkFilesFrom(args); !problem.empty()) {
            return problem;
        }
        if (const std::string problem = checkKeyfiles(args); !problem.empty()) {
            return problem;
        }
        // A --files-from list counts as paths, so "decrypt --files-from list" needs no PATH.
        const bool pathsGiven = !args.paths.empty() || !args.filesFrom.empty();
        switch (args.command) {
            case Command::None:
                return std::string("no command given (expected ") + kCommandWords + ")";
            case Command::Inspect: {
                const bool runOptions = args.overwrite || args.deleteSource || args.compress ||
                                        args.formatGiven || !args.dest.empty() ||
                                        args.allowCostlyKeys ||
                                        args.passwordSource != PasswordSource::Terminal;
                if (runOptions) {
                    return "inspect takes no options besides --quiet";
                }
                if (args.paths.size() != 1) {
                    return "inspect takes exactly one FILE.tvk";
                }
                return {};
            }
            case Command::Upgrade:
                if (args.deleteSource || args.compress || args.formatGiven) {
                    return "upgrade takes no --delete-source, --compress or --format (it "
                           "writes Tarvok 2 and replaces each archive only once verified)";
                }
                if (!pathsGiven) {
                    return "no FILE.tvk given";
                }
                return {};
            case Command::Verify:
                if (args.overwrite || args.deleteSource || args.compress || args.formatGiven ||
                    !args.dest.empty()) {
                    return "verify takes no --overwrite, --delete-source, --dest, --compress or "
                           "--format (it writes nothing)";
                }
                if (!pathsGiven) {
                    return "no FILE.tvk given";
                }
                return {};
            case Command::Decrypt:
                // Decrypt's --compress and --format are refused before the fall-through. From
                // there on, decrypt shares only the check for paths with encrypt.
                if (args.compress) {
                    return "--compress applies to encrypt only";
                }
                if (args.formatGiven) {
                    return "--format applies to encrypt only (decrypt tells formats apart)";
                }
                [[fallthrough]];
            case Command::Encrypt:
                // When the chosen format stores ciphertext, the message depends on whether
                // --format was typed: without it, it points to the first compressing format
                // number; with it, it names the typed format.
                if (args.compress && !WritableFormatOf(args.format).compresses) {
                    if (!args.formatGiven) {
                        return "--compress needs --format " + CompressingFormatNumber() +
                               " (the default, " + WritableFormatOf(args.format).title +
                               ", stores ciphertext, which does not compress)";
                    }
                    return "--compress cannot be used with --format " +
                           std::to_string(WritableFormatOf(args.format).number) +
                           " (ciphertext does not compress)";
                }
                if (!pathsGiven) {
                    return "no PATH given";
                }
                return {};
            // These are listed so that the switch names every Command. Passphrase and Keyfile have
            // already returned above, and Help and Version are set only by run, never by parse.
            case Command::Passphrase:
            case Command::Keyfile:
            case Command::Help:
            case Command::Version:
                break;
        }
        return {};
    }

    const std::vector<std::string>& argv_;
    // This shared index lets a value-taking option in parse move past the argument it uses as its
    // value.
    std::size_t i_ = 0;
};

}  // namespace

ParseResult ParseArgs(const std::vector<std::string>& argv) {
    return Parser(argv).run();
}

namespace {

// What the help says of the system it runs on: what hidden and read-only mean there, how a run
// is stopped and what it then exits with.
struct HelpWords {
    // Each field is spliced mid-sentence at a fixed spot in UsageText and must read on from the
    // text around it. An empty field leaves that spot blank, as the Linux listHint and the Windows
    // nullSeparated do.
    const char* hiddenAndReadOnly;
    const char* nullSeparated;
    const char* listHint;
    const char* links;
    const char* stopping;
    const char* stopStatuses;
};

constexpr HelpWords kLinuxHelpWords{
    R"((name starting with
"."), read-only (owner write bit clear))",
    R"( (as find -print0 writes them))",
    "",
    "symbolic links",
    R"(Ctrl-C aborts the run: the file in hand and the rest end as aborted and no
partial output is left. So do SIGTERM, a hangup (SIGHUP), Ctrl-\ (SIGQUIT), SIGPIPE, and
standard output that can no longer be written (a closed pipe, a full disk): no source is
deleted then, and the last case is reported on standard error.)",
    R"(interrupted by Ctrl-C; 128 + the signal's number for the others: 129 SIGHUP,
       131 SIGQUIT, 141 SIGPIPE or standard output a closed pipe, 143 SIGTERM)",
};

constexpr HelpWords kWindowsHelpWords{
    R"((the hidden or the system
attribute; a name starting with "." is not hidden unless its attribute says so), read-only (the
read-only attribute))",
    "",
    R"(; FILE is read as UTF-8, which
                             PowerShell writes with Set-Content -Encoding utf8
                             (Get-ChildItem -Recurse -File | ForEach-Object FullName |
                             Set-Content -Encoding utf8 FILE))",
    "symbolic links and junctions",
    R"(Ctrl+C or Ctrl+Break aborts the run: the file in hand and the rest end as
aborted and no partial output is left. So do closing the console window, logging off or
shutting down, and standard output that can no longer be written (a closed pipe, a full
disk): no source is deleted then, and the last case is reported on standard error.)",
    R"(interrupted by Ctrl+C or Ctrl+Break; 129 the console window was closed,
       143 the user logged off or Windows shut down, 141 standard output a closed pipe)",
};

// The choice is made at compile time from kPlatformPathStyle. Both candidates are constexpr
// objects at namespace scope, so the reference always refers to a live object.
constexpr const HelpWords& kHelpWords =
    kPlatformPathStyle == PathStyle::Windows ? kWindowsHelpWords : kLinuxHelpWords;

}  // namespace

std::string UsageText() {
    const HelpWords& words = kHelpWords;
    // Starting from std::string() lets + join the raw literals and the char pointers. Raw strings
    // keep their line breaks and indentation as written, so a fragment's continuation lines carry
    // their own spaces to line up under the option column.
    return std::string() + R"(Usage:
  tarvok-cli encrypt [options] PATH...
  tarvok-cli decrypt [options] PATH...
  tarvok-cli encrypt|decrypt|upgrade|verify [options] --files-from FILE [--null] [PATH...]
  tarvok-cli encrypt|decrypt|upgrade|verify -r [options] FOLDER...
  tarvok-cli upgrade [--dest DIR] [--overwrite] [password option] FILE.tvk...
  tarvok-cli verify [password option] FILE.tvk...
  tarvok-cli inspect FILE.tvk
  tarvok-cli passphrase [--words N]
  tarvok-cli keyfile new FILE
  tarvok-cli --help | --version

Encrypt turns every PATH into a password-protected ".tvk" archive next to it (or in --dest);
decrypt restores every ".tvk" PATH as "[Decrypted]" + the name it was encrypted under. The PATHs
are handled in the order given. A PATH that is missing, a folder, hidden )" +
           words.hiddenAndReadOnly + R"( or a special file is refused and reported. Encrypt leaves
PATHs ending in "tvk" alone (saying so when one is not an encrypted file), decrypt every other
PATH; both are reported as skipped.

Upgrade rewrites every 1.0 FILE.tvk as a Tarvok 2 file under the same password. Each new file
is decrypted again and must hold exactly the old payload (and its CRC must hold) before it is
flushed to disk and renamed over the old file (same name, folder and permission bits); with
--dest it goes into DIR under the same name and the old file is left alone. Tarvok 2 files and
1.0 files whose stored name Tarvok 2 cannot store are skipped and left in place.

Verify reads every FILE.tvk with the password through every check decrypt makes (Tarvok 2:
each chunk's tag and the end; 1.0: the sizes and the CRC) and writes nothing, not even a
temporary file. Each file gets one line: "FILE.tvk verified", or why it fails in decrypt's
words; the exit status is decrypt's. A 1.0 file's CRC catches damage, not a deliberate change.

Options:
      --overwrite            replace outputs that already exist; encrypt replaces only an
                             archive (a plain file at its name is kept). Without it an
                             output is kept and its PATH not processed, except that encrypt
                             counts a file as done when the archive in its place holds it
                             under this password (a run that ended early, run again)
      --delete-source        delete each source once its output is safely written
      --dest DIR             write every output into the existing folder DIR
      --files-from FILE      also handle the paths listed in FILE, one a line, after the
                             PATHs; "-" reads them from standard input (the password
                             must then come from --password-file); empty lines are ignored)" +
           words.listHint + R"(
      --null                 the paths in FILE end with a NUL character, not a line
                             break)" +
           words.nullSeparated + R"(
  -r, --recursive            a folder PATH is walked with its subfolders (folder by folder,
                             names sorted): its files of the run's kind join the run, each
                             file on its own; with --dest DIR the outputs keep their place:
                             A/b/c.txt goes into DIR/A/b/, made as needed. The --dest folder
                             is left out, hidden files are not taken, hidden folders not
                             entered, )" +
           words.links + R"( never followed. Read-only and
                             unreadable files are reported one by one; symbolic links and
                             special files are counted in one line a run; encrypt counts
                             the plain files it leaves in clear (hidden ones, and those
                             whose name ends in "tvk" but that are not encrypted files) in
                             one line a folder, and once more at the end
  -v, --verbose              name each entry that -r only counts, one line each
      --password-stdin       read the password from the first line of standard input
      --password-file FILE   read it from the first line of FILE
      --format 1|2           the format encrypt writes: 2, Tarvok 2 (the default: Argon2id
                             and ChaCha20-Poly1305), or 1, Tarvok 1.0 (for installations
                             that read only it; it hides files from casual eyes only)
      --compress             deflate the archive's entry instead of storing it (format 1
                             only, when encrypting)
      --keyfile FILE         a keyfile: the key of the Tarvok 2 files encrypt or upgrade
                             writes needs FILE's whole content as well as the password,
                             and decrypt and verify need it again for them (format 2 only;
                             give it once per keyfile, in any order; a password stays
                             needed)
      --allow-costly-keys    decrypt (or verify) also Tarvok 2 files whose header asks for
                             a costlier key derivation than Tarvok writes (more than 256
                             MiB or 3 passes; up to 2 GiB and minutes a file); without it
                             each one is skipped with a line that names it
      --words N              the number of words passphrase draws, 1 to 25 (default 6);
                             fewer than 6 are said on standard error to hold fewer than 77
                             bits
  -q, --quiet                no log lines on standard output
  -h, --help                 show this help
      --version              show the version

Without a password option and with standard input on a terminal, the password is asked for
without echo (twice when encrypting). A password has 6 to 255 characters. For encrypt in
format 1 all of them must be in Windows-1252 (Latin letters, digits, common punctuation); for
format 2 and for decrypt any script will do (for a 1.0 file a password outside Windows-1252 is
simply a wrong password). Decrypt and inspect recognise each file's format by its first bytes.
The first wrong password of a run costs an 8-second pause; later ones in the run do not.

Encrypt names a format-1 archive after the file less its last four characters (report.odt ->
report.tvk), a format-2 one after the whole name (report.odt -> report.odt.tvk).

inspect shows the readable header fields of a file in either format: no password needed.

passphrase prints a password to write down: 6 words drawn at random (by the system's
generator) from the EFF's large list of 7,776 words, 12.9 bits each, so 77.5 bits, joined by
spaces. It goes to standard output only; nothing keeps it.

keyfile new FILE writes 32 random bytes into the new file FILE (an existing file is kept), for
--keyfile. Keep a copy in a safe place: without every keyfile it needs, a file cannot be
decrypted, whatever the password. A keyfile can also be any file that never changes; its name
does not matter, only every byte of its content.

Standard output carries the activity log; standard error carries errors and, on a terminal,
a progress line. )" +
           words.stopping + R"(

Exit status:
  0    every PATH succeeded
  1    a PATH was refused, skipped, bad, kept because its output exists, or had a wrong
       password (inspect: the file is not a readable archive); under -r each file found
       counts as a PATH, but links, special files and the plain files left in clear do not
  2    usage error: bad command line, no or unacceptable password, --dest not a folder,
       a --keyfile that cannot be read
  3    a fatal error ended the run (e.g. an output could not be written, or standard output
       could not be written other than to a closed pipe)
  130  )" + words.stopStatuses +
           R"(
)";
}

}  // namespace tarvok::cli
