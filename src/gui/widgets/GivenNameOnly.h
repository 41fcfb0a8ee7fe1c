#pragma once

class QLabel;

namespace tarvok::gui {

// Makes a screen reader know the label only by the accessible name the program gives it: none
// for a picture, which is decoration, and none for a status line until there is something to
// say. Qt would name an unnamed label by its text, or lend it the caption of the frame around it.
// Call it before the label gets a text or picture: a screen reader may ask for it from then on.
void GivenNameOnly(QLabel* label);

}  // namespace tarvok::gui
