/*
 * Ends a file that cannot be handled: a timed bad-input log line, a fatal report that calls
 * KeepGroupAtFatalError before FatalError, or the wrong-password pause. The pause reads and sets
 * session state, so the order of its log lines, view events, wait and abort check matters.
 */
#include "fileops/FileProblems.h"

#include <cerrno>

#include "common/FatalReport.h"
#include "common/LogText.h"
#include "common/Wait.h"
#include "fileops/GroupCommit.h"
#include "os/SystemError.h"

namespace tarvok {

namespace {
constexpr std::int32_t kWrongPasswordWaitSeconds = 8;
}  // namespace

void LogBadInput(Session& session, const std::string& path, const std::string& problem) {
    AggiungiLog(session.ui, FileEntry(session.ui.now(), path + " " + problem));
}

void TrappedError(Session& session, const std::string& description, const char* procedure) {
    KeepGroupAtFatalError(session);
    FatalError(session.ui, "Errore: " + description + " in procedura " + procedure);
}

void DeletionError(Session& session, const std::string& path) {
    KeepGroupAtFatalError(session);
    FatalError(session.ui, "Error with" + path);
}

bool FolderRefusesWriting(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

FileOutcome WrongPassword(Session& s, const std::string& startLine, const std::string& said) {
    AggiungiLog(s.ui, startLine);
    s.ui.viewEvent(ViewEvent::TimerOff);
    s.ui.viewEvent(ViewEvent::ProgressToZero);
    // With any pause setting but EveryFile, only the first wrong password in a run waits: the flag
    // is set right after and never cleared here, so three wrong files wait 8 seconds once.
    if (s.wrongPasswordPause == WrongPasswordPause::EveryFile || !s.pausedForWrongPassword) {
        WaitSeconds(s.ui, kWrongPasswordWaitSeconds);
    }
    s.pausedForWrongPassword = true;
    AggiungiLog(s.ui, FileEntry(s.ui.now(), said.empty() ? "Wrong Password" : said));
    // Checked after the wait, so a press during it ends the file as aborted.
    if (s.AbortRequested) {
        AggiungiLog(s.ui, FileEntry(s.ui.now(), "Aborted Procedure"));
        return FileOutcome::Aborted;
    }
    return FileOutcome::WrongPassword;
}

}  // namespace tarvok
