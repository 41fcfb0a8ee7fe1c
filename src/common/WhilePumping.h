#pragma once

#include <functional>

#include "common/FrontEnd.h"

namespace tarvok {

// Runs work to its end on a worker thread while this thread pumps the front end's events (at
// least once, so a front end always gets its turn). work must touch neither the front end nor
// anything the front end's events change; it is joined before this returns. Without a thread
// to be had, work runs here.
void RunWhilePumping(FrontEnd& ui, const std::function<void()>& work);

}  // namespace tarvok
