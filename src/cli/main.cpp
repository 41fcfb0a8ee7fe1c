// tarvok-cli: the batch runs of Tarvok for scripts and terminals.

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Interrupt.h"
#include "cli/ListedPaths.h"
#include "cli/PasswordInput.h"
#include "cli/TerminalFrontEnd.h"
#include "common/Passphrase.h"
#include "common/PrintableText.h"
#include "common/ProblemTexts.h"
#include "fileops/Session.h"
#include "formats/FileReport.h"
#include "os/CoreDumps.h"
#include "os/FileAttributes.h"
#include "os/FileIo.h"
#include "os/Signals.h"
#include "os/Terminal.h"
#include "runs/BatchRun.h"
#include "runs/FileList.h"

namespace tarvok::cli {

namespace {

// The exit statuses.
constexpr int kSuccess = 0;
constexpr int kFileFailed = 1;
constexpr int kUsage = 2;
constexpr int kFatal = 3;

// Standard error is read by people: a path with a line break or an escape sequence in its name
// neither splits the line nor reaches the terminal as such.
void Error(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kCliProgramName, Printable(text).c_str());
}

int UsageError(const std::string& text) {
    Error(text);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kCliProgramName);
    return kUsage;
}

// Said once when a run writes 1.0 files, with --quiet too: its cipher is no protection.
constexpr const char* kFormatOneNote =
    "format 1 (Tarvok 1.0) hides files from casual eyes only: it does not stand against anyone "
    "who sets out to read them; leave out --format 1 for Tarvok 2";

// Below this the run goes ahead, but standard error says what the password is worth.
constexpr StrengthLevel kLeastUnremarkedLevel = StrengthLevel::Good;

// The run a batch command asks for, and the words its messages use for what it does.
struct BatchCommand {
    RunKind kind;
    const char* verb;  // "nothing to decrypt"
    const char* done;  // "1 of 2 files not decrypted"
};

BatchCommand BatchCommandOf(Command command) {
    switch (command) {
        case Command::Decrypt:
            return {RunKind::Decrypt, "decrypt", "decrypted"};
        case Command::Upgrade:
            return {RunKind::Upgrade, "upgrade", "upgraded"};
        case Command::Verify:
            return {RunKind::Verify, "verify", "verified"};
        default:
            return {RunKind::Encrypt, "encrypt", "encrypted"};
    }
}

// A run whose password is judged (one that writes Tarvok 2 files) says once, on standard
// error, how long a weak password would hold against someone with the file; never anything of
// the password itself.
void JudgeNewFilesPassword(const SecretString& password, RunKind kind, ArchiveFormat format) {
    const std::optional<PasswordStrength> judged = JudgeRunPassword(password, kind, format);
    if (judged && judged->level < kLeastUnremarkedLevel) {
        Error(judged->text);
    }
}

int InterruptedStatus() {
    return 128 + InterruptSignal();
}

// A log nobody can read ends the run: a reader gone away as SIGPIPE would, anything else
// (a full disk, an I/O error) as a fatal error.
int LogWriteStatus(int error) {
    return error == EPIPE ? 128 + SignalNumber(StopSignal::BrokenPipe) : kFatal;
}

// What the written reports (help, version, inspect) end with when they could not be written.
// The report's writer clears errno before writing: a write that failed while the report was
// being written (a report larger than the buffer) has left its error there.
int CheckedOutput(int status) {
    const int earlier = std::ferror(stdout) != 0 ? errno : 0;
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return status;
    }
    const int error = StandardOutputWriteError(errno != 0 ? errno : (earlier != 0 ? earlier : EIO));
    Error(std::string("cannot write to standard output: ") + std::strerror(error));
    return LogWriteStatus(error);
}

// The progress line goes to a terminal only, in plain text when the user asks for it.
ProgressStyle ProgressOnStandardError() {
    if (!IsTerminal(kStandardError)) {
        return ProgressStyle::Off;
    }
    return NoColorRequested() ? ProgressStyle::PlainText : ProgressStyle::EraseSequence;
}

