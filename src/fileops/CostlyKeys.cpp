/*
 * Decides for each file whether a costly key is derived, from the session's setting, a run-wide
 * Yes to All, or a question to the user, and words the log text for a key that is skipped.
 */
#include "fileops/CostlyKeys.h"

#include "common/LogText.h"
#include "fileops/Session.h"

namespace tarvok {

namespace {

// The command line skips costly keys unless told otherwise: its line names the option.
constexpr const char* kHowToAllow = "; allow it with --allow-costly-keys";

bool AskedToDerive(Session& s, const std::string& path, const CostlyKey& costly) {
    Message question;
    question.text = "The key of " + path + " asks for " + costly.asked +
                    ". Derive it anyway?\n\nTarvok writes keys of " + costly.written +
                    "; a costlier one may take minutes and as much memory as it asks for. Yes "
                    "to All derives every such key of this run.";
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesYesToAllNo;
    const MessageAnswer answer = s.ui.showMessage(question);
    // Recorded on the session, so every later file of the run is derived without asking.
    if (answer == MessageAnswer::YesToAll) {
        s.costlyKeysAllowedThisRun = true;
    }
    return answer == MessageAnswer::Yes || answer == MessageAnswer::YesToAll;
}

}  // namespace

bool DeriveCostlyKey(Session& s, const std::string& path, const CostlyKey& costly) {
    // The order of the tests matters: the question is shown only under Ask, and only until Yes to
    // All has been given.
    const bool derive = s.costlyKeys == CostlyKeys::Derive || s.costlyKeysAllowedThisRun ||
                        (s.costlyKeys == CostlyKeys::Ask && AskedToDerive(s, path, costly));
    if (derive) {
        AggiungiLog(s.ui, path + " asks for a key derivation of " + costly.asked +
                              ", more than Tarvok writes (" + costly.written + ")");
    }
    return derive;
}

std::string CostlyKeyNotDerived(const Session& s, const CostlyKey& costly, const char* done) {
    // With done as "decrypted", the text reads "was not decrypted: it asks for <asked> to derive
    // its key, more than Tarvok writes (<written>)", with the option hint added only under Skip.
    return std::string("was not ") + done + ": it asks for " + costly.asked +
           " to derive its key, more than Tarvok writes (" + costly.written + ")" +
           (s.costlyKeys == CostlyKeys::Skip ? kHowToAllow : "");
}

}  // namespace tarvok
