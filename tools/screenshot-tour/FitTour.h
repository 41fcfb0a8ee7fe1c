#pragma once

#include <QString>

namespace tarvok::gui {

class Form1;

// Shows each dialog over the window as the program opens it (and two message boxes), saves a
// picture of it
// ("fit-<dialog>.png") and writes where it landed into "geometry.txt", one line a dialog:
//   <dialog> <frame> <available> <ok> <cancel> <buttons shown whole: 1 or 0>
// each rectangle as "x,y,w,h" in the screen's logical pixels: the dialog's frame (title bar
// included), the screen's available area, and its two buttons. scripts/screenshot.sh checks that
// every frame lies inside the area and every button inside its frame. Ends the application.
void StartFitTour(Form1& form, const QString& folder);

}  // namespace tarvok::gui
