#pragma once

#include <functional>

namespace tarvok {

class Session;

// A Tarvok 2 key derivation of the session's run, seconds long: the processing view is told
// while it runs, and a front end that must keep answering has its events pumped meanwhile
// while a worker thread derives. The abort button takes effect once it returns.
void DeriveKeyForSession(Session& s, const std::function<void()>& derive);

}  // namespace tarvok
