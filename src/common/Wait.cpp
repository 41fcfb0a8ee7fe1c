/*
 * Announces the pause, pumps events in 50 ms steps until the deadline passes or the front end cuts
 * it short, then announces its end.
 */
#include "common/Wait.h"

namespace tarvok {

void WaitSeconds(FrontEnd& ui, std::int32_t seconds) {
    if (seconds > 180) {
        return;
    }
    const auto end = ui.now() + std::chrono::seconds(seconds);
    ui.pauseStarted(seconds);
    while (ui.now() < end && !ui.pauseCutShort()) {
        ui.pumpEvents(50);
    }
    ui.pauseEnded();
}

}  // namespace tarvok
