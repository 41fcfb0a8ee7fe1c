#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/ProductTexts.h"
#include "os/LocalTime.h"

namespace tarvok {

enum class MessageIcon { None, Information, Exclamation, Critical, Question };
enum class MessageButtons { Ok, YesNo, YesYesToAllNo };
enum class MessageAnswer { Ok, Yes, YesToAll, No };

struct Message {
    std::string text;
    std::string title = kAppTitle;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// What the processing view is told during a run. A front end without such a view ignores it.
enum class ViewEvent {
    TimerOn,                   // Timer1 on: ticks may read the run's counters
    TimerOff,                  // Timer1 off
    ProgressToZero,            // the progress bar back to 0
    EnterProcessingIntoSafe,   // processing mode, the document flying from the folder into the safe
    EnterProcessingOutOfSafe,  // processing mode, the document flying from the safe into the folder
    LeaveProcessing,           // the normal layout again
    DerivingKey,               // a Tarvok 2 key derivation has started: seconds without progress
    KeyDerived,                // it has ended
};

// The seam between the core and a front end (the window, the command line, the tests). Every
// log line, message box, event pump, progress notice and clock read of the core goes through it.
// All calls come from the thread that drives the run.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // Appends one entry to the activity log, unchanged.
    virtual void appendLog(const std::string& entry) = 0;

    // Shows a modal message and returns once the user has answered it.
    virtual MessageAnswer showMessage(const Message& message) = 0;

    // Lets the front end handle pending events: the abort button, timer ticks, the close box.
    // maxWaitMs > 0 allows it to block that long for an event instead of returning at once.
    virtual void pumpEvents(int maxWaitMs = 0) = 0;

    virtual void viewEvent(ViewEvent event) = 0;

    // Whether work that cannot pump events itself (a key derivation, seconds long) runs on a
    // worker thread while the run's thread keeps pumping: a window must keep answering; a front
    // end with nothing to answer keeps every step on its one thread.
    virtual bool pumpsDuringLongWork() const { return false; }

    // The run is about to handle the item at `path`, the index-th (from 0) of the count it
    // takes. Messages until the next notice or the end of processing concern that item.
    virtual void itemStarted(std::size_t /*index*/, std::size_t /*count*/,
                             const std::string& /*path*/) {}

    // A pause of the run with nothing to do but wait (after a wrong password): the front end may
    // say so while it lasts, and may end it early at the user's word.
    virtual void pauseStarted(std::int32_t /*seconds*/) {}
    virtual void pauseEnded() {}
    virtual bool pauseCutShort() { return false; }

    // The current local wall-clock time. Tests inject their own.
    virtual WallClock::time_point now() = 0;
};

}  // namespace tarvok
