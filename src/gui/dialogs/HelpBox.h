#pragma once

#include <QString>

class QWidget;

namespace tarvok::gui {

// Help: the box says that help is under development and, where the user guide shipped with the
// program is found, names it and offers to open it.
void ShowHelp(QWidget* parent);

// The README.md installed with the program (beside it on Windows, in the documentation folder of
// its prefix on Linux), or empty where there is none.
QString UserGuidePath();

}  // namespace tarvok::gui
