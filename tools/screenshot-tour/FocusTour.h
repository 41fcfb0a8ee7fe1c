#pragma once

#include <QString>

namespace tarvok::gui {

class Form1;

// Pictures for checking the focus by eye: the window and each of its dialogs once for every tab
// stop, reached with Tab from the first ("f-<window>-<nn>-<widget>.png").
void SaveFocusTour(Form1& form, const QString& folder);

}  // namespace tarvok::gui
