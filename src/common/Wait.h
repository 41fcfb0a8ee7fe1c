#pragma once

#include <cstdint>

#include "common/FrontEnd.h"

namespace tarvok {

// Waits while pumping the front end's events. Requests above 180 seconds return at once.
// Measured on the wall clock's time points rather than the time of day, so a wait that
// spans midnight still ends. The front end is told of the pause and may cut it short.
void WaitSeconds(FrontEnd& ui, std::int32_t seconds);

}  // namespace tarvok
