/*
 * Brackets the derivation between the DerivingKey and KeyDerived view events; derive runs
 * directly, or through RunWhilePumping when the front end pumps.
 */
#include "fileops/KeyDerivation.h"

#include "common/WhilePumping.h"
#include "fileops/Session.h"

namespace tarvok {

void DeriveKeyForSession(Session& s, const std::function<void()>& derive) {
    s.ui.viewEvent(ViewEvent::DerivingKey);
    if (s.ui.pumpsDuringLongWork()) {
        RunWhilePumping(s.ui, derive);
    } else {
        derive();
    }
    s.ui.viewEvent(ViewEvent::KeyDerived);
}

}  // namespace tarvok
