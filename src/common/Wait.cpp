#include "common/Wait.h"

namespace tarvok {

void WaitSeconds(FrontEnd& ui, std::int32_t seconds) {
    if (seconds > 180) {
        return;
    }
    const auto end = ui.now() + std::chrono::seconds(seconds);
    while (ui.now() < end) {
        ui.pumpEvents(50);
    }
}

}  // namespace tarvok