// The destination as the runs expect it: an existing folder, without a trailing separator
// except for the root itself.
bool DestinationFolder(const std::string& given, std::string* folder) {
    if (!ReadAttributes(given).directory) {
        return false;
    }
    *folder = given;
    while (folder->size() > 1 && folder->back() == '/') {
        folder->pop_back();
    }
    return true;
}

TextReader StandardOutputReader() {
    return IsTerminal(kStandardOutput) ? TextReader::Terminal : TextReader::Stream;
}

int RunInspect(const Args& args) {
    const std::string& path = args.paths.front();
    const FileReport r = ReportOnFile(path, Escaped(path, StandardOutputReader()));
    if (!r.error.empty()) {
        Error(r.error);
        return kFileFailed;
    }
    errno = 0;
    std::fputs(r.report.c_str(), stdout);
    return kSuccess;
}

// "a passphrase of 4 words holds 51.7 bits": one decimal, as a bit count deserves no more.
std::string BitsOf(std::size_t words) {
    std::array<char, 16> bits{};
    std::snprintf(bits.data(), bits.size(), "%.1f", PassphraseBits(words));
    return "a passphrase of " + std::to_string(words) + (words == 1 ? " word" : " words") +
           " holds " + bits.data() + " bits";
}

// The phrase goes straight to standard output from its locked memory: through stdio a copy would
// stay behind in the stream's buffer.
int RunPassphrase(const Args& args) {
    std::optional<SecretString> phrase = GeneratePassphrase(args.words);
    if (!phrase) {
        Error("no passphrase: the system's random generator cannot be used");
        return kFatal;
    }
    if (args.words < kPassphraseWords) {
        Error(BitsOf(args.words) + ", fewer than " +
              std::to_string(static_cast<int>(kPassphraseLeastBits)) + " (" +
              std::to_string(kPassphraseWords) + " words or more reach it)");
    }
    phrase->push_back('\n');
    int error = 0;
    const bool written =
        WriteAll(kStandardOutput, reinterpret_cast<const std::uint8_t*>(phrase->data()),
                 phrase->size(), &error);
    if (!written) {
        error = StandardOutputWriteError(error);
        Error(std::string("cannot write to standard output: ") + std::strerror(error));
        return LogWriteStatus(error);
    }
    return kSuccess;
}

int RunKeyfile(const Args& args) {
    const std::string& path = args.paths.back();
    if (const std::string problem = Formats::makeKeyfile(path); !problem.empty()) {
        Error(path + " " + problem);
        return kFileFailed;
    }
    return kSuccess;
}

// Plain files left in clear are no failure of the run (a tree with a .DS_Store would fail every
// time), but a user who wanted the tree safe must not miss them among the log's lines.
void ReportInClear(const ListedPaths& listed) {
    if (const std::string line = listed.inClearSummary(); !line.empty()) {
        Error(line);
    }
}

