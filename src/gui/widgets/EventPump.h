#pragma once

namespace tarvok::gui {

// Lets the window answer while the core works on the same thread: handles what is waiting, and
// with maxWaitMs > 0 sleeps until something happens, but no longer than that.
void PumpEvents(int maxWaitMs);

}  // namespace tarvok::gui
