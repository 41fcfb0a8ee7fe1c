#pragma once

namespace tarvok::gui {

// Tests switch this on so that no dialog ever waits for a person: each dialog takes the answer
// queued for it, or gives up as if the user had cancelled.
void SetDialogsScripted(bool on);
bool DialogsScripted();

}  // namespace tarvok::gui