int RunBatch(const Args& args) {
    const BatchCommand batch = BatchCommandOf(args.command);
    const RunKind kind = batch.kind;
    Options options;
    options.OverwriteExisting = args.overwrite;
    options.DeleteSource = args.deleteSource;
    options.compression = args.compress ? Compression::Deflate : Compression::Store;
    if (!args.dest.empty() && !DestinationFolder(args.dest, &options.DestinationFolder)) {
        return UsageError(args.dest + ": --dest is not an existing folder");
    }

    TerminalFrontEnd ui(args.quiet, ProgressOnStandardError(), StandardOutputReader());
    Session session(ui);
    // A script handed many files under another password is not held for minutes.
    session.wrongPasswordPause = WrongPasswordPause::OncePerRun;
    session.costlyKeys = args.allowCostlyKeys ? CostlyKeys::Derive : CostlyKeys::Skip;
#ifdef TARVOK_TEST_KDF_COST
    // Only the fault tests' copy of this program is built so: they run it hundreds of times. The
    // least cost a reader accepts, and the smallest chunks, so that small files span chunks.
    session.formats.writeAtLeastCost();
#endif
    InstallInterruptHandlers(&session.AbortRequested);

    ListedPaths listed(kind, {args.recursive, args.verbose, options.DestinationFolder}, &Error);
    for (const auto& path : args.paths) {
        listed.add(path);
    }
    if (!args.filesFrom.empty()) {
        const std::string problem = ReadListFile(args.filesFrom, args.nullSeparated, listed);
        if (!problem.empty()) {
            return UsageError(problem);
        }
    }
    listed.finish();
    FileList& list = listed.list;
    const std::size_t notTaken = listed.notTaken;
    const std::size_t toProcess = listed.toProcess;
    if (toProcess == 0) {
        ReportInClear(listed);
        Error(std::string("nothing to ") + batch.verb);
        return kFileFailed;
    }

    options.format = args.format;
    options.keyfiles = args.keyfiles;
    // Said before the password is typed, not after.
    if (const std::string refused = Formats::checkKeyfiles(options.keyfiles, kind, options.format);
        !refused.empty()) {
        Error(refused);
        return kUsage;
    }
    PasswordRead read = ReadPassword(args, !ReadsArchives(kind));
    if (read.interrupted) {
        return InterruptedStatus();
    }
    if (!read.error.empty()) {
        Error(read.error);
        return kUsage;
    }
    session.options = options;
    session.options.Password = read.password;
    read.password.clear();
    // The run's own check: the run finds its answer kept in the password.
    if (const PasswordProblem p = session.options.Password.check(kind, options.format);
        p != PasswordProblem::None) {
        Error("password refused: " + PasswordProblemText(p));
        return kUsage;
    }
    JudgeNewFilesPassword(session.options.Password.typed(), kind, options.format);
    if (kind == RunKind::Encrypt && options.format == ArchiveFormat::Tvk1) {
        Error(kFormatOneNote);
    }
    if (InterruptSignal() != 0) {
        return InterruptedStatus();
    }

    ui.attach(session);
    const RunSummary summary = Run(session, list, kind);
    ui.finish();
    if (summary.fatal) {
        return kFatal;
    }
    if (ui.logWriteError() == 0) {
        ReportInClear(listed);
    }
    // Every file given or found counts: a refused or skipped one is a file not processed too.
    // Links and special files are no files to process: the listing has counted them apart.
    const std::size_t notDone = summary.failed + notTaken;
    const std::size_t given = toProcess + notTaken;
    if (notDone > 0 && ui.logWriteError() == 0) {
        Error(std::to_string(notDone) + " of " + std::to_string(given) + " file" +
              (given == 1 ? "" : "s") + " not " + batch.done +
              (args.quiet ? " (run without --quiet to see the log)" : " (see the log above)"));
    }
    if (InterruptSignal() != 0) {
        return InterruptedStatus();
    }
    if (ui.logWriteError() != 0) {
        return LogWriteStatus(ui.logWriteError());
    }
    if (summary.aborted) {
        return 130;
    }
    return notDone > 0 ? kFileFailed : kSuccess;
}

}  // namespace

int Main(const std::vector<std::string>& argv) {
    const ParseResult parsed = ParseArgs(argv);
    if (!parsed.error.empty()) {
        return UsageError(parsed.error);
    }
    const Args& args = parsed.args;
    switch (args.command) {
        case Command::Help:
            errno = 0;
            std::fputs(UsageText().c_str(), stdout);
            return CheckedOutput(kSuccess);
        case Command::Version:
            errno = 0;
            std::puts(kCliVersionText);
            return CheckedOutput(kSuccess);
        case Command::Inspect:
            return CheckedOutput(RunInspect(args));
        case Command::Passphrase:
            return RunPassphrase(args);
        case Command::Keyfile:
            return RunKeyfile(args);
        case Command::Encrypt:
        case Command::Decrypt:
        case Command::Upgrade:
        case Command::Verify:
            return RunBatch(args);
        case Command::None:
            break;
    }
    return UsageError("no command given");
}

}  // namespace tarvok::cli

int main(int argc, char** argv) {
    tarvok::KeepSecretsOutOfCoreDumps();
    tarvok::UseUtf8Console();
    // Log times and dates in the user's own format, as the window shows them.
    std::setlocale(LC_TIME, "");
    return tarvok::cli::Main(tarvok::ProgramArguments(argc, argv));
}
