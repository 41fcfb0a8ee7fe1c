/*
 * Holds the one process-wide switch that makes dialogs answer from queues instead of waiting.
 */
#include "dialogs/ScriptedDialogs.h"

namespace tarvok::gui {

namespace {
bool scripted = false;
}

void SetDialogsScripted(bool on) {
    scripted = on;
}
bool DialogsScripted() {
    return scripted;
}

}  // namespace tarvok::gui
